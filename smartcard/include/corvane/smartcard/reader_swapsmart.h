// Reader ids 2 and 3: a card terminal behind a CT-API driver library, unit 0 or 1.
#pragma once

#include "corvane/smartcard/driver_functions.h"
#include "corvane/smartcard/driver_library.h"
#include "corvane/smartcard/terminal_api.h"

#include <initializer_list>

class KESTRIN32_API CSCReaderSwapSmart : public CSmartcardTerminalAPI {
public:
    explicit CSCReaderSwapSmart(unsigned short unit = 0);
    ~CSCReaderSwapSmart() override;
    // A copy would close the terminal and free the library under the original.
    CSCReaderSwapSmart(const CSCReaderSwapSmart&) = delete;
    CSCReaderSwapSmart& operator=(const CSCReaderSwapSmart&) = delete;

    LONG GetID() override;
    LONG Init(unsigned short port) override;
    LONG Data(unsigned char* dad, unsigned char* sad, unsigned short lenc, unsigned char* command,
              unsigned short* lenr, unsigned char* response) override;
    LONG Close() override;
    LONG IsCardInserted() override;
    LONG IdentifyCard() override;

    // Resets the terminal and the card.
    void Reset();

private:
    // One command to the terminal (dad 1) with a 64-byte answer room; the answer's length, 0 when it failed.
    unsigned short Terminal(std::initializer_list<unsigned char> command, unsigned char* answer);

    DriverLibrary m_library;
    corvane::drivers::CtInit m_init;
    corvane::drivers::CtClose m_close;
    corvane::drivers::CtData m_data;
};
