// What the library's card classes share: the PIN length bounds of their 8-byte PIN field, and for the cards
// that hold the suite's directory, the two PINs kept from OstrelSetup.
#pragma once

#include "corvane/smartcard/pin_copy.h"
#include "corvane/smartcard/token_api.h"

class KESTRIN32_API CSCTCard : public CSmartcardTokenAPI {
public:
    using CSmartcardTokenAPI::CSmartcardTokenAPI;

    int GetMinPINLen() override;
    int GetMaxPINLen() override;
};

class KESTRIN32_API CSCTDirectoryCard : public CSCTCard {
public:
    using CSCTCard::CSCTCard;

    void SetPIN(const unsigned char* pin, int length);
    void SetUnblockPIN(const unsigned char* pin, int length);

protected:
    PinCopy m_pin;
    PinCopy m_unblockPin;
};
