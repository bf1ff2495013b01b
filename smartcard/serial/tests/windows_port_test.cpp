// The Windows port: its settings in the device-control block, and the port itself on a pseudo-terminal. A
// pseudo-terminal keeps no parity and has no modem lines, so settings are checked through ReadSettings and
// the debug lines, never read back from the device.
#include "corvane/devices/com_port.h"
#include "corvane/serialline/line_peer.h"
#include "corvane/serialline/line_rate.h"
#include "windows_port.h"
#include "windows_port_settings.h"

#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace {

using corvane::serialline::Bytes;
using corvane::serialline::LinePeer;
using corvane::serialline::PseudoTerminal;
using corvane::smartcard::putSettings;
using corvane::smartcard::settingsOfBlock;

// Leaves Dtr and Rts at -1 and switches the three handshakes off. A baud rate of -1 is passed on
// as "keep", so the fresh record's own -1 stays and the conversion sees a rate that was not set.
Settings Asked(long baud, char parity, int wordLength, int stopBits) {
    Settings settings;
    settings.Adjust(baud, parity, wordLength, stopBits, -1, -1, 0, 0, 0);
    return settings;
}

TEST(WindowsPortSettings, IntoTheBlock) {
    struct Case {
        Settings settings;
        int result;
        DWORD baud; // the block's fields afterwards
        BYTE parity;
        BYTE byteSize;
        BYTE stopBits;
    };
    // The block starts at 4800, N, 7, 1.
    const Case cases[] = {
        {Asked(9600, 'e', 8, 1), RS232_SUCCESS, 9600, EVENPARITY, 8, ONESTOPBIT},
        {Asked(9600, 'E', 8, 2), RS232_SUCCESS, 9600, EVENPARITY, 8, TWOSTOPBITS},
        {Asked(38400, 'O', 5, 1), RS232_SUCCESS, 38400, ODDPARITY, 5, ONESTOPBIT},
        {Asked(19200, 'm', 6, 2), RS232_SUCCESS, 19200, MARKPARITY, 6, TWOSTOPBITS},
        {Asked(300, 'S', 7, 1), RS232_SUCCESS, 300, SPACEPARITY, 7, ONESTOPBIT},
        {Asked(57600, 'N', 8, 1), RS232_ILLEGAL_BAUD_RATE, 4800, NOPARITY, 8, ONESTOPBIT},
        {Asked(14400, 'N', 8, 1), RS232_SUCCESS, 14400, NOPARITY, 8, ONESTOPBIT},
        {Asked(0, 'N', 8, 1), RS232_ILLEGAL_BAUD_RATE, 4800, NOPARITY, 8, ONESTOPBIT},
        {Asked(-1, 'N', 8, 1), RS232_ILLEGAL_BAUD_RATE, 4800, NOPARITY, 8, ONESTOPBIT},
        {Asked(9600, 'x', 8, 1), RS232_ILLEGAL_PARITY, 9600, NOPARITY, 8, ONESTOPBIT},
        {Asked(9600, 'E', 9, 1), RS232_ILLEGAL_WORD_LENGTH, 9600, EVENPARITY, 7, ONESTOPBIT},
        {Asked(9600, 'E', 4, 1), RS232_ILLEGAL_WORD_LENGTH, 9600, EVENPARITY, 7, ONESTOPBIT},
        {Asked(9600, 'E', 8, 0), RS232_ILLEGAL_STOP_BITS, 9600, EVENPARITY, 8, ONESTOPBIT},
        {Asked(9600, 'E', 8, 3), RS232_ILLEGAL_STOP_BITS, 9600, EVENPARITY, 8, ONESTOPBIT},
        {Asked(57600, 'x', 9, 0), RS232_ILLEGAL_BAUD_RATE, 4800, NOPARITY, 7, ONESTOPBIT},
    };
    for (const Case& c : cases) {
        DCB block;
        block.BaudRate = 4800;
        // Seven bits differ from the eight that most rows ask for, so a stored word length can be
        // told from one left alone.
        block.ByteSize = 7;
        EXPECT_EQ(putSettings(c.settings, block), c.result) << c.settings.BaudRate << c.settings.Parity;
        EXPECT_EQ(block.BaudRate, c.baud);
        EXPECT_EQ(block.Parity, c.parity);
        EXPECT_EQ(block.ByteSize, c.byteSize);
        EXPECT_EQ(block.StopBits, c.stopBits);
    }
}

TEST(WindowsPortSettings, Handshakes) {
    Settings settings = Asked(9600, 'E', 8, 1);
    settings.Adjust(-1, -1, -1, -1, -1, -1, 1, 1, 1);
    DCB block;
    ASSERT_EQ(putSettings(settings, block), RS232_SUCCESS);
    // Each handshake sets more than one field: XON/XOFF both directions, RTS/CTS the CTS check and
    // the RTS control, DTR/DSR the DSR check and the DTR control.
    EXPECT_TRUE(block.fOutX && block.fInX && block.fOutxCtsFlow && block.fOutxDsrFlow);
    EXPECT_EQ(block.fRtsControl, RTS_CONTROL_HANDSHAKE);
    EXPECT_EQ(block.fDtrControl, DTR_CONTROL_HANDSHAKE);
    const Settings back = settingsOfBlock(block);
    EXPECT_EQ(back.XonXoff, 1);
    EXPECT_EQ(back.RtsCts, 1);
    EXPECT_EQ(back.DtrDsr, 1);
    // With the handshakes driving both lines, the block has no fixed state to give for them, and
    // -1 stands for that.
    EXPECT_EQ(back.Dtr, -1);
    EXPECT_EQ(back.Rts, -1);

    // The same block is used again, so switching off has to clear what the first call set. With
    // Dtr and Rts still at -1 the controls fall to disabled, not enabled.
    settings.Adjust(-1, -1, -1, -1, -1, -1, 0, 0, 0);
    ASSERT_EQ(putSettings(settings, block), RS232_SUCCESS);
    EXPECT_FALSE(block.fOutX || block.fInX || block.fOutxCtsFlow || block.fOutxDsrFlow);
    EXPECT_EQ(block.fRtsControl, RTS_CONTROL_DISABLE);
    EXPECT_EQ(block.fDtrControl, DTR_CONTROL_DISABLE);
}

TEST(WindowsPortSettings, OutOfTheBlock) {
    struct Case {
        DWORD baud;
        BYTE parity;
        BYTE stopBits;
        long settingsBaud;
        char settingsParity;
        int settingsStopBits;
    };
    // One and a half stop bits have no counterpart in the settings and are read as 2. Values
    // without a meaning do not fail the conversion: the baud rate and stop bits become -1 and the
    // parity a question mark.
    const Case cases[] = {
        {9600, EVENPARITY, ONESTOPBIT, 9600, 'E', 1},
        {38400, ODDPARITY, TWOSTOPBITS, 38400, 'O', 2},
        {1200, MARKPARITY, ONE5STOPBITS, 1200, 'M', 2},
        {0xFF12, SPACEPARITY, 7, -1, 'S', -1},
        {110, 9, ONESTOPBIT, 110, '?', 1},
    };
    for (const Case& c : cases) {
        DCB block;
        block.BaudRate = c.baud;
        block.Parity = c.parity;
        block.StopBits = c.stopBits;
        const Settings settings = settingsOfBlock(block);
        EXPECT_EQ(settings.BaudRate, c.settingsBaud);
        EXPECT_EQ(settings.Parity, c.settingsParity);
        EXPECT_EQ(settings.StopBits, c.settingsStopBits);
        // No case sets ByteSize, so this is the block's own default coming through.
        EXPECT_EQ(settings.WordLength, 8);
    }
}

// A port on COM3, a pseudo-terminal that starts at 4800 baud.
class WindowsPortLine : public ::testing::Test {
protected:
    // The port must be mapped before a test opens it. 4800 differs from the 9600 that Open asks
    // for, so the saved settings can be told from the current ones.
    WindowsPortLine() {
        pty.MapAs(3);
        termios settings = pty.SlaveSettings();
        cfsetspeed(&settings, B4800);
        pty.SetSlaveSettings(settings);
    }

    // Port numbers count from 0 here, so 2 is COM3. Dtr starts at 1 and Rts at 0, with XON/XOFF
    // and RTS/CTS off. The caller owns the port, and dropping the pointer ends it and puts the
    // line back.
    std::unique_ptr<WindowsPort> Open(int dtrDsr = 0) {
        return std::make_unique<WindowsPort>(2, 9600, 'e', 8, 1, 1, 0, 0, 0, dtrDsr);
    }

    // Asks for the line count with a null buffer, then fetches each line from 0. The buffer has to
    // hold RS232_DEBUG_LINE_SIZE bytes, the terminating zero included.
    static std::vector<std::string> DebugLines(WindowsPort& port) {
        std::vector<std::string> lines;
        for (int line = 0; line < port.FormatDebugOutput(nullptr, 0); ++line) {
            char text[RS232_DEBUG_LINE_SIZE];
            EXPECT_EQ(port.FormatDebugOutput(text, line), RS232_SUCCESS) << line;
            lines.emplace_back(text);
        }
        return lines;
    }

    PseudoTerminal pty;
};

TEST_F(WindowsPortLine, DebugLines) {
    const auto port = Open();
    ASSERT_EQ(port->ErrorStatus(), RS232_SUCCESS);
    EXPECT_EQ(port->DebugLineCount(), 11);
    // The saved line shows the pseudo-terminal as the port found it, 4800 and no parity, and the
    // current line what Open asked for, with 'e' as 'E'. Column widths count too, as whole lines
    // are compared.
    const std::vector<std::string> expected = {
        "Base class: RS232  COM3   Status: Success                            ",
        "Byte count:     0  Elapsed time:         0  TX Free:  1024  RX Used:     0",
        "Saved port:   4800,N, 8, 1  DTR,RTS: -1,-1  XON/OFF,RTS/CTS,DTR/DSR:  0, 0, 0",
        "Current port:   9600,E,8,1  DTR,RTS:  1, 0  XON/OFF,RTS/CTS,DTR/DSR:  0, 0, 0",
        "Derived class: WindowsPort  Ri:  0  Cts:  0  Cd:  0  Dsr:  0  RX Overrun: 0",
        "TX Used:     0   RX Free:  1024  Parity Err: 0  Break: 0  Overrun: 0  Framing Err: 0",
        "",
        "",
        "",
        "DCB: fDtrflow: 0  fRtsflow: 0  XonChar: 11  XoffChar: 13  XonLim: 0000  XoffLim: 0000",
        "",
    };
    EXPECT_EQ(DebugLines(*port), expected);
    char text[RS232_DEBUG_LINE_SIZE];
    EXPECT_EQ(port->FormatDebugOutput(text, 11), RS232_ILLEGAL_LINE);
    EXPECT_EQ(port->FormatDebugOutput(text, -1), RS232_ILLEGAL_LINE);

    ASSERT_EQ(port->XonXoffHandshaking(1), 1);
    ASSERT_EQ(port->RtsCtsHandshaking(1), 1);
    ASSERT_EQ(port->DtrDsrHandshaking(1), 1);
    const auto lines = DebugLines(*port);
    // DTR and RTS still show 1 and 0, the values stored by Open, although the handshakes now drive
    // the lines.
    EXPECT_EQ(lines[3], "Current port:   9600,E,8,1  DTR,RTS:  1, 0  XON/OFF,RTS/CTS,DTR/DSR:  1, 1, 1");
    // The 2 is the Win32 value of DTR_CONTROL_HANDSHAKE and RTS_CONTROL_HANDSHAKE.
    EXPECT_EQ(lines[9],
              "DCB: fDtrflow: 2  fRtsflow: 2  XonChar: 11  XoffChar: 13  XonLim: 0000  XoffLim: 0000");
}

// Whatever the settings hold, a line never takes more than the buffer's 128 bytes.
TEST_F(WindowsPortLine, DebugLinesFitTheBuffer) {
    const auto port = Open();
    EXPECT_EQ(port->Configure(LONG_MIN, 'E', INT_MIN, INT_MIN), RS232_ILLEGAL_BAUD_RATE);
    EXPECT_EQ(port->Dtr(INT_MIN), INT_MIN);
    EXPECT_EQ(port->Rts(INT_MIN), INT_MIN);
    // The 64 bytes behind the real buffer size are a guard: they are filled with 0x55, and an
    // overrun would change them without leaving the array.
    char text[RS232_DEBUG_LINE_SIZE + 64];
    std::memset(text, 0x55, sizeof text);
    ASSERT_EQ(port->FormatDebugOutput(text, 3), RS232_SUCCESS);
    // A length of 127 shows that the text really was cut and that its last byte is the terminating
    // zero. A shorter text would prove nothing about the limit.
    EXPECT_EQ(std::strlen(text), size_t(RS232_DEBUG_LINE_SIZE - 1));
    for (size_t i = RS232_DEBUG_LINE_SIZE; i < sizeof text; ++i)
        ASSERT_EQ(text[i], 0x55) << i;
}

// 14400 baud, which termios does not list, is set through the kernel's arbitrary-rate call.
TEST_F(WindowsPortLine, ARateTermiosDoesNotList) {
    const auto port = Open();
    EXPECT_EQ(port->Configure(14400, 'E', 8, 1), RS232_SUCCESS);
    // Asked of the pseudo-terminal's side rather than the port, so it shows the rate that took
    // effect; ReadSettings below gives what the port has stored.
    EXPECT_EQ(corvane::serialline::kernelLineRate(pty.Slave()), 14400u);
    Settings settings;
    ASSERT_EQ(port->ReadSettings(settings), RS232_SUCCESS);
    EXPECT_EQ(settings.BaudRate, 14400);
}

TEST_F(WindowsPortLine, ConfigureTakesAndRefuses) {
    const auto port = Open();
    struct Case {
        long baud;
        int parity;
        int wordLength;
        int stopBits;
        int result;
    };
    // The order matters, because every call changes the stored settings even when it is refused,
    // and -1 reuses what is stored. The 'Q' row also brings 8 bits and 1 stop bit back after the
    // two refusals before it, so the row of -1 fails for the parity alone.
    const Case cases[] = {
        {9600, 'e', 8, 1, RS232_SUCCESS},
        {9600, 'E', 8, 2, RS232_SUCCESS},
        {57600, 'E', 8, 1, RS232_ILLEGAL_BAUD_RATE},
        {38400, 'E', 8, 1, RS232_SUCCESS},
        {38400, 'E', 9, 1, RS232_ILLEGAL_WORD_LENGTH},
        {38400, 'E', 8, 0, RS232_ILLEGAL_STOP_BITS},
        {38400, 'Q', 8, 1, RS232_ILLEGAL_PARITY},
        {-1, -1, -1, -1, RS232_ILLEGAL_PARITY}, // the refused 'Q' stays in the settings
        {-1, 'o', 7, 1, RS232_SUCCESS},
    };
    for (const Case& c : cases)
        EXPECT_EQ(port->Configure(c.baud, c.parity, c.wordLength, c.stopBits), c.result)
            << c.baud << char(c.parity);
    // The last call passed -1 for the baud rate, so 38400 comes from the rows before it. Dtr and
    // Rts are still those given to Open, since Configure does not take them.
    Settings settings;
    ASSERT_EQ(port->ReadSettings(settings), RS232_SUCCESS);
    EXPECT_EQ(settings.BaudRate, 38400);
    EXPECT_EQ(settings.Parity, 'O');
    EXPECT_EQ(settings.WordLength, 7);
    EXPECT_EQ(settings.StopBits, 1);
    EXPECT_EQ(settings.Dtr, 1);
    EXPECT_EQ(settings.Rts, 0);
}

TEST_F(WindowsPortLine, HandshakeKeepsItsLine) {
    const auto port = Open(1);
    // While DTR/DSR handshaking is on, the line belongs to the handshake. Even -1, which elsewhere
    // just asks for the value, is refused.
    EXPECT_EQ(port->Dtr(0), RS232_HANDSHAKE_LINE_IN_USE);
    EXPECT_EQ(port->Dtr(-1), RS232_HANDSHAKE_LINE_IN_USE);
    Settings settings;
    port->ReadSettings(settings);
    EXPECT_EQ(settings.Dtr, 1) << "left as it was";
    // RTS is free as long as RTS/CTS handshaking is off, whatever DTR/DSR does; the next two calls
    // show it being taken.
    EXPECT_EQ(port->Rts(1), 1);
    EXPECT_EQ(port->RtsCtsHandshaking(1), 1);
    EXPECT_EQ(port->Rts(0), RS232_HANDSHAKE_LINE_IN_USE);
    EXPECT_EQ(port->DtrDsrHandshaking(0), 0);
    EXPECT_EQ(port->Dtr(0), 0);
    EXPECT_EQ(port->Dtr(5), 5) << "stored; any value but 1 drops the line";
    // Here -1 asks without changing and gives the 0 set three calls earlier.
    EXPECT_EQ(port->DtrDsrHandshaking(-1), 0);
}

TEST_F(WindowsPortLine, ReadsAndWritesOverTheLine) {
    LinePeer peer(pty, nullptr);
    const auto port = Open();
    EXPECT_EQ(port->Read(0), RS232_TIMEOUT) << "nothing there";

    const char text[] = "0123456789";
    EXPECT_EQ(port->Write(text, 10, 1000, "\r\n"), RS232_SUCCESS);
    ASSERT_TRUE(peer.AwaitReceived(12));
    const Bytes received = peer.Received();
    EXPECT_EQ(std::string(received.begin(), received.end()), "0123456789\r\n");
    char line[RS232_DEBUG_LINE_SIZE];
    port->FormatDebugOutput(line, 1);
    EXPECT_EQ(std::string(line).substr(0, 17), "Byte count:    12");

    // Sends from a second thread because the read without a limit holds this one until the byte
    // comes.
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        peer.Send({0xC3});
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port->Read(-1), 0xC3) << "-1 waits until the peer sends";
    // The clock starts after the thread does, so part of its 100 ms may already be gone; the 10 ms
    // of slack allow for that.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
    later.join();

    // Seven bytes go at once, but the read must stop behind the terminator: XYZ has to stay on the
    // line for the counts below.
    peer.Send({'O', 'K', '\r', '\n', 'X', 'Y', 'Z'});
    char answer[16] = {};
    EXPECT_EQ(port->Read(answer, sizeof answer, 1000, "\r\n"), RS232_SUCCESS);
    // The comparison needs a zero right after OK, so the terminator must not be left in the
    // buffer.
    EXPECT_STREQ(answer, "OK");
    // The last bytes may arrive a little after the read returns, so this polls for up to half a
    // second rather than checking once.
    for (int i = 0; i < 100 && port->RXUsedCount() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(port->RXUsedCount(), 3);
    // The port reckons with a receive buffer of 1024, less the 3 bytes waiting.
    EXPECT_EQ(port->RXSpaceFree(), 1021);
    EXPECT_EQ(port->FlushRXBuffer(), RS232_SUCCESS);
    EXPECT_EQ(port->RXUsedCount(), 0);
    EXPECT_EQ(port->FlushTXBuffer(), RS232_SUCCESS);
}

TEST_F(WindowsPortLine, LinesAPseudoTerminalLacks) {
    const auto port = Open();
    // A missing modem line reads as 0 and not as an error code, and the flag calls give 0 whatever
    // their argument, be it 1, 0 or -1.
    for (const auto& line : std::vector<std::function<int()>>{
             [&] { return port->CarrierDetect(); }, [&] { return port->RingIndicator(); },
             [&] { return port->ClearToSend(); }, [&] { return port->DataSetReady(); },
             [&] { return port->ParityErrorFlag(1); }, [&] { return port->BreakDetectFlag(-1); },
             [&] { return port->FramingErrorFlag(0); }, [&] { return port->HardwareOverrunFlag(1); },
             [&] { return port->SoftwareOverrunError(1); }})
        EXPECT_EQ(line(), 0);
    const auto start = std::chrono::steady_clock::now();
    // The call holds its caller for the whole break, which is what the time is measured for.
    EXPECT_EQ(port->Break(30), RS232_SUCCESS);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(29))
        << "to the millisecond tick";
}

TEST_F(WindowsPortLine, PutsTheLineBackWhenDestroyed) {
    // Sets line editing, echo, signals and carriage return translation, settings a raw serial port
    // has to change. Without them the comparison at the end could pass with nothing put back.
    termios cooked = pty.SlaveSettings();
    cooked.c_lflag |= ICANON | ECHO | ISIG;
    cooked.c_iflag |= ICRNL;
    cooked.c_cc[VMIN] = 1;
    pty.SetSlaveSettings(cooked);
    {
        // The inner block ends the port's life before the settings are compared, because the
        // destructor is what puts them back.
        const auto port = Open();
        ASSERT_EQ(port->ErrorStatus(), RS232_SUCCESS);
        EXPECT_EQ(pty.SlaveSettings().c_lflag & ICANON, 0u);
        // Moves the line further from its first state, so that the destructor must go back to what
        // it found on opening and not just undo the latest change.
        port->Configure(38400, 'O', 7, 2);
    }
    const termios after = pty.SlaveSettings();
    EXPECT_EQ(after.c_lflag, cooked.c_lflag);
    EXPECT_EQ(after.c_iflag, cooked.c_iflag);
    EXPECT_EQ(after.c_oflag, cooked.c_oflag);
    EXPECT_EQ(after.c_cflag, cooked.c_cflag);
    EXPECT_EQ(after.c_cc[VMIN], 1);
}

TEST_F(WindowsPortLine, PortInUse) {
    ComPort holder;
    ASSERT_TRUE(holder.Open("COM3"));
    // The constructor does not throw when COM3 is taken; the failure shows in ErrorStatus, which a
    // caller has to check.
    const auto port = Open();
    EXPECT_EQ(port->ErrorStatus(), RS232_PORT_NOT_FOUND);
    holder.Close();
    // The failed port is still alive here, so success also shows that it kept no hold on COM3. The
    // new port is a temporary and ends with this statement.
    EXPECT_EQ(Open()->ErrorStatus(), RS232_SUCCESS);
}

// A port that is not there: "Port not found" from every call, and in the first debug line.
TEST(WindowsPortMissing, EveryCallSaysPortNotFound) {
    struct stat info {};
    // Port 199 counts from 0 and is therefore COM200, which maps to ttyS199. On a machine that has
    // this device the test stops here, as the calls below would reach a real port.
    ASSERT_NE(stat("/dev/ttyS199", &info), 0) << "the test needs COM200 to be missing";
    WindowsPort port(199, 9600, 'E', 8, 1, 1, 0, 0, 0, 0);
    EXPECT_EQ(port.ErrorStatus(), RS232_PORT_NOT_FOUND);
    EXPECT_STREQ(port.ErrorName(port.ErrorStatus()), "Port not found");
    unsigned char buffer[4] = {};
    Settings settings;
    // Includes the calls that elsewhere just ask, with -1, and those the base answers, so that no
    // path hides the failed opening behind a 0, a time-out or "not supported".
    const std::vector<std::function<int()>> calls = {
        [&] { return port.ReadBytes(buffer, 1); },
        [&] { return port.WriteBytes(buffer, 1); },
        [&] { return port.GetByte(); },
        [&] { return port.PutByte(0x41); },
        [&] { return port.Configure(9600, 'E', 8, 1); },
        [&] { return port.TXFreeCount(); },
        [&] { return port.RXUsedCount(); },
        [&] { return port.CarrierDetect(); },
        [&] { return port.RingIndicator(); },
        [&] { return port.ClearToSend(); },
        [&] { return port.DataSetReady(); },
        [&] { return port.ParityErrorFlag(-1); },
        [&] { return port.BreakDetectFlag(-1); },
        [&] { return port.FramingErrorFlag(-1); },
        [&] { return port.HardwareOverrunFlag(-1); },
        [&] { return port.Break(1); },
        [&] { return port.SoftwareOverrunError(-1); },
        [&] { return port.XonXoffHandshaking(1); },
        [&] { return port.RtsCtsHandshaking(1); },
        [&] { return port.DtrDsrHandshaking(1); },
        [&] { return port.Dtr(1); },
        [&] { return port.Rts(1); },
        [&] { return port.RXSpaceFree(); },
        [&] { return port.TXSpaceUsed(); },
        [&] { return port.FlushRXBuffer(); },
        [&] { return port.FlushTXBuffer(); },
        [&] { return port.Read(0); },
        [&] { return port.Read(buffer, 4, 0); },
        [&] { return port.Read(buffer, 4, 0, "\r"); },
        [&] { return port.Write(0x41, 0); },
        [&] { return port.Write(buffer, 4, 0, nullptr); },
        [&] { return port.ReadSettings(settings); },
    };
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i](), RS232_PORT_NOT_FOUND) << "call " << i;
    char line[RS232_DEBUG_LINE_SIZE];
    // The debug lines are the exception: they still work on a port that failed to open, so the
    // reason can be shown.
    ASSERT_EQ(port.FormatDebugOutput(line, 0), RS232_SUCCESS);
    EXPECT_STREQ(line, "Base class: RS232  COM200  Status: Port not found                     ");
}

} // namespace
