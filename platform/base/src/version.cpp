/*
 * Answers the Windows version query with the kernel release numbers from uname.
 */
#include "corvane/base/version.h"

#include "corvane/base/last_error.h"

#include <cstdio>
#include <cstring>
#include <sys/utsname.h>

BOOL GetVersionExA(OSVERSIONINFOA* info) {
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The caller must set the size before the call.
    if (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    unsigned major = 0, minor = 0, build = 0;
    utsname system{};
    // A release of "6.8.0-41-generic" gives 6, 8 and 0; numbers that cannot be read stay 0, and
    // the call still succeeds.
    if (uname(&system) == 0)
        std::sscanf(system.release, "%u.%u.%u", &major, &minor, &build);
    info->dwMajorVersion = major;
    info->dwMinorVersion = minor;
    info->dwBuildNumber = build;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    return TRUE;
}
