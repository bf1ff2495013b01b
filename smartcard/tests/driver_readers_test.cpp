// The readers that drive a maker's library, against fake drivers loaded by their Windows names from a folder
// that CORVANE_LIBRARY_PATH names: what each reader passes (the drivers' call logs) and what it makes of the
// answers, lying ones included, and what it does when the library or one of its functions is missing.
#include "corvane/base/module.h"
#include "corvane/base/registry.h"
#include "corvane/smartcard/driver_functions.h"
#include "corvane/smartcard/factory.h"
#include "corvane/smartcard/results.h"
#include "corvane/smartcard/terminal_api.h"
#include "corvane/vcard/driver_script.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using corvane::drivers::kAseStatusLength;
using corvane::vcard::Bytes;
using corvane::vcard::DriverAnswer;
using corvane::vcard::DriverScript;

// Runs the driver-backed readers against scripted fake libraries. UseDrivers picks the folder
// before a library is loaded, and FakeDriver reaches the script inside the library that the reader
// also loads. A test queues answers by function name, works the reader through Init, Send,
// IdentifyCard or Close, and compares the results and the logged calls. Queued answers are used up
// in order by the calls to that function, so they must be queued after any earlier call that would
// take them. The last tests repeat one fixed sequence with a library or a function missing.
constexpr LONG kUnavailable = SC_E_READER_UNAVAILABLE;
constexpr LONG kCommError = SC_E_COMM_ERROR;
constexpr LONG kUnknownError = SC_E_UNKNOWN_ERROR;
constexpr LONG kNoCard = SC_E_NO_SMARTCARD;
constexpr LONG kUnknownCard = SC_E_UNKNOWN_CARD;

// Each matches one classification rule: four bytes ending in 50 for Multiflex, six bytes starting
// 3B 23 00 for Payflex.
const Bytes kMultiflexAtr = {0x3B, 0x02, 0x14, 0x50};
const Bytes kPayflexAtr = {0x3B, 0x23, 0x00, 0x01, 0x02, 0x03};

// Which fake drivers the readers find: "full", "without-<function>", or a folder with none.
void UseDrivers(const std::string& folder) {
    // The final 1 lets each call replace the folder that an earlier test chose.
    setenv("CORVANE_LIBRARY_PATH", (std::string(FAKE_DRIVERS_DIR) + "/" + folder).c_str(), 1);
}

// A fake driver as the test holds it: loaded with a handle of its own, its script reached through its export.
class FakeDriver {
public:
    // The script pointer comes from the library's own export, so it is usable only while this
    // handle keeps the library loaded. It stays null when the library or the export is not found,
    // which the bool conversion reports.
    explicit FakeDriver(const char* windowsName) : m_module(LoadLibraryA(windowsName)) {
        const auto script = reinterpret_cast<corvane::vcard::FakeDriverScriptExport>(
            GetProcAddress(m_module, "FakeDriverScript"));
        m_script = script ? script() : nullptr;
    }
    ~FakeDriver() {
        if (m_module)
            FreeLibrary(m_module);
    }
    FakeDriver(const FakeDriver&) = delete;
    FakeDriver& operator=(const FakeDriver&) = delete;

    DriverScript* operator->() { return m_script; }
    explicit operator bool() const { return m_script != nullptr; }
    // The calls since the last look, one a line.
    std::string Log() {
        // The text is taken before Clear, which would otherwise empty it.
        std::string text = m_script->CallText();
        m_script->Clear();
        return text;
    }

private:
    HMODULE m_module;
    DriverScript* m_script = nullptr;
};

using Reader = std::unique_ptr<CSmartcardTerminalAPI, void (*)(CSmartcardTerminalAPI*)>;

// Pairs the factory's create function with its delete function, so a reader is also freed when an
// assertion ends the test early.
Reader MakeReader(long id, unsigned short port = 0) {
    return Reader(CreateSmartcardTerminal(id, port), DeleteSmartcardTerminal);
}

// One exchange with a response buffer of exactly `room` bytes, so that reading past it is caught.
struct Exchange {
    LONG result;
    unsigned short length;
    Bytes response;
    // Send starts these as 0 and 2; a reader may change them, as the ASE test checks.
    unsigned char dad;
    unsigned char sad;
};

// Takes the command by value because Data wants a pointer to writable bytes.
Exchange Send(CSmartcardTerminalAPI& reader, Bytes command, unsigned short room) {
    // The length goes in as the room and comes back as the count. The EE filler makes bytes that
    // the driver never wrote stand out.
    Exchange exchange{0, room, Bytes(room, 0xEE), 0, 2};
    exchange.result = reader.Data(&exchange.dad, &exchange.sad, static_cast<unsigned short>(command.size()),
                                  command.data(), &exchange.length, exchange.response.data());
    // Cut to the reported count, but never grown past the room when a reader reports too much.
    exchange.response.resize(std::min<size_t>(exchange.length, room));
    return exchange;
}

// Two command shapes: a five-byte header followed by two data bytes, and a bare header that asks
// for eight bytes. The second one's full answer is 8 + 2 status bytes, hence the room of 10 used
// with it.
const Bytes kSelectRoot = {0xC0, 0xA4, 0x00, 0x00, 0x02, 0x3F, 0x00};
const Bytes kReadEight = {0xC0, 0xB0, 0x00, 0x00, 0x08};

class DriverReaders : public ::testing::Test {
protected:
    // Runs before each test body, so the folder is set before a FakeDriver or a reader loads
    // anything.
    void SetUp() override { UseDrivers("full"); }
};

// --- CT-API ---

TEST_F(DriverReaders, BothCtApiUnitsLoadTheNtLibraryAndSpeakToTerminalZero) {
    FakeDriver driver("Ctnt4scr.dll");
    ASSERT_TRUE(driver);
    for (const long id : {SC_READER_SWAPSMART_UNIT0, SC_READER_SWAPSMART_UNIT1}) {
        // Port 5 is given here and to Init, yet the expected log starts with CT_init(0, 0):
        // neither the unit nor the port reaches the driver.
        Reader reader = MakeReader(id, 5);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->GetID(), id);
        EXPECT_EQ(reader->Init(5), SC_READER_OK);
        // Queued after Init, whose own two CT_data calls would otherwise take it. The leading 01
        // means a card is present and 90 00 is the status word.
        driver->Answer("CT_data", {0, {0x01, 0x90, 0x00}, {}, {}});
        EXPECT_EQ(reader->IsCardInserted(), 1);
        const Exchange select = Send(*reader, kSelectRoot, 2);
        EXPECT_EQ(select.result, SC_READER_OK);
        EXPECT_EQ(select.response, (Bytes{0x90, 0x00}));
        EXPECT_EQ(reader->Close(), SC_READER_OK);
        // The first two CT_data lines come from Init and the third from the presence check, all
        // with a room of 64. The card command keeps the caller's values instead: addresses 0 and
        // 2, seven bytes sent and a room of 2.
        EXPECT_EQ(driver.Log(), "CT_init(0, 0)\n"
                                "CT_data(0, 1, 2, 5, 64) 20 10 00 00 00\n"
                                "CT_data(0, 1, 2, 5, 64) 20 10 01 01 00\n"
                                "CT_data(0, 1, 2, 5, 64) 20 13 00 80 00\n"
                                "CT_data(0, 0, 2, 7, 2) C0 A4 00 00 02 3F 00\n"
                                "CT_close(0)\n")
            << "reader id " << id;
        // The reader goes first, so that calls made by its destruction are cleared as well and do
        // not appear in the next round's log.
        reader.reset();
        driver->Clear();
    }
}

TEST_F(DriverReaders, CtApiAnswersEndingIn9001ReachTheCardAs9000) {
    FakeDriver driver("Ctnt4scr.dll");
    Reader reader = MakeReader(SC_READER_SWAPSMART_UNIT0);
    ASSERT_EQ(reader->Init(0), SC_READER_OK);
    // Only the last two bytes count: 90 01 followed by 61 10 stays as it is, and a single byte is
    // too short to hold a status word.
    const std::pair<Bytes, Bytes> answers[] = {
        {{0x42, 0x90, 0x01}, {0x42, 0x90, 0x00}},
        {{0x90, 0x01}, {0x90, 0x00}},
        {{0x90, 0x01, 0x61, 0x10}, {0x90, 0x01, 0x61, 0x10}},
        {{0x01}, {0x01}},
    };
    for (const auto& [answer, reaching] : answers) {
        driver->Answer("CT_data", {0, answer, {}, {}});
        EXPECT_EQ(Send(*reader, kReadEight, 10).response, reaching) << corvane::vcard::Hex(answer);
    }
}

TEST_F(DriverReaders, CtApiCardPresenceAndAtr) {
    FakeDriver driver("Ctnt4scr.dll");
    Reader reader = MakeReader(SC_READER_SWAPSMART_UNIT1);
    ASSERT_EQ(reader->Init(0), SC_READER_OK);
    // Drops the calls of Init, so the next log shows identification alone.
    driver->Clear();

    // Six ATR bytes plus the status word make eight. The Payflex rule needs exactly six, so the
    // expected type also proves that the reader strips the 90 00.
    Bytes atrAnswer = kPayflexAtr;
    atrAnswer.insert(atrAnswer.end(), {0x90, 0x00});
    driver->Answer("CT_data", {0, {0x01, 0x90, 0x00}, {}, {}});
    driver->Answer("CT_data", {0, atrAnswer, {}, {}});
    EXPECT_EQ(reader->IdentifyCard(), SC_CARD_PAYFLEX);
    EXPECT_EQ(driver.Log(), "CT_data(0, 1, 2, 5, 64) 20 13 00 80 00\n"
                            "CT_data(0, 1, 2, 5, 64) 20 11 01 01 00\n");

    // One answer is enough, because without a card the ATR is not requested.
    driver->Answer("CT_data", {0, {0x00, 0x90, 0x00}, {}, {}});
    EXPECT_EQ(reader->IdentifyCard(), kNoCard);
    // An empty ATR is not kept: no card type.
    driver->Answer("CT_data", {0, {0x01, 0x90, 0x00}, {}, {}});
    // Only a status word, so zero ATR bytes remain. The Payflex ATR identified above must not
    // answer in its place.
    driver->Answer("CT_data", {0, {0x90, 0x00}, {}, {}});
    EXPECT_EQ(reader->IdentifyCard(), kUnknownCard);
    // The presence answer without bytes: no card.
    driver->Answer("CT_data", {0, {}, {}, {}});
    EXPECT_EQ(reader->IsCardInserted(), 0);
}

TEST_F(DriverReaders, CtApiDriverFailuresAndLies) {
    FakeDriver driver("Ctnt4scr.dll");
    Reader reader = MakeReader(SC_READER_SWAPSMART_UNIT0);
    // The failure is used up by the first Init, so the second one on the same reader succeeds.
    driver->Answer("CT_init", {-1, {}, {}, {}});
    EXPECT_EQ(reader->Init(0), kUnavailable);
    ASSERT_EQ(reader->Init(0), SC_READER_OK);

    // A failed exchange hands back nothing, whatever the driver left in the buffer.
    driver->Answer("CT_data", {-8, {0x90, 0x00}, {}, {}});
    // The buffer holds 90 00, so a reader that ignored the driver's result would report a
    // successful command.
    Exchange failed = Send(*reader, kReadEight, 10);
    EXPECT_EQ(failed.result, kCommError);
    EXPECT_EQ(failed.length, 0);
    // More bytes reported than offered: refused before any is looked at.
    driver->Answer("CT_data", {0, {0x01, 0x02, 0x03, 0x04}, 70, {}});
    // The driver claims 70 bytes against a room of 4.
    const Exchange lying = Send(*reader, kReadEight, 4);
    EXPECT_EQ(lying.result, kUnknownError);
    EXPECT_EQ(lying.length, 0);
    // One byte more than the 64 offered, although the bytes themselves say that a card is present.
    driver->Answer("CT_data", {0, {0x01, 0x90, 0x00}, 65, {}});
    EXPECT_EQ(reader->IdentifyCard(), kNoCard) << "a presence answer longer than its room says nothing";
    // Presence is answered properly here, so the 200 claimed for the ATR is what makes
    // identification fail.
    driver->Answer("CT_data", {0, {0x01, 0x90, 0x00}, {}, {}});
    driver->Answer("CT_data", {0, kMultiflexAtr, 200, {}});
    EXPECT_EQ(reader->IdentifyCard(), kUnknownCard) << "an ATR answer longer than its room is not kept";

    // A failing close reaches the caller as an unknown error, not as an unavailable reader.
    driver->Answer("CT_close", {-1, {}, {}, {}});
    EXPECT_EQ(reader->Close(), kUnknownError);
}

// --- ASE ---

TEST_F(DriverReaders, AsePortNames) {
    FakeDriver driver("ase32.dll");
    // Ports from 0x11 on name LPT and small ones COM: 0x12 gives LPT2 and 3 gives COM3.
    const std::pair<unsigned short, std::string> ports[] = {
        {0x12, "LPT2"}, {3, "COM3"}, {0x11, "LPT1"}, {1, "COM1"}};
    for (const auto& [port, name] : ports) {
        Reader reader = MakeReader(SC_READER_ASE, port);
        EXPECT_EQ(reader->GetID(), SC_READER_ASE);
        // Passes 0 on purpose: the name has to come from the port given at creation.
        EXPECT_EQ(reader->Init(0), SC_READER_OK) << name;
        ASSERT_FALSE(driver->Calls().empty());
        // The 21 characters are the function name with its empty parentheses; the port name is
        // compared separately through the recorded bytes.
        EXPECT_EQ(driver->Calls().back().Text().substr(0, 21), "ASEReaderOpenByPort()") << name;
        EXPECT_EQ(driver->Calls().back().bytes, Bytes(name.begin(), name.end())) << name;
    }
    Reader reader = MakeReader(SC_READER_ASE, 3);
    // After a refused open there is no reader handle, so the following command fails before it can
    // reach a card.
    driver->Answer("ASEReaderOpenByPort", {5, {}, {}, {}});
    EXPECT_EQ(reader->Init(0), kUnavailable);
    EXPECT_EQ(Send(*reader, kSelectRoot, 2).result, kUnavailable) << "no reader handle";
}

TEST_F(DriverReaders, AseT0CommandWithATwoByteBufferIsAWrite) {
    FakeDriver driver("ase32.dll");
    Reader reader = MakeReader(SC_READER_ASE, 1);
    ASSERT_EQ(reader->Init(0), SC_READER_OK);
    // Clears the open call, so the log below shows that the card is powered on by the first
    // command and not by Init.
    driver->Clear();
    driver->Answer("ASET0CardWrite", {0, {0x61, 0x10}, {}, {}});
    // A room of 2 holds nothing but a status word, which is what makes the reader choose the write
    // function.
    const Exchange select = Send(*reader, kSelectRoot, 2);
    EXPECT_EQ(select.result, SC_READER_OK);
    EXPECT_EQ(select.response, (Bytes{0x61, 0x10})) << "just the status word";
    // The addresses went in as 0 and 2 and come back exchanged, as in a reply.
    EXPECT_EQ(select.dad, 2);
    EXPECT_EQ(select.sad, 0);
    EXPECT_EQ(driver.Log(), "ASECardPowerOn(1, 3, 1, 2)\n"
                            "ASET0CardWrite(7, 1) 00 00 C0 A4 00 00 02 3F 00\n");
    EXPECT_EQ(reader->GetProtocol(), 0ul);

    // A command without data goes with a null data pointer, its header zero-filled to five bytes.
    EXPECT_EQ(Send(*reader, {0xC0, 0xC0, 0x00}, 2).result, SC_READER_OK);
    // There is no second ASECardPowerOn: the card stays powered between commands.
    EXPECT_EQ(driver.Log(), "ASET0CardWrite(7, 0) 00 00 C0 C0 00 00 00\n");
}

TEST_F(DriverReaders, AseT0ReadAppendsTheStatusWordOnlyWhenItFits) {
    FakeDriver driver("ase32.dll");
    Reader reader = MakeReader(SC_READER_ASE, 1);
    ASSERT_EQ(reader->Init(0), SC_READER_OK);
    // Eight data bytes and the status word fill the room of 10 exactly.
    driver->Answer("ASET0CardRead", {0, {1, 2, 3, 4, 5, 6, 7, 8, 0x90, 0x00}, {}, {}});
    const Exchange read = Send(*reader, kReadEight, 10);
    EXPECT_EQ(read.result, SC_READER_OK);
    EXPECT_EQ(read.response, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0x90, 0x00}));

    // A count that leaves no room for the status word, or lies past the buffer, or is negative.
    for (const long long count : {9ll, 10ll, 4000ll, -1ll}) {
        // The count covers the data without the status word, so 9 already fails: 9 + 2 = 11
        // exceeds the room of 10.
        driver->Answer("ASET0CardRead", {0, {1, 2, 3, 4, 5, 6, 7, 8, 0x90, 0x00}, count, {}});
        const Exchange refused = Send(*reader, kReadEight, 10);
        EXPECT_EQ(refused.result, kUnknownError) << count;
        EXPECT_EQ(refused.length, 0) << count;
    }
    // Under T=0 a driver failure is reported as an unknown error; the T=1 test below expects a
    // communication error instead.
    driver->Answer("ASET0CardRead", {3, {0x90, 0x00}, {}, {}});
    EXPECT_EQ(Send(*reader, kReadEight, 10).result, kUnknownError) << "the driver's failure";
}

TEST_F(DriverReaders, AseT1Transaction) {
    FakeDriver driver("ase32.dll");
    Reader reader = MakeReader(SC_READER_ASE, 1);
    ASSERT_EQ(reader->Init(0), SC_READER_OK);
    driver->Clear();
    // The last two values are what the power-on call hands back: 2 makes GetProtocol answer 1, and
    // 9 returns as the first argument of the transaction.
    driver->Answer("ASECardPowerOn", {0, {}, {}, {2, 9}});
    driver->Answer("ASET1CardTransact", {0, {1, 2, 3, 4, 5, 6, 7, 8, 0x90, 0x00}, {}, {}});
    const Exchange read = Send(*reader, kReadEight, 10);
    EXPECT_EQ(read.result, SC_READER_OK);
    EXPECT_EQ(read.response.size(), 10u);
    EXPECT_EQ(reader->GetProtocol(), 1ul);
    // The same command that uses the T=0 read elsewhere goes through the single transaction
    // function here, with the caller's room of 10.
    EXPECT_EQ(driver.Log(), "ASECardPowerOn(1, 3, 1, 2)\n"
                            "ASET1CardTransact(9, 10) 00 05 C0 B0 00 00 08\n");

    driver->Answer("ASET1CardTransact", {1, {0x90, 0x00}, {}, {}});
    const Exchange failed = Send(*reader, kReadEight, 10);
    EXPECT_EQ(failed.result, kCommError);
    EXPECT_EQ(failed.length, 0);
    // Twelve bytes are claimed for a room of 10, so the length is reset to 0 along with the error.
    driver->Answer("ASET1CardTransact", {0, {1, 2}, 12, {}});
    const Exchange lying = Send(*reader, kReadEight, 10);
    EXPECT_EQ(lying.result, kUnknownError);
    EXPECT_EQ(lying.length, 0);
}

TEST_F(DriverReaders, AseLongCommandsGetLongTimers) {
    FakeDriver driver("ase32.dll");
    Reader reader = MakeReader(SC_READER_ASE, 1);
    ASSERT_EQ(reader->Init(0), SC_READER_OK);
    // Sends one command first, so the power-on happens before the log is cleared.
    ASSERT_EQ(Send(*reader, kSelectRoot, 2).result, SC_READER_OK);
    driver->Clear();
    // The first timer answers with its old value 250, and the query for the second fails. So the
    // first is raised to 30000 and put back to 250 after the command, while timer 16 is never set.
    driver->Answer("ASEGetTimeout", {0, {}, {}, {250}});
    driver->Answer("ASEGetTimeout", {4, {}, {}, {}});
    reader->SetNextLong();
    EXPECT_EQ(Send(*reader, kSelectRoot, 2).result, SC_READER_OK);
    // The flag covers one command and is used up by it.
    EXPECT_FALSE(reader->IsNextLong());
    EXPECT_EQ(driver.Log(), "ASEGetTimeout(1, 1)\n"
                            "ASESetTimeout(1, 1, 30000)\n"
                            "ASEGetTimeout(1, 16)\n"
                            "ASET0CardWrite(7, 1) 00 00 C0 A4 00 00 02 3F 00\n"
                            "ASESetTimeout(1, 1, 250)\n")
        << "a timer whose old value could not be read is left alone";
}

// A card status record: present or not, with an ATR of `length` (the bytes at most the record's room).
Bytes StatusRecord(bool present, const Bytes& atr, size_t length) {
    // The stored length is independent of the bytes copied, so a test can claim more than the
    // record's 33-byte ATR field holds without overrunning it here.
    Bytes record(kAseStatusLength, 0);
    record[corvane::drivers::kAseStatusPresent] = present ? 1 : 0;
    std::copy_n(atr.begin(), std::min<size_t>(atr.size(), 33),
                record.begin() + corvane::drivers::kAseStatusAtr);
    // Low byte first: a length of 34 is stored as 22 00.
    record[corvane::drivers::kAseStatusAtrLength] = static_cast<uint8_t>(length & 0xFF);
    record[corvane::drivers::kAseStatusAtrLength + 1] = static_cast<uint8_t>(length >> 8);
    return record;
}

TEST_F(DriverReaders, AseCardStatusBringsTheAtr) {
    FakeDriver driver("ase32.dll");
    Reader reader = MakeReader(SC_READER_ASE, 1);
    EXPECT_EQ(reader->IsCardInserted(), 0) << "not opened";
    ASSERT_EQ(reader->Init(0), SC_READER_OK);
    driver->Clear();
    // The record supplies presence and ATR together, so one status call is enough for
    // identification.
    driver->Answer("ASEGetCardStatus", {0, StatusRecord(true, kMultiflexAtr, 4), {}, {}});
    EXPECT_EQ(reader->IdentifyCard(), SC_CARD_MULTIFLEX);
    EXPECT_EQ(driver.Log(), "ASECardPowerOn(1, 3, 1, 2)\nASEGetCardStatus(1, 3)\n");

    // The ATR bytes are still in the record, but the presence byte decides.
    driver->Answer("ASEGetCardStatus", {0, StatusRecord(false, kMultiflexAtr, 4), {}, {}});
    EXPECT_EQ(reader->IdentifyCard(), kNoCard);
    driver->Answer("ASEGetCardStatus", {2, StatusRecord(true, kMultiflexAtr, 4), {}, {}});
    EXPECT_EQ(reader->IsCardInserted(), 0) << "the driver's failure";
    // An ATR length past the record's ATR field (33 bytes) or 0 keeps no ATR.
    for (const size_t length : {34u, 63u, 0u, 0xFFFFu}) {
        // The record says present each time, so the answer is an unknown card and not a missing
        // one. The Multiflex ATR identified earlier must not survive either.
        driver->Answer("ASEGetCardStatus", {0, StatusRecord(true, kMultiflexAtr, length), {}, {}});
        EXPECT_EQ(reader->IdentifyCard(), kUnknownCard) << length;
    }

    // Close goes on after the refused power-off and reports the error at the end, so the reader
    // handle is not left open.
    driver->Answer("ASECardPowerOff", {1, {}, {}, {}});
    EXPECT_EQ(reader->Close(), kUnknownError);
    EXPECT_NE(driver.Log().find("ASEReaderClose(1)"), std::string::npos)
        << "the reader is closed all the same";
}

// --- SmartPort ---

class SmartPort : public DriverReaders {
protected:
    // The channel record: the channel's type in the high word, its number in the low one.
    static DriverAnswer Channel(uint32_t id) {
        // Writes the value low byte first: 0x00010002 becomes 02 00 01 00.
        return {0, {uint8_t(id), uint8_t(id >> 8), uint8_t(id >> 16), uint8_t(id >> 24)}, {}, {}};
    }

    // Gives nothing when the key or the value is missing, so a test can tell "never written" from
    // a written text.
    static std::optional<std::string> SearchOrder() {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Didiviru", 0, KEY_READ, &key) != ERROR_SUCCESS)
            return std::nullopt;
        // Zero-filled, so the text is terminated whatever the query stores.
        char value[16] = {};
        DWORD size = sizeof value;
        DWORD type = 0;
        const LONG read =
            RegQueryValueExA(key, "SearchOrder", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
        // Closed before the result is examined, so the early return does not leave the key open.
        RegCloseKey(key);
        if (read != ERROR_SUCCESS)
            return std::nullopt;
        EXPECT_EQ(type, REG_SZ);
        // Three letters and the terminating zero, as in "COM" or "LPT".
        EXPECT_EQ(size, 4u);
        return std::string(value);
    }
};

TEST_F(SmartPort, SearchOrderFollowsTheChannelWhenTheMakersKeyExists) {
    FakeDriver driver("SmtCom32.dll");
    Reader reader = MakeReader(SC_READER_SMARTPORT);
    EXPECT_EQ(reader->GetID(), SC_READER_SMARTPORT);
    // The channel is queried between the second and the third power call, so the answer has to be
    // in place before Init starts.
    driver->Answer("IFD_Get_Capabilities", Channel(0x00010002));
    EXPECT_EQ(reader->Init(0), SC_READER_OK);
    EXPECT_EQ(driver.Log(),
              "IFD_Power_ICC(17)\nIFD_Power_ICC(16)\nIFD_Get_Capabilities(272)\nIFD_Power_ICC(18)\n");
    EXPECT_FALSE(SearchOrder()) << "nothing is written without the maker's key";
    HKEY key = nullptr;
    // Init must not have created the key itself.
    EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Didiviru", 0, KEY_READ, &key), ERROR_SUCCESS);

    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\Didiviru", &key), ERROR_SUCCESS);
    RegCloseKey(key);
    // The high word decides: 1 gives COM, while 2 and 0 both give LPT. The number in the low word
    // makes no difference.
    const std::pair<uint32_t, const char*> channels[] = {
        {0x00010001, "COM"}, {0x00020000, "LPT"}, {0x00000001, "LPT"}};
    for (const auto& [channel, order] : channels) {
        driver->Answer("IFD_Get_Capabilities", Channel(channel));
        EXPECT_EQ(reader->Init(0), SC_READER_OK);
        EXPECT_EQ(SearchOrder(), std::string(order)) << std::hex << channel;
    }
    // A channel record that does not carry the channel, or a failed query, writes nothing.
    for (const DriverAnswer& answer :
         {DriverAnswer{0, {0x01, 0x00}, {}, {}}, DriverAnswer{0, {0, 0, 1, 0}, 80, {}},
          DriverAnswer{1, {0, 0, 1, 0}, {}, {}}}) {
        // The value is LPT from the last row above. The bytes 0, 0, 1, 0 read as 0x00010000 and
        // would give COM, so an unchanged LPT shows that the oversized and the failed answer were
        // ignored.
        driver->Answer("IFD_Get_Capabilities", answer);
        EXPECT_EQ(reader->Init(0), SC_READER_OK);
        EXPECT_EQ(SearchOrder(), std::string("LPT"));
    }
    // The first power call succeeds and the second is refused, which makes Init fail as a whole.
    driver->Answer("IFD_Power_ICC", {0, {}, {}, {}});
    driver->Answer("IFD_Power_ICC", {1, {}, {}, {}});
    EXPECT_EQ(reader->Init(0), kUnavailable) << "power-up refused";
}

TEST_F(SmartPort, TransmitAndLongCommands) {
    FakeDriver driver("SmtCom32.dll");
    Reader reader = MakeReader(SC_READER_SMARTPORT);
    ASSERT_EQ(reader->Init(0), SC_READER_OK);
    driver->Clear();
    // Queued for the first command only; the second one gets the fake's default answer.
    driver->Answer("IFD_Transmit", {0, {1, 2, 3, 4, 5, 6, 7, 8, 0x90, 0x00}, {}, {}});
    EXPECT_EQ(Send(*reader, kReadEight, 10).response, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0x90, 0x00}));
    reader->SetNextLong();
    EXPECT_EQ(Send(*reader, kSelectRoot, 2).result, SC_READER_OK);
    EXPECT_FALSE(reader->IsNextLong());
    // The first command goes out alone. SetNextLong puts one capability call before the second
    // transmit and one after it.
    EXPECT_EQ(driver.Log(), "IFD_Transmit(5, 10) C0 B0 00 00 08\n"
                            "IFD_Set_Capabilities(521, 521) 1E\n"
                            "IFD_Transmit(7, 2) C0 A4 00 00 02 3F 00\n"
                            "IFD_Get_Capabilities(524) 02\n");

    // The driver's failure and its lies give no bytes.
    driver->Answer("IFD_Transmit", {5, {0x90, 0x00}, {}, {}});
    // The buffer again holds 90 00, which must not reach the caller after a driver failure.
    Exchange failed = Send(*reader, kReadEight, 10);
    EXPECT_EQ(failed.result, kCommError);
    EXPECT_EQ(failed.length, 0);
    // A claim of 300 bytes against a room of 10.
    driver->Answer("IFD_Transmit", {0, {0x90, 0x00}, 300, {}});
    Exchange lying = Send(*reader, kReadEight, 10);
    EXPECT_EQ(lying.result, kUnknownError);
    EXPECT_EQ(lying.length, 0);
    EXPECT_EQ(reader->Close(), SC_READER_OK);
}

TEST_F(SmartPort, PresenceAndAtrFromCapabilities) {
    FakeDriver driver("SmtCom32.dll");
    Reader reader = MakeReader(SC_READER_SMARTPORT);
    ASSERT_EQ(reader->Init(0), SC_READER_OK);
    driver->Clear();
    // Queued in the order the reader asks: presence first, then the ATR.
    driver->Answer("IFD_Get_Capabilities", {0, {0x01}, {}, {}});
    driver->Answer("IFD_Get_Capabilities", {0, kMultiflexAtr, {}, {}});
    EXPECT_EQ(reader->IdentifyCard(), SC_CARD_MULTIFLEX);
    EXPECT_EQ(driver.Log(), "IFD_Get_Capabilities(768)\nIFD_Get_Capabilities(771)\n");

    driver->Answer("IFD_Get_Capabilities", {0, {0x00}, {}, {}});
    EXPECT_EQ(reader->IdentifyCard(), kNoCard);
    // A successful call that returns no byte counts as no card.
    driver->Answer("IFD_Get_Capabilities", {0, {}, {}, {}});
    EXPECT_EQ(reader->IsCardInserted(), 0) << "a presence record without its byte";
    struct Case {
        const char* what;
        DriverAnswer atr;
        LONG result;
    };
    // The rows separate two outcomes. A failed query or a claim of 65 bytes is an error, while 64
    // bytes fit the room but are too long to keep and, like an empty ATR, leave the card unknown.
    const Case cases[] = {
        {"ATR query fails", {4, kMultiflexAtr, {}, {}}, kUnknownError},
        {"record longer than its room", {0, kMultiflexAtr, 65, {}}, kUnknownError},
        {"64-byte ATR", {0, Bytes(64, 0x3B), {}, {}}, kUnknownCard},
        {"empty ATR", {0, {}, {}, {}}, kUnknownCard},
    };
    for (const Case& c : cases) {
        // Presence has to be confirmed in each round, or the ATR answer would be taken by the
        // presence query.
        driver->Answer("IFD_Get_Capabilities", {0, {0x01}, {}, {}});
        driver->Answer("IFD_Get_Capabilities", c.atr);
        EXPECT_EQ(reader->IdentifyCard(), c.result) << c.what;
    }
}

// --- Smarty ---

TEST_F(DriverReaders, SmartyResetKeepsTheAtr) {
    FakeDriver driver("sdos32imp.dll");
    Reader reader = MakeReader(SC_READER_SMARTY);
    EXPECT_EQ(reader->GetID(), SC_READER_SMARTY);
    // Answered as 1 even before Init and without a driver call, as the log below confirms.
    EXPECT_EQ(reader->IsCardInserted(), 1);
    driver->Answer("SOSr_card_reset", {0, kPayflexAtr, {}, {}});
    EXPECT_EQ(reader->Init(0), SC_READER_OK);
    EXPECT_EQ(reader->IdentifyCard(), SC_CARD_PAYFLEX);
    // One reset serves both calls: Init keeps the ATR, and IdentifyCard uses it without asking the
    // driver again.
    EXPECT_EQ(driver.Log(), "SOSr_card_reset(64)\nSOSr_card_t0_init() FF 00 0A 01\n");

    // A failed reset, or one reporting an ATR longer than 63 bytes, keeps none; identification resets again.
    for (const DriverAnswer& answer :
         {DriverAnswer{1, kPayflexAtr, {}, {}}, DriverAnswer{0, Bytes(64, 0x3B), {}, {}},
          DriverAnswer{0, kPayflexAtr, 900, {}}}) {
        driver->Answer("SOSr_card_reset", answer);
        // A new reader starts without an ATR. Init is not called, so IdentifyCard has to do the
        // reset that takes the queued answer.
        reader.reset(CreateSmartcardTerminal(SC_READER_SMARTY, 0));
        EXPECT_EQ(reader->IdentifyCard(), kUnknownCard);
    }
    EXPECT_EQ(reader->Close(), SC_READER_OK);
    const auto& calls = driver->Calls();
    // Close ends by setting the stop timeout, so that is the last call recorded.
    EXPECT_EQ(calls.back().Text(), "SOSr_set_stop_timeout(3)");
}

TEST_F(DriverReaders, SmartyMessagesOfferTheCallersRoom) {
    FakeDriver driver("sdos32imp.dll");
    Reader reader = MakeReader(SC_READER_SMARTY);
    ASSERT_EQ(reader->Init(0), SC_READER_OK);
    driver->Clear();
    // Four bytes are one short of the five-byte header.
    EXPECT_EQ(Send(*reader, {0xC0, 0xB0, 0x00, 0x00}, 10).result, kUnknownError) << "lenc 4";
    EXPECT_EQ(driver.Log(), "") << "no call for a command shorter than its header";

    driver->Answer("SOSr_card_t0_message", {0, {1, 2, 3, 4, 5, 6, 7, 8, 0x90, 0x00}, {}, {}});
    EXPECT_EQ(Send(*reader, kReadEight, 10).response, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0x90, 0x00}));
    // The room of 300 is offered to the driver as 255, as the second message in the log shows.
    EXPECT_EQ(Send(*reader, kSelectRoot, 300).result, SC_READER_OK);
    reader->SetNextLong();
    EXPECT_EQ(Send(*reader, kSelectRoot, 2).result, SC_READER_OK);
    EXPECT_FALSE(reader->IsNextLong());
    // The message arguments are the room offered and the number of data bytes after the header: 0
    // for the read, 2 for the select. The long command is framed by parameter calls that set 120
    // before it and 5 after it.
    EXPECT_EQ(driver.Log(), "SOSr_card_t0_message(10, 0) C0 B0 00 00 08\n"
                            "SOSr_card_t0_message(255, 2) C0 A4 00 00 02 3F 00\n"
                            "SOS_set_card_parameters(0, 5, 120)\n"
                            "SOSr_card_t0_message(2, 2) C0 A4 00 00 02 3F 00\n"
                            "SOS_set_card_parameters(0, 5, 5)\n");

    // One byte more than the room of 10.
    driver->Answer("SOSr_card_t0_message", {0, {0x90, 0x00}, 11, {}});
    const Exchange lying = Send(*reader, kReadEight, 10);
    EXPECT_EQ(lying.result, kUnknownError);
    EXPECT_EQ(lying.length, 0);
    driver->Answer("SOSr_card_t0_message", {7, {0x90, 0x00}, {}, {}});
    EXPECT_EQ(Send(*reader, kReadEight, 10).result, kUnknownError);
}

// --- missing libraries and functions ---

// What each operation gives, in the order Init, Data, IsCardInserted, IdentifyCard, Close.
struct Outcome {
    LONG init;
    LONG data;
    LONG inserted;
    LONG identify;
    LONG close;
    // Lets EXPECT_EQ compare all five results at once.
    bool operator==(const Outcome&) const = default;
};

// GoogleTest finds this by its name and argument type, and a mismatch then shows the five codes in
// hexadecimal.
void PrintTo(const Outcome& o, std::ostream* out) {
    *out << std::hex << "{" << o.init << ", " << o.data << ", " << o.inserted << ", " << o.identify << ", "
         << o.close << "}";
}

// Runs the whole sequence on a new reader without stopping at a failure, because the tables also
// state what later operations answer after a failed Init. Close comes last so that the other calls
// see the reader in the state Init left.
Outcome Exercise(long id) {
    Reader reader = MakeReader(id, 1);
    Outcome outcome{};
    outcome.init = reader->Init(1);
    outcome.data = Send(*reader, kSelectRoot, 2).result;
    outcome.inserted = reader->IsCardInserted();
    outcome.identify = reader->IdentifyCard();
    outcome.close = reader->Close();
    return outcome;
}

// The fakes' default answers describe an empty reader, so a working one reports no card. Smarty
// differs because it claims a card is present and then finds no ATR to classify.
constexpr Outcome kWorking = {SC_READER_OK, SC_READER_OK, 0, kNoCard, SC_READER_OK};
constexpr Outcome kSmartyWorking = {SC_READER_OK, SC_READER_OK, 1, kUnknownCard, SC_READER_OK};

TEST(DriverReadersMissing, WithoutTheirLibrariesEveryOperationSaysSo) {
    // These tests do without the fixture, which would select the full set of drivers.
    UseDrivers("none");
    // The rows differ in the last columns: SmartPort reports the reader as unavailable on
    // identification, three others report no card, and Smarty still claims a card but cannot name
    // it.
    const std::pair<long, Outcome> rows[] = {
        {SC_READER_SWAPSMART_UNIT0, {kUnavailable, kUnavailable, 0, kNoCard, kUnavailable}},
        {SC_READER_SWAPSMART_UNIT1, {kUnavailable, kUnavailable, 0, kNoCard, kUnavailable}},
        {SC_READER_ASE, {kUnavailable, kUnavailable, 0, kNoCard, kUnavailable}},
        {SC_READER_SMARTPORT, {kUnavailable, kUnavailable, 0, kUnavailable, kUnavailable}},
        {SC_READER_SMARTY, {kUnavailable, kUnavailable, 1, kUnknownCard, kUnavailable}},
    };
    for (const auto& [id, outcome] : rows) {
        // Support depends on the reader id, not on whether the maker's library can be loaded.
        EXPECT_EQ(IsReaderSupported(id), 1) << id;
        EXPECT_EQ(Exercise(id), outcome) << "reader id " << id;
    }
}

TEST(DriverReadersMissing, EachMissingFunction) {
    struct Row {
        long id;
        // Null stands for the complete library, which gives each reader's baseline row.
        const char* lacking;
        Outcome outcome;
    };
    // A missing function matters only to the operations that need it. Without CT_close just Close
    // fails, while without CT_init all the CT-API calls do. ASET0CardRead is required even though
    // the command sent is a write, but ASET1CardTransact is not missed because the fake card
    // answers with T=0 by default.
    const Row rows[] = {
        {SC_READER_SWAPSMART_UNIT0, nullptr, kWorking},
        {SC_READER_SWAPSMART_UNIT0, "CT_init", {kUnavailable, kUnavailable, 0, kNoCard, kUnavailable}},
        {SC_READER_SWAPSMART_UNIT0, "CT_close", {SC_READER_OK, SC_READER_OK, 0, kNoCard, kUnavailable}},
        {SC_READER_SWAPSMART_UNIT0, "CT_data", {SC_READER_OK, kUnavailable, 0, kNoCard, SC_READER_OK}},
        {SC_READER_ASE, nullptr, kWorking},
        {SC_READER_ASE, "ASEReaderOpenByPort", {kUnavailable, kUnavailable, 0, kNoCard, SC_READER_OK}},
        {SC_READER_ASE, "ASEReaderClose", {SC_READER_OK, SC_READER_OK, 0, kNoCard, kUnavailable}},
        {SC_READER_ASE, "ASEGetReadersCount", kWorking},
        {SC_READER_ASE, "ASEEnumReaders", kWorking},
        {SC_READER_ASE, "ASEGetCardStatus", kWorking},
        {SC_READER_ASE, "ASECardPowerOn", {kUnavailable, kUnavailable, 0, kNoCard, SC_READER_OK}},
        {SC_READER_ASE, "ASECardPowerOff", {SC_READER_OK, SC_READER_OK, 0, kNoCard, kUnavailable}},
        {SC_READER_ASE, "ASET0CardRead", {SC_READER_OK, kUnavailable, 0, kNoCard, SC_READER_OK}},
        {SC_READER_ASE, "ASET0CardWrite", {SC_READER_OK, kUnavailable, 0, kNoCard, SC_READER_OK}},
        {SC_READER_ASE, "ASET1CardTransact", kWorking},
        {SC_READER_ASE, "ASEGetTimeout", kWorking},
        {SC_READER_ASE, "ASESetTimeout", kWorking},
        {SC_READER_SMARTPORT, nullptr, kWorking},
        {SC_READER_SMARTPORT,
         "IFD_Get_Capabilities",
         {SC_READER_OK, SC_READER_OK, 0, kUnavailable, SC_READER_OK}},
        {SC_READER_SMARTPORT, "IFD_Set_Capabilities", kWorking},
        {SC_READER_SMARTPORT, "IFD_Power_ICC", {kUnavailable, SC_READER_OK, 0, kNoCard, kUnavailable}},
        {SC_READER_SMARTPORT, "IFD_Get_ICC_Com_Error", kWorking},
        {SC_READER_SMARTPORT, "IFD_Transmit", {SC_READER_OK, kUnavailable, 0, kNoCard, SC_READER_OK}},
        {SC_READER_SMARTPORT, "IFD_Escape", kWorking},
        {SC_READER_SMARTY, nullptr, kSmartyWorking},
        {SC_READER_SMARTY, "SOSr_card_reset", kSmartyWorking},
        {SC_READER_SMARTY, "SOSr_card_t0_init", kSmartyWorking},
        {SC_READER_SMARTY,
         "SOSr_card_t0_message",
         {SC_READER_OK, kUnavailable, 1, kUnknownCard, SC_READER_OK}},
        {SC_READER_SMARTY, "SOSr_set_stop_timeout", kSmartyWorking},
        {SC_READER_SMARTY, "SOS_set_card_parameters", kSmartyWorking},
    };
    for (const Row& row : rows) {
        // The folder name is built from the function name, for example "without-CT_init", and has
        // to be set before Exercise creates its reader.
        UseDrivers(row.lacking ? std::string("without-") + row.lacking : "full");
        EXPECT_EQ(Exercise(row.id), row.outcome)
            << "reader id " << row.id << " lacking " << (row.lacking ? row.lacking : "nothing");
    }
}

} // namespace
