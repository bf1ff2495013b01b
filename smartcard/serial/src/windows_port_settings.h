// The port settings in a device-control block, both ways.
#pragma once

#include "corvane/devices/com_port.h"
#include "corvane/smartcard/serial/rs232.h"

namespace corvane::smartcard {

// The settings a block holds; DTR and RTS are not known from it (-1).
Settings settingsOfBlock(const DCB& block);

// Puts the settings into the block: 0, or the first fault (RS232_ILLEGAL_BAUD_RATE for a rate that is not a
// standard one up to 19200 or 38400, RS232_ILLEGAL_PARITY, RS232_ILLEGAL_WORD_LENGTH, RS232_ILLEGAL_STOP_BITS
// for stop bits other than 1 or 2). A faulty value leaves its field of the block as it was; the handshakes go
// in whatever else was faulty.
int putSettings(const Settings& settings, DCB& block);

} // namespace corvane::smartcard
