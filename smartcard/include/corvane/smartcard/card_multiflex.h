// Card types 3 and 4: Multiflex and Cryptoflex cards, driven through any reader's Data operation.
#pragma once

#include "corvane/smartcard/card_base.h"

#include <array>

namespace corvane::smartcard {
// Incomplete types are enough here because the class only names them as return types; a source
// file that defines or calls Iso, Keybook or Create needs their full definitions first.
struct CardAnswer;
class CardChannel;
class KeybookFile;
} // namespace corvane::smartcard

class KESTRIN32_API CSCTMultiflex : public CSCTDirectoryCard {
public:
    explicit CSCTMultiflex(CSmartcardTerminalAPI* reader);
    // With the copy operations and the destructor declared, the compiler generates no move
    // operations, so moving a card runs these copies instead.
    CSCTMultiflex(const CSCTMultiflex& other);
    CSCTMultiflex& operator=(const CSCTMultiflex& other);
    ~CSCTMultiflex() override;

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
    corvane::smartcard::CardChannel Iso();
    corvane::smartcard::KeybookFile Keybook();
    // Leaving out tail passes three zero bytes, because empty braces zero-fill the array.
    corvane::smartcard::CardAnswer Create(BYTE p1, int size, WORD id, BYTE type,
                                          const std::array<BYTE, 4>& access,
                                          const std::array<BYTE, 3>& tail = {});
    int ReplacePin(BYTE ins, const unsigned char* proof, int proofLen, const unsigned char* newPin,
                   int newLen);

    int GotoRoot();
    // Returns nothing, so a caller cannot learn the outcome from a result code as with GotoRoot.
    void FindOstrelDirectory();
    int CreateOstrelDirectory(int size);
    int GotoOstrelDirectory();
    int CreateKeybookFile();
    int OpenKeybookFile();
    int CreateFormatFile();
    int OpenFormatFile(int create);

    // A hand-written copy constructor that leaves out one of these fields gives it the start value
    // below, not the source's value.
    WORD m_directoryId = 0;
    int m_keybookCapacity = 0;
    int m_keybookLength = 0;
    // Starts at -1, which no real size can be, so it stays distinct from a genuine 0.
    int m_cardFreeSpace = -1;
    int m_directorySize = -1;
};

// The Cryptoflex card: the Multiflex behaviour under its own class.
class KESTRIN32_API CSCTCryptoflex : public CSCTMultiflex {
public:
    // Beyond construction and destruction this class overrides nothing, so a change to an
    // operation of CSCTMultiflex also changes card type 4.
    explicit CSCTCryptoflex(CSmartcardTerminalAPI* reader);
    ~CSCTCryptoflex() override;
};
