// The Payflex card against the in-process reader holding a virtual Payflex card: the exact APDUs of each
// operation, the status words and what they become, and the card's files afterwards.
#include "corvane/smartcard/card_payflex.h"
#include "corvane/smartcard/results.h"
#include "fake_reader.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using corvane::vcard::Bytes;
using corvane::vcard::CardFamily;
using corvane::vcard::CardModel;

// Given to the card models as their answer to reset. The token objects here are built directly as
// CSCTPayflex, so no test in this fixture depends on the card being recognised by these bytes.
const Bytes kPayflexAtr = {0x3B, 0x23, 0x00, 0x01, 0x02, 0x03};
// The third byte is 00, so the serial number must be handled by its length of 8 and not as a C
// string, which would end after two bytes.
constexpr std::array<uint8_t, 8> kSerial = {0x42, 0x17, 0x00, 0x99, 0xA5, 0x5A, 0x01, 0xFE};
const unsigned char kPin[] = {'1', '2', '3', '4'};
const unsigned char kNewPin[] = {'5', '5', '5', '5', '5'};
// Exactly 8 characters, so it fills the key field with no FF padding: 49 53 53 55 45 52 30 31 in
// the exchanges below.
const Bytes kIssuerKey = {'I', 'S', 'S', 'U', 'E', 'R', '0', '1'};

// Instruction bytes, used to choose which command gets an injected answer. The bare 0x24 and 0x2C
// further down do the same for the PIN change and the unblock.
constexpr uint8_t kSelect = 0xA4;
constexpr uint8_t kReadRecord = 0xB2;
constexpr uint8_t kWriteRecord = 0xD2;
constexpr uint8_t kCreate = 0xE0;
constexpr uint8_t kVerify = 0x20;

// The root selection that comes before most operations. It is wrapped in std::string where text
// follows, because two C strings cannot be joined with +.
constexpr const char* kSelectRoot = "> 00 A4 00 00 02 3F 00\n< 90 00\n";

class PayflexCard : public ::testing::Test {
protected:
    // The card starts with the issuer's key but no PIN file, so a test that needs the card to
    // accept a PIN calls CreateKey first or injects the answer.
    PayflexCard() : card(kPayflexAtr, kSerial, 8192, CardFamily::Payflex), reader(card), token(&reader) {
        reader.PowerOn();
        card.SetTransportKey(kIssuerKey);
    }

    // The exchanges since the last call, as "> command" and "< answer" lines.
    std::string Exchanges() {
        std::string text = card.LogText();
        card.ClearLog();
        return text;
    }

    // The order of these members matters: the reader is built on the card and the token keeps a
    // pointer to the reader, so construction must run card, reader, token, and destruction the
    // other way.
    CardModel card;
    FakeReader reader;
    CSCTPayflex token;
};

TEST_F(PayflexCard, SerialNumberFromTheRecordOfFile0002) {
    char buffer[64] = {};
    EXPECT_EQ(token.GetSerial(buffer, sizeof buffer), 8);
    EXPECT_EQ(Bytes(buffer, buffer + 8), Bytes(kSerial.begin(), kSerial.end()));
    EXPECT_EQ(Exchanges(), std::string(kSelectRoot) + "> 00 A4 00 00 02 00 02\n< 90 00\n"
                                                      "> 00 B2 01 04 08\n< 42 17 00 99 A5 5A 01 FE 90 00\n");
    // The answer room offered per exchange: 2 bytes for the bare status word of each selection,
    // then 8 + 2 = 10 for the serial number with its status word.
    EXPECT_EQ(reader.offered, (std::vector<unsigned short>{2, 2, 10}));
}

TEST_F(PayflexCard, SerialNumberFailures) {
    char buffer[64];
    EXPECT_EQ(token.GetSerial(buffer, 7), 0);
    EXPECT_EQ(Exchanges(), "") << "a buffer under 8 bytes sends nothing";

    struct Case {
        const char* what;
        std::function<void(CardModel&, FakeReader&)> arrange;
        int result;
    };
    // A failure at the root gives SCT_E_NO_ROOT and a failure after it SCT_E_NOT_READ. A
    // failExchange of 0 is the root selection, 1 the selection of file 0002 and 2 the read. The
    // root must answer 9000, so even 61xx counts as a failure there.
    const Case cases[] = {
        {"root refused", [](CardModel& c, FakeReader&) { c.InjectStatus(kSelect, 0x6A82); }, SCT_E_NO_ROOT},
        {"root answers 61xx", [](CardModel& c, FakeReader&) { c.InjectStatus(kSelect, 0x6110); },
         SCT_E_NO_ROOT},
        {"reader fails the root selection", [](CardModel&, FakeReader& r) { r.failExchange = 0; },
         SCT_E_NO_ROOT},
        {"no serial number file", [](CardModel& c, FakeReader&) { c.Remove({0x0002}); }, SCT_E_NOT_READ},
        {"reader fails the read, leaving junk in the buffer",
         [](CardModel&, FakeReader& r) { r.failExchange = 2; }, SCT_E_NOT_READ},
        {"read answers only 9000", [](CardModel& c, FakeReader&) { c.InjectStatus(kReadRecord, 0x9000); },
         SCT_E_NOT_READ},
        {"read answers 4 bytes",
         [](CardModel& c, FakeReader&) {
             // The status word is success, but 4 data bytes are not a serial number: the answer is
             // 6 bytes long where 10 are needed.
             c.Inject(kReadRecord, {1, 2, 3, 4, 0x90, 0});
         },
         SCT_E_NOT_READ},
        {"read refused", [](CardModel& c, FakeReader&) { c.InjectStatus(kReadRecord, 0x6982); },
         SCT_E_NOT_READ},
    };
    for (const auto& c : cases) {
        // Each case gets its own card and reader, so a removed file or a pending failure cannot
        // reach the next case.
        CardModel fresh(kPayflexAtr, kSerial, 8192, CardFamily::Payflex);
        FakeReader freshReader(fresh);
        CSCTPayflex freshCard(&freshReader);
        c.arrange(fresh, freshReader);
        // The fill shows what a failure writes: a 0 in the first byte, making an empty string, and
        // nothing in the second. If the 4-byte answer above were copied, buffer[1] would be 2 and
        // not 'x'.
        std::fill(std::begin(buffer), std::end(buffer), 'x');
        EXPECT_EQ(freshCard.GetSerial(buffer, sizeof buffer), c.result) << c.what;
        EXPECT_EQ(buffer[0], 0) << c.what;
        EXPECT_EQ(buffer[1], 'x') << c.what;
    }
}

TEST_F(PayflexCard, VerifySendsP2ByWhichPin) {
    ASSERT_EQ(token.CreateKey(kPin, 4, nullptr, 0), SCT_OK);
    card.ClearLog();
    EXPECT_EQ(token.Verify(0, kPin, 4), SCT_OK);
    EXPECT_EQ(token.Verify(1, kIssuerKey.data(), 8), SCT_OK);
    // P2 is 10 for the card holder's PIN and 00 for the issuer's key. The bytes 1234 are the right
    // PIN but the wrong issuer's key, so the card answers 63 00. Padding makes "1234" into 31 32
    // 33 34 FF FF FF FF.
    EXPECT_EQ(token.Verify(7, kPin, 4), SCT_E_WRONG_PIN) << "any which but 0 names the issuer's key";
    EXPECT_EQ(Exchanges(), std::string(kSelectRoot) + "> 00 20 00 10 08 31 32 33 34 FF FF FF FF\n< 90 00\n" +
                               kSelectRoot + "> 00 20 00 00 08 49 53 53 55 45 52 30 31\n< 90 00\n" +
                               kSelectRoot + "> 00 20 00 00 08 31 32 33 34 FF FF FF FF\n< 63 00\n");
}

TEST_F(PayflexCard, PinStatusTables) {
    struct Row {
        Bytes answer;
        int verify;
        int change;
    };
    // Both calls judge the same answers and differ in one row: 6981 means an unusable PIN to
    // Verify but a wrong PIN to ChangeKey. The last two rows are shorter than a status word, so a
    // lone 90 must not pass as success.
    const Row rows[] = {
        {{0x90, 0x00}, SCT_OK, SCT_OK},
        {{0x69, 0x83}, SCT_E_PIN_BLOCKED, SCT_E_PIN_BLOCKED},
        {{0x69, 0x81}, SCT_E_PIN_UNUSABLE, SCT_E_WRONG_PIN},
        {{0x63, 0xC2}, SCT_E_WRONG_PIN, SCT_E_WRONG_PIN},
        {{0x69, 0x82}, SCT_E_WRONG_PIN, SCT_E_WRONG_PIN},
        {{0x6A, 0x80}, SCT_E_WRONG_PIN, SCT_E_WRONG_PIN},
        {{0x90}, SCT_E_WRONG_PIN, SCT_E_WRONG_PIN},
        {{}, SCT_E_WRONG_PIN, SCT_E_WRONG_PIN},
    };
    for (const auto& row : rows) {
        const std::string what = corvane::vcard::Hex(row.answer);
        card.Inject(kVerify, row.answer);
        EXPECT_EQ(token.Verify(0, kPin, 4), row.verify) << what;
        card.Inject(0x24, row.answer);
        EXPECT_EQ(token.ChangeKey(kPin, 4, kNewPin, 5), row.change) << what;
    }
    // A failed exchange is judged as an answer without a status word, never as success.
    reader.failExchange = 1;
    EXPECT_EQ(token.Verify(0, kPin, 4), SCT_E_WRONG_PIN);
    reader.failExchange = 0;
    EXPECT_EQ(token.ChangeKey(kPin, 4, kNewPin, 5), SCT_E_WRONG_PIN);
}

TEST_F(PayflexCard, PinLengthsOutsideTheFieldSendNothing) {
    const unsigned char nine[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (const int length : {9, -1, -100}) {
        // The 9-byte case needs an array that really holds 9 bytes, since kPin has 4. The negative
        // lengths must be refused before the pointer is read.
        const unsigned char* pin = length == 9 ? nine : kPin;
        EXPECT_EQ(token.Verify(0, pin, length), SCT_E_PIN_LENGTH) << length;
        EXPECT_EQ(token.ChangeKey(pin, length, kNewPin, 5), SCT_E_PIN_LENGTH) << length;
        EXPECT_EQ(token.ChangeKey(kPin, 4, pin, length), SCT_E_PIN_LENGTH) << length;
        EXPECT_EQ(token.UnblockKey(pin, length, kNewPin, 5), SCT_E_PIN_LENGTH) << length;
        EXPECT_EQ(token.CreateKey(pin, length, nullptr, 0), SCT_E_PIN_LENGTH) << length;
    }
    // A null pointer is refused when the length says there are bytes to read, but accepted below
    // with length 0.
    EXPECT_EQ(token.Verify(0, nullptr, 4), SCT_E_PIN_LENGTH);
    EXPECT_EQ(Exchanges(), "");

    // The field bounds a PIN from above only: an empty PIN goes as eight FF bytes.
    card.InjectStatus(kVerify, 0x9000);
    EXPECT_EQ(token.Verify(0, nullptr, 0), SCT_OK);
    EXPECT_EQ(Exchanges(), std::string(kSelectRoot) + "> 00 20 00 10 08 FF FF FF FF FF FF FF FF\n< 90 00\n");
}

TEST_F(PayflexCard, CreateKeyWritesThePinRecord) {
    EXPECT_EQ(token.CreateKey(kPin, 4, kNewPin, 5), SCT_OK);
    // CreateKey creates file 0000, selects it and writes its record, without selecting the root.
    // The size 00 0A in the creation data is the 10 bytes of the record: 03, the 8-byte PIN field
    // and 03.
    EXPECT_EQ(Exchanges(), "> 00 E0 00 00 0B 00 0A 00 00 22 FF 22 FF 00 0A 00\n< 90 00\n"
                           "> 00 A4 00 00 02 00 00\n< 90 00\n"
                           "> 00 D2 00 02 0A 03 31 32 33 34 FF FF FF FF 03\n< 90 00\n")
        << "the unblock PIN is not used";
    EXPECT_EQ(reader.longExchanges, (std::vector<bool>{true, false, false}));

    // The card now checks the PIN: three wrong tries block it, the issuer's key gives the tries back and
    // leaves the PIN as it was.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(token.Verify(0, kNewPin, 5), SCT_E_WRONG_PIN);
    // Even the right PIN is refused now, and changing it is blocked too, so the fourth call shows
    // the block and not another wrong guess.
    EXPECT_EQ(token.Verify(0, kPin, 4), SCT_E_PIN_BLOCKED);
    EXPECT_EQ(token.ChangeKey(kPin, 4, kNewPin, 5), SCT_E_PIN_BLOCKED);
    card.ClearLog();
    EXPECT_EQ(token.UnblockKey(kIssuerKey.data(), 8, kNewPin, 5), SCT_OK);
    EXPECT_EQ(Exchanges(), "> 00 A4 00 00 02 00 00\n< 90 00\n"
                           "> 00 2C 00 00 08 49 53 53 55 45 52 30 31\n< 90 00\n")
        << "only the first PIN goes to the card";
    EXPECT_EQ(token.Verify(0, kNewPin, 5), SCT_E_WRONG_PIN) << "the new PIN was not set";
    EXPECT_EQ(token.Verify(0, kPin, 4), SCT_OK);
    EXPECT_EQ(token.ChangeKey(kPin, 4, kNewPin, 5), SCT_OK);
    EXPECT_EQ(token.Verify(0, kNewPin, 5), SCT_OK);

    EXPECT_EQ(token.CreateKey(kPin, 4, nullptr, 0), SCT_E_DATA_REFUSED) << "the PIN file exists";
}

TEST_F(PayflexCard, CreateAndUnblockStatusTables) {
    // Each injected refusal stops CreateKey at its first command, so no PIN file is made and the
    // next row starts from the same state.
    const std::pair<Bytes, int> creates[] = {
        {{0x69, 0x82}, SCT_E_ACCESS_DENIED}, {{0x6A, 0x80}, SCT_E_DATA_REFUSED},
        {{0x6A, 0x84}, SCT_E_NO_ROOM},       {{0x65, 0x81}, SCT_E_NO_ROOM},
        {{0x6F, 0x00}, SCT_E_FAILED},        {{0x90}, SCT_E_FAILED},
    };
    for (const auto& [answer, result] : creates) {
        card.Inject(kCreate, answer);
        EXPECT_EQ(token.CreateKey(kPin, 4, nullptr, 0), result) << corvane::vcard::Hex(answer);
    }
    reader.failExchange = 0;
    EXPECT_EQ(token.CreateKey(kPin, 4, nullptr, 0), SCT_E_FAILED) << "failed exchange";
    // Here the creation itself succeeds and only the selection after it fails, so file 0000 is
    // left on the card.
    card.InjectStatus(kSelect, 0x6A82, 0);
    EXPECT_EQ(token.CreateKey(kPin, 4, nullptr, 0), SCT_E_FAILED) << "PIN file not selectable";
    // Without this removal the next creation would be refused because the file exists, and the
    // result would be SCT_E_DATA_REFUSED before the record is ever written.
    card.Remove({0x0000});
    card.InjectStatus(kWriteRecord, 0x6581);
    EXPECT_EQ(token.CreateKey(kPin, 4, nullptr, 0), SCT_E_NO_ROOM) << "record refused";

    const std::pair<Bytes, int> unblocks[] = {
        {{0x90, 0x00}, SCT_OK},        {{0x69, 0x82}, SCT_E_ACCESS_DENIED}, {{0x65, 0x81}, SCT_E_NO_ROOM},
        {{0x6A, 0x84}, SCT_E_NO_ROOM}, {{0x63, 0x00}, SCT_E_FAILED},        {{0x90}, SCT_E_FAILED},
    };
    // These rows rely on the PIN file left by the last CreateKey: UnblockKey selects it before
    // sending the unblock command, whose answer is the one injected.
    for (const auto& [answer, result] : unblocks) {
        card.Inject(0x2C, answer);
        EXPECT_EQ(token.UnblockKey(kPin, 4, nullptr, 0), result) << corvane::vcard::Hex(answer);
    }
    card.InjectStatus(kSelect, 0x6A82);
    EXPECT_EQ(token.UnblockKey(kPin, 4, nullptr, 0), SCT_E_FAILED) << "PIN file not selectable";
}

TEST_F(PayflexCard, FormatBlockOnACardWithoutTheFormatFile) {
    unsigned char block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(token.WriteFormatData(block, 8), SCT_OK);
    // The missing file is found by 6A 82, created with size 00 08 and id A0 02, then selected
    // again before the write. This file answers its selection with 61 10, where the root and file
    // 0002 answer 90 00.
    EXPECT_EQ(Exchanges(), std::string(kSelectRoot) +
                               "> 00 A4 00 00 02 A0 02\n< 6A 82\n"
                               "> 00 E0 00 00 0B 00 08 A0 02 02 02 00 00 00 08 00\n< 90 00\n"
                               "> 00 A4 00 00 02 A0 02\n< 61 10\n"
                               "> 00 D2 00 02 08 01 02 03 04 05 06 07 08\n< 90 00\n");
    EXPECT_EQ(reader.longExchanges, (std::vector<bool>{false, false, true, false, false}));
    EXPECT_EQ(card.FileContent({0xA002}), Bytes(block, block + 8));

    unsigned char back[8] = {};
    EXPECT_EQ(token.ReadFormatData(back, 8), SCT_OK);
    EXPECT_EQ(Exchanges(), std::string(kSelectRoot) + "> 00 A4 00 00 02 A0 02\n< 61 10\n"
                                                      "> 00 B2 01 04 08\n< 01 02 03 04 05 06 07 08 90 00\n");
    EXPECT_EQ(Bytes(back, back + 8), Bytes(block, block + 8));
}

TEST_F(PayflexCard, FormatBlockRefusals) {
    unsigned char block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Creates the format file, so the calls below get as far as the record command whose answer is
    // injected.
    ASSERT_EQ(token.WriteFormatData(block, 8), SCT_OK);

    card.InjectStatus(kWriteRecord, 0x6982);
    EXPECT_EQ(token.WriteFormatData(block, 8), SCT_E_ACCESS_DENIED);
    card.InjectStatus(kWriteRecord, 0x6A80);
    EXPECT_EQ(token.WriteFormatData(block, 8), SCT_E_FAILED);
    card.Inject(kWriteRecord, {0x90});
    EXPECT_EQ(token.WriteFormatData(block, 8), SCT_E_FAILED);

    // A read copies nothing unless the card answered 9000 with the 8 bytes.
    const std::pair<Bytes, int> reads[] = {
        {{0x69, 0x82}, SCT_E_ACCESS_DENIED},
        {{0x01, 0x02, 0x90, 0x00}, SCT_E_FAILED},
        {{1, 2, 3, 4, 5, 6, 7, 8, 0x62, 0x81}, SCT_E_FAILED},
        {{0x90}, SCT_E_FAILED},
    };
    for (const auto& [answer, result] : reads) {
        // The nines show that a failed read clears the caller's buffer to zeros and does not leave
        // it as it was. In the 6281 row all 8 bytes arrive and are still dropped, because the
        // status is not 9000.
        unsigned char back[8] = {9, 9, 9, 9, 9, 9, 9, 9};
        card.Inject(kReadRecord, answer);
        EXPECT_EQ(token.ReadFormatData(back, 8), result) << corvane::vcard::Hex(answer);
        EXPECT_EQ(Bytes(back, back + 8), Bytes(8, 0)) << corvane::vcard::Hex(answer);
    }

    unsigned char back[8];
    // Lengths on both sides of 8 are refused.
    EXPECT_EQ(token.WriteFormatData(block, 7), SCT_E_NO_ROOM);
    EXPECT_EQ(token.ReadFormatData(back, 9), SCT_E_NO_ROOM);
    // The lengths are valid again here, so the missing card alone decides the result.
    reader.inserted = false;
    EXPECT_EQ(token.WriteFormatData(block, 8), SCT_E_NO_CARD);
    EXPECT_EQ(token.ReadFormatData(back, 8), SCT_E_NO_CARD);
}

TEST_F(PayflexCard, FormatFileMustAnswerItsSelectionWith61xx) {
    unsigned char back[8];
    EXPECT_EQ(token.ReadFormatData(back, 8), SCT_E_FAILED) << "a reader creates nothing";
    EXPECT_FALSE(card.Exists({0xA002}));

    // A card that answers the selection with 9000 is not taken: the creation is tried once, then given up.
    card.InjectStatus(kSelect, 0x9000, 1);
    card.InjectStatus(kCreate, 0x6A80);
    card.InjectStatus(kSelect, 0x9000, 0);
    unsigned char block[8] = {};
    EXPECT_EQ(token.WriteFormatData(block, 8), SCT_E_FAILED);
    // No WRITE RECORD may follow, since the block would go to a file whose selection was not
    // accepted.
    EXPECT_EQ(Exchanges().find("> 00 D2"), std::string::npos);
}

TEST_F(PayflexCard, NoDirectoryOrKeybook) {
    unsigned char data[16] = {};
    EXPECT_EQ(token.OstrelSetup(1000, kPin, 4, kPin, 4), 1);
    EXPECT_EQ(token.RemoveOstrelSetup(), 1);
    EXPECT_EQ(token.GetMaxKeybookSize(), 0);
    EXPECT_EQ(token.WriteKeybookData(data, 16, nullptr), 0);
    EXPECT_EQ(token.ReadKeybookData(data, 16, nullptr), 0);
    EXPECT_EQ(token.GetCardFreeSpace(), -1);
    // These answers are fixed for this card type and need no exchange, so the log stays empty.
    EXPECT_EQ(Exchanges(), "");
}

} // namespace
