#include "corvane/smartcard/serial/reader_argus210.h"

#include "argus210_reader.h"
#include "corvane/smartcard/results.h"
#include "corvane/smartcard/serial/argus210.h"
#include "reader_timing.h"
#include "serial_clock.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr unsigned kHeaderLength = 5;
// What Argus210_ReadByte leaves when no byte came.
constexpr unsigned char kTimedOut = 0x9E;
constexpr unsigned char kUnfilled = 0xAA;
// The most bytes read after a long command: the answer and a card's waiting bytes, many times over.
constexpr unsigned long kLongAnswerBytes = 4096;

} // namespace

CSCReaderArgus210::CSCReaderArgus210(unsigned short port) : CSmartcardTerminalAPI(port), m_initAnswer{} {}

CSCReaderArgus210::~CSCReaderArgus210() {
    Reset();
    Argus210_Close();
}

LONG CSCReaderArgus210::GetID() {
    return SC_READER_ARGUS210;
}

LONG CSCReaderArgus210::Init(unsigned short) {
    if (Argus210_Open(m_port) != ARGUS210_OK)
        return SC_E_READER_UNAVAILABLE;
    unsigned char length = 0;
    Argus210_SetLED(1);
    Argus210_Reset(m_initAnswer, &length);
    Argus210_SetLED(1);
    return SC_READER_OK;
}

LONG CSCReaderArgus210::IsCardInserted() {
    DWORD inserted = 0;
    Argus210_isCardInserted(&inserted);
    return LONG(inserted);
}

void CSCReaderArgus210::Reset() {
    unsigned char length = 0;
    Argus210_Reset(m_atr, &length);
    m_atrLength = length;
}

LONG CSCReaderArgus210::IdentifyCard() {
    if (!IsCardInserted())
        return SC_E_NO_SMARTCARD;
    Reset();
    return CSmartcardTerminalAPI::IdentifyCard();
}

LONG CSCReaderArgus210::Close() {
    return Argus210_Close() == ARGUS210_OK ? SC_READER_OK : SC_E_UNKNOWN_ERROR;
}

bool CSCReaderArgus210::SendAll(const unsigned char* bytes, unsigned count) {
    for (unsigned i = 0; i < count; ++i)
        if (Argus210_WriteByte(bytes[i]) != ARGUS210_OK)
            return false;
    return true;
}

// Up to `size` answer bytes, each within the per-byte time-out. After a long command the card may send
// waiting bytes first, so then everything is read until the line goes quiet and the last `size` bytes kept,
// within the long answer's time and byte bounds.
std::optional<unsigned short> CSCReaderArgus210::ReadAnswer(unsigned short size, unsigned char* response) {
    std::memset(response, kUnfilled, size);
    unsigned short kept = 0;
    unsigned char byte = 0;
    if (!IsNextLong()) {
        while (kept < size && Argus210_ReadBuffer(&byte, 1) == ARGUS210_OK)
            response[kept++] = byte;
        return kept;
    }
    const DWORD start = corvane::smartcard::serialTickCount();
    for (unsigned long read = 0; Argus210_ReadBuffer(&byte, 1) == ARGUS210_OK; ++read) {
        if (read == kLongAnswerBytes ||
            corvane::smartcard::serialTickCount() - start > corvane::smartcard::argus210Timing().longAnswer)
            return std::nullopt;
        if (kept == size)
            std::memmove(response, response + 1, --kept);
        response[kept++] = byte;
    }
    return kept;
}

LONG CSCReaderArgus210::Data(unsigned char* dad, unsigned char* sad, unsigned short lenc,
                             unsigned char* command, unsigned short* lenr, unsigned char* response) {
    if (!command)
        lenc = 0;
    // However slowly a line keeps sending or echoing, the command ends by its deadline.
    const auto& timing = corvane::smartcard::argus210Timing();
    const DWORD deadline =
        corvane::smartcard::serialTickCount() + timing.command + (IsNextLong() ? timing.longAnswer : 0);
    SetArgus210Deadline(deadline);
    const auto finish = [&](LONG result, unsigned short kept) {
        SetArgus210Deadline(std::nullopt);
        // A line still busy at the deadline gave no answer, whatever bytes it sent.
        if (int32_t(corvane::smartcard::serialTickCount() - deadline) >= 0) {
            result = SC_E_UNKNOWN_ERROR;
            kept = 0;
        }
        *lenr = kept;
        Argus210_SetLED(0);
        return result;
    };
    Argus210_SetLED(1);
    if (GetProtocol() == 1) {
        // A byte that does not come back as it was sent did not reach the card as it was sent.
        if (!SendAll(command, lenc))
            return finish(SC_E_COMM_ERROR, 0);
    } else {
        const unsigned header = std::min<unsigned>(lenc, kHeaderLength);
        if (!SendAll(command, header))
            return finish(SC_E_COMM_ERROR, 0);
        unsigned char procedure = 0;
        Argus210_ReadByte(&procedure);
        if (lenc < 2 || procedure != command[1]) {
            // The card answered with a status word at once.
            unsigned short stored = 0;
            if (*lenr != 0 && procedure != kTimedOut) {
                response[stored++] = procedure;
                if (*lenr > 1)
                    Argus210_ReadByte(&response[stored++]);
            }
            return finish(SC_E_COMM_ERROR, stored);
        }
        if (!SendAll(command + header, lenc - header))
            return finish(SC_E_COMM_ERROR, 0);
    }
    LONG result = SC_READER_OK;
    unsigned short kept = 0;
    if (*lenr != 0) {
        const std::optional<unsigned short> answer = ReadAnswer(*lenr, response);
        kept = answer.value_or(0);
        if (!answer)
            result = SC_E_UNKNOWN_ERROR;
    }
    if (dad)
        *dad = 2;
    if (sad)
        *sad = 0;
    ClearNextLong();
    return finish(result, kept);
}
