/*
 * Converts between bytes and hexadecimal text, high digit first. Decoding to bytes checks the
 * whole text with IsHexString before it allocates, so ParseHex, which rejects nothing, sees only
 * real digit pairs there. The reading functions treat null text as empty text.
 */
#include "corvane/engine/hex_text.h"

#include "corvane/base/hex.h"
#include "corvane/com/memory.h"

#include <cstring>
#include <new>

// A value above 15 gives the NUL character, which would end a text early; 11 gives 'A' + 1, so
// 'B'.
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

BOOL IsHexString(const char* text) {
    for (const char* c = text; c && *c; ++c) {
        if (corvane::hexDigitValue(static_cast<unsigned char>(*c)) < 0)
            return FALSE;
    }
    return TRUE;
}

DWORD ParseHex(const char* text) {
    DWORD value = 0;
    for (const char* c = text; c && *c; ++c) {
        const int digit = corvane::hexDigitValue(static_cast<unsigned char>(*c));
        // A non-digit counts as 0 but still shifts, so "1G2" gives 0x102; past eight digits the
        // top ones fall out of the DWORD.
        value = value * 16 + DWORD(digit < 0 ? 0 : digit);
    }
    return value;
}

// The outputs are written only on success. Empty text succeeds with a null buffer and length 0;
// otherwise the caller frees with CoTaskMemFree or delete[], as taskMemory chose.
BOOL HexToBytes(const char* text, BYTE** bytes, unsigned* length, BOOL taskMemory) {
    const size_t digits = text ? std::strlen(text) : 0;
    if (!bytes || !length || !IsHexString(text) || digits % 2 != 0)
        return FALSE;
    const unsigned count = unsigned(digits / 2);
    BYTE* buffer = nullptr;
    if (count > 0) {
        buffer = taskMemory ? static_cast<BYTE*>(CoTaskMemAlloc(count)) : new (std::nothrow) BYTE[count];
        if (!buffer)
            return FALSE;
    }
    for (unsigned i = 0; i < count; ++i) {
        const char pair[3] = {text[2 * i], text[2 * i + 1], '\0'};
        buffer[i] = BYTE(ParseHex(pair));
    }
    *bytes = buffer;
    *length = count;
    return TRUE;
}

BOOL HexToDword(const char* text, DWORD* value) {
    if (!value)
        return FALSE;
    for (const char* c = text; c && *c; ++c) {
        const int digit = corvane::hexDigitValue(static_cast<unsigned char>(*c));
        if (digit < 0) {
            *value = 0;
            return FALSE;
        }
        *value = *value * 16 + DWORD(digit);
    }
    return TRUE;
}
