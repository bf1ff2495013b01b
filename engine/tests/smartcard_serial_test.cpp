// The smart-card reader through Kestrin32, a pcscd of the test's own and vsmartcard's virtual reader
// holding the virtual card.
#include "corvane/engine/string_ids.h"
#include "corvane/vcard/card_model.h"
#include "corvane/vcard/private_pcscd.h"
#include "corvane/vcard/vpcd_link.h"
#include "token_fixtures.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

using namespace corvane::engine;
using namespace corvane::engine::testing;
using corvane::vcard::CardModel;
using corvane::vcard::PrivatePcscd;
using corvane::vcard::VpcdLink;

namespace {

constexpr std::array<uint8_t, 8> kSerial = {0x42, 0x17, 0x00, 0x99, 0xA5, 0x5A, 0x01, 0xFE};

class SmartcardSerial : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        pcscd_ = PrivatePcscd::Start(true, &error);
        if (pcscd_)
            return;
        // A missing package is a failure; a machine without namespaces for the daemon says why and skips.
        if (std::getenv("CI") || error.find("not installed") != std::string::npos)
            FAIL() << "cannot run pcscd for the smart-card reader: " << error;
        GTEST_SKIP() << "cannot run pcscd here: " << error;
    }

    // The card stays in the reader while the returned link lives.
    std::unique_ptr<VpcdLink> Insert(CardModel& card) {
        std::string error;
        const int socket = pcscd_->ConnectSlot(0, &error);
        EXPECT_GE(socket, 0) << error;
        auto link = std::make_unique<VpcdLink>(card, socket);
        EXPECT_TRUE(pcscd_->WaitForCard(0, true)) << "pcscd never saw the card";
        return link;
    }

    std::unique_ptr<PrivatePcscd> pcscd_;
};

TEST_F(SmartcardSerial, MultiflexAndCryptoflexSerials) {
    const corvane::vcard::Bytes atrs[] = {{0x3B, 0x02, 0x14, 0x50},
                                          {0x3B, 0xE2, 0x00, 0x00, 0x40, 0x20, 0x49, 0x06}};
    for (const auto& atr : atrs) {
        CardModel card(atr, kSerial);
        {
            const auto link = Insert(card);
            const TokenRead read = ReadWith(GetSmartcardSerial);
            EXPECT_TRUE(read.ok);
            EXPECT_EQ(read.reason, 0);
            EXPECT_EQ(read.value, Bytes(kSerial.begin(), kSerial.end()));
        }
        ASSERT_TRUE(pcscd_->WaitForCard(0, false));
    }
}

TEST_F(SmartcardSerial, CardsThatGiveNoSerial) {
    struct Case {
        const char* name;
        corvane::vcard::Bytes atr;
        int reason;
    };
    const Case cases[] = {
        {"an unknown card", {0x3B, 0x00}, int(ids::kUnreadableCard)},
        // Recognised as a T=1 card that the library has no card class for.
        {"a T=1 card without a class",
         {0x3B, 0x8B, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x12, 0x08, 0x90, 0x00},
         int(ids::kSmartcardUnknownError)},
    };
    for (const Case& c : cases) {
        CardModel card(c.atr, kSerial);
        {
            const auto link = Insert(card);
            const TokenRead read = ReadWith(GetSmartcardSerial);
            EXPECT_FALSE(read.ok) << c.name;
            EXPECT_EQ(read.reason, c.reason) << c.name;
        }
        ASSERT_TRUE(pcscd_->WaitForCard(0, false));
    }
}

TEST_F(SmartcardSerial, AnEmptyReader) {
    const TokenRead read = ReadWith(GetSmartcardSerial);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.reason, int(ids::kNoCardInReader));
}

TEST(SmartcardWithoutDaemon, NoReaderInTheSystem) {
    // The client pointed at a socket where no daemon listens.
    setenv("PCSCLITE_CSOCK_NAME", (TempFolder() + "/no-pcscd.comm").c_str(), 1);
    const TokenRead read = ReadWith(GetSmartcardSerial);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.reason, int(ids::kNoSmartcardReader));
}

} // namespace
