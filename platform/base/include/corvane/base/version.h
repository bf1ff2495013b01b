// The Windows version as the suite asks for it. Linux stands in for the NT line; the version numbers are the
// kernel's release numbers.
#pragma once

#include "corvane/base/types.h"

inline constexpr DWORD VER_PLATFORM_WIN32s = 0;
inline constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};

// The caller sets dwOSVersionInfoSize to the structure's size first; any other size gives FALSE
// (ERROR_INSUFFICIENT_BUFFER).
BOOL GetVersionExA(OSVERSIONINFOA* info);
