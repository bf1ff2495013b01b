// Multiflex and Cryptoflex cards against the in-process reader holding the virtual card: the exact APDUs of
// each operation, the status words and what they become, and the card's files afterwards.
#include "corvane/smartcard/card_multiflex.h"
#include "corvane/smartcard/results.h"
#include "fake_reader.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using corvane::vcard::Bytes;
using corvane::vcard::CardModel;

const Bytes kMultiflexAtr = {0x3B, 0x02, 0x14, 0x50};
constexpr std::array<uint8_t, 8> kSerial = {0x42, 0x17, 0x00, 0x99, 0xA5, 0x5A, 0x01, 0xFE};
const unsigned char kPin[] = {'1', '2', '3', '4'};
const unsigned char kUnblock[] = {'8', '7', '6', '5', '4', '3', '2', '1'};
// Five digits against four in kPin, so a command carrying both shows that each is padded to 8
// bytes on its own.
const unsigned char kNewPin[] = {'5', '5', '5', '5', '5'};

constexpr uint8_t kSelect = 0xA4;
constexpr uint8_t kGetResponse = 0xC0;
constexpr uint8_t kReadBinary = 0xB0;
constexpr uint8_t kUpdateBinary = 0xD6;
constexpr uint8_t kCreate = 0xE0;
constexpr uint8_t kDelete = 0xE4;
constexpr uint8_t kVerifyPin = 0x20;

// Global because the progress callback is a plain function pointer with no room for a context. The
// fixture's constructor empties it, so one test does not see the calls of another.
std::vector<std::pair<int, int>> g_progress;
int RecordProgress(int done, int total) {
    g_progress.emplace_back(done, total);
    return 0;
}

// The member order matters: the reader keeps a reference to the card and the token a pointer to
// the reader, so they are built in that order and destroyed in reverse. The token is held as a
// CSCTMultiflex even when Card is CSCTCryptoflex, so both classes are tested through the same
// interface.
template <class Card> class CardTest : public ::testing::Test {
protected:
    CardTest() : card(kMultiflexAtr, kSerial), reader(card), token(std::make_unique<Card>(&reader)) {
        reader.PowerOn();
        g_progress.clear();
    }

    // The exchanges since the last call, as "> command" and "< answer" lines.
    std::string Exchanges() {
        // Clearing the log here means that a later call returns only what was sent in between.
        // Tests also call this just to drop the exchanges of their preparation.
        std::string text = card.LogText();
        card.ClearLog();
        return text;
    }

    // A fresh card object on the same card, as the engine makes one per operation.
    void NewCardObject() { token = std::make_unique<Card>(&reader); }

    CardModel card;
    FakeReader reader;
    std::unique_ptr<CSCTMultiflex> token;
};

using MultiflexCard = CardTest<CSCTMultiflex>;
using CardClasses = ::testing::Types<CSCTMultiflex, CSCTCryptoflex>;
template <class Card> using SerialNumber = CardTest<Card>;
TYPED_TEST_SUITE(SerialNumber, CardClasses);

// Selecting the root answers 61 10, meaning that 16 bytes are waiting, and the second command
// fetches them. The text stops before that answer because its free space bytes change as files are
// created, so each test adds the answer it expects.
constexpr const char* kGotoRoot = "> C0 A4 00 00 02 3F 00\n"
                                  "< 61 10\n"
                                  "> C0 C0 00 00 10\n";

TYPED_TEST(SerialNumber, ReadsEightBytesWithTheseCommands) {
    char buffer[64] = {};
    EXPECT_EQ(this->token->GetSerial(buffer, sizeof buffer), 8);
    EXPECT_EQ(Bytes(buffer, buffer + 8), Bytes(kSerial.begin(), kSerial.end()));
    EXPECT_EQ(this->Exchanges(), std::string(kGotoRoot) +
                                     "< 00 00 1F E8 3F 00 38 00 00 00 00 01 03 00 00 01 90 00\n"
                                     "> C0 A4 00 00 02 00 02\n"
                                     "< 61 10\n"
                                     "> C0 B0 00 00 08\n"
                                     "< 42 17 00 99 A5 5A 01 FE 90 00\n");
    // Each size is the expected data plus two status bytes: 2 for a select, 16 + 2 = 18 for the
    // root's description, 2 for the second select and 8 + 2 = 10 for the read.
    EXPECT_EQ(this->reader.offered, (std::vector<unsigned short>{2, 18, 2, 10}));
}

TEST_F(MultiflexCard, SerialNumberFailures) {
    char buffer[64];
    // A buffer that is too small gives 0, not one of the negative codes.
    EXPECT_EQ(token->GetSerial(buffer, 7), 0);
    EXPECT_EQ(Exchanges(), "") << "a buffer under 8 bytes sends nothing";

    struct Case {
        const char* what;
        std::function<void(CardModel&, FakeReader&)> arrange;
        int result;
    };
    // A status injected without a count meets the next command of that kind, so the select case
    // hits the root and not the serial number file. The reader failure uses index 3 because the
    // exchanges are 0 select root, 1 fetch its description, 2 select the file and 3 read it.
    const Case cases[] = {
        {"no serial number file", [](CardModel& c, FakeReader&) { c.Remove({0x0002}); }, SCT_E_NOT_READ},
        {"root not selectable", [](CardModel& c, FakeReader&) { c.InjectStatus(kSelect, 0x6A82); },
         SCT_E_NO_ROOT},
        {"root's answer too short for its free space",
         [](CardModel& c, FakeReader&) {
             c.Inject(kGetResponse, {0x00, 0x00, 0x90, 0x00});
         },
         SCT_E_NO_ROOT},
        {"root's answer not 9000", [](CardModel& c, FakeReader&) { c.InjectStatus(kGetResponse, 0x6F00); },
         SCT_E_NO_ROOT},
        {"reader fails the read, leaving junk in the buffer",
         [](CardModel&, FakeReader& r) { r.failExchange = 3; }, SCT_E_NOT_READ},
        {"read answers one byte", [](CardModel& c, FakeReader&) { c.Inject(kReadBinary, {0x90}); },
         SCT_E_NOT_READ},
        {"read answers only 9000", [](CardModel& c, FakeReader&) { c.InjectStatus(kReadBinary, 0x9000); },
         SCT_E_NOT_READ},
        {"read refused", [](CardModel& c, FakeReader&) { c.InjectStatus(kReadBinary, 0x6982); },
         SCT_E_NOT_READ},
    };
    // A new card, reader and token for each case keep a removed file or an unspent injection from
    // reaching the next one.
    for (const auto& c : cases) {
        CardModel fresh(kMultiflexAtr, kSerial);
        FakeReader freshReader(fresh);
        CSCTMultiflex freshCard(&freshReader);
        c.arrange(fresh, freshReader);
        // The filler shows how much GetSerial writes when it fails: a zero in the first byte,
        // which makes an empty string, and nothing in the second.
        std::fill(std::begin(buffer), std::end(buffer), 'x');
        EXPECT_EQ(freshCard.GetSerial(buffer, sizeof buffer), c.result) << c.what;
        EXPECT_EQ(buffer[0], 0) << c.what;
        EXPECT_EQ(buffer[1], 'x') << c.what;
    }
}

TEST_F(MultiflexCard, FreeSpace) {
    // The value is bytes three and four of the root's description, 1F E8, high byte first, which
    // is 8168.
    EXPECT_EQ(token->GetCardFreeSpace(), 0x1FE8);
    card.InjectStatus(kSelect, 0x6A82);
    EXPECT_EQ(token->GetCardFreeSpace(), -1);
}

TEST_F(MultiflexCard, PinCommandsAreBytesExact) {
    EXPECT_EQ(token->Verify(0, kPin, 4), SCT_E_PIN_UNUSABLE) << "the card has no PIN yet";
    EXPECT_EQ(token->Verify(1, kUnblock, 8), SCT_E_PIN_UNUSABLE) << "nor a key";
    EXPECT_EQ(token->ChangeKey(kPin, 4, kNewPin, 5), SCT_E_PIN_UNUSABLE);
    EXPECT_EQ(token->UnblockKey(kUnblock, 8, kNewPin, 5), SCT_E_PIN_UNUSABLE);
    // The first argument of Verify selects the command: 0 sends C0 20 and 1 sends F0 2A. PINs go
    // out as their ASCII digits padded with FF to 8 bytes. Change and unblock send 16 bytes (hex
    // 10), with the PIN that gives the right first and the new one after it.
    EXPECT_EQ(Exchanges(), "> C0 20 00 01 08 31 32 33 34 FF FF FF FF\n< 69 81\n"
                           "> F0 2A 00 01 08 38 37 36 35 34 33 32 31\n< 69 81\n"
                           "> F0 24 00 01 10 31 32 33 34 FF FF FF FF 35 35 35 35 35 FF FF FF\n< 69 81\n"
                           "> F0 2C 00 01 10 38 37 36 35 34 33 32 31 35 35 35 35 35 FF FF FF\n< 69 81\n");
}

TEST_F(MultiflexCard, PinStatusTable) {
    // Both 63 00 and 63 C1 mean a wrong PIN, so the low digit of the second byte does not matter.
    // An answer too short to hold a status counts as a failure, even when its one byte is 90.
    const std::pair<Bytes, int> answers[] = {
        {{0x90, 0x00}, SCT_OK},
        {{0x63, 0x00}, SCT_E_WRONG_PIN},
        {{0x63, 0xC1}, SCT_E_WRONG_PIN},
        {{0x69, 0x83}, SCT_E_PIN_BLOCKED},
        {{0x69, 0x81}, SCT_E_PIN_UNUSABLE},
        {{0x69, 0x82}, SCT_E_FAILED},
        {{0x6A, 0x80}, SCT_E_FAILED},
        {{0x90}, SCT_E_FAILED},
        {{}, SCT_E_FAILED},
    };
    // The same answers go through all four PIN commands, which have to agree on the meaning of a
    // status. 2A, 24 and 2C are the instruction bytes of Verify with 1, ChangeKey and UnblockKey.
    for (const auto& [answer, result] : answers) {
        const std::string what = corvane::vcard::Hex(answer);
        card.Inject(kVerifyPin, answer);
        EXPECT_EQ(token->Verify(0, kPin, 4), result) << what;
        card.Inject(0x2A, answer);
        EXPECT_EQ(token->Verify(1, kPin, 4), result) << what;
        card.Inject(0x24, answer);
        EXPECT_EQ(token->ChangeKey(kPin, 4, kNewPin, 5), result) << what;
        card.Inject(0x2C, answer);
        EXPECT_EQ(token->UnblockKey(kUnblock, 8, kNewPin, 5), result) << what;
    }
    reader.failExchange = 0;
    EXPECT_EQ(token->Verify(0, kPin, 4), SCT_E_FAILED) << "reader failure";
}

TEST_F(MultiflexCard, PinLengthsAreCheckedBeforeAnyCommand) {
    const unsigned char nine[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(token->Verify(0, nine, 9), SCT_E_PIN_LENGTH);
    EXPECT_EQ(token->Verify(0, kPin, 3), SCT_E_PIN_LENGTH);
    EXPECT_EQ(token->Verify(0, nullptr, 4), SCT_E_PIN_LENGTH);
    // A second PIN that is null or has length 0 has its own code, while one that is present but
    // too long gives the same length error as the first. CreateKey reports a missing unblock PIN
    // with yet another code. For the first PIN, null counts as a wrong length.
    EXPECT_EQ(token->ChangeKey(kPin, 4, nullptr, 4), SCT_E_SECOND_PIN);
    EXPECT_EQ(token->ChangeKey(kPin, 4, kNewPin, 0), SCT_E_SECOND_PIN);
    EXPECT_EQ(token->ChangeKey(kPin, 3, kNewPin, 5), SCT_E_PIN_LENGTH);
    EXPECT_EQ(token->ChangeKey(kPin, 4, nine, 9), SCT_E_PIN_LENGTH);
    EXPECT_EQ(token->UnblockKey(kUnblock, 8, nullptr, 0), SCT_E_SECOND_PIN);
    EXPECT_EQ(token->UnblockKey(nine, 9, kNewPin, 5), SCT_E_PIN_LENGTH);
    EXPECT_EQ(token->CreateKey(nine, 9, kUnblock, 8), SCT_E_PIN_LENGTH);
    EXPECT_EQ(token->CreateKey(kPin, 4, nullptr, 8), SCT_E_NO_UNBLOCK_PIN);
    EXPECT_EQ(token->CreateKey(kPin, 4, kUnblock, 0), SCT_E_NO_UNBLOCK_PIN);
    EXPECT_EQ(token->CreateKey(kPin, 4, nine, 9), SCT_E_PIN_LENGTH);
    // One check at the end covers every call above: none of them reached the card.
    EXPECT_EQ(Exchanges(), "");
}

TEST_F(MultiflexCard, CreateKeyWritesThePinFile) {
    EXPECT_EQ(token->CreateKey(kPin, 4, kUnblock, 8), SCT_OK);
    // The PIN file is 23 bytes (hex 17): 3 leading bytes, the PIN padded to 8, two bytes 03 03,
    // the unblock PIN in 8 and again 03 03. The file has to be created and then selected before
    // the update can fill it.
    EXPECT_EQ(Exchanges(), "> F0 E0 FF 00 10 00 00 00 17 00 00 01 3F F4 FF 44 01 03 F1 FF 11\n< 90 00\n"
                           "> C0 A4 00 00 02 00 00\n< 61 10\n"
                           "> C0 D6 00 00 17 01 FF FF 31 32 33 34 FF FF FF FF 03 03 "
                           "38 37 36 35 34 33 32 31 03 03\n< 90 00\n");
    // Only the file creation is announced to the reader as a long exchange. The select and the
    // update are not.
    EXPECT_EQ(reader.longExchanges, (std::vector<bool>{true, false, false}));

    // The card now checks the PIN: three wrong tries block it, the unblock PIN sets a new one.
    EXPECT_EQ(token->Verify(0, kPin, 4), SCT_OK);
    // After three wrong tries even the right PIN is answered as blocked. A wrong unblock PIN
    // leaves it blocked and is reported as a wrong PIN. The right one sets the new PIN, which must
    // then work for Verify and as the old PIN of ChangeKey.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(token->Verify(0, kNewPin, 5), SCT_E_WRONG_PIN);
    EXPECT_EQ(token->Verify(0, kPin, 4), SCT_E_PIN_BLOCKED);
    EXPECT_EQ(token->UnblockKey(kPin, 4, kNewPin, 5), SCT_E_WRONG_PIN);
    EXPECT_EQ(token->UnblockKey(kUnblock, 8, kNewPin, 5), SCT_OK);
    EXPECT_EQ(token->Verify(0, kNewPin, 5), SCT_OK);
    EXPECT_EQ(token->ChangeKey(kNewPin, 5, kPin, 4), SCT_OK);
    EXPECT_EQ(token->Verify(0, kPin, 4), SCT_OK);
}

TEST_F(MultiflexCard, CreateKeyStatusTable) {
    // These statuses answer the first step of CreateKey, creating the file. 6A80 means refused
    // data here, but in the table for the update below it is only a general failure.
    const std::pair<uint16_t, int> creates[] = {{0x6982, SCT_E_ACCESS_DENIED},
                                                {0x6A80, SCT_E_DATA_REFUSED},
                                                {0x6A84, SCT_E_NO_ROOM},
                                                {0x6581, SCT_E_NO_ROOM},
                                                {0x6F00, SCT_E_FAILED}};
    for (const auto& [status, result] : creates) {
        card.InjectStatus(kCreate, status);
        EXPECT_EQ(token->CreateKey(kPin, 4, kUnblock, 8), result) << std::hex << status;
    }
    card.Inject(kCreate, {0x90});
    EXPECT_EQ(token->CreateKey(kPin, 4, kUnblock, 8), SCT_E_FAILED) << "one answer byte";
    card.ClearLog();

    const std::pair<uint16_t, int> updates[] = {{0x6982, SCT_E_ACCESS_DENIED},
                                                {0x6A84, SCT_E_NO_ROOM},
                                                {0x6581, SCT_E_NO_ROOM},
                                                {0x6A80, SCT_E_FAILED}};
    for (const auto& [status, result] : updates) {
        // A refused update comes after a successful creation, so the PIN file of the previous pass
        // is still on the card. Removing it lets each row start without one and get as far as the
        // update.
        card.Remove({0x0000});
        card.InjectStatus(kUpdateBinary, status);
        EXPECT_EQ(token->CreateKey(kPin, 4, kUnblock, 8), result) << std::hex << status;
    }
    card.Remove({0x0000});
    // The only select in CreateKey is that of the new PIN file, so the injected status hits that
    // step.
    card.InjectStatus(kSelect, 0x6A82);
    EXPECT_EQ(token->CreateKey(kPin, 4, kUnblock, 8), SCT_E_FAILED) << "PIN file not selectable";
}

TEST_F(MultiflexCard, SetupWithoutPinsMakesAnOpenKeybook) {
    EXPECT_EQ(token->OstrelSetup(1000, nullptr, 0, nullptr, 0), SCT_OK);
    // Four directory ids, A000 to A030 in steps of 10 hex, are tried before anything is created,
    // to see whether a set-up exists. Of the 1000 bytes asked for, 1000 - 24 = 976 (03 D0) go to
    // the directory and 976 - 16 = 960 (03 C0) to the keybook file in it. The root's free space
    // falls by 8168 - 7176 = 992, which is the directory plus 16.
    EXPECT_EQ(Exchanges(), std::string(kGotoRoot) +
                               "< 00 00 1F E8 3F 00 38 00 00 00 00 01 03 00 00 01 90 00\n"
                               "> C0 A4 00 00 02 A0 00\n< 6A 82\n"
                               "> C0 A4 00 00 02 A0 10\n< 6A 82\n"
                               "> C0 A4 00 00 02 A0 20\n< 6A 82\n"
                               "> C0 A4 00 00 02 A0 30\n< 6A 82\n"
                               "> F0 E0 FF 00 10 00 00 03 D0 A0 00 38 00 00 00 00 01 03 00 00 00\n< 90 00\n" +
                               kGotoRoot +
                               "< 00 00 1C 08 3F 00 38 00 00 00 00 01 03 00 01 01 90 00\n"
                               "> C0 A4 00 00 02 A0 00\n< 61 10\n"
                               "> C0 C0 00 00 10\n"
                               "< 00 00 03 D0 A0 00 38 00 00 00 00 01 03 00 00 00 90 00\n"
                               "> F0 E0 00 00 10 00 00 03 C0 A0 01 01 3F 00 00 00 01 03 00 00 00\n< 90 00\n");
    EXPECT_TRUE(card.Exists({0xA000, 0xA001}));
    EXPECT_FALSE(card.Exists({0xA000, 0x0000}));
    // The 960 byte file begins with a 3 byte header, which leaves 957.
    EXPECT_EQ(token->GetMaxKeybookSize(), 957);
}

TEST_F(MultiflexCard, SetupWithPinsProtectsTheKeybook) {
    EXPECT_EQ(token->OstrelSetup(1000, kPin, 4, kUnblock, 8), SCT_OK);
    const std::string log = Exchanges();
    EXPECT_NE(log.find("> F0 E0 FF 00 10 00 00 00 17 00 00 01 3F F4 FF 44 01 03 F1 FF 11\n"),
              std::string::npos);
    // With PINs the access bytes of the keybook file are FF 11 11, where the open one has 3F 00
    // 00. The room for the PIN file comes out of the same directory, so the keybook gets 40 bytes
    // less.
    EXPECT_NE(log.find("> F0 E0 00 00 10 00 00 03 98 A0 01 01 FF 11 11 11 01 03 00 00 00\n"),
              std::string::npos)
        << "a keybook file of 976 - 16 - 40 = 920 bytes";
    EXPECT_TRUE(card.Exists({0xA000, 0x0000}));
    EXPECT_TRUE(card.Exists({0xA000, 0xA001}));
    EXPECT_EQ(token->GetMaxKeybookSize(), 917);

    // A later card object finds the directory again and reads the capacity from the card.
    NewCardObject();
    EXPECT_EQ(token->GetMaxKeybookSize(), 917);
    // An existing set-up is not replaced, even when size and PINs are the same. It has to be
    // removed first.
    EXPECT_EQ(token->OstrelSetup(1000, kPin, 4, kUnblock, 8), SCT_E_DATA_REFUSED);
    EXPECT_EQ(Exchanges().find("> F0 E0"), std::string::npos) << "nothing created the second time";
}

TEST_F(MultiflexCard, SetupEdges) {
    // Size 0 is a success that does nothing, unlike the small sizes further down.
    EXPECT_EQ(token->OstrelSetup(0, nullptr, 0, nullptr, 0), SCT_OK);
    EXPECT_EQ(Exchanges().find("> F0 E0"), std::string::npos) << "size 0 creates nothing";
    EXPECT_FALSE(card.Exists({0xA000}));

    // The first id is refused: the next one is taken.
    card.InjectStatus(kCreate, 0x6A80);
    EXPECT_EQ(token->OstrelSetup(1000, nullptr, 0, nullptr, 0), SCT_OK);
    EXPECT_TRUE(card.Exists({0xA010, 0xA001}));

    // Sizes that leave no room for a keybook, and negative ones, are refused without a command.
    NewCardObject();
    // The set-up made above has to go first, because an existing one would give SCT_E_DATA_REFUSED
    // before the sizes could be tested.
    ASSERT_EQ(token->RemoveOstrelSetup(), SCT_OK);
    // The largest of these, 40, leaves 40 - 24 = 16 bytes for the directory and 16 - 16 = 0 for
    // the keybook file.
    for (const int size : {-5, 1, 20, 40}) {
        card.ClearLog();
        EXPECT_EQ(token->OstrelSetup(size, nullptr, 0, nullptr, 0), SCT_E_NO_ROOM) << size;
        EXPECT_EQ(Exchanges().find("> F0 E0"), std::string::npos) << size;
    }

    // The key creation inside the set-up fails: its own negative result comes back.
    card.InjectStatus(kCreate, 0x6982, 1);
    // The count of 1 lets the creation of the directory pass, so the refusal meets the second
    // creation, that of the PIN file.
    EXPECT_EQ(token->OstrelSetup(1000, kPin, 4, kUnblock, 8), SCT_E_ACCESS_DENIED);
}

TEST_F(MultiflexCard, SetupWhenTheCardIsFull) {
    CardModel small(kMultiflexAtr, kSerial, 500);
    FakeReader smallReader(small);
    CSCTMultiflex smallCard(&smallReader);
    // The card has 500 bytes, so a set-up of 1000 cannot fit, while the 100 used below can and
    // gets as far as the injected statuses.
    EXPECT_EQ(smallCard.OstrelSetup(1000, nullptr, 0, nullptr, 0), SCT_E_NO_ROOM);
    small.InjectStatus(kCreate, 0x6982);
    // A 6982 on the directory stops the search, where 6A80 moves on to the next id. The code that
    // comes back is the one ChangeKey uses for a missing second PIN, not the SCT_E_ACCESS_DENIED
    // of a refused PIN file.
    EXPECT_EQ(smallCard.OstrelSetup(100, nullptr, 0, nullptr, 0), SCT_E_SECOND_PIN);
    small.InjectStatus(kSelect, 0x6A82);
    EXPECT_EQ(smallCard.OstrelSetup(100, nullptr, 0, nullptr, 0), SCT_E_FAILED) << "root not selectable";
}

TEST_F(MultiflexCard, RemoveSetup) {
    EXPECT_EQ(token->RemoveOstrelSetup(), SCT_OK) << "nothing to remove";
    ASSERT_EQ(token->OstrelSetup(1000, nullptr, 0, nullptr, 0), SCT_OK);
    // The new object knows nothing of the set-up and has to find the directory on the card before
    // it can delete it.
    NewCardObject();
    card.InjectStatus(kDelete, 0x6982);
    EXPECT_EQ(token->RemoveOstrelSetup(), SCT_E_SECOND_PIN);
    card.ClearLog();
    // The refused delete left the directory in place, and the same card object can simply try
    // again.
    EXPECT_EQ(token->RemoveOstrelSetup(), SCT_OK);
    const std::string log = Exchanges();
    EXPECT_NE(log.find("> F0 E4 00 00 02 A0 00\n< 90 00\n"), std::string::npos);
    EXPECT_FALSE(card.Exists({0xA000}));
    // The delete is the last exchange and, like a file creation, is announced as a long one.
    EXPECT_TRUE(reader.longExchanges.back());
}

class Keybook : public MultiflexCard {
protected:
    // Every Keybook test starts with an open keybook of 957 bytes and a new card object, which
    // must find the files itself. The cleared log keeps the set-up commands out of the expected
    // transfers.
    void SetUp() override {
        ASSERT_EQ(token->OstrelSetup(1000, nullptr, 0, nullptr, 0), SCT_OK);
        NewCardObject();
        card.ClearLog();
    }

    // Only the binary reads and writes of the log, as "offset length" pairs and headers.
    std::vector<std::string> Transfers() {
        std::vector<std::string> transfers;
        for (const auto& exchange : card.Log()) {
            const Bytes& c = exchange.command;
            if (c[1] == kUpdateBinary || c[1] == kReadBinary) {
                // Bytes 2 and 3 of the command are the offset, high byte first, and byte 4 is the
                // length, so 00 23 20 becomes "35 32".
                const int offset = c[2] << 8 | c[3];
                std::string text = (c[1] == kUpdateBinary ? "write " : "read ") + std::to_string(offset) +
                                   " " + std::to_string(c[4]);
                // Writes at offset 0 are those of the header, and their bytes are shown because
                // they tell whether the keybook is marked empty or complete.
                if (offset == 0 && c[1] == kUpdateBinary)
                    text += " [" + corvane::vcard::Hex({c.begin() + 5, c.end()}) + "]";
                transfers.push_back(text);
            }
        }
        card.ClearLog();
        return transfers;
    }

    // The file must exist, as the result of FileContent is dereferenced unchecked. SetUp sees to
    // that.
    Bytes Stored() { return *card.FileContent({0xA000, 0xA001}); }
};

// The binary reads and writes of the log, exchanges in full.
std::string BinaryExchanges(const CardModel& card) {
    // Unlike Transfers, this leaves the log as it is, so a test must clear it before the next
    // part.
    std::string text;
    for (const auto& exchange : card.Log()) {
        if (exchange.command[1] == kUpdateBinary || exchange.command[1] == kReadBinary)
            text += "> " + corvane::vcard::Hex(exchange.command) + "\n< " +
                    corvane::vcard::Hex(exchange.response) + "\n";
    }
    return text;
}

constexpr const char* kFirst32 =
    "A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF B0 B1 B2 B3 B4 B5 B6 B7 B8 B9 BA BB "
    "BC BD BE BF";
constexpr const char* kSecond32 =
    "C0 C1 C2 C3 C4 C5 C6 C7 C8 C9 CA CB CC CD CE CF D0 D1 D2 D3 D4 D5 D6 D7 D8 D9 DA "
    "DB DC DD DE DF";
constexpr const char* kLast6 = "E0 E1 E2 E3 E4 E5";

TEST_F(Keybook, WritesAndReadsInChunks) {
    Bytes data(70);
    // The bytes run from A0 to E5 without a repeat, so a chunk that is misplaced or sent twice
    // shows up.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(0xA0 + i);
    EXPECT_EQ(token->WriteKeybookData(data.data(), 70, RecordProgress), SCT_OK);
    // The header is first set to FF, then the data follow in chunks of 32, 32 and 6 bytes at
    // offsets 3, 35 and 67, and the real header comes last. Its length is stored low byte first:
    // 46 00 is 70.
    EXPECT_EQ(BinaryExchanges(card),
              std::string("> C0 D6 00 00 03 FF 00 00\n< 90 00\n") + "> C0 D6 00 03 20 " + kFirst32 +
                  "\n< 90 00\n" + "> C0 D6 00 23 20 " + kSecond32 + "\n< 90 00\n" + "> C0 D6 00 43 06 " +
                  kLast6 + "\n< 90 00\n" + "> C0 D6 00 00 03 01 46 00\n< 90 00\n");
    EXPECT_EQ(g_progress, (std::vector<std::pair<int, int>>{{32, 70}, {64, 70}, {70, 70}}));
    const Bytes stored = Stored();
    Bytes expected{0x01, 0x46, 0x00};
    expected.insert(expected.end(), data.begin(), data.end());
    EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 73), expected);

    g_progress.clear();
    card.ClearLog();
    NewCardObject();
    Bytes back(100, 0xEE);
    EXPECT_EQ(token->ReadKeybookData(back.data(), 100, RecordProgress), SCT_OK);
    // Reading uses chunks of up to 64 bytes where writing uses 32, so 70 bytes take two reads, at
    // offsets 3 and 67. The stored length sets the amount, not the 100 asked for.
    EXPECT_EQ(BinaryExchanges(card), std::string("> C0 B0 00 00 03\n< 01 46 00 90 00\n") +
                                         "> C0 B0 00 03 40\n< " + kFirst32 + " " + kSecond32 + " 90 00\n" +
                                         "> C0 B0 00 43 06\n< " + kLast6 + " 90 00\n");
    // Progress is reported after each chunk against the stored length. The header is not counted.
    EXPECT_EQ(g_progress, (std::vector<std::pair<int, int>>{{64, 70}, {70, 70}}));
    EXPECT_EQ(Bytes(back.begin(), back.begin() + 70), data);
    EXPECT_EQ(Bytes(back.begin() + 70, back.end()), Bytes(30, 0)) << "the rest of the buffer is zeroed";
}

TEST_F(Keybook, AShorterKeybookZerosTheOlderTail) {
    const Bytes longer(70, 0x55);
    const Bytes shorter(10, 0x66);
    ASSERT_EQ(token->WriteKeybookData(longer.data(), 70, nullptr), SCT_OK);
    card.ClearLog();
    ASSERT_EQ(token->WriteKeybookData(shorter.data(), 10, nullptr), SCT_OK);
    // The 10 new bytes are sent with 60 zeros behind them, as many chunks as the older 70 took,
    // and only then does the header say 10 (0A 00). No read is in the list: the older length is
    // known to the card object, which wrote that keybook itself.
    EXPECT_EQ(Transfers(), (std::vector<std::string>{"write 0 3 [FF 00 00]", "write 3 32", "write 35 32",
                                                     "write 67 6", "write 0 3 [01 0A 00]"}));
    const Bytes stored = Stored();
    EXPECT_EQ(Bytes(stored.begin() + 3, stored.begin() + 13), shorter);
    EXPECT_EQ(Bytes(stored.begin() + 13, stored.begin() + 73), Bytes(60, 0));
}

TEST_F(Keybook, AWriteThatStopsLeavesAnEmptyKeybook) {
    const Bytes data(70, 0x55);
    for (const auto& [status, result] :
         {std::pair{0x6982, SCT_E_ACCESS_DENIED}, std::pair{0x6F00, SCT_E_FAILED}}) {
        // The count of 2 lets the FF header and the first chunk pass and refuses the second chunk.
        // Since the real header is written last, a write that breaks off leaves the keybook marked
        // empty, and a new card object then reads zeros instead of a mix of old and new data.
        card.InjectStatus(kUpdateBinary, static_cast<uint16_t>(status), 2);
        EXPECT_EQ(token->WriteKeybookData(data.data(), 70, nullptr), result) << std::hex << status;
        EXPECT_EQ(Stored()[0], 0xFF) << "the header still says empty";
        NewCardObject();
        Bytes back(70, 0xEE);
        EXPECT_EQ(token->ReadKeybookData(back.data(), 70, nullptr), SCT_OK);
        EXPECT_EQ(back, Bytes(70, 0));
    }
    card.InjectStatus(kUpdateBinary, 0x6982);
    EXPECT_EQ(token->WriteKeybookData(data.data(), 70, nullptr), SCT_E_ACCESS_DENIED) << "header refused";
}

TEST_F(Keybook, HeaderStates) {
    Bytes back(8, 0xEE);
    // The first header byte decides. FF means empty whatever length follows, 01 means a stored
    // keybook, and 05 is refused. The length FF FF is 65535, and the read stops at the 4 bytes
    // asked for.
    card.SetFileContent({0xA000, 0xA001}, {0xFF, 0x05, 0x00, 1, 2, 3, 4, 5});
    EXPECT_EQ(token->ReadKeybookData(back.data(), 8, nullptr), SCT_OK);
    EXPECT_EQ(back, Bytes(8, 0)) << "FF reads as empty";
    card.SetFileContent({0xA000, 0xA001}, {0x05, 0x05, 0x00, 1, 2, 3, 4, 5});
    EXPECT_EQ(token->ReadKeybookData(back.data(), 8, nullptr), SCT_E_FAILED);
    card.SetFileContent({0xA000, 0xA001}, {0x01, 0xFF, 0xFF, 1, 2, 3, 4, 5});
    EXPECT_EQ(token->ReadKeybookData(back.data(), 4, nullptr), SCT_OK) << "a stored length past the file";
    EXPECT_EQ(Bytes(back.begin(), back.begin() + 4), (Bytes{1, 2, 3, 4}));
}

TEST_F(Keybook, Refusals) {
    Bytes buffer(2000, 0);
    // The limit of 957 also applies to reading: a buffer larger than the keybook can hold is
    // refused, not partly filled. A negative length gives the same code.
    EXPECT_EQ(token->WriteKeybookData(buffer.data(), 958, nullptr), SCT_E_NO_ROOM);
    EXPECT_EQ(token->ReadKeybookData(buffer.data(), 958, nullptr), SCT_E_NO_ROOM);
    EXPECT_EQ(token->WriteKeybookData(buffer.data(), -1, nullptr), SCT_E_NO_ROOM);
    // The largest size allowed is accepted, and it leaves a stored keybook whose chunks the reads
    // below have to fetch.
    EXPECT_EQ(token->WriteKeybookData(buffer.data(), 957, nullptr), SCT_OK);

    card.InjectStatus(kReadBinary, 0x6982);
    EXPECT_EQ(token->ReadKeybookData(buffer.data(), 10, nullptr), SCT_E_ACCESS_DENIED);
    // The count of 1 lets the header read pass, so the refusal meets the first chunk.
    card.InjectStatus(kReadBinary, 0x6982, 1);
    EXPECT_EQ(token->ReadKeybookData(buffer.data(), 10, nullptr), SCT_E_ACCESS_DENIED) << "a chunk refused";
    // One data byte with status 9000 where 10 were asked for: a good status is not enough, the
    // length must match too.
    card.Inject(kReadBinary, {0x01, 0x90, 0x00}, 1);
    EXPECT_EQ(token->ReadKeybookData(buffer.data(), 10, nullptr), SCT_E_FAILED) << "a chunk cut short";
    card.InjectStatus(kReadBinary, 0x6B00, 1);
    EXPECT_EQ(token->ReadKeybookData(buffer.data(), 10, nullptr), SCT_E_FAILED);

    reader.inserted = false;
    EXPECT_EQ(token->WriteKeybookData(buffer.data(), 10, nullptr), SCT_E_NO_CARD);
    EXPECT_EQ(token->ReadKeybookData(buffer.data(), 10, nullptr), SCT_E_NO_CARD);
}

TEST_F(MultiflexCard, ProtectedKeybookNeedsThePin) {
    ASSERT_EQ(token->OstrelSetup(1000, kPin, 4, kUnblock, 8), SCT_OK);
    NewCardObject();
    Bytes data(20, 0x33);
    EXPECT_EQ(token->WriteKeybookData(data.data(), 20, nullptr), SCT_E_ACCESS_DENIED);
    EXPECT_EQ(token->ReadKeybookData(data.data(), 20, nullptr), SCT_E_ACCESS_DENIED);
    // Being allowed in is a state of the card, so one Verify opens the keybook for the write and
    // the read that follow. The refusals before it show that reading is protected as well as
    // writing.
    ASSERT_EQ(token->Verify(0, kPin, 4), SCT_OK);
    EXPECT_EQ(token->WriteKeybookData(data.data(), 20, nullptr), SCT_OK);
    Bytes back(20);
    EXPECT_EQ(token->ReadKeybookData(back.data(), 20, nullptr), SCT_OK);
    EXPECT_EQ(back, data);
}

TEST_F(MultiflexCard, KeybookWithoutSetup) {
    Bytes buffer(10, 0);
    // Without a directory the capacity is 0 and not an error code, but reading fails even for a
    // length of 0.
    EXPECT_EQ(token->GetMaxKeybookSize(), 0);
    EXPECT_EQ(token->WriteKeybookData(buffer.data(), 10, nullptr), SCT_E_FAILED);
    EXPECT_EQ(token->ReadKeybookData(buffer.data(), 0, nullptr), SCT_E_FAILED);
}

TEST_F(MultiflexCard, FormatBlock) {
    unsigned char block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(token->WriteFormatData(block, 8), SCT_OK);
    const std::string log = Exchanges();
    // The block has its own 8 byte file A002, outside the keybook directory, so no set-up is
    // needed. The write looks for the file, creates it when the select answers 6A82 and selects it
    // again before the update. The text is searched for because other commands may come before it.
    EXPECT_NE(log.find("> C0 A4 00 00 02 A0 02\n< 6A 82\n"
                       "> F0 E0 00 00 10 00 00 00 08 A0 02 01 3F 00 00 00 01 03 00 00 00\n< 90 00\n"
                       "> C0 A4 00 00 02 A0 02\n< 61 10\n"
                       "> C0 C0 00 00 10\n< 00 00 00 08 A0 02 01 3F 00 00 00 01 03 00 00 00 90 00\n"
                       "> C0 D6 00 00 08 01 02 03 04 05 06 07 08\n< 90 00\n"),
              std::string::npos)
        << log;
    unsigned char back[8] = {};
    EXPECT_EQ(token->ReadFormatData(back, 8), SCT_OK);
    EXPECT_EQ(Bytes(back, back + 8), Bytes(block, block + 8));

    // The length must be exactly 8. Both a shorter and a longer one give SCT_E_NO_ROOM.
    EXPECT_EQ(token->WriteFormatData(block, 7), SCT_E_NO_ROOM);
    EXPECT_EQ(token->ReadFormatData(back, 9), SCT_E_NO_ROOM);
    card.InjectStatus(kUpdateBinary, 0x6982);
    EXPECT_EQ(token->WriteFormatData(block, 8), SCT_E_ACCESS_DENIED);
    card.InjectStatus(kReadBinary, 0x6982);
    EXPECT_EQ(token->ReadFormatData(back, 8), SCT_E_ACCESS_DENIED);
    card.Inject(kReadBinary, {0x01, 0x02, 0x90, 0x00});
    EXPECT_EQ(token->ReadFormatData(back, 8), SCT_E_FAILED) << "a cut answer";
    // The buffer still held the block from the earlier read, so the zeros show that a failed read
    // clears it and does not leave old or partial data.
    EXPECT_EQ(Bytes(back, back + 8), Bytes(8, 0));
    reader.inserted = false;
    EXPECT_EQ(token->WriteFormatData(block, 8), SCT_E_NO_CARD);
}

TEST_F(MultiflexCard, FormatBlockIsNotCreatedByAReader) {
    unsigned char back[8];
    // Only writing makes the file. Reading without it fails and leaves the card as it was.
    EXPECT_EQ(token->ReadFormatData(back, 8), SCT_E_FAILED);
    EXPECT_FALSE(card.Exists({0xA002}));
}

} // namespace
