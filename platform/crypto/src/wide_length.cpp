#include "wide_length.h"

#include <cstdint>

namespace corvane::crypto {

namespace {

// A word that may alias the text's units.
using Word = uint64_t __attribute__((may_alias));

constexpr uint64_t kLowBits = 0x0001000100010001;
constexpr uint64_t kHighBits = 0x8000800080008000;

// Whether one of the four 16-bit units of `word` is zero.
bool holdsZeroUnit(uint64_t word) {
    return ((word - kLowBits) & ~word & kHighBits) != 0;
}

} // namespace

// Whole aligned words are read: one never crosses into another page (or out of the allocation's
// granule), though it may take units after the terminator, which the address sanitizer would take for a
// read past the text.
__attribute__((no_sanitize("address"))) size_t wideLength(const char16_t* text) {
    const char16_t* at = text;
    for (; reinterpret_cast<uintptr_t>(at) % sizeof(Word) != 0; ++at) {
        if (*at == 0)
            return size_t(at - text);
    }
    while (!holdsZeroUnit(*reinterpret_cast<const Word*>(at)))
        at += sizeof(Word) / sizeof(char16_t);
    while (*at != 0)
        ++at;
    return size_t(at - text);
}

} // namespace corvane::crypto
