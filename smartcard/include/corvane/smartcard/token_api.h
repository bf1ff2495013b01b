// The abstract smart card: serial number, PINs, and the suite's directory with its keybook and format data.
#pragma once

#include "corvane/base/types.h"
#include "corvane/smartcard/export.h"

class CSmartcardTerminalAPI;

// The bits of GetFlags: which services of this interface a card class offers. The word is fixed for each
// class and no caller of the suite reads it; each class builds it from these names.
enum : unsigned long {
    // OstrelSetup and RemoveOstrelSetup create and delete the suite's directory.
    SCT_CAP_SUITE_DIRECTORY = 0x001,
    // The suite's directory holds a keybook file.
    SCT_CAP_KEYBOOK = 0x002,
    // The format block is a file of the master file.
    SCT_CAP_FORMAT_IN_MASTER_FILE = 0x004,
    // WriteFormatData and ReadFormatData keep the 8-byte format block.
    SCT_CAP_FORMAT_BLOCK = 0x008,
    SCT_CAP_SERIAL = 0x010,
    SCT_CAP_VERIFY_PIN = 0x020,
    SCT_CAP_CHANGE_PIN = 0x040,
    SCT_CAP_UNBLOCK_PIN = 0x080,
    // GetCardFreeSpace reads the card's free bytes.
    SCT_CAP_FREE_SPACE = 0x100,
    // The format block is a file of the suite's directory.
    SCT_CAP_FORMAT_IN_SUITE_DIRECTORY = 0x200,
};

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
