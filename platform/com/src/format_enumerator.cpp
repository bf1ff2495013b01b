// Format enumerators, and the formats a class lists in the registry.
#include "corvane/com/dataobject.h"
#include "corvane/com/enumerator.h"
#include "registry_values.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace corvane {
namespace {

// "format,aspect,tymed,direction"; false when a field is missing or not a number where one is due.
bool parseFormatEntry(const std::string& text, FORMATETC& format, DWORD& direction) {
    std::vector<std::string> fields;
    size_t start = 0;
    // Each pass takes the text up to the next comma, and the rest after the last comma is added
    // below. "1,1,1,3" gives four fields; "1,1,1," also gives four, the last one empty, which
    // `number` then refuses.
    for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
        fields.push_back(text.substr(start, comma - start));
    fields.push_back(text.substr(start));
    if (fields.size() != 4 || fields[0].empty())
        return false;
    // strtoul stops at the first character it can't use, so "12x" leaves `end` on the x and is
    // refused. An empty field would leave `end` on the terminator, hence its own test.
    const auto number = [](const std::string& field, DWORD& value) {
        char* end = nullptr;
        value = DWORD(std::strtoul(field.c_str(), &end, 10));
        return !field.empty() && *end == 0;
    };
    DWORD clipboard = 0;
    // A first field that isn't a number is taken as a format name, and registering it yields its
    // id.
    if (!number(fields[0], clipboard))
        clipboard = RegisterClipboardFormatA(fields[0].c_str());
    DWORD aspect = 0, tymed = 0;
    // The range is tested before the cast to the 16-bit CLIPFORMAT, which would turn 65537 into 1.
    // Zero means that registration failed.
    if (!clipboard || clipboard > 0xFFFF || !number(fields[1], aspect) || !number(fields[2], tymed) ||
        !number(fields[3], direction))
        return false;
    format = FORMATETC{CLIPFORMAT(clipboard), nullptr, aspect, -1, tymed};
    return true;
}

} // namespace

// The formats are copied into a vector, so the caller's span need not outlive the call. A `ptd`
// pointer inside a format is copied as a pointer.
HRESULT createFormatEnumerator(std::span<const FORMATETC> formats, IEnumFORMATETC** enumerator) {
    return createListEnumerator(
        std::vector<FORMATETC>(formats.begin(), formats.end()),
        +[](const FORMATETC& format) { return format; }, enumerator);
}

} // namespace corvane

HRESULT OleRegEnumFormatEtc(REFCLSID clsid, DWORD direction, IEnumFORMATETC** formats) {
    if (!formats)
        return E_INVALIDARG;
    *formats = nullptr;
    const std::string key = corvane::classKey(clsid) + "\\DataFormats\\GetSet";
    HKEY entries = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &entries) != ERROR_SUCCESS)
        return REGDB_E_KEYMISSING;
    std::vector<FORMATETC> offered;
    // Values are named "0", "1", "2" and so on, and the first missing one ends the list, so a gap
    // hides what follows. A malformed entry is merely skipped.
    for (DWORD index = 0;; ++index) {
        const auto text = corvane::readDefaultValue(entries, std::to_string(index));
        if (!text)
            break;
        FORMATETC format{};
        DWORD directions = 0;
        // Directions are bits: an entry with 3 is offered to a caller asking for 1 and to one
        // asking for 2.
        if (corvane::parseFormatEntry(*text, format, directions) && (directions & direction))
            offered.push_back(format);
    }
    RegCloseKey(entries);
    return corvane::createFormatEnumerator(offered, formats);
}
