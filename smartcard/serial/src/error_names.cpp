/*
 * Turns serial port result codes into fixed English names by searching one of two tables. The
 * codes common to all ports and those of the Windows port are kept apart, and each public function
 * searches just its own table. A caller that may hold either kind has to try both.
 */
#include "error_names.h"

#include "corvane/smartcard/serial/rs232.h"

#include <span>

namespace corvane::smartcard {

namespace {

// The text points to a string literal, so a returned name stays valid for the whole run and must
// not be freed.
struct ErrorText {
    int code;
    const char* text;
};

// Holds 0, -100 to -86 and -200 to -195; the errors from -194 to -191 are in the next table.
constexpr ErrorText kRs232Texts[] = {
    {RS232_SUCCESS, "Success"},
    {RS232_WARNING, "General Warning"},
    {RS232_FUNCTION_NOT_SUPPORTED, "Function not supported"},
    {RS232_TIMEOUT, "Timeout"},
    {RS232_ILLEGAL_BAUD_RATE, "Illegal baud rate"},
    {RS232_ILLEGAL_PARITY, "Illegal parity setting"},
    {RS232_ILLEGAL_WORD_LENGTH, "Illegal word length"},
    {RS232_ILLEGAL_STOP_BITS, "Illegal stop bits"},
    {RS232_ILLEGAL_LINE, "Illegal line number"},
    {RS232_NO_MODEM_RESPONSE, "No modem response"},
    {RS232_NO_TERMINATOR, "No terminator"},
    {RS232_DTR_NOT_SUPPORTED, "DTR control not supported"},
    {RS232_RTS_NOT_SUPPORTED, "RTS control not supported"},
    {RS232_RTS_CTS_NOT_SUPPORTED, "RTS/CTS handshaking not supported"},
    {RS232_DTR_DSR_NOT_SUPPORTED, "DTR/DSR handshaking not supported"},
    {RS232_XON_XOFF_NOT_SUPPORTED, "XON/XOFF handshaking not supported"},
    {RS232_ERROR, "General Error"},
    {RS232_IRQ_IN_USE, "IRQ line in use"},
    {RS232_PORT_NOT_FOUND, "Port not found"},
    {RS232_PORT_IN_USE, "Port in use"},
    {RS232_ILLEGAL_IRQ, "Illegal IRQ"},
    {RS232_MEMORY_ALLOCATION_ERROR, "Memory allocation error"},
};

constexpr ErrorText kWindowsPortTexts[] = {
    {RS232_BAD_DEFAULT_PARAMETERS, "Default parameters in error"},
    {RS232_PORT_NOT_OPEN, "Port not open"},
    {RS232_PORT_ALREADY_OPEN, "Port already open"},
    {RS232_HANDSHAKE_LINE_IN_USE, "Handshake line in use"},
};

const char* Find(std::span<const ErrorText> table, int code) {
    for (const ErrorText& entry : table) {
        if (entry.code == code)
            return entry.text;
    }
    // Null means the code is not in this table: -193 gives null from rs232ErrorText but "Port not
    // open" from windowsPortErrorText. Test for it before using the name as text.
    return nullptr;
}

} // namespace

const char* rs232ErrorText(int code) {
    return Find(kRs232Texts, code);
}

const char* windowsPortErrorText(int code) {
    return Find(kWindowsPortTexts, code);
}

} // namespace corvane::smartcard
