// The length of a terminated UTF-16 text, found a word at a time: every terminator position at every
// alignment, with units on both sides of it that a word-wise scan could mistake for a terminator.
#include "wide_length.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(WideLength, EveryLengthAtEveryAlignment) {
    for (size_t offset = 0; offset < 4; ++offset) {
        for (size_t length = 0; length < 40; ++length) {
            std::vector<char16_t> buffer(offset + length + 8, u'\uFFFF');
            for (size_t i = 0; i < length; ++i)
                buffer[offset + i] = char16_t(i % 3 == 0 ? 0x0100 : i % 3 == 1 ? 0x8000 : 0x0001);
            buffer[offset + length] = 0;
            EXPECT_EQ(corvane::crypto::wideLength(buffer.data() + offset), length) << offset << " " << length;
        }
    }
}

} // namespace
