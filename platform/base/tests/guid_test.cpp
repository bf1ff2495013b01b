/*
 * Checks GUID conversion between braced text, the GUID struct and sixteen bytes. Text goes in
 * through guidFromString, and the struct goes back out as text and as bytes.
 */
#include "corvane/base/guid.h"

#include <gtest/gtest.h>

namespace {

TEST(Guid, TextRoundTripsAndRejectsMalformedForms) {
    const auto g = corvane::guidFromString("{6b29fc40-CA47-1067-B31D-00DD010662DA}");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Data1, 0x6B29FC40u);
    EXPECT_EQ(g->Data4[7], 0xDA);
    EXPECT_EQ(corvane::guidToString(*g), "{6B29FC40-CA47-1067-B31D-00DD010662DA}");
    // Besides the empty string, the cases are: no braces, a G among the hex digits, a dash missing
    // with the length made up at the end, and no closing brace.
    for (const char* bad :
         {"", "6B29FC40-CA47-1067-B31D-00DD010662DA", "{6B29FC40-CA47-1067-B31D-00DD010662DG}",
          "{6B29FC40CA47-1067-B31D-00DD010662DA0}", "{6B29FC40-CA47-1067-B31D-00DD010662DA"})
        EXPECT_FALSE(corvane::guidFromString(bad)) << bad;
}

TEST(Guid, BytesAreLittleEndianFieldsThenData4) {
    const auto g = *corvane::guidFromString("{00112233-4455-6677-8899-AABBCCDDEEFF}");
    const auto bytes = corvane::guidToBytes(g);
    const std::array<BYTE, 16> expected{0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                                        0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(corvane::guidFromBytes(bytes.data()), g);
}

} // namespace
