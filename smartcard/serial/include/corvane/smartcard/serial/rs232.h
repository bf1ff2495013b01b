// A serial port as the Argus 210 reader sees it: reads and writes with time-outs, the port's settings, modem
// lines and line errors, and a fixed set of result codes with their names.
#pragma once

#include "corvane/smartcard/export.h"

// Results of the port's operations: 0 success, -100 to -86 warnings, -200 to -191 errors. A negative error
// status makes every later call of the port give it back unchanged.
enum RS232Error : int {
    RS232_SUCCESS = 0,
    RS232_WARNING = -100,
    RS232_FUNCTION_NOT_SUPPORTED = -99,
    RS232_TIMEOUT = -98,
    RS232_ILLEGAL_BAUD_RATE = -97,
    RS232_ILLEGAL_PARITY = -96,
    RS232_ILLEGAL_WORD_LENGTH = -95,
    RS232_ILLEGAL_STOP_BITS = -94,
    RS232_ILLEGAL_LINE = -93,
    RS232_NO_MODEM_RESPONSE = -92,
    RS232_NO_TERMINATOR = -91,
    RS232_DTR_NOT_SUPPORTED = -90,
    RS232_RTS_NOT_SUPPORTED = -89,
    RS232_RTS_CTS_NOT_SUPPORTED = -88,
    RS232_DTR_DSR_NOT_SUPPORTED = -87,
    RS232_XON_XOFF_NOT_SUPPORTED = -86,
    RS232_ERROR = -200,
    RS232_IRQ_IN_USE = -199,
    RS232_PORT_NOT_FOUND = -198,
    RS232_PORT_IN_USE = -197,
    RS232_ILLEGAL_IRQ = -196,
    RS232_MEMORY_ALLOCATION_ERROR = -195,
    // The Windows port's own.
    RS232_BAD_DEFAULT_PARAMETERS = -194,
    RS232_PORT_NOT_OPEN = -193,
    RS232_PORT_ALREADY_OPEN = -192,
    RS232_HANDSHAKE_LINE_IN_USE = -191,
};

// A debug line written by FormatDebugOutput never takes more than this many bytes, its NUL included.
inline constexpr int RS232_DEBUG_LINE_SIZE = 128;

// The nine settings of a port; -1 is "unchanged" or "not known".
struct KESTRIN32_API Settings {
    long BaudRate = -1;
    char Parity = -1; // 'N', 'O', 'E', 'M' or 'S'
    int WordLength = -1;
    int StopBits = -1;
    int Dtr = -1;
    int Rts = -1;
    int XonXoff = -1;
    int RtsCts = -1;
    int DtrDsr = -1;

    // Replaces each setting whose argument is not -1; the parity upper-cased.
    void Adjust(long baudRate, int parity, int wordLength, int stopBits, int dtr, int rts, int xonXoff,
                int rtsCts, int dtrDsr);
};

class KESTRIN32_API RS232 {
public:
    virtual int ReadBytes(void* buffer, unsigned count) = 0;
    virtual int WriteBytes(const void* buffer, unsigned count) = 0;
    // A byte (0-255) or a negative code.
    virtual int GetByte() = 0;
    virtual int PutByte(int byte) = 0;
    virtual int Configure(long baudRate, int parity, int wordLength, int stopBits) = 0;
    virtual int TXFreeCount() = 0;
    virtual int RXUsedCount() = 0;
    // The modem lines: non-zero when on.
    virtual int CarrierDetect() = 0;
    virtual int RingIndicator() = 0;
    virtual int ClearToSend() = 0;
    virtual int DataSetReady() = 0;
    // Line errors as 0 or 1; a clear argument other than 0 and -1 clears the flag after reading it.
    virtual int ParityErrorFlag(int clear) = 0;
    virtual int BreakDetectFlag(int clear) = 0;
    virtual int FramingErrorFlag(int clear) = 0;
    virtual int HardwareOverrunFlag(int clear) = 0;
    virtual ~RS232();
    // The operations below answer "Function not supported" unless a port has them. A setting of -1 only
    // asks for the current value.
    virtual int Break(long milliseconds);
    virtual int SoftwareOverrunError(int clear);
    virtual int XonXoffHandshaking(int setting);
    virtual int RtsCtsHandshaking(int setting);
    virtual int DtrDsrHandshaking(int setting);
    virtual int Dtr(int setting);
    virtual int Rts(int setting);
    // Copies up to `count` received bytes without taking them: their number, or a negative code.
    virtual int Peek(void* buffer, unsigned count);
    virtual int RXSpaceFree();
    virtual int TXSpaceUsed();
    // Reads and drops what has arrived.
    virtual int FlushRXBuffer();
    virtual int FlushTXBuffer();
    virtual const char* ErrorName(int code);
    // Called between the tries of a read or write that waits; a negative result ends the wait with it.
    virtual int IdleFunction();
    // With a null buffer, the number of debug lines; else line `line` into `buffer`, which holds
    // RS232_DEBUG_LINE_SIZE bytes, or RS232_ILLEGAL_LINE for a line the port does not have.
    virtual int FormatDebugOutput(char* buffer, int line);

    // Waits up to `timeout` milliseconds (-1: without limit) for one byte: the byte or a negative code.
    int Read(long timeout);
    // Reads `count` bytes within `timeout`.
    int Read(void* buffer, unsigned count, long timeout);
    // Reads single bytes until `count` are in or the data ends with `terminator`, which is dropped.
    int Read(void* buffer, unsigned count, long timeout, const char* terminator);
    int Write(int byte, long timeout);
    // Writes `count` bytes (0: the text in `buffer`), then `terminator` when given, within `timeout`.
    int Write(const void* buffer, unsigned count, long timeout, const char* terminator);
    // The next received byte without taking it, or a negative code (RS232_TIMEOUT when none is there).
    int Peek();
    // The settings in force.
    int ReadSettings(Settings& settings);
    int ErrorStatus();
    int DebugLineCount();

protected:
    explicit RS232(int portNumber);

    int port_number; // 0 is COM1
    Settings saved_settings;
    Settings settings;
    int error_status = RS232_SUCCESS;
    int debug_line_count;
    int byte_count = 0;    // bytes moved by the last read or write
    long elapsed_time = 0; // milliseconds the last read or write took

private:
    template <class Attempt> int Retry(long timeout, Attempt attempt);
};
