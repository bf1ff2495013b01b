// Reader id 5: a reader behind the maker's "ase32.dll", on a serial or parallel port.
#pragma once

#include "corvane/smartcard/driver_functions.h"
#include "corvane/smartcard/driver_library.h"
#include "corvane/smartcard/terminal_api.h"

class KESTRIN32_API CSCReaderAse : public CSmartcardTerminalAPI {
public:
    // The port code: bit 0x10 set for a parallel port ("LPTn"), else a serial one ("COMn"), n in the low
    // four bits.
    explicit CSCReaderAse(unsigned short port = 0);
    ~CSCReaderAse() override;
    // A copy would power off the card and close the reader under the original.
    CSCReaderAse(const CSCReaderAse&) = delete;
    CSCReaderAse& operator=(const CSCReaderAse&) = delete;

    LONG GetID() override;
    LONG Init(unsigned short port) override;
    LONG Data(unsigned char* dad, unsigned char* sad, unsigned short lenc, unsigned char* command,
              unsigned short* lenr, unsigned char* response) override;
    LONG Close() override;
    LONG IsCardInserted() override;
    LONG IdentifyCard() override;

    // Nothing to do for this reader: powering the card up resets it.
    void Reset();

private:
    static constexpr int32_t kNoHandle = -1;

    void InitCard();
    LONG TransactT1(unsigned short lenc, unsigned char* command, unsigned short* lenr,
                    unsigned char* response);
    LONG TransferT0(unsigned short lenc, unsigned char* command, unsigned short* lenr,
                    unsigned char* response);

    DriverLibrary m_library;
    corvane::drivers::AseReaderOpenByPort m_openByPort;
    corvane::drivers::AseReaderClose m_closeReader;
    // Looked up with the others, never called.
    FARPROC m_getReadersCount;
    FARPROC m_enumReaders;
    corvane::drivers::AseGetCardStatus m_getCardStatus;
    corvane::drivers::AseCardPowerOn m_powerOn;
    corvane::drivers::AseCardPowerOff m_powerOff;
    corvane::drivers::AseT0CardRead m_t0Read;
    corvane::drivers::AseT0CardWrite m_t0Write;
    corvane::drivers::AseT1CardTransact m_t1Transact;
    corvane::drivers::AseGetTimeout m_getTimeout;
    corvane::drivers::AseSetTimeout m_setTimeout;
    int32_t m_reader = kNoHandle;
    int32_t m_card = kNoHandle;
    BYTE m_status[corvane::drivers::kAseStatusLength] = {};
};
