// Byte strings as hexadecimal text: token serial numbers and public keys are shown that way.
#pragma once

#include "corvane/base/types.h"

#include <memory>

// '0'..'9' for 0..9, 'A'..'F' for 10..15, 0 for anything larger.
char HexDigit(unsigned value);

// 2 x length upper-case digits, high nibble first, with a terminating NUL.
std::unique_ptr<char[]> BytesToHex(const BYTE* bytes, unsigned length);
