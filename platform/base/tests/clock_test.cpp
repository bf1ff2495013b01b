#include "corvane/base/clock.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace {

TEST(Clock, TickCountFollowsSleep) {
    const DWORD start = GetTickCount();
    Sleep(50);
    const DWORD elapsed = GetTickCount() - start; // unsigned, so right across a wrap too
    EXPECT_GE(elapsed, 50u);
    EXPECT_LT(elapsed, 5000u);
}

TEST(Clock, StoredTimesAreUnsignedAndFormatInLocalTime) {
    setenv("TZ", "UTC", 1);
    tzset();
    struct Case {
        DWORD stored;
        const char* text;
    };
    const Case cases[] = {
        {0, "Jan 01,1970,00:00"},
        {1700000000, "Nov 14,2023,22:13"},
        {0xF0000000, "Aug 05,2097,09:04"}, // past 2038: the field is not a signed count
        {0xFFFFFFFF, "Feb 07,2106,06:28"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(corvane::formatLocalTime(corvane::storedTime(c.stored), "%b %d,%Y,%H:%M"), c.text);

    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    EXPECT_EQ(corvane::formatLocalTime(0, "%H:%M %a"), "01:00 Thu");
    unsetenv("TZ");
    tzset();
}

TEST(Clock, NowAsAStoredTime) {
    const auto now = std::time(nullptr);
    EXPECT_LE(std::abs(corvane::storedTime(corvane::storedTimeNow()) - int64_t(now)), 2);
}

} // namespace
