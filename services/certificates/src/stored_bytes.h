// The little-endian pieces of the stored forms: 32-bit numbers and UTF-16LE texts without terminator.
#pragma once

#include "corvane/base/types.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::services {

inline void appendDword(std::vector<BYTE>& bytes, size_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(BYTE(value >> shift));
}

inline void appendUtf16(std::vector<BYTE>& bytes, std::u16string_view text) {
    for (char16_t unit : text) {
        bytes.push_back(BYTE(unit));
        bytes.push_back(BYTE(unit >> 8));
    }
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
        text[i] = char16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return text;
}

// The number at `offset`, which the caller has proved to be inside `bytes`.
inline ULONG dwordAt(std::span<const BYTE> bytes, size_t offset) {
    return ULONG(bytes[offset]) | ULONG(bytes[offset + 1]) << 8 | ULONG(bytes[offset + 2]) << 16 |
           ULONG(bytes[offset + 3]) << 24;
}

} // namespace corvane::services
