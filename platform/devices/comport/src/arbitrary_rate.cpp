/*
 * Sets and reads a terminal's baud rate as a plain number through the kernel's termios2 requests.
 */
#include "arbitrary_rate.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace corvane::devices {

bool setArbitraryRate(int fd, DWORD rate) {
    termios2 line{};
    if (ioctl(fd, TCGETS2, &line) != 0)
        return false;
    // BOTHER, for output and input alike, tells the kernel to go by the speed fields set next.
    line.c_cflag = (line.c_cflag & ~(CBAUD | (CBAUD << IBSHIFT))) | BOTHER | (BOTHER << IBSHIFT);
    line.c_ispeed = line.c_ospeed = rate;
    return ioctl(fd, TCSETS2, &line) == 0;
}

std::optional<DWORD> arbitraryRate(int fd) {
    termios2 line{};
    if (ioctl(fd, TCGETS2, &line) != 0)
        return std::nullopt;
    return DWORD(line.c_ospeed);
}

} // namespace corvane::devices
