// a * b / c in 64 bits, rounded half away from zero; -1 when c is 0 or the result does not fit an int.
#pragma once

#include <cstdint>
#include <limits>

namespace corvane::engine {

inline int MulDivRounded(int a, int b, int c) {
    if (c == 0)
        return -1;
    const int64_t product = int64_t(a) * b;
    const bool negative = (product < 0) != (c < 0);
    const uint64_t magnitude = (product < 0 ? uint64_t(-product) : uint64_t(product));
    const uint64_t divisor = c < 0 ? uint64_t(-int64_t(c)) : uint64_t(c);
    const uint64_t quotient = (magnitude + divisor / 2) / divisor;
    if (quotient > uint64_t(std::numeric_limits<int>::max()))
        return -1;
    return negative ? -int(quotient) : int(quotient);
}

} // namespace corvane::engine
