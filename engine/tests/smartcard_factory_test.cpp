// The smart-card reader's calls into Kestrin32's factory, with a factory of the test's own: how many
// readers it makes, the reason of each way out, and the card deleted before its reader on every path.
#include "corvane/engine/smartcard_serial.h"
#include "corvane/engine/string_ids.h"
#include "corvane/smartcard/results.h"
#include "corvane/smartcard/terminal_api.h"
#include "corvane/smartcard/token_api.h"
#include "token_fixtures.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace corvane::engine;
using namespace corvane::engine::testing;

namespace {

// What the fake reader and card answer, and the calls they saw.
struct Script {
    std::vector<bool> makeReader; // per creation; creations past its end make one
    std::vector<LONG> init;       // per Init call; calls past its end answer 0
    // By default every step succeeds, so each case of the table sets only what should go wrong.
    LONG identify = SC_CARD_MULTIFLEX;
    bool makeCard = true;
    // What GetSerial returns: the number of serial bytes the card claims, which may be 0 or more
    // than the buffer holds.
    int serialResult = 8;
    std::vector<std::string> calls;
    size_t creations = 0;
    size_t inits = 0;
};

// Global because the factory holds plain function pointers, which cannot carry state, and because
// the counts must outlast a single reader.
Script script;

class FakeReader : public CSmartcardTerminalAPI {
public:
    FakeReader() : CSmartcardTerminalAPI(0) {}
    LONG GetID() override { return SC_READER_PCSC; }
    LONG Init(unsigned short) override {
        script.calls.push_back("init");
        // Counts across readers: when the first try fails, the second reader's Init takes the next
        // entry. With one entry in the list, the second try answers 0 and opens.
        const size_t at = script.inits++;
        return at < script.init.size() ? script.init[at] : 0;
    }
    LONG Data(unsigned char*, unsigned char*, unsigned short, unsigned char*, unsigned short* lenr,
              unsigned char*) override {
        *lenr = 0;
        return SC_E_COMM_ERROR;
    }
    // Not recorded, so the expected call lists say nothing about whether or when a reader is
    // closed.
    LONG Close() override { return 0; }
    LONG IdentifyCard() override { return script.identify; }
};

class FakeCard : public CSmartcardTokenAPI {
public:
    explicit FakeCard(CSmartcardTerminalAPI* reader) : CSmartcardTokenAPI(reader) {}
    int OstrelSetup(int, const unsigned char*, int, const unsigned char*, int) override {
        return SCT_E_FAILED;
    }
    int RemoveOstrelSetup() override { return SCT_E_FAILED; }
    int GetSerial(char* buffer, int size) override {
        // Fills the whole buffer but never past it, whatever length is then claimed. The caller
        // has to cut the value to the returned length: with 8, only A0 to A7 may come back.
        for (int i = 0; i < size; ++i)
            buffer[i] = char(0xA0 + i);
        return script.serialResult;
    }
    unsigned long GetFlags() override { return 0; }
    int GetMaxKeybookSize() override { return 0; }
    int WriteKeybookData(const unsigned char*, int, SmartcardProgressProc) override { return SCT_E_FAILED; }
    int ReadKeybookData(unsigned char*, int, SmartcardProgressProc) override { return SCT_E_FAILED; }
    int WriteFormatData(unsigned char*, int) override { return SCT_E_FAILED; }
    int ReadFormatData(unsigned char*, int) override { return SCT_E_FAILED; }
};

// The entries stand in the order SmartcardFactory declares them: make a reader, make a card,
// delete a reader, delete a card. None of the lambdas captures anything, which is what lets them
// become function pointers.
constexpr SmartcardFactory kFakeFactory = {
    [](long id, unsigned short port) -> CSmartcardTerminalAPI* {
        script.calls.push_back("create reader " + std::to_string(id) + " " + std::to_string(port));
        const size_t at = script.creations++;
        // Null is returned only for an entry that is present and false, so an empty list makes a
        // reader each time.
        return at < script.makeReader.size() && !script.makeReader[at] ? nullptr : new FakeReader;
    },
    [](long type, CSmartcardTerminalAPI* reader) -> CSmartcardTokenAPI* {
        script.calls.push_back("create card " + std::to_string(type));
        // The card is given the reader it works through, which is why the card has to be deleted
        // first.
        return script.makeCard ? new FakeCard(reader) : nullptr;
    },
    [](CSmartcardTerminalAPI* reader) {
        script.calls.push_back("delete reader");
        delete reader;
    },
    [](CSmartcardTokenAPI* card) {
        script.calls.push_back("delete card");
        delete card;
    },
};

class SmartcardFactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // CurrentSmartcardFactory gives a reference to the factory in use. It is kept here and put
        // back in TearDown, so that other tests in the same process do not run on the fake.
        saved_ = CurrentSmartcardFactory();
        CurrentSmartcardFactory() = kFakeFactory;
    }
    void TearDown() override { CurrentSmartcardFactory() = saved_; }

    SmartcardFactory saved_{};
};

TEST_F(SmartcardFactoryTest, EveryWayOutWithItsReasonAndItsDeletions) {
    // The reader id and port that the code under test is expected to pass; both tries must ask for
    // the same ones.
    const std::string create = "create reader 9 0";
    struct Case {
        const char* name;
        void (*setUp)(Script&);
        BOOL ok;
        int reason;
        std::vector<std::string> calls;
    };
    // A reader whose Init fails is deleted before the next one is made, there is no third try, and
    // no card is created on a reader that did not open.
    const std::vector<std::string> twoTries = {create, "init", "delete reader",
                                               create, "init", "delete reader"};
    const Case cases[] = {
        {"no reader can be made",
         [](Script& s) {
             // Nothing was made, so nothing may be deleted: the two creations are the only calls.
             s.makeReader = {false, false};
         },
         FALSE,
         int(ids::kNoSmartcardReader),
         {create, create}},
        {"no card in either try",
         [](Script& s) {
             s.init = {SC_W_REMOVED_CARD, SC_W_REMOVED_CARD};
         },
         FALSE, int(ids::kNoCardInReader), twoTries},
        {"a reset card",
         [](Script& s) {
             s.init = {LONG(0x80100068u), LONG(0x80100068u)};
         },
         FALSE, int(ids::kNoCardInReader), twoTries},
        {"an unresponsive card",
         [](Script& s) {
             // Both codes lead to the same reason, so this case does not settle which of the two
             // tries decides it.
             s.init = {LONG(0x80100066u), LONG(0x80100065u)};
         },
         FALSE, int(ids::kUnreadableCard), twoTries},
        {"another reader failure",
         [](Script& s) {
             s.init = {SC_E_COMM_ERROR, LONG(0x8010002Eu)};
         },
         FALSE, int(ids::kNoSmartcardReader), twoTries},
        {"the second try opens",
         [](Script& s) { s.init = {SC_W_REMOVED_CARD}; },
         TRUE,
         0,
         {create, "init", "delete reader", create, "init", "create card 3", "delete card", "delete reader"}},
        {"no card when identified",
         [](Script& s) { s.identify = SC_E_NO_SMARTCARD; },
         FALSE,
         int(ids::kNoCardInReader),
         {create, "init", "delete reader"}},
        {"an unknown card",
         [](Script& s) { s.identify = SC_E_UNKNOWN_CARD; },
         FALSE,
         int(ids::kUnreadableCard),
         {create, "init", "delete reader"}},
        {"a card the library has no class for",
         [](Script& s) {
             // The card is identified but the factory makes no object for it, so the reader alone
             // is deleted. The identified type is passed on as it is, here as 1.
             s.identify = SC_CARD_T1_UNSUPPORTED;
             s.makeCard = false;
         },
         FALSE,
         int(ids::kSmartcardUnknownError),
         {create, "init", "create card 1", "delete reader"}},
        {"a serial number of 0 bytes",
         [](Script& s) { s.serialResult = 0; },
         FALSE,
         0,
         {create, "init", "create card 3", "delete card", "delete reader"}},
        {"a card claiming more than the buffer",
         [](Script& s) { s.serialResult = 65; },
         FALSE,
         0,
         {create, "init", "create card 3", "delete card", "delete reader"}},
        {"read", [](Script&) {}, TRUE, 0, {create, "init", "create card 3", "delete card", "delete reader"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case with an empty call list and zero counts; otherwise the calls of earlier
        // cases would show up in the comparison.
        script = Script{};
        c.setUp(script);
        const TokenRead read = ReadWith(GetSmartcardSerial);
        EXPECT_EQ(read.ok, c.ok);
        // A reason of 0 does not mean success: a serial of 0 bytes and one of 65 both fail with
        // it, so ok is checked on its own.
        EXPECT_EQ(read.reason, c.reason);
        EXPECT_EQ(script.calls, c.calls);
        const Bytes serial = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};
        // A failed read must leave the value empty, even where the card had already filled the
        // buffer.
        EXPECT_EQ(read.value, c.ok ? serial : Bytes());
    }
}

} // namespace
