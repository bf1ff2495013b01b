#include "corvane/base/code_pages.h"
#include "corvane/base/text.h"

#include <gtest/gtest.h>

namespace {

// The same bytes read in each code page as a reader of that code page reads them.
TEST(CodePages, BytesReadInTheirCodePage) {
    const struct {
        unsigned codePage;
        std::string_view bytes;
        std::string_view utf8;
    } cases[] = {
        {1251, "\xCF\xE5\xF2\xF0\xF3", "Петру"},
        {1253, "\xCF\xE5\xF2\xF0\xF3", "Οεςπσ"},
        {1250, "\x8A\xE8", "Šč"},
        {10000, "caf\x8E", "café"},
        {932, "\x82\xA0\x83\x41", "あア"},
        {936, "\xB0\xA1", "啊"},
        {949, "\xB0\xA1", "가"},
        {950, "\xA4\x40", "一"},
        {874, "\xA1", "ก"},
        // Bytes the code page does not define read as the character of their own value.
        {1251, "a\x98z", "a\xC2\x98z"},
        // A lead byte that ends the text, or whose trail makes no character, reads alone.
        {932, "\x82", "\xC2\x82"},
        {932, "\x82 x", "\xC2\x82 x"},
        {932, "A\x82\xA0", "Aあ"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(corvane::wideToUtf8(corvane::codePageToWide(c.bytes, c.codePage)), c.utf8)
            << c.codePage << " " << c.utf8;
}

// Windows-1252 and a code page the system cannot read both read as the suite's ANSI code page, byte for byte.
TEST(CodePages, Windows1252AndUnknownCodePagesReadAsAnsi) {
    std::string every(256, '\0');
    for (int b = 0; b < 256; ++b)
        every[size_t(b)] = char(b);
    EXPECT_EQ(corvane::codePageToWide(every, 1252), corvane::ansiToWide(every));
    EXPECT_EQ(corvane::codePageToWide(every, 54321), corvane::ansiToWide(every));
}

} // namespace
