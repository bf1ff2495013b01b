/*
 * Checks the tick count and the stored time against the system's own clock, with some slack.
 */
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

TEST(Clock, NowAsAStoredTime) {
    const auto now = std::time(nullptr);
    // Signed, so that the difference may fall on either side.
    EXPECT_LE(std::abs(int64_t(corvane::storedTimeNow()) - int64_t(now)), 2);
}

} // namespace
