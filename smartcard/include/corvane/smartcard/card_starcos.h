// Card type 5: Starcos S21 cards, driven through any reader's Data operation. The card holder PIN and its
// unblock PIN are card keys; the suite's directory holds a keybook file as on Multiflex; there is no format
// block. The PINs kept from OstrelSetup serve no Starcos operation.
#pragma once

#include "corvane/smartcard/card_base.h"

namespace corvane::smartcard {
struct CardAnswer;
class CardChannel;
class KeybookFile;
} // namespace corvane::smartcard

class KESTRIN32_API CSCTStarcos : public CSCTDirectoryCard {
public:
    explicit CSCTStarcos(CSmartcardTerminalAPI* reader);
    CSCTStarcos(const CSCTStarcos& other);
    CSCTStarcos& operator=(const CSCTStarcos& other);
    ~CSCTStarcos() override;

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
    corvane::smartcard::KeybookFile Keybook();
    int ReplacePin(BYTE p1, BYTE p2, const unsigned char* proof, int proofLen, const unsigned char* newPin,
                   int newLen);
    int WritePinKey(BYTE id, BYTE use, BYTE limit, BYTE number, const unsigned char* pin, int pinLen);

    int GotoRoot();
    int TakeSelection(const corvane::smartcard::CardAnswer& selected, int& size);
    int CreateMF();
    void FindOstrelDirectory();
    int CreateOstrelDirectory(int size);
    int GotoOstrelDirectory();
    int OpenKeybookFile();
    void ForgetDirectory();

    WORD m_directoryId = 0;
    int m_keybookCapacity = 0;
    int m_keybookLength = 0;
    int m_cardFreeSpace = -1;
    int m_directorySize = -1;
};
