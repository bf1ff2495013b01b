// The card classification by answer-to-reset.
#pragma once

#include "corvane/base/types.h"

#include <cstddef>

// The card type that an ATR announces (or the unknown-card result); sets *protocol to 1 for the T=1 rule,
// else 0.
LONG ClassifySmartcardAtr(const BYTE* atr, size_t length, DWORD* protocol);
