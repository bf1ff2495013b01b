// CTime: a point in time in seconds since 1970-01-01 00:00 UTC. Archives store it as an unsigned 32-bit
// count, which lasts until 2106.
#pragma once

#include "corvane/mfc/cstring.h"

#include <compare>
#include <ctime>

class CTime {
public:
    constexpr CTime() = default;
    constexpr CTime(time_t time) : time_(time) {}

    static CTime GetCurrentTime();
    constexpr time_t GetTime() const { return time_; }

    // strftime formatting in local time and the C locale (English month and day names).
    CString Format(LPCSTR format) const;

    friend constexpr auto operator<=>(CTime, CTime) = default;

private:
    time_t time_ = 0;
};
