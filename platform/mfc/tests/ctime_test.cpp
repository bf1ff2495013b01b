// CTime formatting in local time, with English names whatever the locale.
#include "corvane/mfc/ctime.h"

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace {

TEST(MfcCTime, FormatsInLocalTime) {
    const CTime t(time_t(1700000000)); // 2023-11-14 22:13:20 UTC
    // Rules, so no time-zone database is needed.
    setenv("TZ", "UTC0", 1);
    tzset();
    EXPECT_EQ(t.Format("%b %d,%Y,%H:%M"), "Nov 14,2023,22:13");
    EXPECT_EQ(CTime(time_t(0xFFFFFFFFu)).Format("%Y-%m-%d %H:%M:%S"), "2106-02-07 06:28:15");
    setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
    tzset();
    EXPECT_EQ(t.Format("%b %d,%Y,%H:%M"), "Nov 14,2023,17:13");
    unsetenv("TZ");
    tzset();
}

TEST(MfcCTime, CurrentTimeAndOrder) {
    const time_t before = std::time(nullptr);
    const CTime now = CTime::GetCurrentTime();
    EXPECT_GE(now.GetTime(), before);
    EXPECT_LT(CTime(1), CTime(2));
    EXPECT_EQ(CTime(), CTime(0));
}

} // namespace
