// Reader id 8: a reader behind the maker's "sdos32imp.dll", for T=0 cards.
#pragma once

#include "corvane/smartcard/driver_functions.h"
#include "corvane/smartcard/driver_library.h"
#include "corvane/smartcard/terminal_api.h"

class KESTRIN32_API CSCReaderSmarty : public CSmartcardTerminalAPI {
public:
    explicit CSCReaderSmarty(unsigned short port = 0);
    ~CSCReaderSmarty() override;
    // A copy would stop the reader and free the library under the original.
    CSCReaderSmarty(const CSCReaderSmarty&) = delete;
    CSCReaderSmarty& operator=(const CSCReaderSmarty&) = delete;

    LONG GetID() override;
    LONG Init(unsigned short port) override;
    LONG Data(unsigned char* dad, unsigned char* sad, unsigned short lenc, unsigned char* command,
              unsigned short* lenr, unsigned char* response) override;
    LONG Close() override;
    // The reader cannot tell: a card is taken to be there.
    LONG IsCardInserted() override;
    LONG IdentifyCard() override;

    // Resets the card, keeping its ATR.
    void Reset();

private:
    void SetTimeout();

    DriverLibrary m_library;
    corvane::drivers::SosCardReset m_cardReset;
    corvane::drivers::SosCardT0Init m_t0Init;
    corvane::drivers::SosCardT0Message m_t0Message;
    corvane::drivers::SosSetStopTimeout m_setStopTimeout;
    corvane::drivers::SosSetCardParameters m_setCardParameters;
};
