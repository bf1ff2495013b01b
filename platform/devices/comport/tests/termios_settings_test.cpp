// The device-control block's settings as termios flags, and back.
#include "termios_settings.h"

#include <gtest/gtest.h>

namespace {

using corvane::devices::applyDcb;
using corvane::devices::makeRawLine;
using corvane::devices::readDcb;
using corvane::devices::sameFraming;

// A zeroed termios made raw. Its rate is still zero, which is not in the rate table, so a rate
// seen in a test comes from applyDcb.
termios RawLine() {
    termios line{};
    makeRawLine(line);
    return line;
}

// Takes each parity and each word length through applyDcb and back through readDcb, so that a slip
// in one direction cannot hide in the other.
TEST(TermiosSettings, LineFlagsOfEachSetting) {
    struct Case {
        BYTE byteSize;
        BYTE parity;
        BYTE stopBits;
        tcflag_t cflags; // CSIZE, parity and CSTOPB bits expected
    };
    const Case cases[] = {
        {8, NOPARITY, ONESTOPBIT, CS8},
        {8, EVENPARITY, ONESTOPBIT, CS8 | PARENB},
        {7, ODDPARITY, TWOSTOPBITS, CS7 | PARENB | PARODD | CSTOPB},
        {6, MARKPARITY, ONESTOPBIT, CS6 | PARENB | PARODD | CMSPAR},
        {5, SPACEPARITY, TWOSTOPBITS, CS5 | PARENB | CMSPAR | CSTOPB},
    };
    for (const Case& c : cases) {
        DCB dcb;
        dcb.BaudRate = 9600;
        dcb.ByteSize = c.byteSize;
        dcb.Parity = c.parity;
        dcb.StopBits = c.stopBits;
        // The raw line starts at 8 bits, so the 7, 6 and 5 bit cases also show that the old word
        // length is cleared first.
        termios line = RawLine();
        ASSERT_TRUE(applyDcb(dcb, line));
        EXPECT_EQ(line.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB), c.cflags) << int(c.parity);
        EXPECT_EQ(cfgetospeed(&line), speed_t(B9600));
        EXPECT_EQ(cfgetispeed(&line), speed_t(B9600));

        DCB back;
        readDcb(line, back);
        EXPECT_EQ(back.BaudRate, 9600u);
        EXPECT_EQ(back.ByteSize, c.byteSize);
        EXPECT_EQ(back.Parity, c.parity);
        EXPECT_EQ(back.StopBits, c.stopBits);
    }
}

// Turns the flow control and parity check settings on, then off again on the same line, reading
// them back each time.
TEST(TermiosSettings, HandshakesAndParityCheck) {
    DCB dcb;
    dcb.BaudRate = 38400;
    dcb.fParity = TRUE;
    dcb.fOutX = TRUE;
    dcb.fInX = TRUE;
    dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    dcb.fOutxCtsFlow = TRUE;
    termios line = RawLine();
    ASSERT_TRUE(applyDcb(dcb, line));
    EXPECT_EQ(line.c_iflag & (INPCK | IXON | IXOFF), tcflag_t(INPCK | IXON | IXOFF));
    EXPECT_NE(line.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(line.c_cc[VSTART], 0x11);
    EXPECT_EQ(line.c_cc[VSTOP], 0x13);

    DCB back;
    // Set before readDcb to show that a field termios has no flag for is left untouched.
    back.fDtrControl = DTR_CONTROL_HANDSHAKE;
    readDcb(line, back);
    EXPECT_TRUE(back.fParity && back.fOutX && back.fInX && back.fOutxCtsFlow);
    EXPECT_EQ(back.fRtsControl, RTS_CONTROL_HANDSHAKE);
    EXPECT_EQ(back.fDtrControl, DTR_CONTROL_HANDSHAKE) << "termios has no DTR/DSR: the field is left";

    dcb.fParity = dcb.fOutX = dcb.fInX = dcb.fOutxCtsFlow = FALSE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    // `line` still carries the flags from the first call, so this checks that applyDcb clears them
    // and does not merely leave them unset.
    ASSERT_TRUE(applyDcb(dcb, line));
    EXPECT_EQ(line.c_iflag & (INPCK | IXON | IXOFF), 0u);
    EXPECT_EQ(line.c_cflag & CRTSCTS, 0u);
    readDcb(line, back);
    // RTS was enabled in `dcb`, but the line cannot record that. `back` still held the handshake
    // from the first read, and readDcb replaces it with disabled.
    EXPECT_EQ(back.fRtsControl, RTS_CONTROL_DISABLE) << "no longer handshaking";
}

// Each entry spoils one field of a DCB that is otherwise accepted, so a refusal can be traced to
// that field. Sizes 4 and 9 sit just outside the range, and parity 5 is the first index past the
// table.
TEST(TermiosSettings, WhatTermiosCannotCarry) {
    void (*const refusals[])(DCB&) = {
        [](DCB& d) { d.BaudRate = 0; },
        [](DCB& d) { d.ByteSize = 9; },
        [](DCB& d) { d.ByteSize = 4; },
        [](DCB& d) { d.Parity = 5; },
        [](DCB& d) { d.StopBits = ONE5STOPBITS; },
        [](DCB& d) { d.StopBits = 3; },
    };
    for (const auto refuse : refusals) {
        DCB dcb;
        dcb.BaudRate = 9600;
        refuse(dcb);
        termios line = RawLine();
        // The copy shows that a refused DCB leaves the line's flags and rate as they were.
        const termios before = line;
        EXPECT_FALSE(applyDcb(dcb, line));
        EXPECT_EQ(line.c_cflag, before.c_cflag);
        EXPECT_EQ(cfgetospeed(&line), cfgetospeed(&before));
    }
}

} // namespace

// Changes one line at a time against the same request: first in the flags a device may drop, which
// must not count, then in those that must.
TEST(TermiosSettings, SameFramingLeavesParityAndFlowOut) {
    DCB dcb;
    dcb.BaudRate = 9600;
    termios asked = RawLine();
    ASSERT_TRUE(applyDcb(dcb, asked));
    termios now = asked;
    now.c_cflag |= PARENB | PARODD | CMSPAR | CRTSCTS;
    EXPECT_TRUE(sameFraming(asked, now));
    // Starts from a fresh copy of `asked` each time, so that differences do not add up and each
    // one has to be noticed alone.
    const auto differs = [&](auto change) {
        termios other = asked;
        change(other);
        return !sameFraming(asked, other);
    };
    EXPECT_TRUE(differs([](termios& t) { cfsetospeed(&t, B4800); }));
    EXPECT_TRUE(differs([](termios& t) { t.c_cflag = (t.c_cflag & ~CSIZE) | CS7; }));
    EXPECT_TRUE(differs([](termios& t) { t.c_cflag |= CSTOPB; }));
    EXPECT_TRUE(differs([](termios& t) { t.c_iflag |= IXON; }));
}
