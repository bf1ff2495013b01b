// A serial (COM) port: the Windows serial calls the suite's card readers make, carried out on a terminal
// device through termios. "COMn" (n from 1 to 256) names the device path held in the REG_SZ value "COMn"
// under HKEY_LOCAL_MACHINE\Software\Ostrel\Corvane\Serial Ports, else /dev/ttyS<n-1>.
//
// The line is raw (no echo, no translation, CLOCAL and CREAD) and never blocks on its own: reads follow the
// port's time-outs. termios cannot carry every setting of the device-control block: DTR/DSR handshaking and
// the XON/XOFF limits are kept and reported only, the DTR and RTS control fields change no line (only
// EscapeCommFunction does) unless they ask for RTS/CTS handshaking, and rates other than termios's standard
// ones and 1.5 stop bits are refused. Parity and RTS/CTS that a device cannot carry are dropped by it (a
// pseudo-terminal keeps no parity). Modem lines, line-error counts and breaks that a device does not have
// (a pseudo-terminal has none) read as 0 and setting them is accepted.
#pragma once

#include "corvane/base/types.h"

#include <memory>

inline constexpr DWORD MAXDWORD = 0xFFFFFFFF;

// DCB::Parity
inline constexpr BYTE NOPARITY = 0;
inline constexpr BYTE ODDPARITY = 1;
inline constexpr BYTE EVENPARITY = 2;
inline constexpr BYTE MARKPARITY = 3;
inline constexpr BYTE SPACEPARITY = 4;

// DCB::StopBits
inline constexpr BYTE ONESTOPBIT = 0;
inline constexpr BYTE ONE5STOPBITS = 1;
inline constexpr BYTE TWOSTOPBITS = 2;

// DCB::fDtrControl and DCB::fRtsControl
inline constexpr DWORD DTR_CONTROL_DISABLE = 0;
inline constexpr DWORD DTR_CONTROL_ENABLE = 1;
inline constexpr DWORD DTR_CONTROL_HANDSHAKE = 2;
inline constexpr DWORD RTS_CONTROL_DISABLE = 0;
inline constexpr DWORD RTS_CONTROL_ENABLE = 1;
inline constexpr DWORD RTS_CONTROL_HANDSHAKE = 2;

// EscapeCommFunction
inline constexpr DWORD SETRTS = 3;
inline constexpr DWORD CLRRTS = 4;
inline constexpr DWORD SETDTR = 5;
inline constexpr DWORD CLRDTR = 6;
inline constexpr DWORD SETBREAK = 8;
inline constexpr DWORD CLRBREAK = 9;

// PurgeComm
inline constexpr DWORD PURGE_TXABORT = 0x01;
inline constexpr DWORD PURGE_RXABORT = 0x02;
inline constexpr DWORD PURGE_TXCLEAR = 0x04;
inline constexpr DWORD PURGE_RXCLEAR = 0x08;

// GetCommModemStatus
inline constexpr DWORD MS_CTS_ON = 0x10;
inline constexpr DWORD MS_DSR_ON = 0x20;
inline constexpr DWORD MS_RING_ON = 0x40;
inline constexpr DWORD MS_RLSD_ON = 0x80;

// ClearCommError's line errors
inline constexpr DWORD CE_RXOVER = 0x01;
inline constexpr DWORD CE_OVERRUN = 0x02;
inline constexpr DWORD CE_RXPARITY = 0x04;
inline constexpr DWORD CE_FRAME = 0x08;
inline constexpr DWORD CE_BREAK = 0x10;

// The device-control block: the line settings of a port.
struct DCB {
    DWORD BaudRate = 0;
    BOOL fParity = FALSE; // check the parity of received bytes
    BOOL fOutxCtsFlow = FALSE;
    BOOL fOutxDsrFlow = FALSE;
    DWORD fDtrControl = DTR_CONTROL_DISABLE;
    DWORD fRtsControl = RTS_CONTROL_DISABLE;
    BOOL fOutX = FALSE; // XON/XOFF on what is sent
    BOOL fInX = FALSE;  // XON/XOFF on what is received
    WORD XonLim = 0;
    WORD XoffLim = 0;
    BYTE ByteSize = 8;
    BYTE Parity = NOPARITY;
    BYTE StopBits = ONESTOPBIT;
    char XonChar = 0x11;
    char XoffChar = 0x13;
};

// Read and write time-outs in milliseconds. A read interval of MAXDWORD with both read totals 0 returns at
// once with what has arrived; otherwise a read waits up to multiplier * count + constant for every byte
// (0 and 0: without limit), and a write likewise.
struct COMMTIMEOUTS {
    DWORD ReadIntervalTimeout = 0;
    DWORD ReadTotalTimeoutMultiplier = 0;
    DWORD ReadTotalTimeoutConstant = 0;
    DWORD WriteTotalTimeoutMultiplier = 0;
    DWORD WriteTotalTimeoutConstant = 0;
};

// The queues of a port: bytes received and not yet read, bytes written and not yet sent.
struct COMSTAT {
    DWORD cbInQue = 0;
    DWORD cbOutQue = 0;
};

class ComPort {
public:
    ComPort();
    // Closes the port.
    virtual ~ComPort();
    ComPort(const ComPort&) = delete;
    ComPort& operator=(const ComPort&) = delete;

    // CreateFileA on a COM port: read and write, no sharing, the port must exist. FALSE with
    // ERROR_FILE_NOT_FOUND for a name that is not "COMn", a device path that is not absolute, a missing
    // device or one that is not a terminal; ERROR_ACCESS_DENIED when another opener holds the port.
    virtual BOOL Open(const char* name);
    // Puts back the terminal settings and the DTR and RTS lines found at Open, then closes; TRUE when the
    // port was open.
    virtual BOOL Close();
    virtual bool IsOpen() const;

    virtual BOOL GetCommState(DCB* dcb);
    // FALSE with ERROR_INVALID_PARAMETER, changing nothing, for a rate, word length, parity or stop bits
    // that termios cannot carry.
    virtual BOOL SetCommState(const DCB* dcb);
    virtual BOOL SetCommTimeouts(const COMMTIMEOUTS* timeouts);
    // TRUE also when fewer bytes than asked came or went within the time-outs; *done tells how many.
    virtual BOOL ReadFile(void* buffer, DWORD count, DWORD* done);
    virtual BOOL WriteFile(const void* buffer, DWORD count, DWORD* done);
    // The line errors counted since the last call (CE_ bits), and the queues.
    virtual BOOL ClearCommError(DWORD* errors, COMSTAT* status);
    // The MS_ bits of the lines that are on.
    virtual BOOL GetCommModemStatus(DWORD* status);
    virtual BOOL EscapeCommFunction(DWORD function);
    virtual BOOL PurgeComm(DWORD flags);
    virtual BOOL SetCommBreak();
    virtual BOOL ClearCommBreak();

    // Gives the processor away until a byte has arrived or `milliseconds` have passed, so that waiting
    // loops do not spin; FALSE when the port is not open.
    virtual BOOL WaitForInput(DWORD milliseconds);

private:
    struct Line;
    BOOL LineRequest(unsigned long request, int lines);

    std::unique_ptr<Line> m_line; // null while closed
    COMMTIMEOUTS m_timeouts;
};
