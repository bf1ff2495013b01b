// Reader id 7: a reader behind its IFD handler "SmtCom32.dll".
#pragma once

#include "corvane/smartcard/driver_functions.h"
#include "corvane/smartcard/driver_library.h"
#include "corvane/smartcard/terminal_api.h"

class KESTRIN32_API CSCReaderSmartPort : public CSmartcardTerminalAPI {
public:
    explicit CSCReaderSmartPort(unsigned short port = 0);
    ~CSCReaderSmartPort() override;
    // A copy would power the card down and free the library under the original.
    CSCReaderSmartPort(const CSCReaderSmartPort&) = delete;
    CSCReaderSmartPort& operator=(const CSCReaderSmartPort&) = delete;

    LONG GetID() override;
    LONG Init(unsigned short port) override;
    LONG Data(unsigned char* dad, unsigned char* sad, unsigned short lenc, unsigned char* command,
              unsigned short* lenr, unsigned char* response) override;
    LONG Close() override;
    LONG IsCardInserted() override;
    LONG IdentifyCard() override;

    // Resets the card.
    void Reset();

private:
    // Tells the maker's other tools which kind of port the handler's channel is.
    void RecordSearchOrder();

    DriverLibrary m_library;
    corvane::drivers::IfdGetCapabilities m_getCapabilities;
    corvane::drivers::IfdSetCapabilities m_setCapabilities;
    corvane::drivers::IfdPowerIcc m_powerIcc;
    // Looked up with the others, never called; the escape function's presence says the handler can be told
    // about long commands.
    FARPROC m_getIccComError;
    corvane::drivers::IfdTransmit m_transmit;
    FARPROC m_escape;
};
