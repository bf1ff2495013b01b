// The device-control block's line settings in termios terms, both ways.
#pragma once

#include "corvane/devices/com_port.h"

#include <optional>
#include <termios.h>

namespace corvane::devices {

std::optional<speed_t> speedOfRate(DWORD rate);
// 0 for a speed code termios does not list.
DWORD rateOfSpeed(speed_t speed);

// The line a port works on: raw bytes both ways, the modem-control lines ignored, the receiver on, reads
// that never wait (the port's time-outs do the waiting), XON and XOFF as 11 and 13.
void makeRawLine(termios& line);

// Writes the termios-backed settings of `dcb` into `line`; false, leaving `line` as it was, when termios
// cannot carry one of them. A rate that termios does not list leaves the line's rate as it is: it is set
// through setArbitraryRate.
bool applyDcb(const DCB& dcb, termios& line);

// Whether `now` has the rate, word length, stop bits and input flags that `asked` asks for. Parity and
// hardware flow control are left out: some devices (a pseudo-terminal) cannot carry them and drop them.
bool sameFraming(const termios& asked, const termios& now);

// The termios-backed fields of `dcb` as `line` has them; the other fields are left as they are.
void readDcb(const termios& line, DCB& dcb);

} // namespace corvane::devices
