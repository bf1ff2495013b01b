/*
 * Checks corvane::sha256 and corvane::hmacSha256 by rendering each digest as lowercase hex and
 * comparing that text with a fixed expected string.
 */
#include "sha256.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::string hex(const corvane::Sha256Digest& digest) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (const auto byte : digest) {
        // High nibble first, so byte 0xBA gives "ba". The digits must stay lowercase because the
        // expected strings are compared exactly.
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// Published answers for SHA-256 and HMAC-SHA-256 (including a key longer than one block).
TEST(Sha256, KnownAnswers) {
    EXPECT_EQ(hex(corvane::sha256("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hex(corvane::sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // At 56 bytes, the message leaves no room in its 64-byte block for the padding marker and
    // 8-byte length (56 + 1 + 8 = 65), so a second block is needed.
    EXPECT_EQ(hex(corvane::sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(hex(corvane::hmacSha256("Jefe", "what do ya want for nothing?")),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_EQ(hex(corvane::hmacSha256(std::string(131, '\xaa'),
                                      "Test Using Larger Than Block-Size Key - Hash Key First")),
              "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

} // namespace
