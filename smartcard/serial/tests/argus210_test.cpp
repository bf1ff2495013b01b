// The Argus 210 reader over a pseudo-terminal whose far end plays the card's I/O line: the C interface, the
// answer-to-reset, T=0 exchanges, and a Multiflex card read through the factory.
#include "argus210_reader.h"
#include "card_line.h"
#include "corvane/serialline/chatter.h"
#include "corvane/smartcard/factory.h"
#include "corvane/smartcard/results.h"
#include "corvane/smartcard/serial/argus210.h"
#include "corvane/smartcard/serial/reader_argus210.h"
#include "corvane/smartcard/token_api.h"
#include "reader_timing.h"
#include "test_card.h"

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using corvane::serialline::PseudoTerminal;
using corvane::smartcard::setArgus210TimingForTests;
using corvane::vcard::Bytes;
using corvane::vcard::CardModel;
using corvane::vcard::Hex;

constexpr LONG kPort = 3;

// A card in an Argus 210 on COM3; each byte may take 250 ms.
class Argus210Line : public ::testing::Test {
protected:
    Argus210Line() : card(kMultiflexAtr, kSerial), line(pty, card) {
        pty.MapAs(kPort);
        setArgus210TimingForTests({250, 2});
        SerialReader::SetPortMaker(PeerPortMaker(line, &asked));
    }
    ~Argus210Line() override {
        Argus210_Close();
        SerialReader::SetPortMaker(nullptr);
        setArgus210TimingForTests({});
    }

    // The answer to a reset, as Argus210_Reset gives it.
    Bytes ResetAnswer() {
        unsigned char answer[ARGUS210_MAX_ATR + 8];
        std::fill(std::begin(answer), std::end(answer), 0xEE);
        unsigned char length = 0;
        EXPECT_EQ(Argus210_Reset(answer, &length), ARGUS210_OK);
        for (size_t i = ARGUS210_MAX_ATR; i < sizeof answer; ++i)
            EXPECT_EQ(answer[i], 0xEE) << "written past the answer's room";
        return Bytes(answer, answer + length);
    }

    PseudoTerminal pty;
    CardModel card;
    CardLine line;
    Settings asked;
};

TEST_F(Argus210Line, OneReaderPerProcess) {
    unsigned char byte = 0;
    unsigned char length = 0;
    DWORD inserted = 7;
    EXPECT_EQ(Argus210_Close(), ARGUS210_NOT_OPEN);
    EXPECT_EQ(Argus210_Reset(&byte, &length), ARGUS210_NOT_OPEN);
    EXPECT_EQ(Argus210_SetLED(1), ARGUS210_NOT_OPEN);
    EXPECT_EQ(Argus210_isCardInserted(&inserted), ARGUS210_NOT_OPEN);
    EXPECT_EQ(Argus210_ReadByte(&byte), ARGUS210_NOT_OPEN);
    EXPECT_EQ(Argus210_WriteByte(0x00), ARGUS210_NOT_OPEN);
    EXPECT_EQ(Argus210_ReadBuffer(&byte, 1), ARGUS210_NOT_OPEN);
    EXPECT_EQ(Argus210_WriteBuffer(&byte, 1), ARGUS210_NOT_OPEN);

    EXPECT_EQ(Argus210_Open(kPort), ARGUS210_OK);
    EXPECT_EQ(Argus210_Open(kPort), ARGUS210_ALREADY_OPEN);
    EXPECT_EQ(Argus210_isCardInserted(&inserted), ARGUS210_OK);
    EXPECT_EQ(inserted, 1u);
    // The port the reader asked for; two stop bits give the card its guard time.
    EXPECT_EQ(asked.BaudRate, 9600);
    EXPECT_EQ(asked.Parity, 'E');
    EXPECT_EQ(asked.WordLength, 8);
    EXPECT_EQ(asked.StopBits, 2);
    EXPECT_EQ(asked.Dtr, 1);
    EXPECT_EQ(asked.Rts, 0);
    EXPECT_EQ(asked.XonXoff + asked.RtsCts + asked.DtrDsr, 0);
    EXPECT_EQ(Argus210_Close(), ARGUS210_OK);
    EXPECT_EQ(Argus210_Open(kPort), ARGUS210_OK) << "free again";
}

TEST_F(Argus210Line, WithoutACard) {
    line.SetCarrier(false);
    ASSERT_EQ(Argus210_Open(kPort), ARGUS210_OK);
    unsigned char byte = 0;
    unsigned char length = 0;
    DWORD inserted = 7;
    EXPECT_EQ(Argus210_isCardInserted(&inserted), ARGUS210_OK);
    EXPECT_EQ(inserted, 0u);
    EXPECT_EQ(Argus210_ReadByte(&byte), ARGUS210_NO_CARD);
    EXPECT_EQ(Argus210_WriteByte(0x00), ARGUS210_NO_CARD);
    EXPECT_EQ(Argus210_Reset(&byte, &length), ARGUS210_NO_CARD);
    EXPECT_EQ(Argus210_ReadBuffer(&byte, 1), ARGUS210_NO_CARD);
    EXPECT_EQ(Argus210_WriteBuffer(&byte, 1), ARGUS210_NO_CARD);
    EXPECT_EQ(Argus210_ReadBuffer(&byte, 0), ARGUS210_OK);
    EXPECT_EQ(Argus210_SetLED(1), ARGUS210_OK);
    EXPECT_TRUE(line.RtsHistory().empty()) << "no reset without a card";

    CSCReaderArgus210 reader(kPort);
    EXPECT_EQ(reader.IdentifyCard(), SC_E_NO_SMARTCARD);
}

TEST_F(Argus210Line, AnswersToReset) {
    ASSERT_EQ(Argus210_Open(kPort), ARGUS210_OK);
    Bytes endless = {0x3B, 0x8F};
    endless.resize(60, 0x80);
    struct Case {
        Bytes sent;
        Bytes read;
    };
    const Case cases[] = {
        {{0x3B, 0x02, 0x14, 0x50}, {0x3B, 0x02, 0x14, 0x50}}, // T0 = 02: two historical bytes
        // TB1 TC1 TD1 from T0 = E2, TC2 from TD1 = 40, then two historical bytes.
        {{0x3B, 0xE2, 0x00, 0x00, 0x40, 0x20, 0x49, 0x06}, {0x3B, 0xE2, 0x00, 0x00, 0x40, 0x20, 0x49, 0x06}},
        // TA1 and TD1, TD2 and TB3 along the chain, one historical byte; the check byte stays unread.
        {{0x3B, 0x91, 0x18, 0x81, 0x21, 0xFE, 0x65, 0x77}, {0x3B, 0x91, 0x18, 0x81, 0x21, 0xFE, 0x65}},
        {endless, Bytes(endless.begin(), endless.begin() + ARGUS210_MAX_ATR)}, // a chain without end
        {{0x3B, 0x05, 0x01, 0x02}, {0x3B, 0x05, 0x01, 0x02}},                  // three of five missing
        {{0x3B, 0x10}, {0x3B, 0x10}},                                          // TA1 missing
        {{}, {}},
    };
    for (const Case& c : cases) {
        line.SetAnswerToReset(c.sent);
        EXPECT_EQ(Hex(ResetAnswer()), Hex(c.read));
    }
    EXPECT_EQ(line.RtsHistory().size(), 2 * std::size(cases)) << "one RTS pulse per reset";
}

TEST_F(Argus210Line, ResetStopsAtTheBuffer) {
    Argus210 reader(kPort - 1);
    unsigned char answer[3];
    DWORD length = sizeof answer;
    reader.Reset(answer, &length);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(Hex(Bytes(answer, answer + 3)), "3B 02 14");
    DWORD value = 9;
    EXPECT_EQ(reader.GetReaderCaps(0, &value), 0u);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(reader.GetReaderCaps(1, &value), DWORD(-1));
}

TEST_F(Argus210Line, EchoesMustMatch) {
    ASSERT_EQ(Argus210_Open(kPort), ARGUS210_OK);
    const unsigned char bytes[] = {0xC0, 0xCA, 0x00};
    EXPECT_EQ(Argus210_WriteByte(0x55), ARGUS210_OK);
    EXPECT_EQ(Argus210_WriteBuffer(bytes, 0), ARGUS210_OK);
    line.SetWrongEcho(true);
    EXPECT_EQ(Argus210_WriteByte(0x55), ARGUS210_NO_ECHO);
    EXPECT_EQ(Argus210_WriteBuffer(bytes, sizeof bytes), ARGUS210_NO_ECHO);
    unsigned char byte = 0;
    EXPECT_EQ(Argus210_ReadBuffer(&byte, 1), ARGUS210_READ_FAILED) << "nothing more on the line";
    EXPECT_EQ(Argus210_ReadByte(&byte), ARGUS210_OK);
    EXPECT_EQ(byte, 0x9E) << "a time-out leaves the time-out code's low byte";
}

// A T=0 exchange through the reader class, after Init.
class Argus210Reader : public Argus210Line {
protected:
    Argus210Reader() : reader(kPort) {
        EXPECT_EQ(reader.Init(0), SC_READER_OK);
        card.ClearLog();
    }

    LONG Exchange(Bytes command, unsigned short* lenr, unsigned char* response) {
        unsigned char dad = 0;
        unsigned char sad = 2;
        const size_t before = line.Received().size();
        const LONG result = reader.Data(&dad, &sad, static_cast<unsigned short>(command.size()),
                                        command.data(), lenr, response);
        const Bytes received = line.Received();
        sent = Bytes(received.begin() + long(before), received.end());
        if (result == SC_READER_OK) {
            EXPECT_EQ(dad, 2);
            EXPECT_EQ(sad, 0);
        }
        return result;
    }

    CSCReaderArgus210 reader;
    Bytes sent;
};

TEST_F(Argus210Reader, StatusInPlaceOfTheProcedureByte) {
    line.RefuseAtHeader(0xA4, {0x6A, 0x82});
    unsigned char response[258];
    unsigned short lenr = sizeof response;
    EXPECT_EQ(Exchange({0xC0, 0xA4, 0x00, 0x00, 0x02, 0x3F, 0x01}, &lenr, response), SC_E_COMM_ERROR);
    EXPECT_EQ(lenr, 2);
    EXPECT_EQ(Hex(Bytes(response, response + 2)), "6A 82");
    EXPECT_EQ(Hex(sent), "C0 A4 00 00 02") << "the data is not sent";
}

TEST_F(Argus210Reader, HeaderWithoutP3) {
    unsigned char response[16];
    unsigned short lenr = sizeof response;
    EXPECT_EQ(Exchange({0xC0, 0xCA, 0x00, 0x00}, &lenr, response), SC_E_COMM_ERROR);
    EXPECT_EQ(Hex(sent), "C0 CA 00 00") << "four header bytes, then the procedure byte is awaited";
    EXPECT_EQ(lenr, 0) << "no byte came";
}

TEST_F(Argus210Reader, Exchanges) {
    unsigned char response[258];
    unsigned short lenr = 2;
    EXPECT_EQ(Exchange({0xC0, 0xA4, 0x00, 0x00, 0x02, 0x3F, 0x00}, &lenr, response), SC_READER_OK);
    EXPECT_EQ(Hex(Bytes(response, response + lenr)), "61 10");
    EXPECT_EQ(Hex(sent), "C0 A4 00 00 02 3F 00");

    lenr = 20;
    EXPECT_EQ(Exchange({0xC0, 0xC0, 0x00, 0x00, 0x10}, &lenr, response), SC_READER_OK);
    EXPECT_EQ(lenr, 18) << "what came before the line went quiet";
    EXPECT_EQ(Hex(Bytes(response + 16, response + 20)), "90 00 AA AA");

    lenr = 0;
    EXPECT_EQ(Exchange({0xC0, 0xA4, 0x00, 0x00, 0x02, 0x00, 0x02}, &lenr, response), SC_READER_OK);
    EXPECT_EQ(lenr, 0);
    EXPECT_EQ(line.DtrHistory().back(), 0) << "the LED goes out after an exchange";
}

TEST_F(Argus210Reader, LongCommandKeepsTheLastBytes) {
    card.Inject(0xE0, {0x60, 0x60, 0x90, 0x00});
    reader.SetNextLong();
    unsigned char response[2];
    unsigned short lenr = sizeof response;
    Bytes create = {0xF0, 0xE0, 0x00, 0x00, 0x10};
    create.resize(5 + 16, 0x01);
    EXPECT_EQ(Exchange(create, &lenr, response), SC_READER_OK);
    EXPECT_EQ(lenr, 2);
    EXPECT_EQ(Hex(Bytes(response, response + 2)), "90 00");
    EXPECT_FALSE(reader.IsNextLong());
}

// A line that never goes quiet once the command is in fails the command with the reader's error: an ordinary
// command whose answer bytes each come within the per-byte wait (only the command's deadline can end it),
// and a long command read until the line goes quiet, whose bytes come fast (only the byte bound can end the
// read in time) or slowly (only the time bound can). T=1, so that no procedure byte is awaited among the
// line's bytes.
TEST_F(Argus210Reader, ALineThatNeverStopsTalkingFailsTheCommandInTime) {
    using std::chrono::milliseconds;
    reader.SetProtocol(1);
    const struct {
        const char* name;
        bool longCommand;
        milliseconds interval; // between the line's bytes
        corvane::smartcard::Argus210Timing timing;
        milliseconds within;
    } lines[] = {{"ordinary", false, milliseconds(100), {250, 2, 35000, 600}, milliseconds(1500)},
                 {"long, slow", true, milliseconds(5), {250, 2, 600, 15000}, milliseconds(3000)},
                 {"long, fast", true, milliseconds(0), {250, 2, 20000, 15000}, milliseconds(5000)}};
    const Bytes command = {0xF0, 0xE0, 0x00, 0x00, 0x00};
    for (const auto& c : lines) {
        SCOPED_TRACE(c.name);
        setArgus210TimingForTests(c.timing);
        if (c.longCommand)
            reader.SetNextLong();
        // The line starts talking once the command's bytes and their echoes are through.
        std::optional<corvane::serialline::Chatter> chatter;
        std::thread talker([&, before = line.Received().size()] {
            if (line.AwaitAnswered(before + command.size()))
                chatter.emplace(pty, 0x60, c.interval);
        });
        unsigned char response[20];
        unsigned short lenr = sizeof response;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Exchange(command, &lenr, response), SC_E_UNKNOWN_ERROR);
        EXPECT_LT(std::chrono::steady_clock::now() - start, c.within);
        EXPECT_EQ(lenr, 0);
        EXPECT_FALSE(reader.IsNextLong());
        talker.join();
        chatter.reset();
        // What the line sent is stale for the next case.
        unsigned char stale = 0;
        while (Argus210_ReadBuffer(&stale, 1) == ARGUS210_OK) {
        }
    }
}

// A byte whose echo differs did not reach the card as it was sent: the command ends there, with the line's
// error and no answer.
TEST_F(Argus210Reader, AWrongEchoEndsTheCommand) {
    for (const int protocol : {0, 1}) {
        SCOPED_TRACE(protocol);
        reader.SetProtocol(protocol);
        line.SetWrongEcho(true);
        unsigned char response[258];
        unsigned short lenr = sizeof response;
        EXPECT_EQ(Exchange({0xC0, 0xA4, 0x00, 0x00, 0x02, 0x3F, 0x00}, &lenr, response), SC_E_COMM_ERROR);
        EXPECT_EQ(lenr, 0);
        EXPECT_EQ(Hex(sent), "C0") << "nothing more is sent";
    }
}

TEST_F(Argus210Reader, MultiflexSerialNumberThroughTheFactory) {
    Argus210_Close();
    CSmartcardTerminalAPI* terminal = CreateSmartcardTerminal(SC_READER_ARGUS210, kPort);
    ASSERT_NE(terminal, nullptr);
    ASSERT_EQ(terminal->Init(0), SC_READER_OK);
    EXPECT_EQ(terminal->GetID(), SC_READER_ARGUS210);
    EXPECT_EQ(terminal->IsCardInserted(), 1);
    const LONG type = terminal->IdentifyCard();
    ASSERT_EQ(type, SC_CARD_MULTIFLEX);
    CSmartcardTokenAPI* token = CreateSmartcardToken(type, terminal);
    ASSERT_NE(token, nullptr);
    char serial[64] = {};
    EXPECT_EQ(token->GetSerial(serial, sizeof serial), 8);
    EXPECT_EQ(Bytes(serial, serial + 8), Bytes(kSerial.begin(), kSerial.end()));
    DeleteSmartcardToken(token);
    EXPECT_EQ(terminal->Close(), SC_READER_OK);
    EXPECT_EQ(terminal->Close(), SC_E_UNKNOWN_ERROR) << "nothing open any more";
    DeleteSmartcardTerminal(terminal);
}

} // namespace
