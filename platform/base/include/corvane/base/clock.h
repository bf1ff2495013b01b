// Time as the suite keeps it: a millisecond tick count, 32-bit stored times and local-time texts.
#pragma once

#include "corvane/base/types.h"

#include <cstdint>
#include <string>

// Milliseconds since the system started, wrapping every 49.7 days as on Windows.
DWORD GetTickCount();
void Sleep(DWORD milliseconds);

namespace corvane {

// A 32-bit time field (seconds since 1970, UTC) read as unsigned, so it lasts until 2106.
constexpr int64_t storedTime(DWORD field) {
    return int64_t(field);
}

// Seconds since 1970 now, as a 32-bit stored time.
DWORD storedTimeNow();

// `time` (seconds since 1970) in local time formatted as strftime does in the C locale (English month and
// day names whatever the user's locale, as the suite's texts expect).
std::string formatLocalTime(int64_t time, const char* format);

} // namespace corvane
