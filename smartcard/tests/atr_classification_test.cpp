// The card classification by ATR and the reader result texts.
#include "corvane/smartcard/results.h"
#include "corvane/smartcard/terminal_api.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// A reader whose ATR a test sets directly, to apply the base rule.
class AtrReader : public CSmartcardTerminalAPI {
public:
    // Fills the base's fields without a size check, so the ATR must fit m_atr. The protocol starts
    // at 7, a value the classifier never stores, which shows whether IdentifyCard really overwrote
    // it.
    explicit AtrReader(const Bytes& atr) : CSmartcardTerminalAPI(0) {
        m_atrLength = static_cast<USHORT>(atr.size());
        std::copy(atr.begin(), atr.end(), m_atr);
        SetProtocol(7ul);
    }
    // The overrides below just make the class concrete; classification calls none of them.
    LONG GetID() override { return 0; }
    LONG Init(unsigned short) override { return 0; }
    LONG Data(unsigned char*, unsigned char*, unsigned short, unsigned char*, unsigned short*,
              unsigned char*) override {
        return 0;
    }
    LONG Close() override { return 0; }
};

// Builds a zero-filled ATR that starts with 3B and carries the name at the given position. The
// name takes 11 bytes, so at + 11 must not exceed the length.
Bytes WithStarcosNameAt(size_t length, size_t at) {
    Bytes atr(length, 0x00);
    atr[0] = 0x3B;
    const std::string name = "STARCOS S21";
    std::copy(name.begin(), name.end(), atr.begin() + at);
    return atr;
}

// Byte 14 keeps its zero from the fill, which completes the ending 90 00. Byte 0 stays zero too,
// since the T=1 rule does not look at it.
Bytes T1Markers() {
    Bytes atr(15, 0x00);
    atr[11] = 0x12;
    atr[13] = 0x90;
    return atr;
}

struct AtrCase {
    const char* what;
    Bytes atr;
    LONG type;
    unsigned long protocol;
};

// Each rule is met once and then missed by a single detail. For the Starcos name in 24 bytes,
// position 12 passes because 12 + 12 = 24, while 13 would need 25. In 18 bytes the name at 4 would
// be found, so the minimum of 19 alone refuses it.
TEST(AtrClassification, EveryRuleWithItsEdges) {
    Bytes t1NotQuite = T1Markers();
    t1NotQuite[11] = 0x13;
    Bytes t1Payflexish = T1Markers();
    // Byte 2 is already zero, so these two writes complete the Payflex prefix 3B 23 00 in front of
    // the markers.
    t1Payflexish[0] = 0x3B;
    t1Payflexish[1] = 0x23;
    const AtrCase cases[] = {
        {"T=1 markers, 15 bytes", T1Markers(), SC_CARD_T1_UNSUPPORTED, 1},
        {"T=1 markers win over other prefixes", t1Payflexish, SC_CARD_T1_UNSUPPORTED, 1},
        {"T=1 with byte 11 not 12", t1NotQuite, SC_E_UNKNOWN_CARD, 0},
        {"Payflex, rest differs", {0x3B, 0x23, 0x00, 0xAA, 0xBB, 0xCC}, SC_CARD_PAYFLEX, 0},
        {"Payflex prefix at 7 bytes", {0x3B, 0x23, 0x00, 0xAA, 0xBB, 0xCC, 0xDD}, SC_E_UNKNOWN_CARD, 0},
        {"Multiflex 6 bytes", {0x3B, 0x32, 0x15, 0x00, 0x49, 0x10}, SC_CARD_MULTIFLEX, 0},
        {"Multiflex 4 bytes, 50", {0x3B, 0x02, 0x14, 0x50}, SC_CARD_MULTIFLEX, 0},
        {"Multiflex 4 bytes, 58", {0x3B, 0x02, 0x14, 0x58}, SC_CARD_MULTIFLEX, 0},
        {"4 bytes, other last byte", {0x3B, 0x02, 0x14, 0x51}, SC_E_UNKNOWN_CARD, 0},
        {"Cryptoflex 8 bytes", {0x3B, 0xE2, 0x00, 0x00, 0x40, 0x20, 0x49, 0x06}, SC_CARD_CRYPTOFLEX, 0},
        {"Cryptoflex 9 bytes", {0x3B, 0x85, 0x40, 0x20, 0x68, 0x01, 0x01, 0x05, 0x01}, SC_CARD_CRYPTOFLEX, 0},
        {"Cryptoflex prefix at 10 bytes",
         {0x3B, 0x85, 0x40, 0x20, 0x68, 0x01, 0x01, 0x05, 0x01, 0x00},
         SC_E_UNKNOWN_CARD,
         0},
        {"Starcos name at 4", WithStarcosNameAt(19, 4), SC_CARD_STARCOS, 0},
        {"Starcos name ending one before the last byte", WithStarcosNameAt(24, 12), SC_CARD_STARCOS, 0},
        {"Starcos name ending in the last byte", WithStarcosNameAt(24, 13), SC_E_UNKNOWN_CARD, 0},
        {"Starcos name in 18 bytes", WithStarcosNameAt(18, 4), SC_E_UNKNOWN_CARD, 0},
        {"Starcos name at 3", WithStarcosNameAt(19, 3), SC_E_UNKNOWN_CARD, 0},
        {"empty", {}, SC_E_UNKNOWN_CARD, 0},
    };
    for (const auto& c : cases) {
        AtrReader reader(c.atr);
        // Must run before the protocol check, because identification is what replaces the initial
        // 7.
        EXPECT_EQ(reader.IdentifyCard(), c.type) << c.what;
        EXPECT_EQ(reader.GetProtocol(), c.protocol) << c.what;
    }
}

// Takes an ATR that the table above accepts and changes only its first byte, so the refusal comes
// from that byte alone.
TEST(AtrClassification, StarcosNeedsTs3B) {
    Bytes atr = WithStarcosNameAt(19, 4);
    atr[0] = 0x3F;
    AtrReader reader(atr);
    EXPECT_EQ(reader.IdentifyCard(), SC_E_UNKNOWN_CARD);
}

// Checks the numeric position and the text of a code together, since both have to describe the
// same entry. 0x80100002 has position 0 and an empty text.
TEST(ReaderErrorTexts, PositionsAndTexts) {
    EXPECT_EQ(CSmartcardTerminalAPI::ErrorToStringID(0x80100002), 0u);
    EXPECT_STREQ(CSmartcardTerminalAPI::ErrorToString(0x80100002), "");
    EXPECT_EQ(CSmartcardTerminalAPI::ErrorToStringID(0x8010000C), 14u);
    EXPECT_STREQ(CSmartcardTerminalAPI::ErrorToString(0x8010000C),
                 "The operation requires a smart card, but no smart card is currently in the device");
    EXPECT_EQ(CSmartcardTerminalAPI::ErrorToStringID(0x80100065), 33u);
    EXPECT_STREQ(CSmartcardTerminalAPI::ErrorToString(0x80100065),
                 "The reader cannot communicate with the card, due to ATR string configuration conflicts");
    EXPECT_STREQ(CSmartcardTerminalAPI::ErrorToString(0x80100069),
                 "The smart card has been removed, so that further communication is not possible");
    const char* unknown = "An internal error has been detected, but the source is unknown";
    // Codes without an entry of their own, 0 among them, share position 27 and its text.
    for (const unsigned long code : {0ul, 0x80100014ul, 0x8010002Eul, 0x12345678ul}) {
        EXPECT_EQ(CSmartcardTerminalAPI::ErrorToStringID(code), 27u) << std::hex << code;
        EXPECT_STREQ(CSmartcardTerminalAPI::ErrorToString(code), unknown) << std::hex << code;
    }
}

} // namespace
