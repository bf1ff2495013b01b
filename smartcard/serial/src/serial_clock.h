// The millisecond tick count behind the serial readers' time-outs, replaceable so that tests can advance it.
#pragma once

#include "corvane/base/types.h"

namespace corvane::smartcard {

using TickSource = DWORD (*)();

DWORD serialTickCount();
// Null restores GetTickCount.
void setSerialTickSource(TickSource source);

} // namespace corvane::smartcard
