// A token's serial number as its 4-byte identity.
#include "corvane/devices/etoken.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

using corvane::devices::ETokenIdentity;
using corvane::devices::identityOfSerial;

TEST(ETokenSerial, HexSerialsGiveTheValueOfTheirLastEightDigitsOthersTheirHash) {
    struct Case {
        const char* serial;
        std::optional<ETokenIdentity> identity;
    };
    const Case cases[] = {
        {"783bcbd9ea6b225f", ETokenIdentity{0x5F, 0x22, 0x6B, 0xEA}},
        {"ABCDEF0123456789", ETokenIdentity{0x89, 0x67, 0x45, 0x23}},
        {"1234            ", ETokenIdentity{0x34, 0x12, 0x00, 0x00}}, // blank-padded, fewer than eight
        {"0000000000000000", ETokenIdentity{0x00, 0x00, 0x00, 0x00}},
        // Not all hex digits: the first four bytes of SHA-256 of the text without its trailing blanks.
        {"SN-42           ", ETokenIdentity{0x5E, 0x23, 0xE6, 0x6F}},
        {"12 34", ETokenIdentity{0x8E, 0x2E, 0xD1, 0x48}},
        {"                ", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(identityOfSerial(c.serial), c.identity) << '"' << c.serial << '"';
}

} // namespace
