// The card the serial reader tests put behind their readers: a Multiflex card with this serial number.
#pragma once

#include "corvane/vcard/card_model.h"

#include <array>

inline const corvane::vcard::Bytes kMultiflexAtr = {0x3B, 0x02, 0x14, 0x50};
inline constexpr std::array<uint8_t, 8> kSerial = {0x42, 0x17, 0x00, 0x99, 0xA5, 0x5A, 0x01, 0xFE};
