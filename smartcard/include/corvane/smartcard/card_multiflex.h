// Card types 3 and 4: Multiflex and Cryptoflex cards, driven through any reader's Data operation.
#pragma once

#include "corvane/smartcard/token_api.h"

#include <vector>

class KESTRIN32_API CSCTMultiflex : public CSmartcardTokenAPI {
public:
    explicit CSCTMultiflex(CSmartcardTerminalAPI* reader);
    CSCTMultiflex(const CSCTMultiflex& other);
    CSCTMultiflex& operator=(const CSCTMultiflex& other);
    ~CSCTMultiflex() override;

    int OstrelSetup(int size, const unsigned char* pin, int pinLen, const unsigned char* unblockPin,
                    int unblockLen) override;
    int RemoveOstrelSetup() override;
    int GetSerial(char* buffer, int size) override;
    unsigned long GetFlags() override;
    int GetMinPINLen() override;
    int GetMaxPINLen() override;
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

    void SetPIN(const unsigned char* pin, int length);
    void SetUnblockPIN(const unsigned char* pin, int length);

private:
    struct Answer;

    Answer Exchange(const BYTE* command, unsigned short length, unsigned short expected);
    Answer Select(WORD fileId);
    Answer ReadBinary(int offset, int length);
    Answer UpdateBinary(int offset, const BYTE* data, int length);
    Answer Create(const BYTE (&command)[21]);
    Answer PinCommand(BYTE cla, BYTE ins, const unsigned char* first, int firstLen,
                      const unsigned char* second, int secondLen);
    int ReplacePin(BYTE ins, const unsigned char* proof, int proofLen, const unsigned char* newPin,
                   int newLen);
    int WriteKeybookHeader(BYTE marker, int length);

    int GotoRoot();
    Answer GetResponse(BYTE length);
    void FindOstrelDirectory();
    int CreateOstrelDirectory(int size);
    int GotoOstrelDirectory();
    int CreateKeybookFile();
    int OpenKeybookFile();
    int CreateFormatFile();
    int OpenFormatFile(int create);

    std::vector<BYTE> m_pin;
    std::vector<BYTE> m_unblockPin;
    WORD m_directoryId = 0;
    int m_keybookCapacity = 0;
    int m_keybookLength = 0;
    int m_cardFreeSpace = -1;
    int m_directorySize = -1;
};

// The Cryptoflex card: the Multiflex behaviour under its own class.
class KESTRIN32_API CSCTCryptoflex : public CSCTMultiflex {
public:
    explicit CSCTCryptoflex(CSmartcardTerminalAPI* reader);
    ~CSCTCryptoflex() override;
};
