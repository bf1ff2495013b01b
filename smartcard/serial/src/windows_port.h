// The serial port on a COM port of the system. Not exported: the library makes it for its readers.
#pragma once

#include "corvane/devices/com_port.h"
#include "corvane/smartcard/serial/rs232.h"

class WindowsPort : public RS232 {
public:
    // Opens COM<port + 1> and puts the settings into force; a port that cannot be opened leaves the error
    // status RS232_PORT_NOT_FOUND, which every later call gives back.
    WindowsPort(unsigned port, long baudRate, char parity, int wordLength, int stopBits, int dtr, int rts,
                int xonXoff, int rtsCts, int dtrDsr);
    // Puts back the settings found at opening, drops DTR and closes.
    ~WindowsPort() override;
    WindowsPort(const WindowsPort&) = delete;
    WindowsPort& operator=(const WindowsPort&) = delete;

    int ReadBytes(void* buffer, unsigned count) override;
    int WriteBytes(const void* buffer, unsigned count) override;
    int GetByte() override;
    int PutByte(int byte) override;
    int Configure(long baudRate, int parity, int wordLength, int stopBits) override;
    int TXFreeCount() override;
    int RXUsedCount() override;
    int CarrierDetect() override;
    int RingIndicator() override;
    int ClearToSend() override;
    int DataSetReady() override;
    int ParityErrorFlag(int clear) override;
    int BreakDetectFlag(int clear) override;
    int FramingErrorFlag(int clear) override;
    int HardwareOverrunFlag(int clear) override;
    int Break(long milliseconds) override;
    int SoftwareOverrunError(int clear) override;
    int XonXoffHandshaking(int setting) override;
    int RtsCtsHandshaking(int setting) override;
    int DtrDsrHandshaking(int setting) override;
    int Dtr(int setting) override;
    int Rts(int setting) override;
    int RXSpaceFree() override;
    int TXSpaceUsed() override;
    int FlushRXBuffer() override;
    int FlushTXBuffer() override;
    const char* ErrorName(int code) override;
    // Waits a moment for input, so that the read loops do not spin.
    int IdleFunction() override;
    int FormatDebugOutput(char* buffer, int line) override;

private:
    // The queues, with the line errors since the last look added to the accumulated ones.
    COMSTAT LineStatus();
    int LineError(DWORD bit, int clear);
    int ModemLine(DWORD bit);
    int Handshake(int& field, int setting);
    int ControlLine(int& field, int handshake, int setting, DWORD on, DWORD off);
    int StoreSettings();

    int base_debug_line_count;
    DWORD line_errors = 0;
    DCB saved_dcb;
    DCB dcb;
    ComPort port;
};
