#include "corvane/base/clock.h"

#include <cerrno>
#include <ctime>
#include <locale.h>

DWORD GetTickCount() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const uint64_t milliseconds = uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000;
    return DWORD(milliseconds);
}

void Sleep(DWORD milliseconds) {
    timespec left{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

namespace corvane {

DWORD storedTimeNow() {
    return DWORD(uint64_t(std::time(nullptr)));
}

std::string formatLocalTime(int64_t time, const char* format) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const time_t value = time_t(time);
    tm local{};
    if (!localtime_r(&value, &local))
        return {};
    char text[256];
    const size_t length = strftime_l(text, sizeof text, format, &local, cLocale);
    return std::string(text, length);
}

} // namespace corvane
