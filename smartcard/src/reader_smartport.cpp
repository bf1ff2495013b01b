// A reader behind an IFD handler: power codes, capability records (card presence, ATR, channel, timing) and
// one transmit call per command.
#include "corvane/smartcard/reader_smartport.h"

#include "atr_field.h"
#include "corvane/base/registry.h"
#include "corvane/smartcard/results.h"

#include <cstring>

using namespace corvane::smartcard;
namespace drivers = corvane::drivers;

namespace {

// Drives a card through a handler library whose calls take no handle, so nothing has to be opened
// or kept between them. Init cycles the power, notes the channel type in the registry and resets
// the card; Data passes each command on in one call. Everything else is asked through capability
// records, whose length is checked before their value is used. IdentifyCard fetches the ATR first
// and then leaves the decision to the base class.
constexpr uint32_t kPowerUp = 16;
constexpr uint32_t kPowerDown = 17;
constexpr uint32_t kReset = 18;
constexpr uint32_t kChannelId = 0x110;
constexpr uint32_t kCommandTiming = 0x209;
constexpr uint32_t kTimingBack = 0x20C;
constexpr uint32_t kPresence = 0x300;
constexpr uint32_t kAtrString = 0x303;
constexpr uint8_t kLongTiming = 30;
constexpr uint8_t kUsualTiming = 2;
// The high word of a serial channel's id.
constexpr uint32_t kSerialChannel = 1;

// Whether a record the handler filled holds `needed` value bytes within its room.
bool Carries(const drivers::CapabilityRecord& record, uint32_t needed) {
    // The upper limit keeps callers from reading past the value bytes when the handler reports too
    // much; the lower one makes sure the bytes they use were filled. With 4 needed, a length of 3
    // is refused.
    return record.length >= needed && record.length <= drivers::kCapabilityRoom;
}

} // namespace

CSCReaderSmartPort::CSCReaderSmartPort(unsigned short port)
    : CSmartcardTerminalAPI(port), m_library("SmtCom32.dll"),
      m_getCapabilities(m_library.Find<drivers::IfdGetCapabilities>("IFD_Get_Capabilities")),
      m_setCapabilities(m_library.Find<drivers::IfdSetCapabilities>("IFD_Set_Capabilities")),
      m_powerIcc(m_library.Find<drivers::IfdPowerIcc>("IFD_Power_ICC")),
      m_getIccComError(m_library.Find<FARPROC>("IFD_Get_ICC_Com_Error")),
      m_transmit(m_library.Find<drivers::IfdTransmit>("IFD_Transmit")),
      m_escape(m_library.Find<FARPROC>("IFD_Escape")) {}

CSCReaderSmartPort::~CSCReaderSmartPort() {
    Close();
}

LONG CSCReaderSmartPort::GetID() {
    return SC_READER_SMARTPORT;
}

LONG CSCReaderSmartPort::Init(unsigned short) {
    // Power control is the one function Init cannot do without; the others are tested where they
    // are used.
    if (!m_powerIcc)
        return SC_E_READER_UNAVAILABLE;
    // The card is switched off first so that power-up starts from a known state. Only the result
    // of power-up decides.
    m_powerIcc(kPowerDown);
    if (m_powerIcc(kPowerUp) != 0)
        return SC_E_READER_UNAVAILABLE;
    // Gives no result, so a missing key or a refused registry access does not stop Init.
    RecordSearchOrder();
    Reset();
    return SC_READER_OK;
}

// "SearchOrder" under the maker's key, only where the maker's software made that key: "COM" for a serial
// channel, else "LPT".
void CSCReaderSmartPort::RecordSearchOrder() {
    drivers::CapabilityRecord record{};
    // Four bytes are needed because the channel id is copied out below as a 32-bit value.
    if (!m_getCapabilities || m_getCapabilities(kChannelId, &record) != 0 || !Carries(record, 4))
        return;
    HKEY key = nullptr;
    // Opening, unlike creating, fails when the key is absent, and then nothing is written.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Didiviru", 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    uint32_t channel = 0;
    std::memcpy(&channel, record.value, sizeof channel);
    // The bytes 02 00 01 00 make 0x00010002 on a little-endian machine; its high word is 1, so the
    // order is "COM". With 0x00020001 it is "LPT".
    const char* order = channel >> 16 == kSerialChannel ? "COM" : "LPT";
    // The size of a REG_SZ value includes its NUL: three letters and one more byte. A name of
    // another length needs another size here.
    RegSetValueExA(key, "SearchOrder", 0, REG_SZ, reinterpret_cast<const BYTE*>(order), 4);
    RegCloseKey(key);
}

LONG CSCReaderSmartPort::Data(unsigned char*, unsigned char*, unsigned short lenc, unsigned char* command,
                              unsigned short* lenr, unsigned char* response) {
    if (!m_transmit)
        return SC_E_READER_UNAVAILABLE;
    // A long command gets the handler's long timing, and the usual one back after it.
    const bool longCommand = IsNextLong() && m_escape;
    drivers::CapabilityRecord timing{kCommandTiming, 1, {kLongTiming}};
    if (longCommand && m_setCapabilities)
        m_setCapabilities(kCommandTiming, &timing);
    // Kept because the transmit call replaces the room in *lenr with the length of the answer.
    const unsigned short room = *lenr;
    const int32_t result = m_transmit(command, lenc, response, lenr);
    if (longCommand) {
        timing.value[0] = kUsualTiming;
        if (m_getCapabilities)
            m_getCapabilities(kTimingBack, &timing);
        // Cleared before the result is judged, so a failed exchange does not pass its long mark on
        // to the next command.
        ClearNextLong();
    }
    if (result != 0) {
        *lenr = 0;
        return SC_E_COMM_ERROR;
    }
    // A length above the caller's room is refused, not cut: with room for 10, a reported 12 gives
    // an error and length 0.
    if (*lenr > room) {
        *lenr = 0;
        return SC_E_UNKNOWN_ERROR;
    }
    return SC_READER_OK;
}

LONG CSCReaderSmartPort::Close() {
    if (!m_powerIcc)
        return SC_E_READER_UNAVAILABLE;
    // Powering down is all there is to close, and the destructor does it again after an explicit
    // Close.
    return m_powerIcc(kPowerDown) != 0 ? SC_E_UNKNOWN_ERROR : SC_READER_OK;
}

void CSCReaderSmartPort::Reset() {
    if (m_powerIcc)
        m_powerIcc(kReset);
}

LONG CSCReaderSmartPort::IsCardInserted() {
    drivers::CapabilityRecord record{};
    // A failed query or an empty record counts as no card.
    if (!m_getCapabilities || m_getCapabilities(kPresence, &record) != 0 || !Carries(record, 1))
        return 0;
    return record.value[0] != 0 ? 1 : 0;
}

LONG CSCReaderSmartPort::IdentifyCard() {
    if (!m_getCapabilities)
        return SC_E_READER_UNAVAILABLE;
    if (!IsCardInserted())
        return SC_E_NO_SMARTCARD;
    drivers::CapabilityRecord record{};
    // With 0 needed only the upper limit is tested, so an empty ATR passes on to KeepAtr as length
    // 0.
    if (m_getCapabilities(kAtrString, &record) != 0 || !Carries(record, 0)) {
        // Drops the ATR of an earlier card, which would otherwise seem to belong to this one.
        m_atrLength = 0;
        return SC_E_UNKNOWN_ERROR;
    }
    KeepAtr(m_atr, m_atrLength, record.value, record.length);
    return CSmartcardTerminalAPI::IdentifyCard();
}
