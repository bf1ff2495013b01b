// Storage media and the process's clipboard format names.
#include "corvane/com/dataobject.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <string>
#include <vector>

void ReleaseStgMedium(STGMEDIUM* medium) {
    if (!medium)
        return;
    // When this object is set it owns the content, so releasing it replaces freeing by kind.
    if (medium->pUnkForRelease) {
        medium->pUnkForRelease->Release();
    } else {
        switch (medium->tymed) {
        case TYMED_HGLOBAL:
            GlobalFree(medium->hGlobal);
            break;
        case TYMED_FILE:
            CoTaskMemFree(medium->lpszFileName);
            break;
        case TYMED_ISTREAM:
            if (medium->pstm)
                medium->pstm->Release();
            break;
        case TYMED_ISTORAGE:
            if (medium->pstg)
                medium->pstg->Release();
            break;
        default:
            break;
        }
    }
    // After the reset a second call finds nothing to release.
    medium->tymed = TYMED_NULL;
    medium->hGlobal = nullptr;
    medium->pUnkForRelease = nullptr;
}

namespace {

constexpr UINT firstRegisteredFormat = 0xC000;
constexpr UINT lastRegisteredFormat = 0xFFFF;

struct FormatNames {
    std::mutex mutex;
    std::vector<std::string> names; // format firstRegisteredFormat + i
};

FormatNames& formatNames() {
    // Never deleted, so code that still runs while the process exits can use the table.
    static FormatNames* instance = new FormatNames;
    return *instance;
}

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    // The sizes must be compared first, because std::equal reads as many characters from b as a
    // has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

UINT RegisterClipboardFormatA(LPCSTR name) {
    if (!name || !*name)
        return 0;
    auto& formats = formatNames();
    // Held over both the search and the append, so two threads registering one name get the same
    // number.
    std::lock_guard lock(formats.mutex);
    for (size_t i = 0; i < formats.names.size(); ++i)
        if (sameIgnoringCase(formats.names[i], name))
            return UINT(firstRegisteredFormat + i);
    // The range holds 16384 names: with that many stored the sum is 0x10000, and 0 is returned.
    if (firstRegisteredFormat + formats.names.size() > lastRegisteredFormat)
        return 0;
    formats.names.emplace_back(name);
    return UINT(firstRegisteredFormat + formats.names.size() - 1);
}
