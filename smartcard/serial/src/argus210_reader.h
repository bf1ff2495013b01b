// The Argus 210 reader on its serial port: 9600 baud, even parity, 8 data bits, 2 stop bits (the card's
// guard time), DTR on, RTS off, no handshakes.
#pragma once

#include "serial_reader.h"

#include <optional>

class Argus210 : public SerialReader {
public:
    // Opens the port COM<port + 1>.
    explicit Argus210(unsigned port);

    // Pulses RTS and reads the card's answer-to-reset: at most *length bytes and never more than the
    // longest answer a card gives; stops at the first byte that does not come.
    int Reset(unsigned char* answer, DWORD* length) override;
    // Resets the card when one is in.
    int Open() override;
    int Close() override;
    unsigned char isCardInserted() override;
    void SetLED(int on);

    // One byte from the line within the per-byte time-out (and the command's deadline): the byte or a
    // negative port result.
    int ReadChar();
    // Writes a byte; true when the line gave it back.
    bool WriteChar(unsigned char byte);
    // From now on no read waits past `until` (a serialTickCount value); nothing: each waits its per-byte
    // time.
    void SetDeadline(std::optional<DWORD> until) { deadline_ = until; }

private:
    DWORD ReadAnswerToReset(unsigned char* answer, DWORD capacity);
    // The per-byte time-out, cut to what is left before the deadline.
    long ByteWait() const;

    std::optional<DWORD> deadline_;
};

// The deadline of the process's one reader (the C interface's), when one is open.
void SetArgus210Deadline(std::optional<DWORD> until);
