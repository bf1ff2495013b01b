// The reader results the library knows, with their texts.
#include "corvane/smartcard/terminal_api.h"

#include <iterator>

namespace {

// Turns smart card reader result codes into a position number or an English text. Both lookups
// share one constant table: ErrorToStringID scans it for the code and returns the row's index, and
// ErrorToString uses that index to fetch the text. A code the table lacks falls back to the row
// for an unknown internal error, so neither call reports a failure. Nothing is written after
// compilation, so the lookups share no changing state.
struct ErrorText {
    DWORD code;
    const char* text;
};

// In table order: the position of a code is what ErrorToStringID reports. The success code's slot reads
// empty.
constexpr ErrorText kErrorTexts[] = {
    {0x80100002, ""},
    {0x8010000E, "The system could not dispose of the media in the requested manner"},
    {0x8010001C, "The smart card does not meet minimal requirements for support"},
    {0x8010001B, "The reader driver didn't produce a unique reader name"},
    {0x80100008, "The data buffer for returned data is too small for the returned data"},
    {0x80100015, "An ATR string obtained from the registry is not a valid ATR string"},
    {0x80100003, "The supplied handle was invalid"},
    {0x80100004, "One or more of the supplied parameters could not be properly interpreted"},
    {0x80100005, "Registry startup information is missing or invalid"},
    {0x80100011, "One or more of the supplied parameter values could not be properly interpreted"},
    {0x80100010, "The reader or card is not ready to accept commands"},
    {0x80100016, "An attempt was made to end a non-existent transaction"},
    {0x80100006, "Not enough memory available to complete this command"},
    {0x8010001D, "The smart card resource manager is not running"},
    {0x8010000C, "The operation requires a smart card, but no smart card is currently in the device"},
    {0x80100019, "The PCI receive buffer was too small"},
    {0x8010000F, "The requested protocols are incompatible with the protocol currently in use with the card"},
    {0x80100017, "The specified reader is not currently available for use"},
    {0x8010001A, "The reader driver does not meet minimal requirements for support"},
    {0x8010001E, "The smart card resource manager has shut down"},
    {0x8010000B, "The smart card cannot be accessed because of other outstanding connections"},
    {0x80100012, "The action was canceled by the system, presumably to log off or shut down"},
    {0x8010000A, "The user-specified timeout value has expired"},
    {0x8010000D, "The specified smart card name is not recognized"},
    {0x80100009, "The specified reader name is not recognized"},
    {0x80100013, "An internal communications error has been detected"},
    {0x80100001, "An internal consistency check failed"},
    {0x80100014, "An internal error has been detected, but the source is unknown"},
    {0x80100007, "An internal consistency timer has expired"},
    {0x80100069, "The smart card has been removed, so that further communication is not possible"},
    {0x80100068, "The smart card has been reset, so any shared state information is invalid"},
    {0x80100067, "Power has been removed from the smart card, so that further communication is not possible"},
    {0x80100066, "The smart card is not responding to a reset"},
    {0x80100065, "The reader cannot communicate with the card, due to ATR string configuration conflicts"},
};

// Counted from 0 in the table above. A row inserted or removed before it shifts the position, and
// the assertion then stops the build until the number is corrected. It guards this row alone:
// other rows can swap places unnoticed, which changes the numbers callers receive.
constexpr unsigned kUnknownErrorPosition = 27;
static_assert(kErrorTexts[kUnknownErrorPosition].code == 0x80100014);

} // namespace

// The rows are not sorted by code, so the search is linear and the first match wins. For example,
// 0x8010000C matches at position 14, while 0x80100099 matches no row and gives 27.
unsigned int CSmartcardTerminalAPI::ErrorToStringID(unsigned long code) {
    for (unsigned position = 0; position < std::size(kErrorTexts); ++position) {
        if (kErrorTexts[position].code == code)
            return position;
    }
    return kUnknownErrorPosition;
}

// The texts are constants, so every caller gets its own stable pointer rather than one shared buffer.
const char* CSmartcardTerminalAPI::ErrorToString(unsigned long code) {
    // The index needs no range check, since ErrorToStringID returns either a position inside the
    // table or the asserted fallback.
    return kErrorTexts[ErrorToStringID(code)].text;
}
