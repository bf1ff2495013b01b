// The calling thread's last Win32 error, set by the base layer's Win32-style calls that fail.
#pragma once

#include "corvane/base/types.h"

DWORD GetLastError();
void SetLastError(DWORD error);
