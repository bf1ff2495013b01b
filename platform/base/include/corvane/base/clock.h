// Time as the suite keeps it: a millisecond tick count and 32-bit stored times.
#pragma once

#include "corvane/base/types.h"

// Milliseconds since the system started, wrapping every 49.7 days as on Windows.
DWORD GetTickCount();
void Sleep(DWORD milliseconds);

namespace corvane {

// Seconds since 1970 now, as a 32-bit stored time (read as unsigned, so it lasts until 2106).
DWORD storedTimeNow();

} // namespace corvane
