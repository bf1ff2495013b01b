// The PIN bounds every card class shares, and the PINs a directory card keeps from OstrelSetup.
#include "corvane/smartcard/card_base.h"

#include "card_channel.h"

using namespace corvane::smartcard;

int CSCTCard::GetMinPINLen() {
    return 4;
}

int CSCTCard::GetMaxPINLen() {
    return kPinFieldLength;
}

void CSCTDirectoryCard::SetPIN(const unsigned char* pin, int length) {
    m_pin.Set(pin, length);
}

void CSCTDirectoryCard::SetUnblockPIN(const unsigned char* pin, int length) {
    m_unblockPin.Set(pin, length);
}
