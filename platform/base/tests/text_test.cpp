/*
 * Tests the conversions between Windows-1252, UTF-16 and UTF-8, and the ANSI case mapping. The
 * single-byte mapping is swept over all 256 values against iconv, while the other tests compare
 * with literal tables. Two policies are pinned down: wideToAnsi substitutes '?' and reports the
 * loss through its flag, whereas utf8ToAnsi returns nullopt rather than an altered text.
 */
#include "corvane/base/text.h"

#include <gtest/gtest.h>
#include <iconv.h>

namespace {

// glibc's own Windows-1252 table, an independent reference for every byte it defines.
std::optional<char16_t> referenceChar(unsigned char byte) {
    // Naming the byte order keeps iconv from writing a byte order mark, which would take up part
    // of the output and upset the length check below.
    iconv_t cd = iconv_open("UTF-16LE", "CP1252");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    char in = static_cast<char>(byte);
    unsigned char out[4] = {};
    char* inPtr = &in;
    char* outPtr = reinterpret_cast<char*>(out);
    size_t inLeft = 1, outLeft = sizeof out;
    const size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    // One UTF-16 unit fills two of the four output bytes and leaves 2; an error or any other
    // length counts as no reference.
    if (done == static_cast<size_t>(-1) || outLeft != 2)
        return std::nullopt;
    // Low byte first: 0x80 converts to AC 20, which combines to 0x20AC.
    return static_cast<char16_t>(out[0] | (out[1] << 8));
}

TEST(CodePage, EveryByteMapsAsWindowsMapsItAndBack) {
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        const std::string ansi(1, static_cast<char>(byte));
        const std::u16string wide = corvane::ansiToWide(ansi);
        ASSERT_EQ(wide.size(), 1u) << b;
        const bool undefinedInReference = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
        if (undefinedInReference) {
            // Windows gives these bytes the C1 control of the same value.
            EXPECT_EQ(wide[0], char16_t(b)) << b;
        } else {
            const auto expected = referenceChar(byte);
            ASSERT_TRUE(expected.has_value()) << "reference lacks byte " << b;
            EXPECT_EQ(wide[0], *expected) << b;
        }
        // Starts out true, so the check below also proves that wideToAnsi clears the flag on a
        // clean conversion.
        bool lossy = true;
        EXPECT_EQ(corvane::wideToAnsi(wide, &lossy), ansi) << b;
        EXPECT_FALSE(lossy) << b;
        EXPECT_EQ(corvane::utf8ToAnsi(corvane::ansiToUtf8(ansi)), ansi) << b;
    }
}

TEST(CodePage, SpotChecksOfTheHighRange) {
    EXPECT_EQ(corvane::ansiToUtf8("\x80\x85\x99\x9F\xE9"), "\u20AC\u2026\u2122\u0178\u00E9");
    // A hex escape swallows every hex digit after it. The letters x and y end the escapes here; a
    // letter from a to f would become part of the byte.
    EXPECT_EQ(corvane::wideToAnsi(u"\u2018x\u2019 \u201Cy\u201D \u2013\u2014"),
              "\x91x\x92 \x93y\x94 \x96\x97");
}

// Every letter with two cases, both ways; the sharp s, the multiplication and division signs and the
// bytes that are no letters stay as they are.
TEST(CodePage, CaseOfEveryLetterBothWays) {
    // The two strings pair up by position. Most pairs lie 0x20 apart, but others do not: 0x8A
    // pairs with 0x9A, and 0x9F with 0xFF.
    const std::string upper = "AZ\x8A\x8C\x8E\x9F\xC0\xC9\xD6\xD8\xDE";
    const std::string lower = "az\x9A\x9C\x9E\xFF\xE0\xE9\xF6\xF8\xFE";
    EXPECT_EQ(corvane::lowerAnsi(upper), lower);
    EXPECT_EQ(corvane::upperAnsi(lower), upper);
    EXPECT_EQ(corvane::lowerAnsi(lower), lower);
    EXPECT_EQ(corvane::upperAnsi(upper), upper);
    // '@', '[', '`' and '{' border the ASCII letter ranges and catch off-by-one bounds. 0xD7 and
    // 0xF7 sit inside the accented ranges exactly 0x20 apart, so a plain offset rule would wrongly
    // swap them.
    const std::string caseless = "09 @[`{\x80\x8D\xAA\xB5\xD7\xDF\xF7";
    EXPECT_EQ(corvane::lowerAnsi(caseless), caseless);
    EXPECT_EQ(corvane::upperAnsi(caseless), caseless);
}

TEST(CodePage, CharactersTheCodePageLacks) {
    struct Case {
        std::u16string wide;
        std::string ansi;
        bool lossy;
    };
    const Case cases[] = {
        {u"plain", "plain", false},
        {u"", "", false},
        {u"\u0100bc", "?bc", true},                // no best-fit 'A'
        {u"\uFF02quoted\uFF02", "?quoted?", true}, // fullwidth quotes stay '?', never '"'
        {u"\uFF3C", "?", true},                    // fullwidth backslash
        {u"\u4E2D\u6587", "??", true},
        {u"\U0001F600", "??", true},                          // one '?' per UTF-16 unit
        {std::u16string{char16_t(0xD800), u'x'}, "?x", true}, // lone surrogate
        {u"\u00FF\u0178", "\xFF\x9F", false},
    };
    for (const auto& c : cases) {
        // Seeded with the opposite of the expected value, so a call that leaves the flag untouched
        // fails.
        bool lossy = !c.lossy;
        EXPECT_EQ(corvane::wideToAnsi(c.wide, &lossy), c.ansi);
        EXPECT_EQ(lossy, c.lossy);
    }
}

TEST(CodePage, Utf8ToAnsiRefusesWhatDoesNotRoundTrip) {
    EXPECT_EQ(corvane::utf8ToAnsi("Caf\u00E9 \u20AC"), std::optional<std::string>("Caf\xE9 \x80"));
    EXPECT_EQ(corvane::utf8ToAnsi("\u0100"), std::nullopt);
    EXPECT_EQ(corvane::utf8ToAnsi("\xC3"), std::nullopt);         // truncated
    EXPECT_EQ(corvane::utf8ToAnsi("\xC0\xAF"), std::nullopt);     // overlong '/'
    EXPECT_EQ(corvane::utf8ToAnsi("\xED\xA0\x80"), std::nullopt); // encoded surrogate
    // Empty input succeeds with an empty string, which is distinct from the nullopt of a refusal.
    EXPECT_EQ(corvane::utf8ToAnsi(""), std::optional<std::string>(""));
}

TEST(Utf, ConversionsBothWaysAndMalformedInput) {
    const std::u16string wide = u"a\u00E9\u20AC\U0001F600z";
    const std::string utf8 = "a\u00E9\u20AC\U0001F600z";
    EXPECT_EQ(corvane::wideToUtf8(wide), utf8);
    EXPECT_EQ(corvane::utf8ToWide(utf8), wide);
    EXPECT_EQ(corvane::wideToUtf8(std::u16string{u'x', char16_t(0xDC00), u'y'}), "x\uFFFDy");
    // The stray 0xFF becomes one U+FFFD, and the cut-off sequence E2 82 becomes a single one too,
    // not one per byte.
    EXPECT_EQ(corvane::utf8ToWide("x\xFFy\xE2\x82"), u"x\uFFFDy\uFFFD");
}

} // namespace
