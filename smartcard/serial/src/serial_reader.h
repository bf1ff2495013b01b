// Card readers on a serial port: the abstract reader and the reader that owns its port.
#pragma once

#include "corvane/base/types.h"
#include "corvane/smartcard/serial/rs232.h"

#include <functional>
#include <memory>

class SmartcardReader {
public:
    virtual ~SmartcardReader();
    // Resets the card: *length holds the answer buffer's size on entry and the answer's length on return.
    virtual int Reset(unsigned char* answer, DWORD* length) = 0;
    virtual int Open() = 0;
    virtual int Close() = 0;
    virtual unsigned char isCardInserted() = 0;
    virtual DWORD GetReaderCaps(DWORD tag, DWORD* value) = 0;
};

// Makes the port of a serial reader: the 0-based port number and the settings to open it with.
using SerialPortMaker = std::function<std::unique_ptr<RS232>(unsigned port, const Settings& settings)>;

class SerialReader : public SmartcardReader {
public:
    SerialReader(unsigned port, long baudRate, char parity, int wordLength, int stopBits, int dtr, int rts,
                 int xonXoff, int rtsCts, int dtrDsr);
    ~SerialReader() override;
    SerialReader(const SerialReader&) = delete;
    SerialReader& operator=(const SerialReader&) = delete;

    // Tag 0: value 0, result 0; any other tag: -1.
    DWORD GetReaderCaps(DWORD tag, DWORD* value) override;

    // The maker of every reader's port from now on; null restores the default, a WindowsPort.
    static void SetPortMaker(SerialPortMaker maker);

protected:
    std::unique_ptr<RS232> port;
};
