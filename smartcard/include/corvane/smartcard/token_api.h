// The abstract smart card: serial number, PINs, and the suite's directory with its keybook and format data.
#pragma once

#include "corvane/base/types.h"
#include "corvane/smartcard/export.h"

class CSmartcardTerminalAPI;

// Called after each keybook chunk with the bytes done so far and the total; its result is ignored.
using SmartcardProgressProc = int (*)(int done, int total);

class KESTRIN32_API CSmartcardTokenAPI {
public:
    // The reader is not owned and must outlive the card object.
    explicit CSmartcardTokenAPI(CSmartcardTerminalAPI* reader);
    virtual ~CSmartcardTokenAPI();

    virtual int OstrelSetup(int size, const unsigned char* pin, int pinLen, const unsigned char* unblockPin,
                            int unblockLen) = 0;
    virtual int RemoveOstrelSetup() = 0;
    virtual int GetSerial(char* buffer, int size);
    virtual unsigned long GetFlags() = 0;
    virtual int GetMinPINLen();
    virtual int GetMaxPINLen();
    virtual int CreateKey(const unsigned char* pin, int pinLen, const unsigned char* unblockPin,
                          int unblockLen);
    virtual int UnblockKey(const unsigned char* unblockPin, int unblockLen, const unsigned char* newPin,
                           int newLen);
    virtual int ChangeKey(const unsigned char* oldPin, int oldLen, const unsigned char* newPin, int newLen);
    virtual int Verify(int which, const unsigned char* pin, int pinLen);
    virtual int GetCardFreeSpace();
    virtual int GetMaxKeybookSize() = 0;
    virtual int WriteKeybookData(const unsigned char* data, int length, SmartcardProgressProc progress) = 0;
    virtual int ReadKeybookData(unsigned char* data, int length, SmartcardProgressProc progress) = 0;
    virtual int WriteFormatData(unsigned char* data, int length) = 0;
    virtual int ReadFormatData(unsigned char* data, int length) = 0;

protected:
    CSmartcardTerminalAPI* m_reader;
};
