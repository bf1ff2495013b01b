// The Reflex 60 reader over a pseudo-terminal whose far end plays the reader with the virtual card: start-up,
// reset, command frames, the packets that may come back in place of an answer, and a Multiflex card read.
#include "corvane/devices/event_pump.h"
#include "corvane/serialline/chatter.h"
#include "corvane/smartcard/factory.h"
#include "corvane/smartcard/results.h"
#include "corvane/smartcard/serial/reader_reflex60.h"
#include "corvane/smartcard/token_api.h"
#include "reader_timing.h"
#include "reflex60_peer.h"
#include "test_card.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using corvane::serialline::PseudoTerminal;
using corvane::smartcard::Reflex60Timing;
using corvane::smartcard::setReflex60TimingForTests;
using corvane::vcard::Bytes;
using corvane::vcard::CardModel;
using corvane::vcard::Hex;

const Bytes kSelectMaster = {0xC0, 0xA4, 0x00, 0x00, 0x02, 0x3F, 0x00};

// A Reflex 60 with a card on COM3, with waits short enough for tests.
class Reflex60Line : public ::testing::Test {
protected:
    Reflex60Line() : card(kMultiflexAtr, kSerial), peer(pty, card), reader(3) {
        pty.MapAs(3);
        Reflex60Timing timing;
        timing.settle = 20;
        timing.firstByte = 150;
        timing.packet = 150;
        timing.reset = 150;
        timing.longCommand = 2000;
        setReflex60TimingForTests(timing);
    }
    ~Reflex60Line() override { setReflex60TimingForTests({}); }

    // The bytes the reader sent since the last call.
    Bytes Sent() {
        const Bytes all = peer.Received();
        Bytes recent(all.begin() + long(seen), all.end());
        seen = all.size();
        return recent;
    }

    LONG Exchange(Bytes command, unsigned short* lenr, unsigned char* response) {
        unsigned char dad = 0;
        unsigned char sad = 2;
        return reader.Data(&dad, &sad, static_cast<unsigned short>(command.size()), command.data(), lenr,
                           response);
    }

    PseudoTerminal pty;
    CardModel card;
    Reflex60Peer peer;
    CSCReaderReflex60 reader;
    size_t seen = 0;
};

TEST_F(Reflex60Line, StartUp) {
    EXPECT_EQ(reader.IsCardInserted(), 0);
    ASSERT_EQ(reader.Init(0), SC_READER_OK);
    // The second close says goodbye on the port the first open opened; then hello and the parameters.
    EXPECT_EQ(Hex(Sent()), "6A 60 61 00 00 0A 00 00");
    EXPECT_EQ(reader.IsCardInserted(), 1) << "the hello brought the card-in packet";
    EXPECT_EQ(reader.Close(), SC_READER_OK);
    ASSERT_TRUE(peer.AwaitReceived(9));
    EXPECT_EQ(Hex(Sent()), "6A");
    EXPECT_EQ(reader.IsCardInserted(), 0);
}

TEST_F(Reflex60Line, RefusedParameter) {
    peer.RefuseParameter(2);
    EXPECT_EQ(reader.Init(0), SC_E_UNKNOWN_ERROR);
    EXPECT_EQ(Hex(Sent()), "6A 60 61 00 00");
}

TEST_F(Reflex60Line, NoCard) {
    peer.SetCard(false);
    ASSERT_EQ(reader.Init(0), SC_READER_OK);
    EXPECT_EQ(Hex(Sent()), "6A 60") << "no parameters without a card";
    EXPECT_EQ(reader.IdentifyCard(), SC_E_NO_SMARTCARD);
    EXPECT_EQ(Hex(Sent()), "64 65");
}

TEST_F(Reflex60Line, IdentifyCardResets) {
    ASSERT_EQ(reader.Init(0), SC_READER_OK);
    Sent();
    EXPECT_EQ(reader.IdentifyCard(), SC_CARD_MULTIFLEX);
    EXPECT_EQ(Hex(Sent()), "64 65");
}

TEST_F(Reflex60Line, CommandFrames) {
    ASSERT_EQ(reader.Init(0), SC_READER_OK);
    Sent();
    unsigned char response[258];
    unsigned short lenr = sizeof response;
    EXPECT_EQ(Exchange(kSelectMaster, &lenr, response), SC_READER_OK);
    EXPECT_EQ(Hex(Sent()), "67 00 07 C0 A4 00 00 02 3F 00");
    EXPECT_EQ(Hex(Bytes(response, response + lenr)), "61 10");

    // With no room for an answer the command still goes, and nothing comes back.
    lenr = 0;
    EXPECT_EQ(Exchange({0xC0, 0xC0, 0x00, 0x00, 0x10}, &lenr, response), SC_READER_OK);
    EXPECT_EQ(lenr, 0);
    EXPECT_EQ(Hex(Sent()), "67 00 05 C0 C0 00 00 10");

    // Its answer, left on the line, is dropped before the next command.
    lenr = sizeof response;
    EXPECT_EQ(Exchange(kSelectMaster, &lenr, response), SC_READER_OK);
    EXPECT_EQ(Hex(Bytes(response, response + lenr)), "61 10");

    // At most the room the caller gives is filled.
    lenr = 4;
    EXPECT_EQ(Exchange({0xC0, 0xC0, 0x00, 0x00, 0x10}, &lenr, response), SC_READER_OK);
    EXPECT_EQ(lenr, 4);
    EXPECT_EQ(Hex(Bytes(response, response + 4)), "00 00 1F E8");
}

// Only whole data packets answer a command; anything else is refused and copies nothing.
TEST_F(Reflex60Line, PacketsInPlaceOfTheAnswer) {
    ASSERT_EQ(reader.Init(0), SC_READER_OK);
    Bytes cardInWithoutAtr = {0x65};
    cardInWithoutAtr.resize(11, 0x01);
    Bytes hello(17, 0x33);
    hello[0] = 0x60;
    Bytes oversized = Reflex60Peer::DataPacket(Bytes(300, 0x90));
    struct Case {
        const char* what;
        Bytes packet;
        LONG result;
        std::string answer;
        LONG cardIn;
    };
    const std::vector<Case> cases = {
        {"65 and ten bytes without 64", cardInWithoutAtr, SC_E_UNKNOWN_ERROR, "", 1},
        {"card out", {0x66}, SC_E_UNKNOWN_ERROR, "", 0},
        {"card in with its ATR", {0x65, 0x64, 0x00, 0x04, 0x3B, 0x02, 0x14, 0x50}, SC_E_UNKNOWN_ERROR, "", 1},
        {"hello", hello, SC_E_UNKNOWN_ERROR, "", 1},
        {"parameter taken", {0x62}, SC_E_UNKNOWN_ERROR, "", 1},
        {"short notice", {0x07}, SC_E_UNKNOWN_ERROR, "", 1},
        {"broken", {0x67}, SC_E_UNKNOWN_ERROR, "", 1},
        {"data over 256 bytes", oversized, SC_E_UNKNOWN_ERROR, "", 1},
        {"length cut short", {0x64, 0x00}, SC_E_UNKNOWN_ERROR, "", 1},
        // Its last bytes would pass for the card's status word.
        {"data cut short", {0x64, 0x00, 0x04, 0x90, 0x00}, SC_E_UNKNOWN_ERROR, "", 1},
        {"69 data cut short", {0x69, 0x01, 0x00, 0x61, 0x10}, SC_E_UNKNOWN_ERROR, "", 1},
        {"68 data", Reflex60Peer::DataPacket({0x90, 0x00}, 0x68), SC_READER_OK, "90 00", 1},
        {"69 data", Reflex60Peer::DataPacket({0x6A, 0x82}, 0x69), SC_READER_OK, "6A 82", 1},
        {"256 bytes", Reflex60Peer::DataPacket(Bytes(256, 0x61)), SC_READER_OK, Hex(Bytes(256, 0x61)), 1},
        {"nothing", {}, SC_READER_OK, "", 1},
    };
    for (const Case& c : cases) {
        peer.AnswerNextCommandWith(c.packet);
        unsigned char response[300];
        std::fill(std::begin(response), std::end(response), 0xEE);
        unsigned short lenr = 258;
        EXPECT_EQ(Exchange(kSelectMaster, &lenr, response), c.result) << c.what;
        EXPECT_EQ(Hex(Bytes(response, response + lenr)), c.answer) << c.what;
        EXPECT_EQ(response[lenr], 0xEE) << c.what;
        EXPECT_EQ(reader.IsCardInserted(), c.cardIn) << c.what;
        if (!c.cardIn) {
            ASSERT_EQ(reader.IdentifyCard(), SC_CARD_MULTIFLEX) << "the reset brings the card back";
        }

        // Whatever came, the line is clean for the next command.
        lenr = 258;
        ASSERT_EQ(Exchange(kSelectMaster, &lenr, response), SC_READER_OK) << c.what;
        ASSERT_EQ(Hex(Bytes(response, response + lenr)), "61 10") << c.what;
    }
}

// A data packet announcing more than the reader holds, whose data then trickles in for as long as the line
// goes on, is refused at once rather than read to its announced end.
TEST_F(Reflex60Line, APacketAnnouncingMoreThanFitsIsRefusedAtOnce) {
    using std::chrono::milliseconds;
    ASSERT_EQ(reader.Init(0), SC_READER_OK);
    peer.AnswerNextCommandWith({0x64, 0xFF, 0xFF});
    const size_t before = peer.Received().size();
    std::thread line([&] {
        // The announced data starts once the command is in and answered, and stops after three seconds.
        if (!peer.AwaitAnswered(before + 3 + kSelectMaster.size()))
            return;
        corvane::serialline::Chatter data(pty, 0x90, milliseconds(5));
        std::this_thread::sleep_for(milliseconds(3000));
    });
    unsigned char response[258];
    unsigned short lenr = sizeof response;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Exchange(kSelectMaster, &lenr, response), SC_E_UNKNOWN_ERROR);
    EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(1500));
    EXPECT_EQ(lenr, 0);
    line.join();
}

TEST_F(Reflex60Line, LongCommandWaitsForItsAnswer) {
    ASSERT_EQ(reader.Init(0), SC_READER_OK);
    peer.DelayAnswers(std::chrono::milliseconds(400));
    unsigned char response[258];
    unsigned short lenr = sizeof response;
    EXPECT_EQ(Exchange(kSelectMaster, &lenr, response), SC_READER_OK);
    EXPECT_EQ(lenr, 0) << "an ordinary command gives up before the answer";
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the late answer comes and is dropped

    reader.SetNextLong();
    lenr = sizeof response;
    EXPECT_EQ(Exchange(kSelectMaster, &lenr, response), SC_READER_OK);
    EXPECT_EQ(Hex(Bytes(response, response + lenr)), "61 10");
    EXPECT_FALSE(reader.IsNextLong());
}

// A line that never goes quiet: every call that drains stale packets gives up with the reader's error,
// whether the bytes come as fast as the line takes them (only the byte bound can end the drain in time) or
// slowly (only the time bound can).
TEST_F(Reflex60Line, ALineThatNeverStopsTalking) {
    using std::chrono::milliseconds;
    ASSERT_EQ(reader.Init(0), SC_READER_OK);
    const struct {
        const char* name;
        milliseconds interval; // between the line's bytes
        DWORD drain;
        milliseconds within;
    } lines[] = {{"slow", milliseconds(5), 400, milliseconds(3000)},
                 {"fast", milliseconds(0), 20000, milliseconds(5000)}};
    unsigned char response[258];
    unsigned short lenr = sizeof response;
    const struct {
        const char* name;
        std::function<LONG()> call;
    } calls[] = {
        {"Init", [&] { return reader.Init(0); }},
        {"IdentifyCard", [&] { return reader.IdentifyCard(); }},
        {"Data", [&] { return Exchange(kSelectMaster, &lenr, response); }},
    };
    for (const auto& line : lines) {
        Reflex60Timing timing = corvane::smartcard::reflex60Timing();
        timing.drain = line.drain;
        setReflex60TimingForTests(timing);
        for (const auto& call : calls) {
            SCOPED_TRACE(std::string(line.name) + " " + call.name);
            corvane::serialline::Chatter chatter(pty, 0x07, line.interval); // 07: a packet of one byte
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(call.call(), SC_E_UNKNOWN_ERROR);
            EXPECT_LT(std::chrono::steady_clock::now() - start, line.within);
        }
    }
}

TEST_F(Reflex60Line, MultiflexSerialNumberThroughTheFactory) {
    CSmartcardTerminalAPI* terminal = CreateSmartcardTerminal(SC_READER_REFLEX60, 3);
    ASSERT_NE(terminal, nullptr);
    ASSERT_EQ(terminal->Init(0), SC_READER_OK);
    const LONG type = terminal->IdentifyCard();
    ASSERT_EQ(type, SC_CARD_MULTIFLEX);
    CSmartcardTokenAPI* token = CreateSmartcardToken(type, terminal);
    ASSERT_NE(token, nullptr);
    char serial[64] = {};
    EXPECT_EQ(token->GetSerial(serial, sizeof serial), 8);
    EXPECT_EQ(Bytes(serial, serial + 8), Bytes(kSerial.begin(), kSerial.end()));
    DeleteSmartcardToken(token);
    DeleteSmartcardTerminal(terminal);
}

// Ports are COM1 to COM9; one that cannot be opened leaves the reader closed.
TEST(Reflex60Ports, OutsideOneToNine) {
    PseudoTerminal pty;
    pty.MapAs(10);
    corvane::serialline::MapComPort(4, "/dev/corvane-no-such-port");
    for (const unsigned short port : {0, 10, 4}) {
        CSCReaderReflex60 reader(port);
        EXPECT_EQ(reader.Init(0), SC_READER_OK) << port;
        unsigned char command[] = {0xC0, 0xA4, 0x00, 0x00, 0x02, 0x3F, 0x00};
        unsigned char response[8];
        unsigned short lenr = sizeof response;
        unsigned char dad = 0;
        unsigned char sad = 2;
        EXPECT_EQ(reader.Data(&dad, &sad, sizeof command, command, &lenr, response), SC_E_COMM_ERROR) << port;
        EXPECT_EQ(reader.IdentifyCard(), SC_E_COMM_ERROR) << port;
    }
}

// The events pumped while the reader waits may run code that calls the reader again: those calls fail.
CSCReaderReflex60* g_busyReader = nullptr;
std::vector<LONG> g_callsWhileBusy;
void CallTheBusyReader() {
    unsigned char command[] = {0xC0, 0xA4, 0x00, 0x00, 0x02, 0x3F, 0x00};
    unsigned char response[8];
    unsigned short lenr = sizeof response;
    unsigned char dad = 0;
    unsigned char sad = 2;
    if (g_callsWhileBusy.size() < 3) {
        g_callsWhileBusy.push_back(g_busyReader->Data(&dad, &sad, sizeof command, command, &lenr, response));
        g_callsWhileBusy.push_back(g_busyReader->Init(0));
        g_callsWhileBusy.push_back(g_busyReader->IdentifyCard());
        g_callsWhileBusy.push_back(g_busyReader->Close());
    }
}

TEST_F(Reflex60Line, CallsWhileItWaitsFail) {
    g_busyReader = &reader;
    corvane::devices::setEventPump(CallTheBusyReader);
    const LONG init = reader.Init(0);
    corvane::devices::setEventPump(nullptr);
    EXPECT_EQ(init, SC_READER_OK);
    EXPECT_EQ(g_callsWhileBusy, std::vector<LONG>(4, SC_E_UNKNOWN_ERROR));
    EXPECT_EQ(reader.IsCardInserted(), 1) << "the reader went on undisturbed";
}

} // namespace
