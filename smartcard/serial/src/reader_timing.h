// How long the serial readers wait, in milliseconds: the readers' own values unless a test sets short ones.
#pragma once

#include "corvane/base/types.h"

namespace corvane::smartcard {

struct Reflex60Timing {
    DWORD settle = 100;    // draining stale packets before a command, and the pause after sending one
    DWORD firstByte = 200; // a packet's first byte, and each parameter byte's acknowledgement
    DWORD packet = 500;    // each wait inside a packet, the command's acknowledgement, the start-up packets
    DWORD reset = 1000;    // the packets that answer a reset
    DWORD longCommand = 30000; // the first byte of the answer to a long command
    DWORD drain = 3000;        // all of one drain of stale packets, on a line that does not go quiet
    DWORD perByteWritten = 100;
};

struct Argus210Timing {
    DWORD perByte = 5000;     // each byte read or echoed
    DWORD resetStep = 50;     // each step of the reset pulse
    DWORD longAnswer = 35000; // all of the answer to a long command, waiting bytes included
    DWORD command = 15000;    // all of a command but a long one's answer: its bytes and their echoes, the
                              // card's work and the answer with the per-byte wait that ends it
};

const Reflex60Timing& reflex60Timing();
const Argus210Timing& argus210Timing();

// For tests: the waits of every reader from now on.
void setReflex60TimingForTests(const Reflex60Timing& timing);
void setArgus210TimingForTests(const Argus210Timing& timing);

} // namespace corvane::smartcard
