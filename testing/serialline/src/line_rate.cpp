/*
 * Reads c_ospeed through TCGETS2, which holds the baud number itself, not a speed code.
 */
#include "corvane/serialline/line_rate.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace corvane::serialline {

unsigned long kernelLineRate(int fd) {
    termios2 line{};
    return ioctl(fd, TCGETS2, &line) == 0 ? line.c_ospeed : 0;
}

} // namespace corvane::serialline
