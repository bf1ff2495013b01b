// The Starcos card against the in-process reader holding a virtual Starcos card, under a T=0 and a T=1 ATR:
// the exact APDUs of each operation, the status words and what they become, and the card afterwards.
#include "corvane/smartcard/card_starcos.h"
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

// The two ATRs carry the same text and closing bytes, so the card is recognised alike and the
// interface bytes choose the protocol. The T=1 one must end in a check byte: 0x39 is the XOR of
// the bytes from 0xDF to 0x40, and changing one of them means recomputing it. A card that offers
// T=0 alone sends no check byte.
const Bytes kStarcosT0Atr = {0x3B, 0x9F, 0x96, 0x00, 'S', 'T',  'A',  'R',  'C', 'O',
                             'S',  ' ',  'S',  '2',  '1', 0x10, 0x20, 0x30, 0x40};
const Bytes kStarcosT1Atr = {0x3B, 0xDF, 0x96, 0x00, 0x81, 0x31, 0xFE, 0x45, 'S',  'T',  'A',  'R',
                             'C',  'O',  'S',  ' ',  'S',  '2',  '1',  0x10, 0x20, 0x30, 0x40, 0x39};
// The third byte is 0, so a copy that stopped at a zero as text does would fail the comparison of
// all eight bytes.
constexpr std::array<uint8_t, 8> kSerial = {0x42, 0x17, 0x00, 0x99, 0xA5, 0x5A, 0x01, 0xFE};
// The PINs have no terminator, so their lengths are passed beside them. This one has the shortest
// accepted length, 4, and the unblock PIN the longest, 8; the new PIN, at 5, lies between and
// shows the padding.
const unsigned char kPin[] = {'1', '2', '3', '4'};
const unsigned char kUnblock[] = {'8', '7', '6', '5', '4', '3', '2', '1'};
const unsigned char kNewPin[] = {'5', '5', '5', '5', '5'};

// Instruction bytes, the second byte of a command. Inject takes one to choose which command gets
// the prepared answer.
constexpr uint8_t kSelect = 0xA4;
constexpr uint8_t kGetResponse = 0xC0;
constexpr uint8_t kUpdateBinary = 0xD6;
constexpr uint8_t kCreate = 0xE0;
constexpr uint8_t kDelete = 0xE4;
constexpr uint8_t kCardData = 0xF6;
constexpr uint8_t kAnnounce = 0x52;

// The progress callback has no context argument, so its calls are collected in a global. The
// fixture's constructor empties it, and a test that makes two transfers must clear it in between.
std::vector<std::pair<int, int>> g_progress;
int RecordProgress(int done, int total) {
    g_progress.emplace_back(done, total);
    return 0;
}

// Card data 02 with memory size code 8, as a T=0 card hands it out and as a T=1 card does.
constexpr const char* kMemoryT0 =
    "> 80 F6 00 02 00\n< 61 10\n"
    "> 00 C0 00 00 10\n< 00 00 08 00 00 00 00 00 00 00 00 00 00 00 00 00 90 00\n";
// Under T=1 the 16 data bytes and the status arrive in one exchange. Under T=0 the card first
// answers 61 10, and GET RESPONSE then fetches those 0x10 bytes. The memory size code is the third
// data byte, here 08.
constexpr const char* kMemoryT1 =
    "> 80 F6 00 02 00\n< 00 00 08 00 00 00 00 00 00 00 00 00 00 00 00 00 90 00\n";
// P2 0C asks for no file information, so the answer is a bare status and T=0 needs no GET
// RESPONSE. That is why one text serves both protocols.
constexpr const char* kSelectRoot = "> 00 A4 00 0C 02 3F 00\n< 90 00\n";
// The name fills eight bytes, the last two being spaces, which matches the length 08 written
// before it in the commands.
constexpr const char* kName = "4F 73 74 72 65 31 20 20";

// The parameter is true for T=1 and false for T=0, and each test body runs once under either.
// Expected texts that differ between the protocols are chosen through T1() and Memory().
class StarcosCard : public ::testing::TestWithParam<bool> {
protected:
    StarcosCard()
        : card(T1() ? kStarcosT1Atr : kStarcosT0Atr, kSerial, 8192, CardFamily::Starcos), reader(card),
          token(std::make_unique<CSCTStarcos>(&reader)) {
        reader.PowerOn();
        reader.SetProtocol(T1() ? 1 : 0);
        g_progress.clear();
    }

    bool T1() const { return GetParam(); }
    const char* Memory() const { return T1() ? kMemoryT1 : kMemoryT0; }

    // Reading the log also empties it, so a comparison covers the commands since the previous call
    // or ClearLog, and a second call in a row gives an empty text.
    std::string Exchanges() {
        std::string text = card.LogText();
        card.ClearLog();
        return text;
    }

    // Replaces the card object while the card keeps its files and keys. Whatever the old object
    // had learned is gone, so the next call has to ask the card again.
    void NewCardObject() { token = std::make_unique<CSCTStarcos>(&reader); }

    // A command straight to the card, as another application would send it.
    void Send(const Bytes& command) { card.Transmit(command); }

    // The order of these members matters: the reader refers to the card and the token points to
    // the reader. They are built in this order and destroyed in reverse, so neither link dangles.
    CardModel card;
    FakeReader reader;
    std::unique_ptr<CSCTStarcos> token;
};

INSTANTIATE_TEST_SUITE_P(Protocols, StarcosCard, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "T1" : "T0"; });

TEST_P(StarcosCard, SerialNumberFromCardData) {
    char buffer[64] = {};
    EXPECT_EQ(token->GetSerial(buffer, sizeof buffer), 8);
    EXPECT_EQ(Bytes(buffer, buffer + 8), Bytes(kSerial.begin(), kSerial.end()));
    EXPECT_EQ(Exchanges(), "> 80 F6 00 00 08\n< 42 17 00 99 A5 5A 01 FE 90 00\n");
    // The room offered for the answer is the 8 serial bytes plus the 2 status bytes.
    EXPECT_EQ(reader.offered, (std::vector<unsigned short>{10}));

    // A buffer one byte too small gives 0 and not an error code.
    EXPECT_EQ(token->GetSerial(buffer, 7), 0);
    // An error status, a success without data and a success with 3 bytes of the 8 all count as not
    // read.
    const std::pair<Bytes, int> answers[] = {{{0x6A, 0x82}, SCT_E_NOT_READ},
                                             {{0x90, 0x00}, SCT_E_NOT_READ},
                                             {{1, 2, 3, 0x90, 0x00}, SCT_E_NOT_READ}};
    for (const auto& [answer, result] : answers) {
        // The fill shows what a failed read leaves behind: the first byte becomes 0, so the buffer
        // reads as an empty string, and the second keeps its 'x', so no part of a short serial got
        // in.
        std::fill(std::begin(buffer), std::end(buffer), 'x');
        card.Inject(kCardData, answer);
        EXPECT_EQ(token->GetSerial(buffer, sizeof buffer), result) << corvane::vcard::Hex(answer);
        EXPECT_EQ(buffer[0], 0);
        EXPECT_EQ(buffer[1], 'x') << "nothing copied";
    }
    // The number counts the exchanges still to pass before one fails: 0 fails the next, and 1 in
    // the removal test fails the one after it.
    reader.failExchange = 0;
    EXPECT_EQ(token->GetSerial(buffer, sizeof buffer), SCT_E_NOT_READ);
}

TEST_P(StarcosCard, FreeSpaceFromTheMemorySizeCode) {
    // The free space does not follow the code's order, as 9 gives less than 8, so it has to be
    // looked up. A code that is not known gives -1, which keeps it apart from a full card.
    const std::pair<uint8_t, int> codes[] = {{8, 6784}, {9, 2688}, {13, 14976}, {7, -1}, {0, -1}};
    for (const auto& [code, freeSpace] : codes) {
        card.SetMemoryCode(code);
        EXPECT_EQ(token->GetCardFreeSpace(), freeSpace) << int(code);
    }
    card.SetMemoryCode(8);
    card.ClearLog();
    reader.offered.clear();
    EXPECT_EQ(token->GetCardFreeSpace(), 6784);
    EXPECT_EQ(Exchanges(), Memory());
    // 18 is 16 data bytes plus the status. Under T=0 the same room is offered twice, for the
    // command answered by 61 10 and for the GET RESPONSE.
    EXPECT_EQ(reader.offered, (T1() ? std::vector<unsigned short>{18} : std::vector<unsigned short>{18, 18}));

    // The code is read only when the card sent it with 9000.
    card.Inject(kCardData, {0x00, 0x00, 0x90, 0x00});
    // Two data bytes with 90 00 end just before the third, where the code sits, so success alone
    // is not enough.
    EXPECT_EQ(token->GetCardFreeSpace(), -1);
    card.InjectStatus(kCardData, 0x6A82);
    EXPECT_EQ(token->GetCardFreeSpace(), -1);
    card.Inject(kCardData, {0x61, 0x10});
    // The code 08 is in its place here, but the status is 6F 00, so it must not be used.
    card.Inject(kGetResponse, {0x00, 0x00, 0x08, 0x6F, 0x00});
    EXPECT_EQ(token->GetCardFreeSpace(), -1);
    reader.failExchange = 0;
    EXPECT_EQ(token->GetCardFreeSpace(), -1);

    // A card of unknown memory gets no directory.
    card.SetMemoryCode(7);
    EXPECT_EQ(token->OstrelSetup(1000, nullptr, 0, nullptr, 0), SCT_E_FAILED);
}

TEST_P(StarcosCard, ACardWithoutMasterFileGetsOne) {
    card.EraseFileSystem();
    EXPECT_EQ(token->CreateKey(kPin, 4, kUnblock, 8), SCT_OK);
    // The failed selection of the root leads to the creation: the memory size is asked, the master
    // file is created and its creation completed by a second command, and the root is then
    // selected before the keys go in. In each key command 1B is 27 bytes: a C1 block of 2 + 12 and
    // a C2 block of 2 + 11, the latter ending in the PIN padded to eight bytes.
    EXPECT_EQ(Exchanges(), std::string("> 00 A4 00 0C 02 3F 00\n< 69 85\n") + Memory() +
                               "> 80 E0 00 00 13 4F 73 74 72 65 6C 4D 46 02 00 00 64 9F 9F 9F 9F 00 00 00\n"
                               "< 90 00\n"
                               "> 80 E0 02 00 02 3F 00\n< 90 00\n" +
                               kSelectRoot +
                               "> 80 F4 00 00 1B C1 0C 81 00 08 9F 0C 9F 33 00 00 00 00 01 C2 0B 81 00 00 "
                               "31 32 33 34 FF FF FF FF\n< 90 00\n"
                               "> 80 F4 00 00 1B C1 0C 82 00 08 9F 0D 9F FF 00 00 00 00 02 C2 0B 82 00 00 "
                               "38 37 36 35 34 33 32 31\n< 90 00\n");
    EXPECT_EQ(reader.longExchanges.back(), true);
    EXPECT_EQ(card.PinKey(0x81)->first, (Bytes{'1', '2', '3', '4', 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_TRUE(card.Exists({}));

    // A blank card whose memory is unknown gets nothing.
    card.EraseFileSystem();
    card.SetMemoryCode(7);
    // A new object is needed here, since the old one has already seen a usable memory size.
    NewCardObject();
    card.ClearLog();
    EXPECT_EQ(token->CreateKey(kPin, 4, kUnblock, 8), SCT_E_FAILED);
    // The search is for the start of the creation command, so it covers each of its forms.
    EXPECT_EQ(Exchanges().find("> 80 E0"), std::string::npos);
}

TEST_P(StarcosCard, SetupCreatesTheDirectoryAndItsKeybookFile) {
    EXPECT_EQ(token->OstrelSetup(1000, kPin, 4, kUnblock, 8), SCT_OK);
    // The set-up first makes sure that directory 01 01 is absent, then announces it from the root
    // with its size, 03 E8 for 1000, and creates it with the announcement repeated inside. Its
    // creation is completed before it is selected for the keybook file, whose size is 03 48, or
    // 840. The commands from the second memory query on look the result up on the card again, so
    // success means the files were found and not merely that their creation was answered with 90
    // 00.
    EXPECT_EQ(Exchanges(), std::string(Memory()) + "> 00 A4 00 0C 02 01 01\n< 6A 82\n" + kSelectRoot +
                               "> 80 52 03 E8 0B 01 01 08 " + kName + "\n< 90 00\n" +
                               "> 80 E0 01 00 19 01 01 08 " + kName +
                               " 80 52 03 E8 0B 01 01 08 00 64 9F 9F 00 00\n< 90 00\n"
                               "> 80 E0 02 00 02 01 01\n< 90 00\n"
                               "> 00 A4 00 0C 02 01 01\n< 90 00\n"
                               "> 80 E0 03 00 10 00 01 9F 9F 9F 9F 9F 9F 9F 9F 9F 00 01 81 03 48\n< 90 00\n" +
                               Memory() +
                               "> 00 A4 00 0C 02 01 01\n< 90 00\n> 00 A4 00 0C 02 00 01\n< 90 00\n" +
                               kSelectRoot + "> 00 A4 00 0C 02 01 01\n< 90 00\n");
    EXPECT_EQ(card.FileSize({0x0101}), 1000);
    EXPECT_EQ(card.FileSize({0x0101, 0x0001}), 840);
    EXPECT_FALSE(card.PinKey(0x81)) << "the set-up creates no PIN key";
    EXPECT_EQ(token->GetMaxKeybookSize(), 837) << "the header's 3 bytes are not the keybook's";

    // A later card object finds the directory and does not make it again.
    NewCardObject();
    card.ClearLog();
    // The existing directory is reported as an error even though the arguments are the same, so
    // the set-up cannot be repeated to repair or resize one.
    EXPECT_EQ(token->OstrelSetup(1000, kPin, 4, kUnblock, 8), SCT_E_DATA_REFUSED);
    EXPECT_EQ(Exchanges().find("> 80 E0"), std::string::npos);
}

TEST_P(StarcosCard, KeybookFileInformationUnderEachProtocol) {
    ASSERT_EQ(token->OstrelSetup(1000, nullptr, 0, nullptr, 0), SCT_OK);
    NewCardObject();
    card.ClearLog();
    ASSERT_EQ(token->GetMaxKeybookSize(), 837);
    const std::string log = Exchanges();
    const std::string information = "62 0E 00 00 03 48 00 01 00 00 00 00 00 00 00 00 90 00";
    const std::string expected =
        T1() ? "> 00 A4 00 00 02 00 01\n< " + information + "\n"
             : "> 00 A4 00 00 02 00 01\n< 61 10\n> 00 C0 00 00 10\n< " + information + "\n";
    // Just the end of the log is compared, because the look-up of the directory comes before the
    // keybook file's selection.
    EXPECT_EQ(log.substr(log.size() - expected.size()), expected);
    EXPECT_EQ(reader.offered.back(), T1() ? 60 : 18);

    // The capacity comes only from information that carries the file's size, and never goes below 0.
    const Bytes shortInformation = {0x62, 0x0E, 0x00, 0x00, 0x03, 0x90, 0x00};
    const Bytes tinyFile = {0x62, 0x0E, 0x00, 0x00, 0x00, 0x02, 0x90, 0x00};
    for (const Bytes& answer : {shortInformation, tinyFile}) {
        NewCardObject();
        // The keybook file's selection is the fifth; under T=0 its GET RESPONSE is the second.
        if (T1())
            card.Inject(kSelect, answer, 4);
        else
            card.Inject(kGetResponse, answer, 1);
        EXPECT_EQ(token->GetMaxKeybookSize(), 0) << corvane::vcard::Hex(answer);
    }
}

TEST_P(StarcosCard, DirectorySizes) {
    struct Row {
        int size;
        int directory;
        int keybookFile;
    };
    // The size goes up to a multiple of 4; the directory keeps 160 bytes, the keybook file gets the rest. A
    // directory without a keybook file is not the suite's: the set-up that made it does not find it.
    const Row rows[] = {{1000, 1000, 840}, {998, 1000, 840}, {161, 164, 4}, {160, 160, 0}, {100, 100, 0}};
    for (const Row& row : rows) {
        // Each row needs its own card, because a second set-up on the same one would be refused.
        CardModel fresh(kStarcosT0Atr, kSerial, 8192, CardFamily::Starcos);
        FakeReader freshReader(fresh);
        CSCTStarcos freshCard(&freshReader);
        EXPECT_EQ(freshCard.OstrelSetup(row.size, nullptr, 0, nullptr, 0),
                  row.keybookFile > 0 ? SCT_OK : SCT_E_FAILED)
            << row.size;
        // The directory is checked even where the set-up reports failure: with sizes 160 and 100
        // it stays on the card and is not taken back.
        EXPECT_EQ(fresh.FileSize({0x0101}), row.directory) << row.size;
        EXPECT_EQ(fresh.Exists({0x0101, 0x0001}), row.keybookFile > 0) << row.size;
        if (row.keybookFile > 0) {
            EXPECT_EQ(fresh.FileSize({0x0101, 0x0001}), row.keybookFile) << row.size;
        } else {
            EXPECT_EQ(fresh.LogText().find("> 80 E0 03"), std::string::npos) << row.size;
        }
    }

    // Sizes that cannot travel in two bytes, and negative ones, send no creation.
    for (const int size : {65533, 70000, -4}) {
        CardModel fresh(kStarcosT0Atr, kSerial, 8192, CardFamily::Starcos);
        FakeReader freshReader(fresh);
        CSCTStarcos freshCard(&freshReader);
        EXPECT_EQ(freshCard.OstrelSetup(size, nullptr, 0, nullptr, 0), SCT_E_NO_ROOM) << size;
        EXPECT_EQ(fresh.LogText().find("> 80 52"), std::string::npos) << size;
    }
    // Size 0 is a success that does nothing, unlike the negative sizes above.
    EXPECT_EQ(token->OstrelSetup(0, nullptr, 0, nullptr, 0), SCT_OK);
    EXPECT_FALSE(card.Exists({0x0101})) << "size 0 creates nothing";
}

TEST_P(StarcosCard, SetupRefusals) {
    struct Case {
        const char* what;
        uint8_t ins;
        Bytes answer;
        int skip;
        int result;
    };
    // The skip counts how many commands with that instruction pass first. For the keybook file it
    // is 2: the directory's creation and its completion both use E0 and come before it. The status
    // 69 82 means access denied at the announcement but a plain failure at the keybook file. A
    // single byte is too short to hold a status.
    const Case cases[] = {
        {"announce: no room", kAnnounce, {0x6A, 0x84}, 0, SCT_E_NO_ROOM},
        {"announce: access denied", kAnnounce, {0x69, 0x82}, 0, SCT_E_ACCESS_DENIED},
        {"keybook file: no room", kCreate, {0x6A, 0x84}, 2, SCT_E_NO_ROOM},
        {"keybook file: refused", kCreate, {0x69, 0x82}, 2, SCT_E_FAILED},
        {"keybook file: one byte", kCreate, {0x90}, 2, SCT_E_FAILED},
    };
    for (const auto& c : cases) {
        CardModel fresh(kStarcosT0Atr, kSerial, 8192, CardFamily::Starcos);
        FakeReader freshReader(fresh);
        CSCTStarcos freshCard(&freshReader);
        fresh.Inject(c.ins, c.answer, c.skip);
        EXPECT_EQ(freshCard.OstrelSetup(1000, nullptr, 0, nullptr, 0), c.result) << c.what;
    }
    // Other answers to the announcement go on to the creation.
    card.InjectStatus(kAnnounce, 0x6F00);
    EXPECT_EQ(token->OstrelSetup(1000, nullptr, 0, nullptr, 0), SCT_OK);
    EXPECT_TRUE(card.Exists({0x0101, 0x0001}));
}

TEST_P(StarcosCard, KeybookChunks) {
    ASSERT_EQ(token->OstrelSetup(1000, nullptr, 0, nullptr, 0), SCT_OK);
    NewCardObject();
    // 70 bytes make two full writes of 32 and a rest of 6. The values run from A0 to E5 without
    // repeating, so a chunk that is swapped or shifted shows up.
    Bytes data(70);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(0xA0 + i);
    card.ClearLog();
    EXPECT_EQ(token->WriteKeybookData(data.data(), 70, RecordProgress), SCT_OK);
    std::string transfers;
    // The selections are left out, as they depend on what the object has already looked up. READ
    // BINARY is kept, so a write that also read the file would fail the comparison.
    for (const auto& exchange : card.Log()) {
        if (exchange.command[1] == kUpdateBinary || exchange.command[1] == 0xB0)
            transfers += "> " + corvane::vcard::Hex(exchange.command) + "\n< " +
                         corvane::vcard::Hex(exchange.response) + "\n";
    }
    const std::string first32 = corvane::vcard::Hex({data.data(), 32});
    const std::string second32 = corvane::vcard::Hex({data.data() + 32, 32});
    const std::string last6 = corvane::vcard::Hex({data.data() + 64, 6});
    // The header is written twice. FF 00 00 goes in before the data and 01 46 00 after it, where
    // 46 00 is the length 70 with the low byte first. A write that breaks off in between thus
    // leaves FF in the header and no length. The data starts behind the header, at offsets 03, 23
    // and 43.
    EXPECT_EQ(transfers, "> 00 D6 00 00 03 FF 00 00\n< 90 00\n> 00 D6 00 03 20 " + first32 + "\n< 90 00\n" +
                             "> 00 D6 00 23 20 " + second32 + "\n< 90 00\n> 00 D6 00 43 06 " + last6 +
                             "\n< 90 00\n> 00 D6 00 00 03 01 46 00\n< 90 00\n");
    // Progress counts data bytes; neither header write is reported or included in the total.
    EXPECT_EQ(g_progress, (std::vector<std::pair<int, int>>{{32, 70}, {64, 70}, {70, 70}}));

    NewCardObject();
    card.ClearLog();
    g_progress.clear();
    // The buffer is larger than the stored keybook and holds no zeros, so zeros found behind the
    // data must come from the read.
    Bytes back(100, 0xEE);
    EXPECT_EQ(token->ReadKeybookData(back.data(), 100, RecordProgress), SCT_OK);
    transfers.clear();
    for (const auto& exchange : card.Log()) {
        if (exchange.command[1] == 0xB0)
            transfers += "> " + corvane::vcard::Hex(exchange.command) + "\n< " +
                         corvane::vcard::Hex(exchange.response) + "\n";
    }
    // The stored length limits the read: of the 100 bytes asked for, 70 are fetched. Reads take up
    // to 64 bytes at a time, twice as many as writes, so there are two progress calls here and
    // three above.
    EXPECT_EQ(transfers, "> 00 B0 00 00 03\n< 01 46 00 90 00\n> 00 B0 00 03 40\n< " + first32 + " " +
                             second32 + " 90 00\n> 00 B0 00 43 06\n< " + last6 + " 90 00\n");
    EXPECT_EQ(g_progress, (std::vector<std::pair<int, int>>{{64, 70}, {70, 70}}));
    EXPECT_EQ(Bytes(back.begin(), back.begin() + 70), data);
    EXPECT_EQ(Bytes(back.begin() + 70, back.end()), Bytes(30, 0));

    Bytes tooLong(838, 0);
    // The limit is the file's 840 bytes less the header's 3, so 837 is the last length that fits.
    EXPECT_EQ(token->WriteKeybookData(tooLong.data(), 838, nullptr), SCT_E_NO_ROOM);
    EXPECT_EQ(token->WriteKeybookData(tooLong.data(), 837, nullptr), SCT_OK);
    reader.inserted = false;
    EXPECT_EQ(token->ReadKeybookData(back.data(), 10, nullptr), SCT_E_NO_CARD);
}

TEST_P(StarcosCard, VerifyNamesTheCardHolderKeyWhateverWhich) {
    ASSERT_EQ(token->CreateKey(kPin, 4, kUnblock, 8), SCT_OK);
    card.ClearLog();
    // The first argument does not reach the card: the command names key 81 for all three values.
    for (const int which : {0, 1, 7})
        EXPECT_EQ(token->Verify(which, kPin, 4), SCT_OK) << which;
    const std::string verify = "> 00 20 20 81 08 31 32 33 34 FF FF FF FF\n< 90 00\n";
    EXPECT_EQ(Exchanges(), verify + verify + verify);

    // Three wrong tries block the PIN; the unblock PIN sets a new one.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(token->Verify(0, kNewPin, 5), SCT_E_WRONG_PIN);
    // The third wrong try still reports a wrong PIN. The block shows on the next try, which fails
    // even with the right PIN.
    EXPECT_EQ(token->Verify(0, kPin, 4), SCT_E_PIN_BLOCKED);
    card.ClearLog();
    EXPECT_EQ(token->UnblockKey(kUnblock, 8, kNewPin, 5), SCT_OK);
    EXPECT_EQ(token->ChangeKey(kNewPin, 5, kPin, 4), SCT_OK);
    // Both commands carry 0x10 bytes, the old secret and then the new PIN, each padded to eight
    // with FF. Unblocking names key 82, whose PIN is presented, and changing names key 81.
    EXPECT_EQ(Exchanges(), "> 80 24 30 82 10 38 37 36 35 34 33 32 31 35 35 35 35 35 FF FF FF\n< 90 00\n"
                           "> 80 24 20 81 10 35 35 35 35 35 FF FF FF 31 32 33 34 FF FF FF FF\n< 90 00\n");
    EXPECT_EQ(token->Verify(0, kPin, 4), SCT_OK);
}

TEST_P(StarcosCard, PinStatusTables) {
    struct Row {
        Bytes answer;
        int verify;
        int change;
    };
    // The two columns differ in one row: 69 85 makes the PIN unusable for Verify but is a plain
    // failure for ChangeKey and UnblockKey.
    const Row rows[] = {
        {{0x90, 0x00}, SCT_OK, SCT_OK},
        {{0x69, 0x83}, SCT_E_PIN_BLOCKED, SCT_E_PIN_BLOCKED},
        {{0x63, 0xC1}, SCT_E_WRONG_PIN, SCT_E_WRONG_PIN},
        {{0x69, 0x81}, SCT_E_PIN_UNUSABLE, SCT_E_PIN_UNUSABLE},
        {{0x6A, 0x88}, SCT_E_PIN_UNUSABLE, SCT_E_PIN_UNUSABLE},
        {{0x69, 0x85}, SCT_E_PIN_UNUSABLE, SCT_E_FAILED},
        {{0x69, 0x82}, SCT_E_FAILED, SCT_E_FAILED},
        {{0x90}, SCT_E_FAILED, SCT_E_FAILED},
    };
    // No PIN key has been created in this test, so the results rest on the injected answers.
    // ChangeKey and UnblockKey share instruction 0x24 and the same expectations.
    for (const auto& row : rows) {
        const std::string what = corvane::vcard::Hex(row.answer);
        card.Inject(0x20, row.answer);
        EXPECT_EQ(token->Verify(0, kPin, 4), row.verify) << what;
        card.Inject(0x24, row.answer);
        EXPECT_EQ(token->ChangeKey(kPin, 4, kNewPin, 5), row.change) << what;
        card.Inject(0x24, row.answer);
        EXPECT_EQ(token->UnblockKey(kUnblock, 8, kNewPin, 5), row.change) << what;
    }
    reader.failExchange = 0;
    EXPECT_EQ(token->Verify(0, kPin, 4), SCT_E_FAILED) << "failed exchange";

    const unsigned char nine[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    card.ClearLog();
    // Lengths outside 4 to 8 and missing PINs are refused before anything is sent, as the empty
    // log below confirms, so such a mistake costs none of the card's tries. A missing new PIN and
    // a missing unblock PIN have their own results, apart from a wrong length.
    EXPECT_EQ(token->Verify(0, nine, 9), SCT_E_PIN_LENGTH);
    EXPECT_EQ(token->Verify(0, kPin, 3), SCT_E_PIN_LENGTH);
    EXPECT_EQ(token->ChangeKey(kPin, 4, nullptr, 0), SCT_E_SECOND_PIN);
    EXPECT_EQ(token->UnblockKey(kUnblock, 8, kNewPin, -1), SCT_E_PIN_LENGTH);
    EXPECT_EQ(token->CreateKey(kPin, 4, nullptr, 0), SCT_E_NO_UNBLOCK_PIN);
    EXPECT_EQ(token->CreateKey(kPin, 4, nine, 9), SCT_E_PIN_LENGTH);
    EXPECT_EQ(Exchanges(), "");
}

TEST_P(StarcosCard, CreateKeyStatusTable) {
    const std::pair<Bytes, int> answers[] = {
        {{0x69, 0x82}, SCT_E_ACCESS_DENIED}, {{0x6A, 0x84}, SCT_E_NO_ROOM}, {{0x65, 0x81}, SCT_E_NO_ROOM},
        {{0x6A, 0x80}, SCT_E_FAILED},        {{0x90}, SCT_E_FAILED},
    };
    for (const auto& [answer, result] : answers) {
        card.Inject(0xF4, answer);
        EXPECT_EQ(token->CreateKey(kPin, 4, kUnblock, 8), result)
            << "holder key " << corvane::vcard::Hex(answer);
        // Skipping one F4 command lets the holder key through and hits the unblock key. A failure
        // there is reported although the holder key has already been accepted.
        card.Inject(0xF4, answer, 1);
        EXPECT_EQ(token->CreateKey(kPin, 4, kUnblock, 8), result)
            << "unblock key " << corvane::vcard::Hex(answer);
    }
    // The keys belong in the master file, so CreateKey gives up when the root cannot be selected.
    card.InjectStatus(kSelect, 0x6A82);
    EXPECT_EQ(token->CreateKey(kPin, 4, kUnblock, 8), SCT_E_FAILED) << "root not selectable";
}

TEST_P(StarcosCard, RemoveSetupDeletesOnlyTheSuitesDirectory) {
    ASSERT_EQ(token->OstrelSetup(1000, nullptr, 0, nullptr, 0), SCT_OK);
    ASSERT_EQ(token->CreateKey(kPin, 4, kUnblock, 8), SCT_OK);
    // Another application's directory beside the suite's.
    Send({0x00, 0xA4, 0x00, 0x0C, 0x02, 0x3F, 0x00});
    // This directory is created in the root with identifier 02 02, so a removal that deleted more
    // than 01 01 would take it along.
    Send({0x80, 0xE0, 0x01, 0x00, 0x19, 0x02, 0x02, 0x08, 'O',  't',  'h',  'e',  'r',  ' ',  ' ',
          ' ',  0x80, 0x52, 0x01, 0x00, 0x0B, 0x01, 0x01, 0x08, 0x00, 0x64, 0x9F, 0x9F, 0x00, 0x00});
    ASSERT_TRUE(card.Exists({0x0202}));

    NewCardObject();
    card.ClearLog();
    EXPECT_EQ(token->RemoveOstrelSetup(), SCT_OK);
    // The removal selects the root and deletes by identifier without a look-up first, so a missing
    // directory shows up as the card's answer to the deletion.
    EXPECT_EQ(Exchanges(), std::string(kSelectRoot) + "> 80 E4 00 00 02 01 01\n< 90 00\n");
    EXPECT_FALSE(card.Exists({0x0101}));
    EXPECT_TRUE(card.Exists({0x0202}));
    EXPECT_TRUE(card.PinKey(0x81)) << "the master file and its keys stay";
    EXPECT_EQ(token->GetMaxKeybookSize(), 0);

    struct Case {
        const char* what;
        std::function<void(CardModel&, FakeReader&)> arrange;
        int result;
    };
    // The cases run on a card whose suite directory is already gone, so the one that arranges
    // nothing meets a real 6A82. Both 6982 and 6985 become the second PIN result. Failing exchange
    // 1 lets the root selection pass and breaks the deletion; failing exchange 0 breaks the
    // selection itself.
    const Case cases[] = {
        {"9000", [](CardModel& c, FakeReader&) { c.InjectStatus(kDelete, 0x9000); }, SCT_OK},
        {"6982", [](CardModel& c, FakeReader&) { c.InjectStatus(kDelete, 0x6982); }, SCT_E_SECOND_PIN},
        {"6985", [](CardModel& c, FakeReader&) { c.InjectStatus(kDelete, 0x6985); }, SCT_E_SECOND_PIN},
        {"no directory: 6A82", [](CardModel&, FakeReader&) {}, SCT_E_FAILED},
        {"6F00", [](CardModel& c, FakeReader&) { c.InjectStatus(kDelete, 0x6F00); }, SCT_E_FAILED},
        {"one byte", [](CardModel& c, FakeReader&) { c.Inject(kDelete, {0x90}); }, SCT_E_FAILED},
        {"failed exchange", [](CardModel&, FakeReader& r) { r.failExchange = 1; }, SCT_E_FAILED},
        {"root not selectable", [](CardModel& c, FakeReader&) { c.InjectStatus(kSelect, 0x6A82); },
         SCT_E_FAILED},
        {"root selection fails", [](CardModel&, FakeReader& r) { r.failExchange = 0; }, SCT_E_FAILED},
    };
    for (const auto& c : cases) {
        c.arrange(card, reader);
        EXPECT_EQ(token->RemoveOstrelSetup(), c.result) << c.what;
    }
    EXPECT_TRUE(card.Exists({})) << "the master file was never deleted";
}

TEST_P(StarcosCard, NoFormatBlockAndNoReader) {
    unsigned char block[8] = {};
    // This card has no format block, so both calls give 0 and send nothing.
    EXPECT_EQ(token->WriteFormatData(block, 8), 0);
    EXPECT_EQ(token->ReadFormatData(block, 8), 0);
    EXPECT_EQ(Exchanges(), "");
    EXPECT_EQ(token->GetFlags(), 0x1F3u);

    // An object can be made without a reader, and the calls below then report that. The two size
    // queries do so as well, so their callers must expect an error code where a byte count
    // normally stands.
    CSCTStarcos alone(nullptr);
    char serial[8];
    EXPECT_EQ(alone.GetSerial(serial, 8), SCT_E_NO_READER);
    EXPECT_EQ(alone.Verify(0, kPin, 4), SCT_E_NO_READER);
    EXPECT_EQ(alone.CreateKey(kPin, 4, kUnblock, 8), SCT_E_NO_READER);
    EXPECT_EQ(alone.OstrelSetup(1000, nullptr, 0, nullptr, 0), SCT_E_NO_READER);
    EXPECT_EQ(alone.RemoveOstrelSetup(), SCT_E_NO_READER);
    EXPECT_EQ(alone.GetCardFreeSpace(), SCT_E_NO_READER);
    EXPECT_EQ(alone.GetMaxKeybookSize(), SCT_E_NO_READER);
    EXPECT_EQ(alone.WriteKeybookData(block, 8, nullptr), SCT_E_NO_READER);
}

} // namespace
