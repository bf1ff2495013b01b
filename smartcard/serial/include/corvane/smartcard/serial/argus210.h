// The Argus 210 reader's C interface: one reader per process, opened on a serial port whose carrier-detect
// line tells whether a card is in, whose RTS line resets the card and whose DTR line lights the LED. The
// card's I/O line is the port's, so every byte sent comes back as an echo.
#pragma once

#include "corvane/base/types.h"
#include "corvane/smartcard/export.h"

// The interface's results.
enum : int {
    ARGUS210_OK = 0,
    ARGUS210_ALREADY_OPEN = 1,
    ARGUS210_NOT_OPEN = 2,
    ARGUS210_NO_ECHO = 3,     // a byte written did not come back
    ARGUS210_READ_FAILED = 4, // a read timed out or failed
    ARGUS210_NO_MEMORY = 5,
    ARGUS210_NO_CARD = 6,
};

// The longest answer-to-reset a card gives.
inline constexpr unsigned ARGUS210_MAX_ATR = 33;

extern "C" {

// Opens the reader on COM<port> (1-based). A port that does not open makes every later read and write fail.
KESTRIN32_API int Argus210_Open(unsigned int port);
KESTRIN32_API int Argus210_Close();
// Resets the card into `answer`, which holds ARGUS210_MAX_ATR bytes; the answer's length into *length.
KESTRIN32_API int Argus210_Reset(unsigned char* answer, unsigned char* length);
KESTRIN32_API int Argus210_SetLED(int on);
KESTRIN32_API int Argus210_isCardInserted(DWORD* inserted);
// One byte from the card; a time-out leaves 0x9E (the low byte of the port's time-out result).
KESTRIN32_API int Argus210_ReadByte(unsigned char* byte);
KESTRIN32_API int Argus210_WriteByte(unsigned char byte);
KESTRIN32_API int Argus210_ReadBuffer(unsigned char* buffer, unsigned int count);
KESTRIN32_API int Argus210_WriteBuffer(const unsigned char* buffer, unsigned int count);
}
