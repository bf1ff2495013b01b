// Reading the file list of a CF_HDROP block: every name is proved to lie inside the block before it is read.
#include "corvane/ole/drop_files.h"

#include "corvane/base/files.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// The names of the block, or nothing when the block is not a whole list.
std::optional<std::vector<std::string>> dropNames(HDROP drop) {
    const SIZE_T size = GlobalSize(drop);
    const auto* bytes = static_cast<const BYTE*>(GlobalLock(drop));
    if (!bytes)
        return std::nullopt;
    std::optional<std::vector<std::string>> names;
    DROPFILES header;
    if (size >= sizeof(header)) {
        std::memcpy(&header, bytes, sizeof(header));
        names.emplace();
        const size_t unit = header.fWide ? 2 : 1;
        size_t at = header.pFiles;
        // Each name ends with a NUL unit; an empty name ends the list. A list that runs off the block is
        // no list.
        while (true) {
            if (at > size || size - at < unit) {
                names.reset();
                break;
            }
            std::u16string wide;
            std::string ansi;
            size_t end = at;
            bool ended = false;
            for (; size - end >= unit; end += unit) {
                const char16_t c = header.fWide ? char16_t(bytes[end] | (bytes[end + 1] << 8)) : bytes[end];
                if (c == 0) {
                    ended = true;
                    break;
                }
                header.fWide ? wide.push_back(c) : ansi.push_back(char(c));
            }
            if (!ended) {
                names.reset();
                break;
            }
            if (end == at)
                break;
            names->push_back(
                header.fWide ? corvane::ansiPath(corvane::fileSystemPath(std::u16string_view(wide))) : ansi);
            at = end + unit;
        }
    }
    GlobalUnlock(drop);
    return names;
}

} // namespace

UINT DragQueryFileA(HDROP drop, UINT index, LPSTR file, UINT size) {
    const auto names = dropNames(drop);
    if (!names)
        return 0;
    if (index == 0xFFFFFFFFu)
        return UINT(names->size());
    if (index >= names->size())
        return 0;
    const std::string& name = (*names)[index];
    if (!file)
        return UINT(name.size());
    if (size == 0)
        return 0;
    const size_t copied = std::min<size_t>(name.size(), size - 1);
    std::memcpy(file, name.data(), copied);
    file[copied] = '\0';
    return UINT(copied);
}
