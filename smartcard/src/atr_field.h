// What the readers that drive a maker's library share: keeping the ATR it hands back.
#pragma once

#include "corvane/base/types.h"

#include <cstddef>
#include <cstring>

namespace corvane::smartcard {

// The largest ATR these readers keep.
inline constexpr size_t kDriverAtrLimit = 63;

// Keeps an ATR of 1 to 63 bytes in the reader's ATR field; any other length keeps none, so identification
// finds no card type.
inline void KeepAtr(BYTE (&field)[64], USHORT& fieldLength, const BYTE* atr, size_t length) {
    if (length < 1 || length > kDriverAtrLimit) {
        fieldLength = 0;
        return;
    }
    if (atr != field)
        std::memmove(field, atr, length);
    fieldLength = static_cast<USHORT>(length);
}

} // namespace corvane::smartcard
