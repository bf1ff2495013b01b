// The serial port base: the time-out loops every read and write runs, the settings record, the operations a
// port may lack, and the base's debug lines.
#include "corvane/smartcard/serial/rs232.h"

#include "error_names.h"
#include "serial_clock.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

using corvane::smartcard::rs232ErrorText;
using corvane::smartcard::serialTickCount;

void Settings::Adjust(long baudRate, int parity, int wordLength, int stopBits, int dtr, int rts, int xonXoff,
                      int rtsCts, int dtrDsr) {
    // A value of -1 means "leave the field alone", so a call can change one setting and pass -1
    // for the rest.
    const auto adjust = [](auto& field, auto value) {
        if (value != -1)
            field = value;
    };
    adjust(BaudRate, baudRate);
    // Parity is stored in upper case, so 'e' becomes 'E'. The cast to unsigned char keeps the
    // argument in the range toupper accepts.
    if (parity != -1)
        Parity = static_cast<char>(std::toupper(static_cast<unsigned char>(parity)));
    adjust(WordLength, wordLength);
    adjust(StopBits, stopBits);
    adjust(Dtr, dtr);
    adjust(Rts, rts);
    adjust(XonXoff, xonXoff);
    adjust(RtsCts, rtsCts);
    adjust(DtrDsr, dtrDsr);
}

// Called with a null buffer, FormatDebugOutput returns the number of base lines, 4; a derived port
// that adds lines raises debug_line_count in its own constructor.
RS232::RS232(int portNumber)
    : port_number(portNumber), debug_line_count(RS232::FormatDebugOutput(nullptr, 0)) {}

RS232::~RS232() = default;

// Repeats `attempt` while it answers "Timeout", until `timeout` milliseconds have passed (-1: without limit),
// calling IdleFunction between the tries; the last answer, or the idle function's negative one. Keeps the
// time spent in elapsed_time.
template <class Attempt> int RS232::Retry(long timeout, Attempt attempt) {
    const DWORD start = serialTickCount();
    int result = RS232_SUCCESS;
    for (;;) {
        result = attempt();
        if (result != RS232_TIMEOUT)
            break;
        // The check follows the attempt, so a timeout of 0 still gives one try. The unsigned
        // subtraction survives a wrap of the tick count: a start of 0xFFFFFFF0 and a present count
        // of 0x10 give 32.
        if (timeout != -1 && int64_t(serialTickCount() - start) >= timeout)
            break;
        // A negative idle result replaces the time-out as the answer, which lets a derived port
        // break off a wait, even one without limit.
        const int idle = IdleFunction();
        if (idle < 0) {
            result = idle;
            break;
        }
    }
    elapsed_time = long(serialTickCount() - start);
    return result;
}

int RS232::Read(long timeout) {
    byte_count = 0;
    elapsed_time = 0;
    // The count and time are cleared before this test, so a call refused because of the port's
    // state does not leave the previous call's figures behind.
    if (error_status < 0)
        return error_status;
    const int result = Retry(timeout, [this] { return GetByte(); });
    if (result < 0)
        return result;
    byte_count = 1;
    return result;
}

int RS232::Write(int byte, long timeout) {
    byte_count = 0;
    elapsed_time = 0;
    if (error_status < 0)
        return error_status;
    const int result = Retry(timeout, [&] { return PutByte(byte); });
    if (result < 0)
        return result;
    byte_count = 1;
    return RS232_SUCCESS;
}

int RS232::Read(void* buffer, unsigned count, long timeout) {
    byte_count = 0;
    elapsed_time = 0;
    if (error_status < 0)
        return error_status;
    auto* bytes = static_cast<unsigned char*>(buffer);
    unsigned got = 0;
    const int result = Retry(timeout, [&] {
        const int answer = ReadBytes(bytes + got, count - got);
        // ReadBytes reports a short read as a time-out and leaves its size in byte_count, so the
        // next try continues behind it. For a count of 10, tries of 4, 3 and 3 bytes take got to
        // 4, 7 and 10. A byte_count of -1 after a failed read adds nothing.
        got = answer == RS232_SUCCESS ? count : got + unsigned(byte_count > 0 ? byte_count : 0);
        return answer;
    });
    // The tries left their own partial counts in byte_count; callers get the total instead, after
    // a time-out too.
    byte_count = int(got);
    return result;
}

int RS232::Write(const void* buffer, unsigned count, long timeout, const char* terminator) {
    byte_count = 0;
    elapsed_time = 0;
    if (error_status < 0)
        return error_status;
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    // A count of 0 means that the buffer is a NUL-terminated string, so raw bytes need their real
    // count.
    if (count == 0)
        count = unsigned(std::strlen(static_cast<const char*>(buffer)));
    const unsigned total = count + unsigned(terminator ? std::strlen(terminator) : 0);
    unsigned sent = 0;
    // The buffer and then the terminator, as one run of bytes.
    const int result = Retry(timeout, [&] {
        int answer = RS232_SUCCESS;
        while (sent < total && answer == RS232_SUCCESS) {
            const bool inBuffer = sent < count;
            const auto* from =
                inBuffer ? bytes + sent : reinterpret_cast<const unsigned char*>(terminator) + (sent - count);
            // A block never crosses from the buffer into the terminator. For "AB" and "\r\n" the
            // total is 4: two bytes go from the buffer, then two from the terminator. If just one
            // of those goes out, sent is 3 and the next try starts at the "\n".
            const unsigned left = (inBuffer ? count : total) - sent;
            answer = WriteBytes(from, left);
            sent += answer == RS232_SUCCESS ? left : unsigned(byte_count > 0 ? byte_count : 0);
        }
        return answer;
    });
    byte_count = int(sent);
    if (result < 0 && result != RS232_TIMEOUT)
        return result;
    // A time-out is judged by the bytes sent: if the last try completed the run, the write
    // succeeded even though that try answered "Timeout".
    return sent < total ? int(RS232_TIMEOUT) : int(RS232_SUCCESS);
}

int RS232::Read(void* buffer, unsigned count, long timeout, const char* terminator) {
    byte_count = 0;
    elapsed_time = 0;
    if (error_status < 0)
        return error_status;
    auto* bytes = static_cast<unsigned char*>(buffer);
    const size_t terminatorLength = terminator ? std::strlen(terminator) : 0;
    unsigned kept = 0;
    // The test looks at the end of all bytes kept so far, so a terminator that arrives split over
    // two tries is still found. With a null or empty terminator it is never true, and the read
    // runs to count.
    const auto ended = [&] {
        return terminatorLength != 0 && kept >= terminatorLength &&
               std::memcmp(bytes + kept - terminatorLength, terminator, terminatorLength) == 0;
    };
    const int result = Retry(timeout, [&] {
        while (kept < count && !ended()) {
            // Single-byte reads stop right behind the terminator and leave what follows it in the
            // port for the next read.
            const int byte = GetByte();
            if (byte < 0)
                return byte;
            bytes[kept++] = static_cast<unsigned char>(byte);
        }
        return int(RS232_SUCCESS);
    });
    // For "OK\r\n" ended by "\r\n", kept falls from 4 to 2 and bytes[2] becomes NUL. The NUL takes
    // the terminator's place, so it needs no extra room. When no terminator was found, none is
    // written and byte_count alone marks the end.
    if (ended()) {
        kept -= unsigned(terminatorLength);
        bytes[kept] = '\0';
    }
    byte_count = int(kept);
    return result < 0 ? result : int(RS232_SUCCESS);
}

int RS232::Peek() {
    if (error_status < 0)
        return error_status;
    unsigned char byte = 0;
    const int peeked = Peek(&byte, 1);
    if (peeked < 0)
        return peeked;
    // Finding nothing has to be told apart from a waiting zero byte, so it is reported as a
    // time-out.
    return peeked == 0 ? int(RS232_TIMEOUT) : int(byte);
}

int RS232::ReadSettings(Settings& current) {
    // The copy comes before the error test, so current is filled even when the result is an error.
    current = settings;
    return error_status < 0 ? error_status : int(RS232_SUCCESS);
}

int RS232::ErrorStatus() {
    return error_status;
}

int RS232::DebugLineCount() {
    return debug_line_count;
}

// From here to TXSpaceUsed, the defaults ignore their arguments and fail with one code until a
// derived port overrides them.
int RS232::Break(long) {
    return RS232_FUNCTION_NOT_SUPPORTED;
}

int RS232::SoftwareOverrunError(int) {
    return RS232_FUNCTION_NOT_SUPPORTED;
}

int RS232::XonXoffHandshaking(int) {
    return RS232_FUNCTION_NOT_SUPPORTED;
}

int RS232::RtsCtsHandshaking(int) {
    return RS232_FUNCTION_NOT_SUPPORTED;
}

int RS232::DtrDsrHandshaking(int) {
    return RS232_FUNCTION_NOT_SUPPORTED;
}

int RS232::Dtr(int) {
    return RS232_FUNCTION_NOT_SUPPORTED;
}

int RS232::Rts(int) {
    return RS232_FUNCTION_NOT_SUPPORTED;
}

int RS232::Peek(void*, unsigned) {
    return RS232_FUNCTION_NOT_SUPPORTED;
}

int RS232::RXSpaceFree() {
    return RS232_FUNCTION_NOT_SUPPORTED;
}

int RS232::TXSpaceUsed() {
    return RS232_FUNCTION_NOT_SUPPORTED;
}

// Works for a port without a purge of its own. A timeout of 0 gives each Read one try; 70 waiting
// bytes may go as 32, 32 and 6, and the empty read after them ends the loop. A port in error
// leaves byte_count at 0 and ends it at once.
int RS232::FlushRXBuffer() {
    unsigned char block[32];
    do {
        Read(block, sizeof block, 0);
    } while (byte_count > 0);
    return RS232_SUCCESS;
}

int RS232::FlushTXBuffer() {
    return RS232_FUNCTION_NOT_SUPPORTED;
}

// The fallback text keeps the result non-null, as the %s in the debug line needs.
const char* RS232::ErrorName(int code) {
    const char* text = rs232ErrorText(code);
    return text ? text : "???";
}

int RS232::IdleFunction() {
    return RS232_SUCCESS;
}

// A null buffer asks for the number of lines; otherwise the buffer must hold RS232_DEBUG_LINE_SIZE
// characters.
int RS232::FormatDebugOutput(char* buffer, int line) {
    constexpr int kLines = 4;
    if (!buffer)
        return kLines;
    const Settings& saved = saved_settings;
    const Settings& now = settings;
    switch (line) {
    case 0:
        // Port numbers count from 0, so port 0 is shown as COM1.
        std::snprintf(buffer, RS232_DEBUG_LINE_SIZE, "Base class: RS232  COM%-2d  Status: %-35.35s",
                      port_number + 1, ErrorName(error_status));
        return RS232_SUCCESS;
    case 1:
        std::snprintf(buffer, RS232_DEBUG_LINE_SIZE,
                      "Byte count: %5u  Elapsed time: %9ld  TX Free: %5u  RX Used: %5u", unsigned(byte_count),
                      elapsed_time, unsigned(TXFreeCount()), unsigned(RXUsedCount()));
        return RS232_SUCCESS;
    case 2:
        std::snprintf(buffer, RS232_DEBUG_LINE_SIZE,
                      "Saved port: %6ld,%c,%2d,%2d  DTR,RTS: %2d,%2d  XON/OFF,RTS/CTS,DTR/DSR: %2d,%2d,%2d",
                      saved.BaudRate, saved.Parity, saved.WordLength, saved.StopBits, saved.Dtr, saved.Rts,
                      saved.XonXoff, saved.RtsCts, saved.DtrDsr);
        return RS232_SUCCESS;
    case 3:
        std::snprintf(buffer, RS232_DEBUG_LINE_SIZE,
                      "Current port: %6ld,%c,%1d,%1d  DTR,RTS: %2d,%2d  XON/OFF,RTS/CTS,DTR/DSR: %2d,%2d,%2d",
                      now.BaudRate, now.Parity, now.WordLength, now.StopBits, now.Dtr, now.Rts, now.XonXoff,
                      now.RtsCts, now.DtrDsr);
        return RS232_SUCCESS;
    default:
        return RS232_ILLEGAL_LINE;
    }
}
