// The PC/SC reader against a real pcscd with vsmartcard's virtual reader and the virtual card, making the
// calls the engine makes to read a card's serial number.
#include "corvane/smartcard/factory.h"
#include "corvane/smartcard/reader_pcsc.h"
#include "corvane/smartcard/results.h"
#include "corvane/smartcard/token_api.h"
#include "corvane/vcard/card_model.h"
#include "corvane/vcard/private_pcscd.h"
#include "corvane/vcard/vpcd_link.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

using corvane::vcard::Bytes;
using corvane::vcard::CardFamily;
using corvane::vcard::CardModel;
using corvane::vcard::PrivatePcscd;
using corvane::vcard::VpcdLink;

const Bytes kMultiflexAtr = {0x3B, 0x02, 0x14, 0x50};
const Bytes kCryptoflexAtr = {0x3B, 0xE2, 0x00, 0x00, 0x40, 0x20, 0x49, 0x06};
const Bytes kPayflexAtr = {0x3B, 0x23, 0x00, 0x01, 0x02, 0x03};
const Bytes kStarcosT0Atr = {0x3B, 0x9F, 0x96, 0x00, 'S', 'T',  'A',  'R',  'C', 'O',
                             'S',  ' ',  'S',  '2',  '1', 0x10, 0x20, 0x30, 0x40};
// Under T=1 the answer to reset ends in a check byte, 39 here, which makes the exclusive-or of all
// bytes after the first come to zero. Changing any of those bytes means working it out again. The
// T=0 form has no such byte.
const Bytes kStarcosT1Atr = {0x3B, 0xDF, 0x96, 0x00, 0x81, 0x31, 0xFE, 0x45, 'S',  'T',  'A',  'R',
                             'C',  'O',  'S',  ' ',  'S',  '2',  '1',  0x10, 0x20, 0x30, 0x40, 0x39};
constexpr std::array<uint8_t, 8> kSerial = {0x42, 0x17, 0x00, 0x99, 0xA5, 0x5A, 0x01, 0xFE};

// What the engine learns when it reads the serial number.
struct EngineRead {
    LONG init = 0;
    // The try that succeeded, 1 or 2. When both fail the loop counter has already moved on, so it
    // reads 3.
    int tries = 0;
    LONG readerId = 0;
    LONG type = 0;
    unsigned long protocol = 0;
    bool cardObject = false;
    int serialLength = 0;
    Bytes serial;
};

// The engine's calls: create reader 9 on port 0 and Init it, at most twice; IdentifyCard; create the card
// object; GetSerial into a 64-byte buffer; delete card and reader.
EngineRead ReadSerialLikeTheEngine() {
    EngineRead read;
    CSmartcardTerminalAPI* reader = nullptr;
    for (read.tries = 1; read.tries <= 2; ++read.tries) {
        reader = CreateSmartcardTerminal(SC_READER_PCSC, 0);
        // Without a reader object init stays 0, the same as success, so the loop and the check
        // after it test the pointer as well.
        read.init = reader ? reader->Init(0) : 0;
        if (reader && read.init == 0)
            break;
        DeleteSmartcardTerminal(reader);
        // Clearing the pointer is what lets the check after the loop tell two failed tries from a
        // working reader. The result of the last Init stays in read.init.
        reader = nullptr;
    }
    if (!reader)
        return read;
    read.readerId = reader->GetID();
    read.type = reader->IdentifyCard();
    read.protocol = reader->GetProtocol();
    // IdentifyCard returns card types and errors in the same value, so both errors must be ruled
    // out before the value can choose a card class.
    if (read.type != SC_E_NO_SMARTCARD && read.type != SC_E_UNKNOWN_CARD) {
        CSmartcardTokenAPI* card = CreateSmartcardToken(read.type, reader);
        read.cardObject = card != nullptr;
        if (card) {
            char buffer[64] = {};
            read.serialLength = card->GetSerial(buffer, sizeof buffer);
            // Copied by length, because the serial number contains a 00 byte and would be cut
            // short as a C string.
            if (read.serialLength > 0)
                read.serial.assign(buffer, buffer + read.serialLength);
        }
        // The card object was created on this reader, so it goes first and the reader after it.
        DeleteSmartcardToken(card);
    }
    DeleteSmartcardTerminal(reader);
    return read;
}

class PcscReader : public ::testing::Test {
protected:
    void StartPcscd(bool virtualReader) {
        std::string error;
        m_pcscd = PrivatePcscd::Start(virtualReader, &error);
        if (m_pcscd)
            return;
        // In CI, and wherever the packages are missing, a missing peer is a failure; elsewhere (no root and
        // no user namespaces) the tests say why and skip.
        if (std::getenv("CI") || error.find("not installed") != std::string::npos)
            FAIL() << "cannot run pcscd for the smart-card tests: " << error;
        GTEST_SKIP() << "cannot run pcscd here: " << error;
    }

    void Insert(CardModel& card, int slot) {
        std::string error;
        const int socket = m_pcscd->ConnectSlot(slot, &error);
        ASSERT_GE(socket, 0) << error;
        // Connecting the link puts the card in the slot, but pcscd notices it in its own time. The
        // wait below keeps a test from calling Init while the slot still looks empty.
        m_links.push_back(std::make_unique<VpcdLink>(card, socket));
        ASSERT_TRUE(m_pcscd->WaitForCard(slot, true)) << "pcscd never saw the card in slot " << slot;
    }

    void RemoveCards(int slot) {
        // This pulls the cards from every slot. The argument chooses only which slot is waited on,
        // so that the next Insert or status check does not meet the old card.
        m_links.clear();
        ASSERT_TRUE(m_pcscd->WaitForCard(slot, false));
    }

    void TearDown() override {
        // The links are closed before the daemon they connect to. After RemoveCards the list is
        // already empty, which does no harm here.
        m_links.clear();
        m_pcscd.reset();
    }

    std::unique_ptr<PrivatePcscd> m_pcscd;
    std::vector<std::unique_ptr<VpcdLink>> m_links;
};

// The answer 61 10 says that 16 bytes are waiting. For the root they are fetched with C0 C0,
// giving 16 bytes and 90 00; for file 0002 they are left and the 8 bytes are read at once. The
// last answer is kSerial with its status word.
constexpr const char* kSerialExchanges = "> C0 A4 00 00 02 3F 00\n"
                                         "< 61 10\n"
                                         "> C0 C0 00 00 10\n"
                                         "< 00 00 1F E8 3F 00 38 00 00 00 00 01 03 00 00 01 90 00\n"
                                         "> C0 A4 00 00 02 00 02\n"
                                         "< 61 10\n"
                                         "> C0 B0 00 00 08\n"
                                         "< 42 17 00 99 A5 5A 01 FE 90 00\n";

TEST_F(PcscReader, ReadsTheSerialNumberOfMultiflexAndCryptoflexCards) {
    StartPcscd(true);
    struct {
        Bytes atr;
        LONG type;
    } const cards[] = {{kMultiflexAtr, SC_CARD_MULTIFLEX}, {kCryptoflexAtr, SC_CARD_CRYPTOFLEX}};
    for (const auto& c : cards) {
        CardModel card(c.atr, kSerial);
        Insert(card, 0);
        // Drops what was logged while the card was inserted, so the comparison below covers the
        // engine's calls alone.
        card.ClearLog();
        const EngineRead read = ReadSerialLikeTheEngine();
        EXPECT_EQ(read.init, 0);
        EXPECT_EQ(read.tries, 1);
        EXPECT_EQ(read.readerId, SC_READER_PCSC);
        EXPECT_EQ(read.type, c.type);
        EXPECT_TRUE(read.cardObject);
        EXPECT_EQ(read.serialLength, 8);
        EXPECT_EQ(read.serial, Bytes(kSerial.begin(), kSerial.end()));
        // An exact match also shows that Init, IdentifyCard and GetProtocol send the card no
        // commands of their own.
        EXPECT_EQ(card.LogText(), kSerialExchanges);
        RemoveCards(0);
    }
}

TEST_F(PcscReader, ReadsTheSerialNumberOfPayflexAndStarcosCards) {
    StartPcscd(true);
    const std::string serial = "42 17 00 99 A5 5A 01 FE 90 00\n";
    // A single command reads the serial number of a Starcos card, with no file selected first, and
    // it is the same under both protocols.
    const std::string starcos = "> 80 F6 00 00 08\n< " + serial;
    struct {
        const char* what;
        Bytes atr;
        CardFamily family;
        LONG type;
        unsigned long protocol;
        std::string exchanges;
    } const cards[] = {
        {"Payflex", kPayflexAtr, CardFamily::Payflex, SC_CARD_PAYFLEX, 0,
         "> 00 A4 00 00 02 3F 00\n< 90 00\n> 00 A4 00 00 02 00 02\n< 90 00\n> 00 B2 01 04 08\n< " + serial},
        {"Starcos under T=0", kStarcosT0Atr, CardFamily::Starcos, SC_CARD_STARCOS, 0, starcos},
        {"Starcos under T=1", kStarcosT1Atr, CardFamily::Starcos, SC_CARD_STARCOS, 1, starcos},
    };
    for (const auto& c : cards) {
        CardModel card(c.atr, kSerial, 8192, c.family);
        Insert(card, 0);
        card.ClearLog();
        const EngineRead read = ReadSerialLikeTheEngine();
        EXPECT_EQ(read.init, 0) << c.what;
        EXPECT_EQ(read.type, c.type) << c.what;
        // The value is 0 for T=0 and 1 for T=1. The two Starcos rows are the same card family and
        // type, so here the protocol follows from the answer to reset.
        EXPECT_EQ(read.protocol, c.protocol) << c.what;
        EXPECT_EQ(read.serialLength, 8) << c.what;
        EXPECT_EQ(read.serial, Bytes(kSerial.begin(), kSerial.end())) << c.what;
        EXPECT_EQ(card.LogText(), c.exchanges) << c.what;
        RemoveCards(0);
    }
}

TEST_F(PcscReader, EmptyReaderReadsAsNoCard) {
    StartPcscd(true);
    const EngineRead read = ReadSerialLikeTheEngine();
    // The engine reads this result as "Smartcard is not present in the reader", not as a missing reader.
    EXPECT_EQ(read.init, SC_W_REMOVED_CARD);
    EXPECT_EQ(read.tries, 3) << "two tries, both failed";

    CSCReaderPCSC reader;
    EXPECT_EQ(reader.Init(0), SC_W_REMOVED_CARD);
    // The reader object can still be asked after a failed Init. Its id is then FFFF0009 and not
    // the plain SC_READER_PCSC that a successful Init gives.
    EXPECT_EQ(reader.GetID(), static_cast<LONG>(0xFFFF0009u));
    EXPECT_EQ(reader.IsCardInserted(), 0);
    EXPECT_EQ(reader.IdentifyCard(), SC_E_NO_SMARTCARD);
}

TEST_F(PcscReader, CardInTheSecondSlot) {
    StartPcscd(true);
    CardModel card(kMultiflexAtr, kSerial);
    // The engine's calls name port 0 and pass 0 to Init, yet the card in slot 1 must be found, so
    // Init has to look past an empty first slot.
    Insert(card, 1);
    const EngineRead read = ReadSerialLikeTheEngine();
    EXPECT_EQ(read.init, 0);
    EXPECT_EQ(read.readerId, SC_READER_PCSC);
    EXPECT_EQ(read.type, SC_CARD_MULTIFLEX);
    EXPECT_EQ(read.serial, Bytes(kSerial.begin(), kSerial.end()));
}

TEST_F(PcscReader, NoReaderInstalled) {
    StartPcscd(false);
    CSCReaderPCSC reader;
    const LONG init = reader.Init(0);
    // This differs from the SC_W_REMOVED_CARD of an empty reader, so a caller can tell a missing
    // reader from a missing card.
    EXPECT_EQ(init, static_cast<LONG>(0x8010002Eu)) << "the listing failure: no readers available";
    EXPECT_EQ(reader.GetID(), static_cast<LONG>(0xFFFF0009u));
    // The engine's sequence must pass the same code on unchanged after its second try.
    EXPECT_EQ(ReadSerialLikeTheEngine().init, init);
}

TEST_F(PcscReader, CardPulledAfterConnecting) {
    StartPcscd(true);
    CardModel card(kMultiflexAtr, kSerial);
    Insert(card, 0);
    CSCReaderPCSC reader;
    ASSERT_EQ(reader.Init(0), 0);
    EXPECT_EQ(reader.IsCardInserted(), 1);
    RemoveCards(0);
    // From here an empty log proves that the selection below never reached the card.
    card.ClearLog();
    EXPECT_EQ(reader.IsCardInserted(), 0);
    EXPECT_EQ(reader.IdentifyCard(), SC_E_NO_SMARTCARD);

    // A failed exchange hands back no bytes.
    unsigned char dad = 0, sad = 2;
    unsigned char select[] = {0xC0, 0xA4, 0x00, 0x00, 0x02, 0x3F, 0x00};
    unsigned char response[16];
    // Filled with 90 so that stale bytes would look like part of a success status. Only the length
    // set to 0 tells the caller that nothing arrived.
    std::fill(std::begin(response), std::end(response), 0x90);
    // The length goes in as the room in the buffer and comes back as the number of bytes received:
    // 16 in, 0 out in this failure.
    unsigned short length = sizeof response;
    EXPECT_NE(reader.Data(&dad, &sad, sizeof select, select, &length, response), 0);
    EXPECT_EQ(length, 0);
    EXPECT_TRUE(card.Log().empty());
}

TEST_F(PcscReader, ResponseLengths) {
    StartPcscd(true);
    CardModel card(kCryptoflexAtr, kSerial);
    Insert(card, 0);
    CSCReaderPCSC reader;
    ASSERT_EQ(reader.Init(0), 0);
    ASSERT_EQ(reader.IdentifyCard(), SC_CARD_CRYPTOFLEX);
    EXPECT_EQ(reader.GetProtocol(), 0ul) << "the virtual card speaks T=0";

    unsigned char dad = 0, sad = 2;
    unsigned char select[] = {0xC0, 0xA4, 0x00, 0x00, 0x02, 0x00, 0x02};
    unsigned char read[] = {0xC0, 0xB0, 0x00, 0x00, 0x08};
    unsigned char response[64] = {};
    // A shorter answer than the buffer: the true length.
    unsigned short length = sizeof response;
    ASSERT_EQ(reader.Data(&dad, &sad, sizeof select, select, &length, response), 0);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(response[0], 0x61);
    // A longer answer than the buffer is cut to the buffer, status word and all.
    length = 4;
    ASSERT_EQ(reader.Data(&dad, &sad, sizeof read, read, &length, response), 0);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(Bytes(response, response + 4), Bytes(kSerial.begin(), kSerial.begin() + 4));
}

TEST_F(PcscReader, KeybookThroughPcscd) {
    StartPcscd(true);
    const unsigned char pin[] = {'1', '2', '3', '4'};
    const unsigned char unblock[] = {'8', '7', '6', '5', '4', '3', '2', '1'};
    struct {
        const char* what;
        Bytes atr;
        CardFamily family;
        unsigned long protocol;
        // Whether the set-up protects the keybook with the card holder PIN.
        bool protectedKeybook;
    } const cards[] = {
        {"Multiflex", kMultiflexAtr, CardFamily::Multiflex, 0, true},
        {"Starcos under T=1", kStarcosT1Atr, CardFamily::Starcos, 1, false},
    };
    for (const auto& c : cards) {
        CardModel card(c.atr, kSerial, 8192, c.family);
        Insert(card, 0);
        CSCReaderPCSC reader;
        ASSERT_EQ(reader.Init(0), 0) << c.what;
        const LONG type = reader.IdentifyCard();
        ASSERT_EQ(reader.GetProtocol(), c.protocol) << c.what;
        // The token holds a pointer to the local reader and must be freed through the factory's
        // own function, hence the custom deleter. It is declared after the reader, so it also goes
        // first if an assertion leaves the loop early.
        std::unique_ptr<CSmartcardTokenAPI, void (*)(CSmartcardTokenAPI*)> token(
            CreateSmartcardToken(type, &reader), DeleteSmartcardToken);
        ASSERT_TRUE(token) << c.what;
        ASSERT_EQ(token->OstrelSetup(1000, pin, 4, unblock, 8), 0) << c.what;
        // On the Multiflex card the write comes after the PIN has been verified. The Starcos
        // set-up leaves the keybook without that protection, so its write is tried with no Verify.
        if (c.protectedKeybook) {
            ASSERT_EQ(token->Verify(0, pin, 4), 0) << c.what;
        }
        Bytes keybook(200);
        // The values wrap at 256: index 36 gives 252 and index 37 gives 3. They repeat only after
        // 256 steps, so all 200 bytes differ and a block written or read at the wrong offset
        // cannot compare equal.
        for (size_t i = 0; i < keybook.size(); ++i)
            keybook[i] = static_cast<uint8_t>(i * 7);
        ASSERT_EQ(token->WriteKeybookData(keybook.data(), static_cast<int>(keybook.size()), nullptr), 0)
            << c.what;

        // A later card object reads it back.
        token.reset(CreateSmartcardToken(type, &reader));
        // Without this the search below could match a selection logged during the set-up or the
        // write.
        card.ClearLog();
        Bytes back(keybook.size());
        ASSERT_EQ(token->ReadKeybookData(back.data(), static_cast<int>(back.size()), nullptr), 0) << c.what;
        EXPECT_EQ(back, keybook) << c.what;
        if (c.protocol == 1) {
            // The keybook file's information comes with its selection, as a T=1 card sends it.
            EXPECT_NE(card.LogText().find("> 00 A4 00 00 02 00 01\n"
                                          "< 62 0E 00 00 03 48 00 01 00 00 00 00 00 00 00 00 90 00\n"),
                      std::string::npos)
                << card.LogText();
        }
        // Taken down from the top: the token that uses the reader, then the reader's connection,
        // then the card, so slot 0 is empty for the next row.
        token.reset();
        reader.Close();
        RemoveCards(0);
    }
}

} // namespace
