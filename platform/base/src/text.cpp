/*
 * Converts text between a single-byte code page, UTF-16, UTF-8 and the names the file system uses.
 * Conversions decode one character at a time with nextUtf8, nextUtf16 or byteToChar and encode it
 * with appendUtf8, appendUtf16 or charToByte. File names get a scheme of their own:
 * systemNameToAnsi escapes what the code page cannot hold and ansiToSystemName undoes it, so a
 * name survives the round trip byte for byte. The functions share only constant tables. Malformed
 * UTF-8 becomes a replacement character, an escape or an empty optional, depending on the
 * function.
 */
#include "corvane/base/text.h"

#include <array>

namespace corvane {

namespace {

// The characters of bytes 0x80..0x9F; every other byte is the Unicode character of the same value. The five
// bytes without a printable character (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 controls of the same
// value, so every byte converts and converts back.
constexpr std::array<char16_t, 32> kHighControls = {
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178',
};

// The code page's case pairs: for each byte the other case of its letter, or the byte itself where it is no
// letter or has no other case (the sharp s, the multiplication and division signs).
struct CaseTables {
    std::array<unsigned char, 256> upper{};
    std::array<unsigned char, 256> lower{};
};

// Built at compile time. Both tables start as the identity, so a byte that is never paired below
// maps to itself.
constexpr CaseTables kCase = [] {
    CaseTables tables;
    for (int byte = 0; byte < 256; ++byte)
        tables.upper[byte] = tables.lower[byte] = static_cast<unsigned char>(byte);
    const auto pair = [&tables](int upper, int lower) {
        tables.lower[upper] = static_cast<unsigned char>(lower);
        tables.upper[lower] = static_cast<unsigned char>(upper);
    };
    for (int byte = 'A'; byte <= 'Z'; ++byte)
        pair(byte, byte + 0x20);
    // Without the exception for 0xD7, the multiplication sign would turn into the division sign at
    // 0xF7 when lowered.
    for (int byte = 0xC0; byte <= 0xDE; ++byte)
        if (byte != 0xD7)
            pair(byte, byte + 0x20);
    pair(0x8A, 0x9A); // s, oe, z with their marks
    pair(0x8C, 0x9C);
    pair(0x8E, 0x9E);
    pair(0x9F, 0xFF); // y with diaeresis
    return tables;
}();

std::string mapBytes(std::string_view ansi, const std::array<unsigned char, 256>& table) {
    std::string mapped(ansi);
    // The cast to unsigned char keeps bytes from 0x80 up from becoming negative indexes where char
    // is signed.
    for (char& c : mapped)
        c = static_cast<char>(table[static_cast<unsigned char>(c)]);
    return mapped;
}

constexpr char kDefaultChar = '?';
constexpr char32_t kReplacement = 0xFFFD;

char16_t byteToChar(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F)
        return kHighControls[byte - 0x80];
    return byte;
}

// The byte for a character, or -1 when the code page lacks it.
int charToByte(char32_t c) {
    // Characters 0x80 to 0x9F must go through the table: U+0081 is found there as byte 0x81, but
    // U+0080 gives -1 because byte 0x80 is the euro sign.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<int>(c);
    for (size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == c)
            return static_cast<int>(0x80 + i);
    }
    return -1;
}

bool isHighSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLowSurrogate(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Does not check for surrogates; its callers pass characters from byteToChar or nextUtf16, which
// never yield one. Example: U+00E9 becomes 0xC3 0xA9.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one character at `pos` and advances past it. Malformed, overlong or surrogate sequences count as
// one replacement character each and set `malformed`.
char32_t nextUtf8(std::string_view s, size_t& pos, bool& malformed) {
    // The caller must make sure that `pos` is inside the text. At least one byte is consumed, so
    // loops over malformed input still end.
    const auto lead = static_cast<unsigned char>(s[pos++]);
    if (lead < 0x80)
        return lead;
    int extra;
    char32_t c;
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, c = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, c = lead & 0x07, minimum = 0x10000;
    } else {
        malformed = true;
        return kReplacement;
    }
    for (int i = 0; i < extra; ++i) {
        // The byte that breaks the sequence is not consumed and is decoded afresh by the next
        // call: 0xE2 0x82 '.' gives one replacement character, then the dot.
        if (pos >= s.size() || (static_cast<unsigned char>(s[pos]) & 0xC0) != 0x80) {
            malformed = true;
            return kReplacement;
        }
        c = (c << 6) | (static_cast<unsigned char>(s[pos++]) & 0x3F);
    }
    // The minimum catches overlong forms: 0xC0 0x80 decodes to 0, below 0x80, and is refused.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        malformed = true;
        return kReplacement;
    }
    return c;
}

// Decodes one character at `pos` and advances; a lone surrogate gives the replacement character.
char32_t nextUtf16(std::u16string_view s, size_t& pos) {
    const char16_t u = s[pos++];
    // The second unit is consumed only when it completes a pair. 0xD83D 0xDE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600.
    if (isHighSurrogate(u) && pos < s.size() && isLowSurrogate(s[pos]))
        return 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(s[pos++]) - 0xDC00);
    if (isHighSurrogate(u) || isLowSurrogate(u))
        return kReplacement;
    return u;
}

// Escapes in ANSI file names: the first announces a whole multi-byte UTF-8 sequence, the second a
// single raw byte.
constexpr unsigned char kCharacterEscape = 0x81;
constexpr unsigned char kByteEscape = 0x8D;

// The length of the well-formed UTF-8 sequence of two or more bytes at `pos`, else 0.
size_t multiByteLength(std::string_view s, size_t pos) {
    // A position at the end is allowed, since ansiToSystemName asks about the byte after an escape
    // that may be the last one.
    if (pos >= s.size() || static_cast<unsigned char>(s[pos]) < 0x80)
        return 0;
    size_t end = pos;
    bool malformed = false;
    nextUtf8(s, end, malformed);
    return malformed ? 0 : end - pos;
}

} // namespace

void appendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

// Keeps a name reversible: a character the code page has becomes its byte, another becomes 0x81
// and its UTF-8 bytes, and a byte that is not part of valid UTF-8 becomes 0x8D and itself. So 0xC3
// 0xA9 becomes 0xE9, while a lone 0xE9 becomes 0x8D 0xE9.
std::string systemNameToAnsi(std::string_view systemName) {
    std::string ansi;
    ansi.reserve(systemName.size());
    for (size_t pos = 0; pos < systemName.size();) {
        const size_t length = multiByteLength(systemName, pos);
        if (length == 0) {
            const auto byte = static_cast<unsigned char>(systemName[pos++]);
            if (byte >= 0x80)
                ansi += static_cast<char>(kByteEscape);
            ansi += static_cast<char>(byte);
            continue;
        }
        size_t end = pos;
        bool malformed = false;
        const int byte = charToByte(nextUtf8(systemName, end, malformed));
        // U+0081 and U+008D do have bytes, but those bytes announce escapes, so written bare they
        // could be misread on the way back.
        if (byte >= 0 && byte != kCharacterEscape && byte != kByteEscape) {
            ansi += static_cast<char>(byte);
        } else {
            ansi += static_cast<char>(kCharacterEscape);
            ansi.append(systemName.substr(pos, length));
        }
        pos += length;
    }
    return ansi;
}

std::string ansiToSystemName(std::string_view ansi) {
    std::string name;
    name.reserve(ansi.size());
    for (size_t pos = 0; pos < ansi.size(); ++pos) {
        const auto byte = static_cast<unsigned char>(ansi[pos]);
        if (byte == kCharacterEscape) {
            // With no well-formed sequence behind it, 0x81 is ordinary text and falls through to
            // the plain conversion, giving 0xC2 0x81.
            if (const size_t length = multiByteLength(ansi, pos + 1)) {
                name.append(ansi.substr(pos + 1, length));
                // Skips the sequence only; the loop's own increment steps over the escape byte.
                pos += length;
                continue;
            }
        } else if (byte == kByteEscape && pos + 1 < ansi.size()) {
            name += ansi[++pos];
            continue;
        }
        appendUtf8(name, byteToChar(byte));
    }
    return name;
}

std::u16string ansiToWide(std::string_view ansi) {
    std::u16string wide;
    wide.reserve(ansi.size());
    for (const char byte : ansi)
        wide += byteToChar(static_cast<unsigned char>(byte));
    return wide;
}

// Works unit by unit, so a character outside the 16-bit range becomes two question marks. `lossy`
// may be null; otherwise it is written in either case, and a question mark already in the text
// does not set it.
std::string wideToAnsi(std::u16string_view wide, bool* lossy) {
    std::string ansi;
    ansi.reserve(wide.size());
    bool replaced = false;
    for (const char16_t unit : wide) {
        const int byte = charToByte(unit);
        if (byte < 0) {
            ansi += kDefaultChar;
            replaced = true;
        } else {
            ansi += static_cast<char>(byte);
        }
    }
    if (lossy)
        *lossy = replaced;
    return ansi;
}

std::string wideToUtf8(std::u16string_view wide) {
    std::string utf8;
    utf8.reserve(wide.size());
    for (size_t pos = 0; pos < wide.size();)
        appendUtf8(utf8, nextUtf16(wide, pos));
    return utf8;
}

// `malformed` is ignored here, as bad input already shows up as U+FFFD. The reserve suffices
// because no character takes more UTF-16 units than UTF-8 bytes.
std::u16string utf8ToWide(std::string_view utf8) {
    std::u16string wide;
    wide.reserve(utf8.size());
    bool malformed = false;
    for (size_t pos = 0; pos < utf8.size();)
        appendUtf16(wide, nextUtf8(utf8, pos, malformed));
    return wide;
}

std::string ansiToUtf8(std::string_view ansi) {
    std::string utf8;
    utf8.reserve(ansi.size());
    for (const char byte : ansi)
        appendUtf8(utf8, byteToChar(static_cast<unsigned char>(byte)));
    return utf8;
}

// All or nothing, unlike wideToAnsi: one malformed sequence or missing character discards the
// whole result. Empty input gives an empty string, not nullopt.
std::optional<std::string> utf8ToAnsi(std::string_view utf8) {
    std::string ansi;
    ansi.reserve(utf8.size());
    bool malformed = false;
    for (size_t pos = 0; pos < utf8.size();) {
        const int byte = charToByte(nextUtf8(utf8, pos, malformed));
        if (malformed || byte < 0)
            return std::nullopt;
        ansi += static_cast<char>(byte);
    }
    return ansi;
}

std::string upperAnsi(std::string_view ansi) {
    return mapBytes(ansi, kCase.upper);
}

std::string lowerAnsi(std::string_view ansi) {
    return mapBytes(ansi, kCase.lower);
}

} // namespace corvane
