/*
 * Drives a Windows COM port beneath the retry loops of RS232. The constructor opens the port,
 * makes its reads return at once, saves its state block and applies the caller's settings; the
 * destructor puts the saved block back. Reads and writes here make a single attempt and report a
 * short transfer as a time-out, which the base then repeats. Configure and the handshake calls
 * change settings first and then write them through dcb to the port. Line errors gather in
 * line_errors until a caller clears them, and a failed set-up is kept in error_status, which later
 * operations check first.
 */
#include "windows_port.h"

#include "error_names.h"
#include "serial_clock.h"
#include "windows_port_settings.h"

#include <cstdint>
#include <cstdio>
#include <string>

using corvane::smartcard::putSettings;
using corvane::smartcard::serialTickCount;
using corvane::smartcard::settingsOfBlock;
using corvane::smartcard::windowsPortErrorText;

namespace {

// What the queue counts are taken from.
constexpr int kQueueSize = 1024;
// The Windows port's debug lines after its base's.
constexpr int kOwnDebugLines = 7;
// How long IdleFunction waits for input.
constexpr DWORD kIdleWait = 1;

} // namespace

WindowsPort::WindowsPort(unsigned port, long baudRate, char parity, int wordLength, int stopBits, int dtr,
                         int rts, int xonXoff, int rtsCts, int dtrDsr)
    : RS232(int(port)), base_debug_line_count(RS232::FormatDebugOutput(nullptr, 0)) {
    // The total builds on base_debug_line_count, which the initializer list has already set: 4 + 7
    // = 11.
    debug_line_count = WindowsPort::FormatDebugOutput(nullptr, 0);
    // The port number counts from 0, so port 0 opens COM1.
    const std::string name = "COM" + std::to_string(int(port) + 1);
    if (!this->port.Open(name.c_str())) {
        error_status = RS232_PORT_NOT_FOUND;
        return;
    }
    // MAXDWORD with two zero read members makes ReadFile return at once with whatever is waiting,
    // so the base's Retry alone decides how long a read lasts. The zero write members set no write
    // time-out.
    const COMMTIMEOUTS atOnce{MAXDWORD, 0, 0, 0, 0};
    if (!this->port.SetCommTimeouts(&atOnce) || !this->port.GetCommState(&dcb)) {
        error_status = RS232_ERROR;
        return;
    }
    settings = settingsOfBlock(dcb);
    // The saved copies must be taken before Adjust; taken later, the destructor would restore this
    // object's settings instead of those found on the port.
    saved_settings = settings;
    saved_dcb = dcb;
    settings.Adjust(baudRate, parity, wordLength, stopBits, dtr, rts, xonXoff, rtsCts, dtrDsr);
    StoreSettings();
}

WindowsPort::~WindowsPort() {
    // After a failed set-up saved_dcb was never filled, so it must not be written to the port.
    if (error_status != RS232_SUCCESS)
        return;
    port.SetCommState(&saved_dcb);
    // DTR is dropped after the block is restored, because the block's own DTR control can raise
    // the line.
    port.EscapeCommFunction(CLRDTR);
    port.Close();
}

// The block with the settings, the DTR and RTS lines as they ask, written to the port: 0, the first fault
// in the settings, or RS232_ERROR when the port refuses the block.
int WindowsPort::StoreSettings() {
    // A fault does not stop the write: the block goes to the port as putSettings left it, and the
    // fault is returned afterwards unless the port refuses the block.
    const int fault = putSettings(settings, dcb);
    // Values other than 0 and 1 send no direct command to the line.
    if (settings.Rts == 0 || settings.Rts == 1)
        port.EscapeCommFunction(settings.Rts ? SETRTS : CLRRTS);
    if (settings.Dtr == 0 || settings.Dtr == 1)
        port.EscapeCommFunction(settings.Dtr ? SETDTR : CLRDTR);
    if (!port.SetCommState(&dcb))
        return RS232_ERROR;
    return fault;
}

COMSTAT WindowsPort::LineStatus() {
    COMSTAT status;
    DWORD errors = 0;
    if (port.ClearCommError(&errors, &status))
        line_errors |= errors;
    return status;
}

int WindowsPort::ReadBytes(void* buffer, unsigned count) {
    if (error_status < 0)
        return error_status;
    // Called for its effect: it collects pending errors and clears them, since an uncleared error
    // can block further reads when the port aborts on errors.
    LineStatus();
    DWORD done = 0;
    if (!port.ReadFile(buffer, count, &done)) {
        // A failed read counts as a time-out, so the base tries again until its time is up; the -1
        // tells its loops to add no bytes.
        byte_count = -1;
        return RS232_TIMEOUT;
    }
    byte_count = int(done);
    // With 3 of 8 bytes read, the answer is a time-out and byte_count is 3, from which the base's
    // block read continues.
    return done < count ? RS232_TIMEOUT : RS232_SUCCESS;
}

int WindowsPort::WriteBytes(const void* buffer, unsigned count) {
    if (error_status < 0)
        return error_status;
    DWORD done = 0;
    if (!port.WriteFile(buffer, count, &done)) {
        byte_count = -1;
        return RS232_TIMEOUT;
    }
    byte_count = int(done);
    return done < count ? RS232_TIMEOUT : RS232_SUCCESS;
}

int WindowsPort::GetByte() {
    if (error_status < 0)
        return error_status;
    LineStatus();
    unsigned char byte = 0;
    DWORD done = 0;
    const bool read = port.ReadFile(&byte, 1, &done);
    byte_count = read ? int(done) : 0;
    // A byte comes back as 0 to 255, so a received zero stays distinct from a time-out.
    return read && done == 1 ? int(byte) : int(RS232_TIMEOUT);
}

int WindowsPort::PutByte(int byte) {
    if (error_status < 0)
        return error_status;
    const unsigned char value = static_cast<unsigned char>(byte);
    DWORD done = 0;
    return port.WriteFile(&value, 1, &done) && done == 1 ? RS232_SUCCESS : RS232_TIMEOUT;
}

int WindowsPort::Configure(long baudRate, int parity, int wordLength, int stopBits) {
    if (error_status < 0)
        return error_status;
    // The five -1 values keep the DTR, RTS and handshake settings as they are.
    settings.Adjust(baudRate, parity, wordLength, stopBits, -1, -1, -1, -1, -1);
    return StoreSettings();
}

int WindowsPort::TXFreeCount() {
    // Free space is worked out from kQueueSize, not asked of the driver: 24 bytes waiting to go
    // give 1000.
    return error_status < 0 ? error_status : kQueueSize - int(LineStatus().cbOutQue);
}

int WindowsPort::RXSpaceFree() {
    return error_status < 0 ? error_status : kQueueSize - int(LineStatus().cbInQue);
}

int WindowsPort::RXUsedCount() {
    return error_status < 0 ? error_status : int(LineStatus().cbInQue);
}

int WindowsPort::TXSpaceUsed() {
    return error_status < 0 ? error_status : int(LineStatus().cbOutQue);
}

int WindowsPort::ModemLine(DWORD bit) {
    if (error_status < 0)
        return error_status;
    DWORD status = 0;
    port.GetCommModemStatus(&status);
    // The result is the masked bit, not 1: a raised CTS gives MS_CTS_ON, 0x10. Callers should test
    // for non-zero.
    return int(status & bit);
}

int WindowsPort::CarrierDetect() {
    return ModemLine(MS_RLSD_ON);
}

int WindowsPort::RingIndicator() {
    return ModemLine(MS_RING_ON);
}

int WindowsPort::ClearToSend() {
    return ModemLine(MS_CTS_ON);
}

int WindowsPort::DataSetReady() {
    return ModemLine(MS_DSR_ON);
}

int WindowsPort::LineError(DWORD bit, int clear) {
    if (error_status < 0)
        return error_status;
    LineStatus();
    // The flag is read before it is cleared, so the caller learns the state up to this call. Both
    // 0 and -1 leave it set.
    const int on = (line_errors & bit) ? 1 : 0;
    if (clear != 0 && clear != -1)
        line_errors &= ~bit;
    return on;
}

int WindowsPort::ParityErrorFlag(int clear) {
    return LineError(CE_RXPARITY, clear);
}

int WindowsPort::BreakDetectFlag(int clear) {
    return LineError(CE_BREAK, clear);
}

int WindowsPort::FramingErrorFlag(int clear) {
    return LineError(CE_FRAME, clear);
}

int WindowsPort::HardwareOverrunFlag(int clear) {
    return LineError(CE_OVERRUN, clear);
}

int WindowsPort::SoftwareOverrunError(int clear) {
    return LineError(CE_RXOVER, clear);
}

int WindowsPort::Break(long milliseconds) {
    if (error_status < 0)
        return error_status;
    port.SetCommBreak();
    const DWORD start = serialTickCount();
    // Each pass waits briefly for input instead of spinning; a length of zero or less skips the
    // loop.
    while (int64_t(serialTickCount() - start) < milliseconds)
        IdleFunction();
    port.ClearCommBreak();
    return RS232_SUCCESS;
}

int WindowsPort::Handshake(int& field, int setting) {
    if (error_status < 0)
        return error_status;
    if (setting != -1) {
        // field refers into settings, so StoreSettings picks the change up; any non-zero setting
        // is stored as 1, and -1 just asks.
        field = setting != 0;
        StoreSettings();
    }
    return field;
}

int WindowsPort::XonXoffHandshaking(int setting) {
    return Handshake(settings.XonXoff, setting);
}

int WindowsPort::RtsCtsHandshaking(int setting) {
    return Handshake(settings.RtsCts, setting);
}

int WindowsPort::DtrDsrHandshaking(int setting) {
    return Handshake(settings.DtrDsr, setting);
}

// A modem-control line that its handshake, when on, keeps for itself.
int WindowsPort::ControlLine(int& field, int handshake, int setting, DWORD on, DWORD off) {
    if (error_status < 0)
        return error_status;
    // While the handshake is on, a query with -1 is refused as well.
    if (handshake > 0)
        return RS232_HANDSHAKE_LINE_IN_USE;
    if (setting != -1) {
        field = setting;
        port.EscapeCommFunction(setting == 1 ? on : off);
    }
    return field;
}

int WindowsPort::Dtr(int setting) {
    return ControlLine(settings.Dtr, settings.DtrDsr, setting, SETDTR, CLRDTR);
}

int WindowsPort::Rts(int setting) {
    return ControlLine(settings.Rts, settings.RtsCts, setting, SETRTS, CLRRTS);
}

int WindowsPort::FlushRXBuffer() {
    if (error_status < 0)
        return error_status;
    port.PurgeComm(PURGE_RXABORT | PURGE_RXCLEAR);
    return RS232_SUCCESS;
}

int WindowsPort::FlushTXBuffer() {
    if (error_status < 0)
        return error_status;
    return port.PurgeComm(PURGE_TXABORT | PURGE_TXCLEAR) ? RS232_SUCCESS : RS232_ERROR;
}

const char* WindowsPort::ErrorName(int code) {
    // This port's own texts take precedence over the shared ones.
    if (const char* text = windowsPortErrorText(code))
        return text;
    const char* text = corvane::smartcard::rs232ErrorText(code);
    return text ? text : "Undefined error";
}

int WindowsPort::IdleFunction() {
    // The wait ends early when input arrives, so Retry neither spins nor sleeps past a byte.
    port.WaitForInput(kIdleWait);
    return RS232_SUCCESS;
}

int WindowsPort::FormatDebugOutput(char* buffer, int line) {
    if (!buffer)
        return base_debug_line_count + kOwnDebugLines;
    if (line < base_debug_line_count)
        return RS232::FormatDebugOutput(buffer, line);
    switch (line - base_debug_line_count) {
    case 0:
        // The -1 arguments here and in the next line read the error flags without clearing them,
        // so showing debug output loses no error.
        std::snprintf(buffer, RS232_DEBUG_LINE_SIZE,
                      "Derived class: WindowsPort  Ri: %2d  Cts: %2d  Cd: %2d  Dsr: %2d  RX Overrun: %d",
                      RingIndicator(), ClearToSend(), CarrierDetect(), DataSetReady(),
                      SoftwareOverrunError(-1));
        return RS232_SUCCESS;
    case 1:
        std::snprintf(buffer, RS232_DEBUG_LINE_SIZE,
                      "TX Used: %5d   RX Free: %5d  Parity Err: %d  Break: %d  Overrun: %d  Framing Err: %d",
                      TXSpaceUsed(), RXSpaceFree(), ParityErrorFlag(-1), BreakDetectFlag(-1),
                      HardwareOverrunFlag(-1), FramingErrorFlag(-1));
        return RS232_SUCCESS;
    case 5:
        std::snprintf(
            buffer, RS232_DEBUG_LINE_SIZE,
            "DCB: fDtrflow: %1d  fRtsflow: %1d  XonChar: %02x  XoffChar: %02x  XonLim: %04x  XoffLim: %04x",
            int(dcb.fDtrControl), int(dcb.fRtsControl), unsigned(static_cast<unsigned char>(dcb.XonChar)),
            unsigned(static_cast<unsigned char>(dcb.XoffChar)), unsigned(dcb.XonLim), unsigned(dcb.XoffLim));
        return RS232_SUCCESS;
    case 2:
    case 3:
    case 4:
    case kOwnDebugLines - 1:
        buffer[0] = '\0';
        return RS232_SUCCESS;
    default:
        return RS232_ILLEGAL_LINE;
    }
}
