/*
 * Turns bytes into zero-terminated upper-case hex text, high nibble first, so 0x3F becomes "3F"
 * and no bytes give an empty string.
 */
#include "corvane/engine/hex_text.h"

char HexDigit(unsigned value) {
    if (value > 15)
        return 0;
    return char(value < 10 ? '0' + value : 'A' + value - 10);
}

std::unique_ptr<char[]> BytesToHex(const BYTE* bytes, unsigned length) {
    auto text = std::make_unique<char[]>(size_t(length) * 2 + 1);
    for (unsigned i = 0; i < length; ++i) {
        text[2 * i] = HexDigit(bytes[i] >> 4);
        text[2 * i + 1] = HexDigit(bytes[i] & 0xF);
    }
    text[size_t(length) * 2] = '\0';
    return text;
}
