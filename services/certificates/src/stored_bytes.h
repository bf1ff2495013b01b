// The texts of the stored forms: UTF-16LE without terminator.
#pragma once

#include "corvane/base/little_endian.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::services {

inline void appendUtf16(std::vector<BYTE>& bytes, std::u16string_view text) {
    for (char16_t unit : text)
        putWord(bytes, WORD(unit));
}

inline std::vector<BYTE> utf16Bytes(std::u16string_view text) {
    std::vector<BYTE> bytes;
    appendUtf16(bytes, text);
    return bytes;
}

// The text of whole UTF-16LE units (a last odd byte is left out).
inline std::u16string utf16Text(std::span<const BYTE> bytes) {
    std::u16string text(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = char16_t(loadWord(bytes.data() + 2 * i));
    return text;
}

} // namespace corvane::services
