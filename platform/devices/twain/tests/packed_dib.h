// Reading a packed 1-bit DIB in the tests: header fields and pixels counted from the top row.
#pragma once

#include "corvane/base/types.h"

#include <cstring>
#include <vector>

namespace corvane::twain::testing {

inline uint32_t Read32(const std::vector<BYTE>& dib, size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, dib.data() + at, 4);
    return value;
}

inline int Width(const std::vector<BYTE>& dib) {
    return int(Read32(dib, 4));
}

inline int Height(const std::vector<BYTE>& dib) {
    return int(Read32(dib, 8));
}

// Whether pixel (row, column), row 0 at the top, is ink (a clear bit).
inline bool InkAt(const std::vector<BYTE>& dib, int row, int column) {
    const size_t rowBytes = size_t((Width(dib) + 31) / 32 * 4);
    const BYTE byte = dib[48 + size_t(Height(dib) - 1 - row) * rowBytes + size_t(column / 8)];
    return (byte & (0x80 >> (column % 8))) == 0;
}

inline int InkCount(const std::vector<BYTE>& dib) {
    int ink = 0;
    for (int row = 0; row < Height(dib); ++row)
        for (int column = 0; column < Width(dib); ++column)
            ink += InkAt(dib, row, column);
    return ink;
}

} // namespace corvane::twain::testing
