// The serial port base's time-out loops, settings record and names, on a scripted port and a tick count the
// test advances.
#include "corvane/smartcard/serial/rs232.h"
#include "serial_clock.h"
#include "windows_port.h"

#include <cstring>
#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using corvane::smartcard::setSerialTickSource;

// Each look at the clock moves it on by g_step milliseconds.
DWORD g_now = 0;
// With a step of 10, the elapsed time of a call is ten times the number of clock looks after the
// first, so an extra or missing look in the base's loops shows up as a wrong number.
DWORD g_step = 10;
// Advances before it returns, so from the fixture's 1000 the first look gives 1010 and the second
// 1020. Elapsed times are differences, so the starting value itself does not matter.
DWORD AdvancingTicks() {
    return g_now += g_step;
}

// A port that reads from a script (a byte, or a negative result for that try; nothing left: time-out) and
// takes at most `writeLimit` bytes per write, and `writeRoom` bytes in all.
class ScriptedPort : public RS232 {
public:
    ScriptedPort() : RS232(4) {}

    // Hands out script bytes up to the first negative entry, removes that entry and reports a
    // time-out whatever its value. For {'1', '2', -98, '3', '4', '5'} a call for four bytes
    // delivers 1 and 2 and drops the -98; a further call for two delivers 3 and 4 and leaves 5. It
    // does not count in tries.
    int ReadBytes(void* buffer, unsigned count) override {
        auto* bytes = static_cast<unsigned char*>(buffer);
        // The count covers this one call, so the base has to add up the pieces itself when it asks
        // again for the rest.
        byte_count = 0;
        while (unsigned(byte_count) < count && !script.empty() && script.front() >= 0) {
            bytes[byte_count++] = static_cast<unsigned char>(script.front());
            script.pop_front();
        }
        if (unsigned(byte_count) < count && !script.empty())
            script.pop_front(); // a scripted failure stands for one try
        return unsigned(byte_count) == count ? RS232_SUCCESS : RS232_TIMEOUT;
    }
    // Takes the smallest of the request, the limit per call and the room left. A partly taken
    // request reports a time-out although byte_count is above zero, so the caller must go on
    // behind the bytes already taken or they would be sent twice.
    int WriteBytes(const void* buffer, unsigned count) override {
        const unsigned taken = std::min({count, writeLimit, writeRoom});
        const auto* bytes = static_cast<const unsigned char*>(buffer);
        written.insert(written.end(), bytes, bytes + taken);
        writeRoom -= taken;
        byte_count = int(taken);
        return taken == count ? RS232_SUCCESS : RS232_TIMEOUT;
    }
    // Returns the entry as it stands: -98 is the time-out that makes the base try again, while
    // another negative value such as -200 ends its wait. Bytes are 0 to 255, so the sign tells the
    // two apart.
    int GetByte() override {
        ++tries;
        if (script.empty())
            return RS232_TIMEOUT;
        const int next = script.front();
        script.pop_front();
        return next;
    }
    // With no room left each try times out, which is how a test keeps a one-byte write waiting.
    int PutByte(int byte) override {
        ++tries;
        if (writeRoom == 0)
            return RS232_TIMEOUT;
        --writeRoom;
        written.push_back(static_cast<unsigned char>(byte));
        return RS232_SUCCESS;
    }
    // Called between tries: 0 lets the wait go on, while a result such as RS232_WARNING ends it
    // and becomes the result of the read or write.
    int IdleFunction() override {
        ++idles;
        return idleResult;
    }
    int Configure(long, int, int, int) override { return 0; }
    int TXFreeCount() override { return 0; }
    int RXUsedCount() override { return 0; }
    int CarrierDetect() override { return 0; }
    int RingIndicator() override { return 0; }
    int ClearToSend() override { return 0; }
    int DataSetReady() override { return 0; }
    int ParityErrorFlag(int) override { return 0; }
    int BreakDetectFlag(int) override { return 0; }
    int FramingErrorFlag(int) override { return 0; }
    int HardwareOverrunFlag(int) override { return 0; }

    int ByteCount() const { return byte_count; }
    long Elapsed() const { return elapsed_time; }
    void FailWith(int status) { error_status = status; }

    std::deque<int> script;
    std::vector<unsigned char> written;
    // ~0u is the largest unsigned value, so std::min leaves the request uncut. Writes use
    // writeRoom up, so a test that sets it low must raise it again before it expects success.
    unsigned writeLimit = ~0u;
    unsigned writeRoom = ~0u;
    int tries = 0;
    int idles = 0;
    int idleResult = 0;
};

// The tick source outlives the test, so the destructor takes the scripted one out again. The port
// is a member and is therefore built before the constructor body installs the clock.
class RS232Loops : public ::testing::Test {
protected:
    RS232Loops() {
        g_now = 1000;
        g_step = 10;
        setSerialTickSource(AdvancingTicks);
    }
    ~RS232Loops() override { setSerialTickSource(nullptr); }

    ScriptedPort port;
};

// The clock is read once at the start, once after each try that timed out (unless the wait has no limit), and
// once at the end.
TEST_F(RS232Loops, ReadTimeOuts) {
    struct Case {
        long timeout;
        std::deque<int> script;
        int result;
        int tries;
        int idles;
        long elapsed;
        int byteCount;
    };
    // Counted from 1000, a limit of 25 looks at 1010 to start and at 1020, 1030 and 1040 after the
    // tries: 10 and 20 ms are too little, 30 ends the wait, and the closing look at 1050 makes 40
    // elapsed. A limit of 30 gives the same, since reaching the limit is enough. With -1 just the
    // first and last looks happen, hence 10.
    const Case cases[] = {
        {0, {}, RS232_TIMEOUT, 1, 0, 20, 0},                 // 0 tries once
        {25, {}, RS232_TIMEOUT, 3, 2, 40, 0},                // until 25 ms have passed
        {30, {}, RS232_TIMEOUT, 3, 2, 40, 0},                //
        {25, {-98, 0x41}, 0x41, 2, 1, 20, 1},                // a byte within the time
        {-1, {-98, -98, -98, -98, 0x7F}, 0x7F, 5, 4, 10, 1}, // -1 waits for the byte however long
        {-1, {-98, -200}, RS232_ERROR, 2, 1, 10, 0},         // another failure ends the wait
    };
    for (const Case& c : cases) {
        port.script = c.script;
        // One port serves all the cases, so its counters start afresh for each; the clock may run
        // on.
        port.tries = port.idles = 0;
        EXPECT_EQ(port.Read(c.timeout), c.result) << c.timeout;
        EXPECT_EQ(port.tries, c.tries) << c.timeout;
        EXPECT_EQ(port.idles, c.idles) << c.timeout;
        EXPECT_EQ(port.Elapsed(), c.elapsed) << c.timeout;
        EXPECT_EQ(port.ByteCount(), c.byteCount) << c.timeout;
    }
}

TEST_F(RS232Loops, IdleFunctionCanEndTheWait) {
    port.idleResult = RS232_WARNING;
    EXPECT_EQ(port.Read(-1), RS232_WARNING);
    EXPECT_EQ(port.tries, 1);
    unsigned char buffer[4];
    EXPECT_EQ(port.Read(buffer, sizeof buffer, -1), RS232_WARNING);
    EXPECT_EQ(port.Read(buffer, sizeof buffer, -1, "\r"), RS232_WARNING);
    // With room the byte would go out on the first try and IdleFunction would not be asked.
    port.writeRoom = 0;
    EXPECT_EQ(port.Write(0x20, -1), RS232_WARNING);
}

TEST_F(RS232Loops, WriteSendsBufferThenTerminator) {
    port.writeLimit = 4;
    const char text[] = "0123456789";
    // The ten bytes go as 4, 4 and 2 and the terminator follows in a write of its own. The last
    // write leaves 2 in byte_count, so the 12 expected below shows that the base totals the
    // pieces.
    EXPECT_EQ(port.Write(text, 10, -1, "\r\n"), RS232_SUCCESS);
    EXPECT_EQ(port.ByteCount(), 12);
    EXPECT_EQ(std::string(port.written.begin(), port.written.end()), "0123456789\r\n");

    port.written.clear();
    EXPECT_EQ(port.Write("AT", 0, 0, nullptr), RS232_SUCCESS) << "count 0: the text's length";
    EXPECT_EQ(port.ByteCount(), 2);

    port.written.clear();
    // The limit of 4 per write still holds: 4 and then 3 bytes go before the room is gone, and the
    // terminator is not reached. ByteCount tells the caller how far the write got.
    port.writeRoom = 7;
    EXPECT_EQ(port.Write(text, 10, 30, "\r\n"), RS232_TIMEOUT) << "bytes left over";
    EXPECT_EQ(port.ByteCount(), 7);

    port.writeRoom = ~0u;
    EXPECT_EQ(port.Write(0x31, 0), RS232_SUCCESS);
    EXPECT_EQ(port.ByteCount(), 1);
}

TEST_F(RS232Loops, ReadBuffers) {
    struct Case {
        std::deque<int> script;
        unsigned count;
        const char* terminator;
        long timeout;
        int result;
        std::string data;
        size_t left; // script entries not read
    };
    // The terminator is looked for byte by byte through GetByte, which is why -198 comes back as
    // itself; ReadBytes would have turned it into a time-out. Bytes read before a failure stay in
    // the buffer and in the count.
    const Case cases[] = {
        {{'A', 'T', '\r', '\n', 'X'}, 16, "\r\n", 0, RS232_SUCCESS, "AT", 1}, // terminator dropped
        {{'A', 'B', 'C', 'D', 'E', 'F'}, 4, "\r\n", 0, RS232_SUCCESS, "ABCD", 2},
        {{'A', 'B'}, 8, "\r\n", 0, RS232_TIMEOUT, "AB", 0},
        {{'A', -98, 'B', -98, '\r'}, 8, "\r", -1, RS232_SUCCESS, "AB", 0},
        {{'A', 'B', -198}, 8, "\r", -1, RS232_PORT_NOT_FOUND, "AB", 0},
        {{'1', '2', -98, '3', '4', '5'}, 4, nullptr, -1, RS232_SUCCESS, "1234", 1}, // ReadBytes for the rest
        {{'1', '2'}, 4, nullptr, 20, RS232_TIMEOUT, "12", 0},
    };
    for (const Case& c : cases) {
        port.script = c.script;
        char buffer[16] = {};
        const int result = c.terminator ? port.Read(buffer, c.count, c.timeout, c.terminator)
                                        : port.Read(buffer, c.count, c.timeout);
        EXPECT_EQ(result, c.result) << c.data;
        // The string is cut at ByteCount, so this also checks that a matched terminator is not
        // counted.
        EXPECT_EQ(std::string(buffer, size_t(port.ByteCount())), c.data);
        EXPECT_EQ(port.script.size(), c.left) << c.data;
    }
}

TEST_F(RS232Loops, WhatTheBaseAnswers) {
    EXPECT_EQ(port.Peek(), RS232_FUNCTION_NOT_SUPPORTED);
    EXPECT_EQ(port.Break(10), RS232_FUNCTION_NOT_SUPPORTED);
    EXPECT_EQ(port.Dtr(1), RS232_FUNCTION_NOT_SUPPORTED);
    EXPECT_EQ(port.RXSpaceFree(), RS232_FUNCTION_NOT_SUPPORTED);
    EXPECT_EQ(port.FlushTXBuffer(), RS232_FUNCTION_NOT_SUPPORTED);

    for (int i = 0; i < 70; ++i)
        port.script.push_back(i);
    EXPECT_EQ(port.FlushRXBuffer(), RS232_SUCCESS);
    EXPECT_TRUE(port.script.empty()) << "read in blocks until nothing came";

    // Without a buffer the call gives the number of lines. Lines run from 0 to 3, which makes 4
    // and -1 the nearest illegal ones.
    EXPECT_EQ(port.FormatDebugOutput(nullptr, 0), 4);
    EXPECT_EQ(port.DebugLineCount(), 4);
    char line[RS232_DEBUG_LINE_SIZE];
    EXPECT_EQ(port.FormatDebugOutput(line, 4), RS232_ILLEGAL_LINE);
    EXPECT_EQ(port.FormatDebugOutput(line, -1), RS232_ILLEGAL_LINE);
}

// A port whose status is an error gives it back from every read and write without trying.
TEST_F(RS232Loops, ErrorStatusEndsEverything) {
    port.FailWith(RS232_PORT_NOT_FOUND);
    // A byte lies ready so that a read which ignored the status would succeed and be noticed.
    port.script = {'A'};
    unsigned char buffer[4];
    Settings settings;
    EXPECT_EQ(port.Read(0), RS232_PORT_NOT_FOUND);
    EXPECT_EQ(port.Read(buffer, 4, 0), RS232_PORT_NOT_FOUND);
    EXPECT_EQ(port.Read(buffer, 4, 0, "\r"), RS232_PORT_NOT_FOUND);
    EXPECT_EQ(port.Write('A', 0), RS232_PORT_NOT_FOUND);
    EXPECT_EQ(port.Write("AB", 2, 0, nullptr), RS232_PORT_NOT_FOUND);
    EXPECT_EQ(port.Peek(), RS232_PORT_NOT_FOUND);
    EXPECT_EQ(port.ReadSettings(settings), RS232_PORT_NOT_FOUND);
    EXPECT_EQ(port.ErrorStatus(), RS232_PORT_NOT_FOUND);
    // GetByte and PutByte count in tries but ReadBytes does not; the untouched script below covers
    // that one.
    EXPECT_EQ(port.tries, 0);
    EXPECT_EQ(port.script.size(), 1u);
}

TEST(RS232Settings, AdjustKeepsWhatIsMinusOne) {
    Settings settings;
    EXPECT_EQ(settings.BaudRate, -1);
    // The cast is needed because plain char may be unsigned, and then the stored -1 reads as 255.
    EXPECT_EQ(settings.Parity, char(-1));
    settings.Adjust(9600, 'e', 8, 1, 1, 0, 0, 1, 0);
    // Changes the word length and Rts and passes -1 for the rest, so the values of the first call
    // must survive, including the 'e' that was stored as 'E'.
    settings.Adjust(-1, -1, 7, -1, -1, 1, -1, -1, -1);
    EXPECT_EQ(settings.BaudRate, 9600);
    EXPECT_EQ(settings.Parity, 'E');
    EXPECT_EQ(settings.WordLength, 7);
    EXPECT_EQ(settings.StopBits, 1);
    EXPECT_EQ(settings.Dtr, 1);
    EXPECT_EQ(settings.Rts, 1);
    EXPECT_EQ(settings.XonXoff, 0);
    EXPECT_EQ(settings.RtsCts, 1);
    EXPECT_EQ(settings.DtrDsr, 0);
    Settings copy;
    copy = settings;
    EXPECT_EQ(std::memcmp(&copy, &settings, sizeof copy), 0);
}

TEST(RS232Names, BothTables) {
    ScriptedPort base;
    WindowsPort windows(199, 9600, 'E', 8, 1, -1, -1, -1, -1, -1);
    struct Case {
        int code;
        const char* base;
        const char* windows;
    };
    // The codes -194 to -191 have names in the Windows port's table alone. For a code that neither
    // table names, the base answers with question marks and the Windows port with its own text.
    const Case cases[] = {
        {0, "Success", "Success"},
        {-98, "Timeout", "Timeout"},
        {-97, "Illegal baud rate", "Illegal baud rate"},
        {-95, "Illegal word length", "Illegal word length"},
        {-86, "XON/XOFF handshaking not supported", "XON/XOFF handshaking not supported"},
        {-198, "Port not found", "Port not found"},
        {-195, "Memory allocation error", "Memory allocation error"},
        {-194, "???", "Default parameters in error"},
        {-193, "???", "Port not open"},
        {-192, "???", "Port already open"},
        {-191, "???", "Handshake line in use"},
        {-85, "???", "Undefined error"},
        {-101, "???", "Undefined error"},
        {-201, "???", "Undefined error"},
        {1, "???", "Undefined error"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(base.ErrorName(c.code), c.base) << c.code;
        EXPECT_STREQ(windows.ErrorName(c.code), c.windows) << c.code;
    }
}

} // namespace
