/*
 * Supplies a millisecond tick count, a blocking sleep and a 32-bit time stamp from the system's
 * clocks.
 */
#include "corvane/base/clock.h"

#include <cerrno>
#include <ctime>

DWORD GetTickCount() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const uint64_t milliseconds = uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000;
    // Wraps to 0 after 2^32 ms, about 49.7 days; unsigned subtraction still gives shorter
    // intervals correctly.
    return DWORD(milliseconds);
}

void Sleep(DWORD milliseconds) {
    timespec left{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000};
    // nanosleep stores the unslept rest in `left`, so a signal does not cut the sleep short.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

namespace corvane {

DWORD storedTimeNow() {
    return DWORD(uint64_t(std::time(nullptr)));
}

} // namespace corvane
