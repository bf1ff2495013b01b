// A reader behind "ase32.dll": the port opened by name, the card powered up at first use and down at close,
// T=0 commands split into a header block and a read or a write, T=1 commands sent whole.
#include "corvane/smartcard/reader_ase.h"

#include "atr_field.h"
#include "corvane/smartcard/results.h"

#include <algorithm>

using namespace corvane::smartcard;
namespace drivers = corvane::drivers;

namespace {

constexpr int32_t kStatusOfCard = 3;
constexpr int32_t kTimers[] = {1, 16};
constexpr int32_t kLongTimeout = 30000;
constexpr int kHeaderLength = 5;
// The ATR's room in the card status record: from its first byte to its length field.
constexpr size_t kStatusAtrRoom = drivers::kAseStatusAtrLength - drivers::kAseStatusAtr;

} // namespace

CSCReaderAse::CSCReaderAse(unsigned short port)
    : CSmartcardTerminalAPI(port), m_library("ase32.dll"),
      m_openByPort(m_library.Find<drivers::AseReaderOpenByPort>("ASEReaderOpenByPort")),
      m_closeReader(m_library.Find<drivers::AseReaderClose>("ASEReaderClose")),
      m_getReadersCount(m_library.Find<FARPROC>("ASEGetReadersCount")),
      m_enumReaders(m_library.Find<FARPROC>("ASEEnumReaders")),
      m_getCardStatus(m_library.Find<drivers::AseGetCardStatus>("ASEGetCardStatus")),
      m_powerOn(m_library.Find<drivers::AseCardPowerOn>("ASECardPowerOn")),
      m_powerOff(m_library.Find<drivers::AseCardPowerOff>("ASECardPowerOff")),
      m_t0Read(m_library.Find<drivers::AseT0CardRead>("ASET0CardRead")),
      m_t0Write(m_library.Find<drivers::AseT0CardWrite>("ASET0CardWrite")),
      m_t1Transact(m_library.Find<drivers::AseT1CardTransact>("ASET1CardTransact")),
      m_getTimeout(m_library.Find<drivers::AseGetTimeout>("ASEGetTimeout")),
      m_setTimeout(m_library.Find<drivers::AseSetTimeout>("ASESetTimeout")) {}

CSCReaderAse::~CSCReaderAse() {
    Close();
}

LONG CSCReaderAse::GetID() {
    return SC_READER_ASE;
}

LONG CSCReaderAse::Init(unsigned short) {
    if (!m_openByPort || !m_powerOn)
        return SC_E_READER_UNAVAILABLE;
    char name[] = "COM1";
    if (m_port & 0x10)
        std::copy_n("LPT", 3, name);
    name[3] = static_cast<char>((m_port & 0x0F) + '0');
    int32_t reader = kNoHandle;
    if (m_openByPort(name, &reader) != 0)
        return SC_E_READER_UNAVAILABLE;
    m_reader = reader;
    return SC_READER_OK;
}

void CSCReaderAse::Reset() {}

// Powers the card up once the reader is open; the protocol it answers with becomes the reader's.
void CSCReaderAse::InitCard() {
    if (m_reader == kNoHandle || m_card != kNoHandle || !m_powerOn)
        return;
    uint32_t protocol = m_protocol;
    int32_t card = kNoHandle;
    const int32_t result = m_powerOn(m_reader, 3, 1, 2, &protocol, &card);
    if (result == 0)
        m_card = card;
    // The driver writes the protocol field; its numbering (1 = T=0, 2 = T=1) becomes the field's own.
    m_protocol = protocol;
    if (protocol == 2)
        m_protocol = 1;
    else if (protocol == 1)
        m_protocol = 0;
    else
        return;
    if (result == 0)
        Reset();
}

LONG CSCReaderAse::Data(unsigned char* dad, unsigned char* sad, unsigned short lenc, unsigned char* command,
                        unsigned short* lenr, unsigned char* response) {
    InitCard();
    if (m_reader == kNoHandle || m_card == kNoHandle)
        return SC_E_READER_UNAVAILABLE;
    const LONG result = m_protocol == 1 ? TransactT1(lenc, command, lenr, response)
                                        : TransferT0(lenc, command, lenr, response);
    if (result != SC_READER_OK)
        return result;
    *dad = 2;
    *sad = 0;
    return SC_READER_OK;
}

LONG CSCReaderAse::TransactT1(unsigned short lenc, unsigned char* command, unsigned short* lenr,
                              unsigned char* response) {
    if (!m_t1Transact)
        return SC_E_READER_UNAVAILABLE;
    const unsigned short room = *lenr;
    const uint8_t block[2] = {0x00, static_cast<uint8_t>(lenc & 0xFF)};
    if (m_t1Transact(m_card, block, command, response, lenr) != 0) {
        *lenr = 0;
        return SC_E_COMM_ERROR;
    }
    if (*lenr > room) {
        *lenr = 0;
        return SC_E_UNKNOWN_ERROR;
    }
    return SC_READER_OK;
}

// The header goes in a block after two status bytes that the driver fills; with room for more than a status
// word the answer's data is read, else the command's data is written. The status bytes end the answer.
LONG CSCReaderAse::TransferT0(unsigned short lenc, unsigned char* command, unsigned short* lenr,
                              unsigned char* response) {
    if (!m_t0Read || !m_t0Write)
        return SC_E_READER_UNAVAILABLE;
    uint8_t block[2 + kHeaderLength] = {};
    std::copy_n(command, std::min<int>(lenc, kHeaderLength), block + 2);
    const int32_t room = lenr && response ? *lenr : 0;
    if (lenr)
        *lenr = 0;

    const bool longCommand = IsNextLong() && m_getTimeout && m_setTimeout;
    int32_t oldTimeouts[std::size(kTimers)] = {};
    bool saved[std::size(kTimers)] = {};
    for (size_t i = 0; longCommand && i < std::size(kTimers); ++i) {
        saved[i] = m_getTimeout(m_reader, kTimers[i], &oldTimeouts[i]) == 0;
        if (saved[i])
            m_setTimeout(m_reader, kTimers[i], kLongTimeout);
    }

    int32_t count = 0;
    const int32_t result =
        room >= 3 ? m_t0Read(m_card, block, response, &count)
                  : m_t0Write(m_card, block, lenc > kHeaderLength ? command + kHeaderLength : nullptr);
    if (room < 3)
        count = 0;
    if (IsNextLong()) {
        for (size_t i = 0; longCommand && i < std::size(kTimers); ++i) {
            if (saved[i])
                m_setTimeout(m_reader, kTimers[i], oldTimeouts[i]);
        }
        ClearNextLong();
    }
    if (result != 0 || count < 0 || count > room)
        return SC_E_UNKNOWN_ERROR;
    if (room == 0)
        return SC_READER_OK;
    if (count + 2 > room)
        return SC_E_UNKNOWN_ERROR;
    response[count] = block[0];
    response[count + 1] = block[1];
    *lenr = static_cast<unsigned short>(count + 2);
    return SC_READER_OK;
}

LONG CSCReaderAse::Close() {
    if (!m_closeReader || !m_powerOff)
        return SC_E_READER_UNAVAILABLE;
    LONG result = SC_READER_OK;
    if (m_card != kNoHandle) {
        if (m_powerOff(m_card) != 0)
            result = SC_E_UNKNOWN_ERROR;
        m_card = kNoHandle;
    }
    if (m_reader != kNoHandle) {
        if (m_closeReader(m_reader) != 0)
            result = SC_E_UNKNOWN_ERROR;
        m_reader = kNoHandle;
    }
    return result;
}

// The card status brings the ATR; it is kept only from a status the driver reported without failure.
LONG CSCReaderAse::IsCardInserted() {
    if (m_reader == kNoHandle || !m_getCardStatus)
        return 0;
    InitCard();
    std::fill(std::begin(m_status), std::end(m_status), 0);
    const int32_t result = m_getCardStatus(m_reader, kStatusOfCard, m_status);
    const size_t atrLength =
        m_status[drivers::kAseStatusAtrLength] | m_status[drivers::kAseStatusAtrLength + 1] << 8;
    KeepAtr(m_atr, m_atrLength, m_status + drivers::kAseStatusAtr,
            result == 0 && atrLength <= kStatusAtrRoom ? atrLength : 0);
    return result == 0 ? m_status[drivers::kAseStatusPresent] : 0;
}

LONG CSCReaderAse::IdentifyCard() {
    if (!IsCardInserted())
        return SC_E_NO_SMARTCARD;
    return CSmartcardTerminalAPI::IdentifyCard();
}
