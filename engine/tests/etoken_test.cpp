// The eToken identity through p11-kit, with SoftHSM2 as the token.
#include "corvane/base/registry.h"
#include "corvane/engine/string_ids.h"
#include "softhsm_tokens.h"
#include "token_fixtures.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace corvane::engine;
using namespace corvane::engine::testing;

namespace {

// Checks which identity GetETokenId derives from a token's serial number and which reason it gives
// when it gets none. Each test starts a fresh SoftHSM2 in SetUp, then sets up a token in it or
// leaves it empty. The module setting goes through the registry, so it has to be written before
// ReadWith makes the call.
void SetETokenModule(const char* name) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Ostrel\\Corvane\\Tokens", &key), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "eToken Module", 0, REG_SZ, reinterpret_cast<const BYTE*>(name),
                             DWORD(std::strlen(name) + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// The last eight hexadecimal digits of the serial number as a little-endian value.
Bytes IdentityOf(const std::string& serial) {
    // For a serial ending in a1b2c3d4 the value is 0xa1b2c3d4 and the bytes are d4 c3 b2 a1. The
    // serial needs at least eight characters: with fewer, size() - 8 wraps round and substr
    // throws.
    const unsigned long value = std::stoul(serial.substr(serial.size() - 8), nullptr, 16);
    return {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
}

class EToken : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        hsm_ = SoftHsm::Start(&error);
        ASSERT_TRUE(hsm_) << error;
    }

    std::string InitToken(const std::string& label) {
        std::string error;
        const std::string serial = hsm_->InitToken(label, &error);
        // ASSERT cannot be used in a function that returns a value, so a failed setup is recorded
        // here and the caller still gets the serial.
        EXPECT_EQ(serial.size(), 16u) << error;
        return serial;
    }

    std::unique_ptr<SoftHsm> hsm_;
};

TEST_F(EToken, TheIdentityComesFromTheTokensSerialNumber) {
    const std::string serial = InitToken("signer");
    ASSERT_FALSE(serial.empty());
    for (const char* module : {"", SoftHsm::kModuleName}) {
        SetETokenModule(module);
        const TokenRead read = ReadWith(GetETokenId);
        EXPECT_TRUE(read.ok) << "module \"" << module << '"';
        EXPECT_EQ(read.reason, 0);
        EXPECT_EQ(read.value, IdentityOf(serial)) << serial;
    }
}

TEST_F(EToken, NoInitialisedToken) {
    const TokenRead read = ReadWith(GetETokenId);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.reason, int(ids::kCantGetEToken));
}

TEST_F(EToken, TheSettingNamesAnotherModule) {
    InitToken("signer");
    SetETokenModule("no-such-module");
    const TokenRead read = ReadWith(GetETokenId);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.reason, int(ids::kCantGetEToken));
}

} // namespace
