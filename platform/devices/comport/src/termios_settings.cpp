/*
 * Translates line settings between a DCB and termios through shared tables of rates, word lengths
 * and parities, so that both directions agree. makeRawLine prepares a line for plain bytes,
 * applyDcb lays a DCB's settings over such a line, and readDcb turns a line back into DCB fields.
 * sameFraming compares two lines, leaving out what a device may drop. The functions work on the
 * structures passed in: they touch no device and keep no state.
 */
#include "termios_settings.h"

#include <iterator>

namespace corvane::devices {

namespace {

struct Rate {
    DWORD rate;
    speed_t speed;
};

constexpr Rate kRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

struct WordLength {
    BYTE bits;
    tcflag_t flag;
};

// applyDcb indexes this by ByteSize - 5, so the entries must stay in order and without gaps: 7
// bits is entry 2, CS7.
constexpr WordLength kWordLengths[] = {{5, CS5}, {6, CS6}, {7, CS7}, {8, CS8}};

// PARENB, PARODD and CMSPAR for each parity value, in the order of the parity values.
constexpr tcflag_t kParityFlags[] = {
    0,                        // NOPARITY
    PARENB | PARODD,          // ODDPARITY
    PARENB,                   // EVENPARITY
    PARENB | PARODD | CMSPAR, // MARKPARITY
    PARENB | CMSPAR,          // SPACEPARITY
};
constexpr tcflag_t kParityMask = PARENB | PARODD | CMSPAR;

} // namespace

std::optional<speed_t> speedOfRate(DWORD rate) {
    for (const Rate& entry : kRates) {
        if (entry.rate == rate)
            return entry.speed;
    }
    return std::nullopt;
}

DWORD rateOfSpeed(speed_t speed) {
    for (const Rate& entry : kRates) {
        if (entry.speed == speed)
            return entry.rate;
    }
    return 0;
}

void makeRawLine(termios& line) {
    // cfmakeraw leaves the line's rate and its start and stop characters alone, so the rate stays
    // as found and the characters are set below.
    cfmakeraw(&line);
    line.c_cflag |= CLOCAL | CREAD;
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
    line.c_cc[VSTART] = 0x11;
    line.c_cc[VSTOP] = 0x13;
}

bool applyDcb(const DCB& dcb, termios& line) {
    const auto speed = speedOfRate(dcb.BaudRate);
    // Rate 0 needs its own test, since speedOfRate reports it just like an unlisted rate, which is
    // accepted. The size and parity limits also keep the table indexes below in range.
    if (dcb.BaudRate == 0 || dcb.ByteSize < 5 || dcb.ByteSize > 8 || dcb.Parity >= std::size(kParityFlags) ||
        (dcb.StopBits != ONESTOPBIT && dcb.StopBits != TWOSTOPBITS))
        return false;
    termios changed = line;
    if (speed) {
        cfsetispeed(&changed, *speed);
        cfsetospeed(&changed, *speed);
    }
    // The word length is a field, not separate flags: on Linux, CS7 set over an uncleared CS8
    // would still read as CS8.
    changed.c_cflag &= ~(CSIZE | kParityMask | CSTOPB | CRTSCTS);
    changed.c_cflag |= kWordLengths[dcb.ByteSize - 5].flag | kParityFlags[dcb.Parity];
    if (dcb.StopBits == TWOSTOPBITS)
        changed.c_cflag |= CSTOPB;
    if (dcb.fOutxCtsFlow || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE)
        changed.c_cflag |= CRTSCTS;
    changed.c_iflag &= ~(INPCK | IXON | IXOFF);
    if (dcb.fParity)
        changed.c_iflag |= INPCK;
    if (dcb.fOutX)
        changed.c_iflag |= IXON;
    if (dcb.fInX)
        changed.c_iflag |= IXOFF;
    changed.c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
    changed.c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);
    line = changed;
    return true;
}

bool sameFraming(const termios& asked, const termios& now) {
    constexpr tcflag_t kFraming = CSIZE | CSTOPB;
    constexpr tcflag_t kInput = INPCK | IXON | IXOFF;
    return cfgetospeed(&asked) == cfgetospeed(&now) &&
           (asked.c_cflag & kFraming) == (now.c_cflag & kFraming) &&
           (asked.c_iflag & kInput) == (now.c_iflag & kInput) && asked.c_cc[VSTART] == now.c_cc[VSTART] &&
           asked.c_cc[VSTOP] == now.c_cc[VSTOP];
}

void readDcb(const termios& line, DCB& dcb) {
    dcb.BaudRate = rateOfSpeed(cfgetospeed(&line));
    for (const WordLength& entry : kWordLengths) {
        // The whole field is compared because CS5 is 0 on Linux and has no bit to test.
        if ((line.c_cflag & CSIZE) == entry.flag)
            dcb.ByteSize = entry.bits;
    }
    dcb.Parity = NOPARITY;
    // The bits must match an entry exactly; a mix outside the table, such as PARODD without
    // PARENB, stays NOPARITY.
    for (BYTE parity = 0; parity < std::size(kParityFlags); ++parity) {
        if ((line.c_cflag & kParityMask) == kParityFlags[parity])
            dcb.Parity = parity;
    }
    dcb.StopBits = (line.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
    const bool rtsCts = (line.c_cflag & CRTSCTS) != 0;
    dcb.fOutxCtsFlow = rtsCts;
    // termios has one flag for both directions and cannot tell RTS enabled from disabled, so a
    // mode other than handshake already in `dcb` is kept.
    if (rtsCts)
        dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    else if (dcb.fRtsControl == RTS_CONTROL_HANDSHAKE)
        dcb.fRtsControl = RTS_CONTROL_DISABLE;
    dcb.fParity = (line.c_iflag & INPCK) != 0;
    dcb.fOutX = (line.c_iflag & IXON) != 0;
    dcb.fInX = (line.c_iflag & IXOFF) != 0;
    dcb.XonChar = static_cast<char>(line.c_cc[VSTART]);
    dcb.XoffChar = static_cast<char>(line.c_cc[VSTOP]);
}

} // namespace corvane::devices
