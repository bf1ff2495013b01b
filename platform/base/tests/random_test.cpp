/*
 * Checks that systemRandom fills whole buffers, from one byte to a megabyte, with fresh bytes.
 */
#include "corvane/base/random.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(SystemRandom, FillsEveryByteAndNeverRepeats) {
    for (const std::size_t size : {std::size_t(1), std::size_t(16), std::size_t(1) << 20}) {
        std::vector<unsigned char> first(size, 0), second(size, 0);
        ASSERT_TRUE(corvane::systemRandom(first.data(), size)) << size;
        ASSERT_TRUE(corvane::systemRandom(second.data(), size)) << size;
        // Two single bytes agree once in 256 tries, so short fills are not compared.
        if (size >= 16) {
            EXPECT_NE(first, second) << size;
        }
        if (size > 1000) {
            // A megabyte of random bytes holds every byte value; a fill that stopped early leaves zeros.
            const auto zeros = std::count(first.begin(), first.end(), 0);
            // 1048576 / 256 gives 4096 expected zeros.
            EXPECT_GT(zeros, 3000);
            EXPECT_LT(zeros, 5200) << "about 1 in 256 bytes is zero";
            // Four zero bytes at the end come up by chance once in 2^32.
            EXPECT_NE(first.back() | first[size - 2] | first[size - 3] | first[size - 4], 0);
        }
    }
    EXPECT_TRUE(corvane::systemRandom(nullptr, 0));
}

} // namespace
