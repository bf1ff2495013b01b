/*
 * Talks to the card one byte at a time through the port inherited from SerialReader. Each read or
 * write takes its wait from ByteWait, so a deadline set once limits all later bytes. A sent byte
 * is followed by a read of its echo, and a reset parses the answer as it arrives to learn how many
 * bytes to expect.
 */
#include "argus210_reader.h"

#include "corvane/base/clock.h"
#include "corvane/smartcard/serial/argus210.h"
#include "reader_timing.h"
#include "serial_clock.h"

#include <algorithm>
#include <cstdint>

using corvane::smartcard::argus210Timing;

Argus210::Argus210(unsigned port) : SerialReader(port, 9600, 'E', 8, 2, 1, 0, 0, 0, 0) {}

long Argus210::ByteWait() const {
    const long perByte = long(argus210Timing().perByte);
    if (!deadline_)
        return perByte;
    // Tick counts wrap: what is left is the difference read as signed.
    const auto left = int32_t(*deadline_ - corvane::smartcard::serialTickCount());
    // With the deadline at 0x10 and the clock at 0xFFFFFFF0, 32 ms are left. A passed deadline
    // gives 0, because a wait of -1 would mean no limit to the port.
    return std::clamp<long>(left, 0, perByte);
}

int Argus210::ReadChar() {
    return port->Read(ByteWait());
}

bool Argus210::WriteChar(unsigned char byte) {
    // The write's result can be ignored: if the byte did not go out, the read gives a negative
    // code or another byte, and neither equals it.
    port->Write(byte, ByteWait());
    return ReadChar() == byte;
}

unsigned char Argus210::isCardInserted() {
    // A negative port code counts as no card.
    return port->CarrierDetect() > 0 ? 1 : 0;
}

void Argus210::SetLED(int on) {
    port->Dtr(on);
}

int Argus210::Open() {
    if (isCardInserted()) {
        unsigned char answer[ARGUS210_MAX_ATR];
        DWORD length = sizeof answer;
        Reset(answer, &length);
    }
    return 0;
}

int Argus210::Close() {
    return 0;
}

int Argus210::Reset(unsigned char* answer, DWORD* length) {
    const DWORD step = argus210Timing().resetStep;
    const DWORD capacity = std::min<DWORD>(*length, ARGUS210_MAX_ATR);
    // Stale bytes must go before the pulse, or the first of them would be taken for TS.
    port->FlushRXBuffer();
    Sleep(step);
    port->Rts(1);
    Sleep(step);
    port->Rts(0);
    Sleep(step);
    *length = ReadAnswerToReset(answer, capacity);
    return 0;
}

// TS and T0; TA, TB, TC and TD as the last T0 or TD announces them, along the chain of TDs; then the
// historical bytes that T0 counts. The check byte is not read.
DWORD Argus210::ReadAnswerToReset(unsigned char* answer, DWORD capacity) {
    DWORD stored = 0;
    const auto take = [&] {
        if (stored >= capacity)
            return false;
        const int byte = ReadChar();
        if (byte < 0)
            return false;
        answer[stored++] = static_cast<unsigned char>(byte);
        return true;
    };
    if (!take() || !take())
        return stored;
    const unsigned char t0 = answer[1];
    // For T0 = 0x92, TA and TD follow; a TD of 0x01 ends the chain, and two historical bytes make
    // six in all.
    for (unsigned char indicator = t0;;) {
        for (const unsigned char present : {0x10, 0x20, 0x40}) {
            if ((indicator & present) && !take())
                return stored;
        }
        if (!(indicator & 0x80))
            break;
        if (!take())
            return stored;
        indicator = answer[stored - 1];
    }
    for (int historical = t0 & 0x0F; historical > 0 && take(); --historical) {
    }
    return stored;
}
