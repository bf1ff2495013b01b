// A T=0 reader behind "sdos32imp.dll": the ATR from a card reset, each command as its header and data, a
// longer time limit for long commands.
#include "corvane/smartcard/reader_smarty.h"

#include "atr_field.h"
#include "corvane/smartcard/results.h"

#include <algorithm>

using namespace corvane::smartcard;
namespace drivers = corvane::drivers;

namespace {

// Runs T=0 cards through a driver that keeps the connection itself, so no handle appears here.
// Reset fetches the ATR and then starts the protocol; Init calls it, and IdentifyCard calls it
// again if no ATR is held. Data hands the driver the 5-byte header and the command's data
// separately, and raises the time limit around a command marked as long.
constexpr uint16_t kAtrRoom = 64;
constexpr uint16_t kMessageRoom = 255;
constexpr int kHeaderLength = 5;
constexpr int16_t kUsualTimeLimit = 5;
constexpr int16_t kLongTimeLimit = 120;
constexpr int16_t kStopTimeout = 3;
constexpr uint8_t kT0Parameters[4] = {0xFF, 0x00, 0x0A, 0x01};

} // namespace

CSCReaderSmarty::CSCReaderSmarty(unsigned short port)
    : CSmartcardTerminalAPI(port), m_library("sdos32imp.dll"),
      m_cardReset(m_library.Find<drivers::SosCardReset>("SOSr_card_reset")),
      m_t0Init(m_library.Find<drivers::SosCardT0Init>("SOSr_card_t0_init")),
      m_t0Message(m_library.Find<drivers::SosCardT0Message>("SOSr_card_t0_message")),
      m_setStopTimeout(m_library.Find<drivers::SosSetStopTimeout>("SOSr_set_stop_timeout")),
      m_setCardParameters(m_library.Find<drivers::SosSetCardParameters>("SOS_set_card_parameters")) {}

CSCReaderSmarty::~CSCReaderSmarty() {
    Close();
}

LONG CSCReaderSmarty::GetID() {
    return SC_READER_SMARTY;
}

LONG CSCReaderSmarty::IsCardInserted() {
    // The driver is not asked about presence here; whether a card answers shows in the ATR from
    // Reset.
    return 1;
}

LONG CSCReaderSmarty::Init(unsigned short) {
    if (!m_library)
        return SC_E_READER_UNAVAILABLE;
    // The outcome of the reset does not change Init's result.
    Reset();
    return SC_READER_OK;
}

void CSCReaderSmarty::Reset() {
    if (!m_cardReset)
        return;
    uint16_t length = 0;
    // The driver writes straight into m_atr, with kAtrRoom as its limit.
    const int16_t result = m_cardReset(m_atr, &length, kAtrRoom);
    // Source and target are the same buffer, so this call serves to settle the length, which is 0
    // after a failed reset.
    KeepAtr(m_atr, m_atrLength, m_atr, result == 0 ? length : 0);
    if (result == 0 && m_t0Init)
        m_t0Init(kT0Parameters);
}

LONG CSCReaderSmarty::IdentifyCard() {
    if (m_atrLength == 0)
        Reset();
    return CSmartcardTerminalAPI::IdentifyCard();
}

void CSCReaderSmarty::SetTimeout() {
    // The long mark alone picks the limit, 120 or 5, so the mark must be right before this is
    // called.
    if (m_setCardParameters)
        m_setCardParameters(0, 5, IsNextLong() ? kLongTimeLimit : kUsualTimeLimit);
}

LONG CSCReaderSmarty::Data(unsigned char*, unsigned char*, unsigned short lenc, unsigned char* command,
                           unsigned short* lenr, unsigned char* response) {
    if (!m_library || !m_t0Message)
        return SC_E_READER_UNAVAILABLE;
    // The driver learns the caller's room, never more than it can answer.
    const uint16_t room = std::min<uint16_t>(*lenr, kMessageRoom);
    *lenr = 0;
    // Without this test the data length below would wrap: 4 bytes less 5, as 16 bits, is 65535.
    if (lenc < kHeaderLength)
        return SC_E_UNKNOWN_ERROR;
    const bool longCommand = IsNextLong();
    if (longCommand)
        SetTimeout();
    // An 8-byte command gives 3 data bytes after its header; a 5-byte one gives length 0.
    const int16_t result = m_t0Message(lenr, response, room, command,
                                       static_cast<uint16_t>(lenc - kHeaderLength), command + kHeaderLength);
    if (longCommand) {
        // The order matters: with the mark gone, SetTimeout puts the usual limit back. Both come
        // before the result is judged, so a failure leaves neither behind.
        ClearNextLong();
        SetTimeout();
    }
    // The driver's length is checked against the room it was given, and a longer one counts as a
    // failed exchange.
    if (result != 0 || *lenr > room) {
        *lenr = 0;
        return SC_E_UNKNOWN_ERROR;
    }
    return SC_READER_OK;
}

LONG CSCReaderSmarty::Close() {
    if (!m_library)
        return SC_E_READER_UNAVAILABLE;
    // The driver has nothing to release here; Close only sets its stop timeout.
    if (m_setStopTimeout)
        m_setStopTimeout(kStopTimeout);
    return SC_READER_OK;
}
