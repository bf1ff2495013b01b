// The reader base: its fields, the next-long flag and the card classification of the stored ATR.
#include "corvane/smartcard/terminal_api.h"

#include "atr_rules.h"
#include "corvane/smartcard/results.h"

#include <algorithm>
#include <cstring>
#include <string_view>

// Keeps the state that a concrete reader shares with its callers: the port, the protocol, the
// next-long flag and the stored ATR with its length. A derived reader fills in the ATR.
// IdentifyCard then runs it through ClassifySmartcardAtr, which returns the card type and
// overwrites the protocol, so GetProtocol reflects the latest identification or SetProtocol call.
CSmartcardTerminalAPI::CSmartcardTerminalAPI(unsigned short port)
    : m_port(port), m_protocol(0), m_nextLong(0), m_atr{}, m_atrLength(0) {}

CSmartcardTerminalAPI::~CSmartcardTerminalAPI() = default;

void CSmartcardTerminalAPI::SetCtn(unsigned short port) {
    // Close runs while m_port still holds the old port; its result is dropped.
    Close();
    m_port = port;
}

void CSmartcardTerminalAPI::SetNextLong() {
    m_nextLong = 1;
}

LONG CSmartcardTerminalAPI::IsCardInserted() {
    return 1;
}

LONG CSmartcardTerminalAPI::IdentifyCard() {
    // Caps the length at the array size, so the classifier cannot read past m_atr.
    const size_t length = std::min<size_t>(m_atrLength, sizeof m_atr);
    return ClassifySmartcardAtr(m_atr, length, &m_protocol);
}

void CSmartcardTerminalAPI::SetProtocol(unsigned long protocol) {
    m_protocol = static_cast<DWORD>(protocol);
}

unsigned long CSmartcardTerminalAPI::GetProtocol() {
    return m_protocol;
}

namespace {

bool StartsWith(const BYTE* atr, std::initializer_list<BYTE> prefix) {
    // Reads as many bytes as the prefix has without a length check, so callers test the length
    // first.
    return std::equal(prefix.begin(), prefix.end(), atr);
}

// Whether "STARCOS S21" starts at one of the positions 4 .. length - 12 of the ATR.
bool HoldsStarcosName(const BYTE* atr, size_t length) {
    constexpr std::string_view name = "STARCOS S21";
    // The name has 11 bytes, but 12 are required, so at least one byte must follow it. With 19
    // bytes the last start is 7, since 7 + 12 = 19.
    for (size_t at = 4; at + 12 <= length; ++at) {
        if (std::memcmp(atr + at, name.data(), name.size()) == 0)
            return true;
    }
    return false;
}

} // namespace

LONG ClassifySmartcardAtr(const BYTE* atr, size_t length, DWORD* protocol) {
    *protocol = 0;
    // Checking the length first keeps the reads at 11, 13 and 14 inside the ATR.
    if (length == 15 && atr[13] == 0x90 && atr[14] == 0x00 && atr[11] == 0x12) {
        *protocol = 1;
        return SC_CARD_T1_UNSUPPORTED;
    }
    if (length == 6 && StartsWith(atr, {0x3B, 0x23, 0x00}))
        return SC_CARD_PAYFLEX;
    if (length == 6 && StartsWith(atr, {0x3B, 0x32, 0x15}))
        return SC_CARD_MULTIFLEX;
    if (length == 4 && StartsWith(atr, {0x3B, 0x02, 0x14}) && (atr[3] == 0x50 || atr[3] == 0x58))
        return SC_CARD_MULTIFLEX;
    if (length == 8 && StartsWith(atr, {0x3B, 0xE2, 0x00}))
        return SC_CARD_CRYPTOFLEX;
    if (length == 9 && StartsWith(atr, {0x3B, 0x85, 0x40}))
        return SC_CARD_CRYPTOFLEX;
    if (length >= 19 && atr[0] == 0x3B && HoldsStarcosName(atr, length))
        return SC_CARD_STARCOS;
    return SC_E_UNKNOWN_CARD;
}
