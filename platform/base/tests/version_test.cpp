/*
 * Compares the version GetVersionExA reports with the kernel release from uname, then checks that
 * unusable arguments are refused.
 */
#include "corvane/base/last_error.h"
#include "corvane/base/version.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/utsname.h>

namespace {

TEST(Version, TheNtLineWithTheKernelsNumbers) {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
    utsname system{};
    ASSERT_EQ(uname(&system), 0);
    const std::string numbers = std::to_string(info.dwMajorVersion) + "." +
                                std::to_string(info.dwMinorVersion) + "." +
                                std::to_string(info.dwBuildNumber);
    // Searching back from position 0 can match only at the start, so "6.1.0" accepts a release
    // such as "6.1.0-13-generic".
    EXPECT_EQ(std::string(system.release).rfind(numbers, 0), 0u) << system.release;
    EXPECT_STREQ(info.szCSDVersion, "");

    // Zero initialization leaves dwOSVersionInfoSize at 0, too small for any version structure.
    OSVERSIONINFOA unsized{};
    EXPECT_FALSE(GetVersionExA(&unsized));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_FALSE(GetVersionExA(nullptr));
}

} // namespace
