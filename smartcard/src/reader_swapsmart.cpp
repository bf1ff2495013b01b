// A CT-API card terminal: the library for the Windows line the system reports, card terminal number 0 in
// every call, the terminal's own commands for reset, card presence and the ATR.
#include "corvane/smartcard/reader_swapsmart.h"

#include "atr_field.h"
#include "corvane/base/version.h"
#include "corvane/smartcard/results.h"

using namespace corvane::smartcard;

namespace {

// Reaches a card terminal through three CT-API calls. Commands for the card and for the terminal
// itself both pass through Data; Terminal wraps it for the latter, supplying the addresses and
// turning any failure into an empty answer. Init opens the terminal and then resets it, and
// IdentifyCard asks for presence and then for the ATR before the base class takes over.
constexpr unsigned short kCtn = 0;
// The answer buffers of Terminal's callers have this size, and Terminal tells the library so; the
// two must stay equal.
constexpr unsigned short kTerminalAnswer = 64;

const char* CtApiLibrary() {
    OSVERSIONINFOA version{};
    // GetVersionExA fails unless the size is filled in first, and a failure would select the
    // library for the other Windows line.
    version.dwOSVersionInfoSize = sizeof version;
    const bool nt = GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
    return nt ? "Ctnt4scr.dll" : "Ctscrw95.dll";
}

} // namespace

CSCReaderSwapSmart::CSCReaderSwapSmart(unsigned short unit)
    : CSmartcardTerminalAPI(unit), m_library(CtApiLibrary()),
      m_init(m_library.Find<corvane::drivers::CtInit>("CT_init")),
      m_close(m_library.Find<corvane::drivers::CtClose>("CT_close")),
      m_data(m_library.Find<corvane::drivers::CtData>("CT_data")) {}

CSCReaderSwapSmart::~CSCReaderSwapSmart() {
    Close();
}

LONG CSCReaderSwapSmart::GetID() {
    // The unit only chooses the id reported; the library calls do not receive it.
    return m_port != 0 ? SC_READER_SWAPSMART_UNIT1 : SC_READER_SWAPSMART_UNIT0;
}

LONG CSCReaderSwapSmart::Init(unsigned short) {
    if (!m_init || m_init(kCtn, 0) != 0)
        return SC_E_READER_UNAVAILABLE;
    Reset();
    return SC_READER_OK;
}

LONG CSCReaderSwapSmart::Data(unsigned char* dad, unsigned char* sad, unsigned short lenc,
                              unsigned char* command, unsigned short* lenr, unsigned char* response) {
    if (!m_init || !m_data)
        return SC_E_READER_UNAVAILABLE;
    // Kept because the call overwrites *lenr with the length of the answer.
    const unsigned short room = *lenr;
    if (m_data(kCtn, dad, sad, lenc, command, lenr, response) != 0) {
        *lenr = 0;
        return SC_E_COMM_ERROR;
    }
    if (*lenr > room) {
        *lenr = 0;
        return SC_E_UNKNOWN_ERROR;
    }
    // Some terminals end a good answer with 90 01; the card classes know only 90 00.
    if (*lenr >= 2 && response[*lenr - 2] == 0x90 && response[*lenr - 1] == 0x01)
        response[*lenr - 1] = 0x00;
    return SC_READER_OK;
}

LONG CSCReaderSwapSmart::Close() {
    if (!m_init || !m_close)
        return SC_E_READER_UNAVAILABLE;
    return m_close(kCtn) != 0 ? SC_E_UNKNOWN_ERROR : SC_READER_OK;
}

unsigned short CSCReaderSwapSmart::Terminal(std::initializer_list<unsigned char> command,
                                            unsigned char* answer) {
    // In CT-API, destination 1 is the terminal and source 2 the host. They are fresh locals
    // because the library gets pointers to them and may change them.
    unsigned char dad = 1;
    unsigned char sad = 2;
    // A command may have at most these five bytes; a longer list would be copied past the end.
    unsigned char bytes[5] = {};
    std::copy(command.begin(), command.end(), bytes);
    unsigned short length = kTerminalAnswer;
    if (Data(&dad, &sad, static_cast<unsigned short>(command.size()), bytes, &length, answer) != SC_READER_OK)
        return 0;
    return length;
}

void CSCReaderSwapSmart::Reset() {
    unsigned char answer[kTerminalAnswer];
    // Two resets that differ in their third and fourth bytes. Both answers are dropped, so a
    // failed reset does not stop Init.
    Terminal({0x20, 0x10, 0x00, 0x00, 0x00}, answer);
    Terminal({0x20, 0x10, 0x01, 0x01, 0x00}, answer);
}

LONG CSCReaderSwapSmart::IsCardInserted() {
    unsigned char answer[kTerminalAnswer];
    // The length is tested first because a failed command leaves the buffer unset. Bit 0 of the
    // first byte means a card is present: 0x05 gives 1, 0x04 gives 0.
    return Terminal({0x20, 0x13, 0x00, 0x80, 0x00}, answer) >= 1 ? answer[0] & 0x01 : 0;
}

LONG CSCReaderSwapSmart::IdentifyCard() {
    if (!IsCardInserted())
        return SC_E_NO_SMARTCARD;
    unsigned char answer[kTerminalAnswer];
    // The 64 bytes of room include the status word, which leaves 62 for the ATR. An answer of 18
    // bytes gives an ATR of 16; a failed command gives length 0.
    const unsigned short length = Terminal({0x20, 0x11, 0x01, 0x01, 0x00}, answer);
    // The answer less its status word is the ATR.
    KeepAtr(m_atr, m_atrLength, answer, length >= 2 ? length - 2 : 0);
    return CSmartcardTerminalAPI::IdentifyCard();
}
