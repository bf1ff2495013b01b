// Little-endian loads, stores and appends, and the reader that refuses to pass the end of its bytes.
#include "corvane/base/little_endian.h"

#include <gtest/gtest.h>

namespace {

using corvane::ByteReader;

TEST(LittleEndian, NumbersTakeTheirLowByteFirstAtAnyAlignment) {
    // One byte in front, so every number below starts at an odd address.
    const BYTE bytes[] = {0xEE, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88};
    EXPECT_EQ(corvane::loadWord(bytes + 1), 0x0201);
    EXPECT_EQ(corvane::loadDword(bytes + 1), 0x04030201u);
    // The last byte, 0x88, ends up on top and sets the highest bit of the 64.
    EXPECT_EQ(corvane::loadQword(bytes + 1), 0x8807060504030201ull);

    // Nine bytes hold the odd offset of one plus the eight of a quadword.
    BYTE stored[9] = {};
    corvane::storeQword(stored + 1, 0x8807060504030201ull);
    EXPECT_EQ(std::vector<BYTE>(stored + 1, stored + 9), std::vector<BYTE>(bytes + 1, bytes + 9));
    // The doubleword covers stored[1] to stored[4] and the word stored[5] and stored[6], which are
    // the six bytes compared.
    corvane::storeDword(stored + 1, 0xFFFFFFFEu);
    corvane::storeWord(stored + 5, 0x8000);
    EXPECT_EQ(std::vector<BYTE>(stored + 1, stored + 7),
              (std::vector<BYTE>{0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x80}));

    std::vector<BYTE> out;
    corvane::putWord(out, 0xBEEF);
    corvane::putDword(out, 0x12345678);
    const BYTE tail[] = {9};
    corvane::putBytes(out, tail);
    // Two, four and one bytes are appended without padding, seven in all.
    EXPECT_EQ(out, (std::vector<BYTE>{0xEF, 0xBE, 0x78, 0x56, 0x34, 0x12, 9}));
}

TEST(LittleEndian, AReaderNeverPassesTheEndAndAFailedReadMovesNothing) {
    const BYTE bytes[] = {'C', 'a', 0x34, 0x12, 0x78, 0x56, 0x34};
    ByteReader in(bytes);
    // The C matches but the b does not. The C must stay unread, or the next call would fail.
    EXPECT_FALSE(in.skipIfNext("Cb"));
    EXPECT_TRUE(in.skipIfNext("Ca"));
    EXPECT_EQ(in.word(), WORD(0x1234));
    EXPECT_EQ(in.dword(), std::nullopt); // three bytes left
    EXPECT_EQ(in.position(), 4u);
    // Three bytes are left, so asking for four fails and the position stays at 4; the next byte
    // read is still 0x78.
    EXPECT_FALSE(in.bytes(4));
    EXPECT_FALSE(in.skip(4));
    EXPECT_EQ(in.byte(), BYTE(0x78));
    // Taking the rest also consumes it, so nothing is left afterwards.
    const auto rest = in.rest();
    EXPECT_EQ(std::vector<BYTE>(rest.begin(), rest.end()), (std::vector<BYTE>{0x56, 0x34}));
    EXPECT_EQ(in.left(), 0u);
    EXPECT_EQ(in.byte(), std::nullopt);
    EXPECT_FALSE(in.skipIfNext("x"));
    EXPECT_TRUE(in.skipIfNext(""));
}

} // namespace
