// Card type 2: Payflex cards, driven through any reader's Data operation. They hold no directory of the
// suite and no keybook; the format block lives in a record file of the master file.
#pragma once

#include "corvane/smartcard/card_base.h"

namespace corvane::smartcard {
class CardChannel;
} // namespace corvane::smartcard

class KESTRIN32_API CSCTPayflex : public CSCTCard {
public:
    explicit CSCTPayflex(CSmartcardTerminalAPI* reader);
    CSCTPayflex(const CSCTPayflex& other);
    CSCTPayflex& operator=(const CSCTPayflex& other);
    ~CSCTPayflex() override;

    int OstrelSetup(int size, const unsigned char* pin, int pinLen, const unsigned char* unblockPin,
                    int unblockLen) override;
    int RemoveOstrelSetup() override;
    int GetSerial(char* buffer, int size) override;
    unsigned long GetFlags() override;
    int CreateKey(const unsigned char* pin, int pinLen, const unsigned char* unblockPin,
                  int unblockLen) override;
    int UnblockKey(const unsigned char* unblockPin, int unblockLen, const unsigned char* newPin,
                   int newLen) override;
    int ChangeKey(const unsigned char* oldPin, int oldLen, const unsigned char* newPin, int newLen) override;
    int Verify(int which, const unsigned char* pin, int pinLen) override;
    int GetCardFreeSpace() override;
    int GetMaxKeybookSize() override;
    int WriteKeybookData(const unsigned char* data, int length, SmartcardProgressProc progress) override;
    int ReadKeybookData(unsigned char* data, int length, SmartcardProgressProc progress) override;
    int WriteFormatData(unsigned char* data, int length) override;
    int ReadFormatData(unsigned char* data, int length) override;

private:
    corvane::smartcard::CardChannel Card();
    int GotoRoot();
    int CreateFormatFile();
    int OpenFormatFile(int create);
};
