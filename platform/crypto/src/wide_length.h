// The length of a NUL-terminated UTF-16 text, four characters at a time: signing and verifying take texts
// of tens of thousands of characters by their terminator, and a character-by-character scan was a tenth of
// a verification.
#pragma once

#include <cstddef>

namespace corvane::crypto {

size_t wideLength(const char16_t* text);

} // namespace corvane::crypto
