#include "list_bound_text.h"

#include "corvane/base/hex.h"
#include "corvane/engine/crypt_data.h"

namespace {

constexpr char16_t kListSeparator = u'\x1D';
constexpr size_t kDigits = 8;

// Whether `text` ends with a separator and two or more identifiers of eight hexadecimal digits.
bool endsWithList(std::u16string_view text) {
    const size_t separator = text.rfind(kListSeparator);
    if (separator == std::u16string_view::npos)
        return false;
    const std::u16string_view digits = text.substr(separator + 1);
    if (digits.size() < 2 * kDigits || digits.size() % kDigits != 0)
        return false;
    for (const char16_t c : digits)
        if (c > 0x7F || corvane::hexDigitValue(static_cast<unsigned char>(c)) < 0)
            return false;
    return true;
}

} // namespace

std::optional<std::u16string> ListBoundText(CCryptData& inkmark, std::u16string_view text) {
    if (endsWithList(text))
        return std::nullopt;
    std::u16string bound(text);
    if (inkmark.GetSignIdList()->GetCount() < 2)
        return bound;
    bound += kListSeparator;
    DWORD id = 0;
    for (int i = 0; inkmark.GetSignIDAt(i, &id); ++i)
        for (int shift = int(kDigits - 1) * 4; shift >= 0; shift -= 4)
            bound += char16_t(u"0123456789ABCDEF"[(id >> shift) & 0xF]);
    return bound;
}
