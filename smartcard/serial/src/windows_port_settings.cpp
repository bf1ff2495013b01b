/*
 * Translates between a Settings value and a DCB, field by field, without touching a port.
 * settingsOfBlock reads a block; putSettings writes into one the caller already holds, so whatever
 * it does not set keeps its earlier value. Both use one letter table for parity, where a letter's
 * position is the DCB's parity value.
 */
#include "windows_port_settings.h"

#include <cctype>
#include <cstring>

namespace corvane::smartcard {

namespace {

// The parity letters in the order of the block's parity values.
constexpr char kParityLetters[] = "NOEMS";

// Rates that termios does not list (14400, for one) are set through the kernel's arbitrary-rate call.
bool IsAcceptedRate(long rate) {
    return rate > 0 && (rate <= 19200 || rate == 38400);
}

} // namespace

Settings settingsOfBlock(const DCB& block) {
    Settings settings;
    settings.BaudRate = (block.BaudRate & 0xFF00) == 0xFF00 ? -1 : long(block.BaudRate);
    settings.Parity = block.Parity <= SPACEPARITY ? kParityLetters[block.Parity] : '?';
    settings.WordLength = block.ByteSize;
    // One and a half stop bits are reported as 2, so writing these settings back through
    // putSettings turns ONE5STOPBITS into TWOSTOPBITS.
    settings.StopBits = block.StopBits == ONESTOPBIT                                      ? 1
                        : block.StopBits == ONE5STOPBITS || block.StopBits == TWOSTOPBITS ? 2
                                                                                          : -1;
    settings.XonXoff = block.fOutX ? 1 : 0;
    settings.RtsCts = block.fRtsControl == RTS_CONTROL_HANDSHAKE ? 1 : 0;
    settings.DtrDsr = block.fDtrControl == DTR_CONTROL_HANDSHAKE ? 1 : 0;
    return settings;
}

int putSettings(const Settings& settings, DCB& block) {
    int fault = RS232_SUCCESS;
    // Keeps the first fault while the later fields are still checked and stored: rate 0 with
    // parity 'X' returns RS232_ILLEGAL_BAUD_RATE.
    const auto note = [&fault](int code) {
        if (fault == RS232_SUCCESS)
            fault = code;
    };

    if (IsAcceptedRate(settings.BaudRate))
        block.BaudRate = DWORD(settings.BaudRate);
    else
        note(RS232_ILLEGAL_BAUD_RATE);

    const char parity = char(std::toupper(static_cast<unsigned char>(settings.Parity)));
    // strchr also matches the terminating zero, at index 5, hence the test for a zero letter
    // first. 'e' becomes 'E', index 2, which is EVENPARITY.
    const char* letter = parity ? std::strchr(kParityLetters, parity) : nullptr;
    if (letter)
        block.Parity = BYTE(letter - kParityLetters);
    else
        note(RS232_ILLEGAL_PARITY);

    if (settings.WordLength >= 5 && settings.WordLength <= 8)
        block.ByteSize = BYTE(settings.WordLength);
    else
        note(RS232_ILLEGAL_WORD_LENGTH);

    // termios has no one and a half stop bits.
    if (settings.StopBits == 1 || settings.StopBits == 2)
        block.StopBits = settings.StopBits == 1 ? ONESTOPBIT : TWOSTOPBITS;
    else
        note(RS232_ILLEGAL_STOP_BITS);

    // A handshake setting of 0 or below, -1 included, counts as off.
    block.fOutX = block.fInX = settings.XonXoff > 0;
    block.fRtsControl = settings.RtsCts > 0 ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_DISABLE;
    block.fDtrControl = settings.DtrDsr > 0 ? DTR_CONTROL_HANDSHAKE : DTR_CONTROL_DISABLE;
    block.fOutxCtsFlow = settings.RtsCts > 0;
    block.fOutxDsrFlow = settings.DtrDsr > 0;
    return fault;
}

} // namespace corvane::smartcard
