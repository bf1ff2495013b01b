/*
 * Converts GUIDs to and from their braced text form and their 16-byte form. Parsing checks the
 * length and punctuation first, then reads each field at a fixed offset, so no read can run past
 * the text. Each pair of functions must keep the same layout for values to survive a round trip.
 */
#include "corvane/base/guid.h"

#include "corvane/base/hex.h"
#include "corvane/base/little_endian.h"

#include <algorithm>
#include <cstdio>

namespace corvane {

std::string guidToString(const GUID& g) {
    // 38 characters and the NUL.
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                  g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                  g.Data4[7]);
    return text;
}

namespace {

// Reads `digits` hex digits at `pos`; false if any is not a hex digit.
bool readHex(std::string_view text, size_t pos, int digits, uint32_t& value) {
    value = 0;
    for (int i = 0; i < digits; ++i) {
        const int v = hexDigitValue(text[pos + i]);
        if (v < 0)
            return false;
        // Each digit shifts the earlier ones up by four bits: "1F" gives 1, then 0x1F.
        value = (value << 4) | uint32_t(v);
    }
    return true;
}

} // namespace

std::optional<GUID> guidFromString(std::string_view text) {
    if (text.size() != 38 || text.front() != '{' || text.back() != '}' || text[9] != '-' || text[14] != '-' ||
        text[19] != '-' || text[24] != '-')
        return std::nullopt;
    GUID g;
    uint32_t v;
    if (!readHex(text, 1, 8, v))
        return std::nullopt;
    g.Data1 = v;
    if (!readHex(text, 10, 4, v))
        return std::nullopt;
    g.Data2 = WORD(v);
    if (!readHex(text, 15, 4, v))
        return std::nullopt;
    g.Data3 = WORD(v);
    // Offsets step by two digits, except from 22 to 25, which skips the dash at 24; the last pair
    // ends just before the brace at 37.
    static constexpr size_t data4At[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!readHex(text, data4At[i], 2, v))
            return std::nullopt;
        g.Data4[i] = BYTE(v);
    }
    return g;
}

std::array<BYTE, 16> guidToBytes(const GUID& g) {
    std::array<BYTE, 16> bytes;
    storeDword(bytes.data(), g.Data1);
    storeWord(bytes.data() + 4, g.Data2);
    storeWord(bytes.data() + 6, g.Data3);
    // Data4 is a plain byte sequence, so it is copied in order, unlike the three integers before
    // it.
    std::copy(g.Data4.begin(), g.Data4.end(), bytes.begin() + 8);
    return bytes;
}

GUID guidFromBytes(const BYTE* b) {
    GUID g;
    g.Data1 = loadDword(b);
    g.Data2 = loadWord(b + 4);
    g.Data3 = loadWord(b + 6);
    std::copy(b + 8, b + 16, g.Data4.begin());
    return g;
}

} // namespace corvane
