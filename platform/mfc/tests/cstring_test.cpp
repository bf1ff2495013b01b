// CString as the single-byte build has it: byte lengths, clamped substrings, ASCII-only case, formatting.
#include "corvane/mfc/cstring.h"

#include <gtest/gtest.h>

namespace {

TEST(MfcCString, SubstringsClampToTheString) {
    const CString s("Inkmark");
    EXPECT_EQ(s.Mid(2), "kmark");
    EXPECT_EQ(s.Mid(2, 3), "kma");
    // A negative start becomes 0 and the count stays 2, so the result is "In" and not an empty
    // string.
    EXPECT_EQ(s.Mid(-4, 2), "In");
    EXPECT_EQ(s.Mid(5, 100), "rk");
    EXPECT_EQ(s.Mid(100), "");
    EXPECT_EQ(s.Left(3), "Ink");
    EXPECT_EQ(s.Left(-1), "");
    EXPECT_EQ(s.Right(4), "mark");
    EXPECT_EQ(s.Right(99), "Inkmark");
}

TEST(MfcCString, ComparesBytesUnsignedAndFoldsOnlyAscii) {
    EXPECT_LT(CString("abc"), CString("abd"));
    // As a signed char, 0xE9 would be -23 and sort before 'z'.
    EXPECT_LT(CString("z"), CString("\xE9")) << "bytes above 0x7F sort after ASCII";
    EXPECT_EQ(CString("b").Compare("a"), 1);
    CString upper("caf\xE9");
    upper.MakeUpper();
    EXPECT_EQ(upper, "CAF\xE9");
}

TEST(MfcCString, TrimsBlanks) {
    CString s(" \t name \r\n");
    s.TrimLeft();
    EXPECT_EQ(s, "name \r\n");
    s.TrimRight();
    EXPECT_EQ(s, "name");
}

TEST(MfcCString, FormatsWithCStringArguments) {
    CString name("Corva");
    CString s;
    // The CString itself is passed for %s, without a cast to a character pointer.
    s.Format("%s%X %d%%", name, 255u, -3);
    EXPECT_EQ(s, "CorvaFF -3%");
    s.Format("%8X", 0xABCu);
    EXPECT_EQ(s, "     ABC");
    s.Format("Ambrel of %s", "x");
    EXPECT_EQ(s.GetLength(), 11);
}

TEST(MfcCString, ConvertsWideTextThroughTheAnsiCodePage) {
    const CString fromWide(u"caf\u00E9 \u20AC \u0442");
    // The euro sign has the byte 0x80 in the code page. The Cyrillic letter U+0442 has none and
    // becomes a question mark.
    EXPECT_EQ(fromWide, "caf\xE9 \x80 ?");
    EXPECT_EQ(corvane::toWide(CString("\xE9\x80")), u"\u00E9\u20AC");
}

TEST(MfcCString, BufferAccessEndsAtTheGivenLength) {
    CString s;
    char* buffer = s.GetBuffer(16);
    // GetBuffer(16) gives room for 16 characters and the closing NUL, hence the 17.
    std::snprintf(buffer, 17, "user");
    // Without an argument the new length is found at the NUL that snprintf wrote, here 4.
    s.ReleaseBuffer();
    EXPECT_EQ(s, "user");
    EXPECT_EQ(s.GetLength(), 4);
    s.GetBuffer(8);
    // An explicit length cuts there. The text "user" outlived GetBuffer(8), so two characters of
    // it remain.
    s.ReleaseBuffer(2);
    EXPECT_EQ(s, "us");
}

} // namespace
