#include "object_elements.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view kObjectStart = "<object";
constexpr std::string_view kObjectEnd = "</object>";

// The position of `word` in `text` from `from` on, letters compared without regard to case; npos when none.
size_t findNoCase(std::string_view text, std::string_view word, size_t from) {
    const auto found = std::search(
        text.begin() + std::min(from, text.size()), text.end(), word.begin(), word.end(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
    return found == text.end() ? std::string_view::npos : size_t(found - text.begin());
}

} // namespace

size_t StripObjectElements(std::vector<char>& page, size_t length) {
    length = std::min(length, page.size());
    std::replace(page.begin(), page.begin() + ptrdiff_t(length), '\0', '1');
    const std::string_view text(page.data(), length);
    size_t kept = 0;
    size_t from = 0;
    while (from < length) {
        const size_t start = findNoCase(text, kObjectStart, from);
        const size_t stop = start == std::string_view::npos ? length : start;
        // Moving down within the same buffer: the ranges may overlap.
        std::memmove(page.data() + kept, page.data() + from, stop - from);
        kept += stop - from;
        if (start == std::string_view::npos)
            break;
        const size_t end = findNoCase(text, kObjectEnd, start + kObjectStart.size());
        from = end == std::string_view::npos ? length : end + kObjectEnd.size();
    }
    if (page.size() <= kept)
        page.resize(kept + 1);
    page[kept] = '\0';
    return kept;
}
