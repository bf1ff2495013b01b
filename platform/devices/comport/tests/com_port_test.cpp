// The COM port on a pseudo-terminal: which names open which device, exclusive use, the raw line and its
// restoration, and the calls the card readers make.
#include "corvane/base/last_error.h"
#include "corvane/base/registry.h"
#include "corvane/devices/com_port.h"
#include "corvane/serialline/line_peer.h"
#include "corvane/serialline/line_rate.h"
#include "port_names.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

using corvane::devices::comPortDevicePath;
using corvane::serialline::Bytes;
using corvane::serialline::LinePeer;
using corvane::serialline::MapComPort;
using corvane::serialline::PseudoTerminal;

// Covers both sources of a path, the registry mapping and the ttyS default, and the names that are
// refused before either is looked at.
TEST(ComPortNames, DevicePaths) {
    MapComPort(3, "/dev/pts/77");
    MapComPort(4, "dev/pts/77");
    // A relative path: COM4 must then give nothing, not the default /dev/ttyS3.
    MapComPort(5, "\\dev\\pts\\5");
    // Each refusal stops at a different check: "COM" is too short, "COM03" has a leading zero,
    // "COM1x" leaves a character unparsed, and "COM-1" and "COM257" parse but fall outside 1 to
    // 256. COM5 shows that a mapping written with backslashes comes out with slashes, and "com3"
    // that the lookup ignores case.
    struct Case {
        const char* name;
        const char* path; // null: refused
    };
    const Case cases[] = {
        {"COM3", "/dev/pts/77"}, {"com3", "/dev/pts/77"}, {"COM1", "/dev/ttyS0"}, {"COM256", "/dev/ttyS255"},
        {"COM5", "/dev/pts/5"},  {"COM4", nullptr},       {"COM0", nullptr},      {"COM257", nullptr},
        {"COM03", nullptr},      {"COM", nullptr},        {"COM1x", nullptr},     {"LPT1", nullptr},
        {"/dev/ttyS0", nullptr}, {"", nullptr},           {"COM-1", nullptr},
    };
    for (const Case& c : cases) {
        const auto path = comPortDevicePath(c.name);
        if (c.path)
            EXPECT_EQ(path.value_or("(refused)"), c.path) << c.name;
        else
            EXPECT_FALSE(path.has_value()) << c.name << " -> " << *path;
    }
    EXPECT_FALSE(comPortDevicePath(nullptr).has_value());
}

// A COMn mapped to something that is not a terminal is refused like a missing port.
TEST(ComPortNames, OnlyTerminalsOpen) {
    const std::string file = std::string(std::getenv("TMPDIR")) + "/not-a-port";
    std::fclose(std::fopen(file.c_str(), "w"));
    // A regular file, a directory, a character device that is no terminal, and a path that does
    // not exist: all four must give the same error.
    const std::string paths[] = {file, std::getenv("TMPDIR"), "/dev/null", "/dev/corvane-no-such-port"};
    for (const std::string& path : paths) {
        MapComPort(7, path);
        ComPort port;
        // Cleared in each round, so that the error checked below cannot be left over from the
        // round before.
        SetLastError(0);
        EXPECT_FALSE(port.Open("COM7")) << path;
        EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND) << path;
        EXPECT_FALSE(port.IsOpen());
    }
}

// Gives each test its own pseudo-terminal, reachable as COM2. The fixture outlives the test body,
// so a ComPort local to a test is destroyed while its terminal still exists.
class ComPortLine : public ::testing::Test {
protected:
    ComPortLine() { pty.MapAs(2); }

    PseudoTerminal pty;
};

// Exclusive use holds between two objects and within one: `first` can neither be opened elsewhere
// nor opened again. The failed second Open must leave it open, since the Close that follows has to
// succeed.
TEST_F(ComPortLine, OneOpenerAtATime) {
    ComPort first;
    ASSERT_TRUE(first.Open("COM2"));
    ComPort second;
    EXPECT_FALSE(second.Open("COM2"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(first.Open("COM2")) << "already open";
    EXPECT_TRUE(first.Close());
    EXPECT_FALSE(first.Close());
    EXPECT_TRUE(second.Open("COM2")) << "free again once closed";
}

// Sets the terminal up in ways a raw line must change, opens the port, changes settings through
// it, and then compares the terminal with what it was before.
TEST_F(ComPortLine, RawWhileOpenAndPutBackAtClose) {
    termios cooked = pty.SlaveSettings();
    cooked.c_lflag |= ICANON | ECHO;
    cooked.c_oflag |= OPOST | ONLCR;
    // CLOCAL off and VMIN 1 are the opposite of what the port sets, so the checks after Open show
    // its work and the checks at the end show the way back.
    cooked.c_cflag &= ~CLOCAL;
    cooked.c_cc[VMIN] = 1;
    cfsetspeed(&cooked, B4800);
    pty.SetSlaveSettings(cooked);
    {
        ComPort port;
        ASSERT_TRUE(port.Open("COM2"));
        const termios line = pty.SlaveSettings();
        EXPECT_EQ(line.c_lflag & (ICANON | ECHO), 0u);
        EXPECT_EQ(line.c_oflag & OPOST, 0u);
        EXPECT_EQ(line.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
        EXPECT_EQ(line.c_cc[VMIN], 0);
        EXPECT_EQ(line.c_cc[VTIME], 0);
        EXPECT_EQ(cfgetospeed(&line), speed_t(B4800)) << "the rate stays as found";
        DCB dcb;
        ASSERT_TRUE(port.GetCommState(&dcb));
        EXPECT_EQ(dcb.BaudRate, 4800u);
        EXPECT_EQ(dcb.XonChar, 0x11);
        EXPECT_EQ(dcb.XoffChar, 0x13);
        dcb.BaudRate = 9600;
        dcb.StopBits = TWOSTOPBITS;
        ASSERT_TRUE(port.SetCommState(&dcb));
        const termios changed = pty.SlaveSettings();
        EXPECT_EQ(cfgetospeed(&changed), speed_t(B9600));
    }
    const termios after = pty.SlaveSettings();
    EXPECT_EQ(after.c_lflag, cooked.c_lflag);
    EXPECT_EQ(after.c_oflag, cooked.c_oflag);
    EXPECT_EQ(after.c_iflag, cooked.c_iflag);
    // c_cflag also holds the stop bits, which SetCommState changed above, so this covers settings
    // made while the port was open and not just those made by Open.
    EXPECT_EQ(after.c_cflag, cooked.c_cflag);
    EXPECT_EQ(after.c_cc[VMIN], 1);
}

// A refused DCB must be refused as a whole, both in the line and in what the port remembers. The
// limits and DTR/DSR fields have no place in termios, so GetCommState can return them only if the
// port keeps them itself.
TEST_F(ComPortLine, RefusedSettingsChangeNothing) {
    ComPort port;
    ASSERT_TRUE(port.Open("COM2"));
    DCB good;
    ASSERT_TRUE(port.GetCommState(&good));
    good.BaudRate = 9600;
    good.XonLim = 0x800;
    good.fDtrControl = DTR_CONTROL_HANDSHAKE;
    good.fOutxDsrFlow = TRUE;
    ASSERT_TRUE(port.SetCommState(&good));

    DCB refused = good;
    // A valid new rate beside stop bits that termios cannot carry: if settings were applied one by
    // one, the rate would read 19200 afterwards instead of 9600.
    refused.BaudRate = 19200;
    refused.StopBits = ONE5STOPBITS;
    EXPECT_FALSE(port.SetCommState(&refused));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    DCB now;
    ASSERT_TRUE(port.GetCommState(&now));
    EXPECT_EQ(now.BaudRate, 9600u);
    EXPECT_EQ(now.XonLim, 0x800) << "kept though termios has no limits";
    EXPECT_EQ(now.fDtrControl, DTR_CONTROL_HANDSHAKE);
    EXPECT_TRUE(now.fOutxDsrFlow);
}

// A rate termios does not list goes through the kernel's own rate fields, and a listed one after it replaces
// it.
TEST_F(ComPortLine, RatesTermiosDoesNotList) {
    ComPort port;
    ASSERT_TRUE(port.Open("COM2"));
    // 14400 and 250 are missing from the termios table and 9600 is in it, so the order goes into
    // the kernel's rate fields, out of them and back in. Each rate is checked twice, on the
    // terminal itself and through GetCommState.
    for (const DWORD rate : {14400u, 9600u, 250u}) {
        DCB dcb;
        ASSERT_TRUE(port.GetCommState(&dcb));
        dcb.BaudRate = rate;
        ASSERT_TRUE(port.SetCommState(&dcb)) << rate;
        EXPECT_EQ(corvane::serialline::kernelLineRate(pty.Slave()), rate);
        ASSERT_TRUE(port.GetCommState(&dcb));
        EXPECT_EQ(dcb.BaudRate, rate);
    }
}

// A pseudo-terminal keeps no parity: asking for it alone changes nothing there, and is no failure.
TEST_F(ComPortLine, ParityADeviceDrops) {
    ComPort port;
    ASSERT_TRUE(port.Open("COM2"));
    DCB dcb;
    ASSERT_TRUE(port.GetCommState(&dcb));
    dcb.BaudRate = 9600;
    // Setting the rate first leaves parity as the only difference in the second call, so a result
    // that ignored the dropped parity has nothing else to rest on.
    ASSERT_TRUE(port.SetCommState(&dcb));
    dcb.Parity = EVENPARITY;
    EXPECT_TRUE(port.SetCommState(&dcb));
    DCB now;
    ASSERT_TRUE(port.GetCommState(&now));
    EXPECT_EQ(now.Parity, NOPARITY);
    EXPECT_EQ(now.BaudRate, 9600u);
}

TEST_F(ComPortLine, ReadsWhatArrivedAndWrites) {
    LinePeer peer(pty, nullptr);
    ComPort port;
    ASSERT_TRUE(port.Open("COM2"));
    // MAXDWORD as the interval with both read totals 0 is the Win32 setting for a read that
    // returns at once with whatever has arrived.
    const COMMTIMEOUTS atOnce{MAXDWORD, 0, 0, 0, 0};
    ASSERT_TRUE(port.SetCommTimeouts(&atOnce));

    BYTE buffer[16] = {};
    DWORD done = 99;
    EXPECT_TRUE(port.ReadFile(buffer, sizeof buffer, &done));
    EXPECT_EQ(done, 0u) << "nothing there: back at once";

    // These are bytes that a cooked line would alter or act on: line ends, the XON and XOFF
    // characters, and a null.
    const BYTE out[] = {0x60, 0x0A, 0x0D, 0x11, 0x13, 0x00};
    EXPECT_TRUE(port.WriteFile(out, sizeof out, &done));
    EXPECT_EQ(done, sizeof out);
    ASSERT_TRUE(peer.AwaitReceived(sizeof out));
    EXPECT_EQ(peer.Received(), Bytes(out, out + sizeof out)) << "raw: no byte translated or swallowed";

    peer.Send({0x0D, 0x0A, 0x11, 0x13, 0xFF});
    COMSTAT status;
    DWORD errors = 99;
    // The bytes arrive in their own time, so the queue is polled until all 5 are counted, giving
    // up after 200 rounds of up to 10 ms, about 2 seconds.
    for (int i = 0; i < 200 && status.cbInQue < 5; ++i) {
        ASSERT_TRUE(port.ClearCommError(&errors, &status));
        port.WaitForInput(10);
    }
    EXPECT_EQ(status.cbInQue, 5u);
    EXPECT_EQ(errors, 0u) << "a pseudo-terminal counts no line errors";
    // Taking 2 of the 5 bytes leaves 3 queued, so the empty queue after PurgeComm is the purge's
    // doing.
    EXPECT_TRUE(port.ReadFile(buffer, 2, &done));
    EXPECT_EQ(Bytes(buffer, buffer + done), (Bytes{0x0D, 0x0A}));
    ASSERT_TRUE(port.PurgeComm(PURGE_RXABORT | PURGE_RXCLEAR));
    ASSERT_TRUE(port.ClearCommError(nullptr, &status));
    EXPECT_EQ(status.cbInQue, 0u);
}

// Two bytes are asked for and one comes after about 30 ms. The read has to go on waiting for the
// second until the 150 ms total runs out, and then succeed with the one byte it has.
TEST_F(ComPortLine, ReadWaitsForItsTotalTimeOut) {
    LinePeer peer(pty, nullptr);
    ComPort port;
    ASSERT_TRUE(port.Open("COM2"));
    // With the interval at 0, the gap after the first byte does not end the read; the constant of
    // 150 ms alone does.
    const COMMTIMEOUTS total{0, 0, 150, 0, 0};
    ASSERT_TRUE(port.SetCommTimeouts(&total));
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        peer.Send({0x42});
    });
    BYTE buffer[2] = {};
    DWORD done = 0;
    const auto start = std::chrono::steady_clock::now();
    // An expectation and not an assertion, because leaving the test here would destroy a thread
    // that has not been joined, which ends the program.
    EXPECT_TRUE(port.ReadFile(buffer, 2, &done));
    const auto waited = std::chrono::steady_clock::now() - start;
    later.join();
    EXPECT_EQ(done, 1u);
    EXPECT_EQ(buffer[0], 0x42);
    // The bound is 10 ms under the time-out to allow for timer rounding, yet far above the 30 ms
    // at which the byte arrives.
    EXPECT_GE(waited, std::chrono::milliseconds(140));
}

// A pseudo-terminal has no modem lines, and the port has to pass over that: the status reads as 0
// and the line functions succeed without effect.
TEST_F(ComPortLine, ModemLinesAPseudoTerminalLacks) {
    ComPort port;
    ASSERT_TRUE(port.Open("COM2"));
    DWORD status = 99;
    EXPECT_TRUE(port.GetCommModemStatus(&status));
    EXPECT_EQ(status, 0u);
    for (const DWORD function : {SETDTR, CLRDTR, SETRTS, CLRRTS, SETBREAK, CLRBREAK})
        EXPECT_TRUE(port.EscapeCommFunction(function)) << function;
    // A number outside the six functions above still fails, so their success is not the answer to
    // just anything.
    EXPECT_FALSE(port.EscapeCommFunction(7));
    EXPECT_TRUE(port.SetCommBreak());
    EXPECT_TRUE(port.ClearCommBreak());
}

// A port that was never opened refuses each call made here. The pointers are all valid and the
// codes are ones an open port accepts, which leaves the closed state as the reason.
TEST(ComPortClosed, EveryCallFails) {
    ComPort port;
    DCB dcb;
    COMMTIMEOUTS timeouts;
    COMSTAT status;
    BYTE byte = 0;
    DWORD value = 0;
    EXPECT_FALSE(port.GetCommState(&dcb));
    EXPECT_FALSE(port.SetCommState(&dcb));
    EXPECT_FALSE(port.SetCommTimeouts(&timeouts));
    EXPECT_FALSE(port.ReadFile(&byte, 1, &value));
    EXPECT_FALSE(port.WriteFile(&byte, 1, &value));
    EXPECT_FALSE(port.ClearCommError(&value, &status));
    EXPECT_FALSE(port.GetCommModemStatus(&value));
    EXPECT_FALSE(port.EscapeCommFunction(SETDTR));
    EXPECT_FALSE(port.PurgeComm(PURGE_RXCLEAR));
    EXPECT_FALSE(port.WaitForInput(0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

} // namespace
