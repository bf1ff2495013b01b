// The image the tracer reads: a plain view of 1-bit pixel rows that any owner of such rows can hand over
// without a copy. The tracer keeps no reference to it after the trace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace corvane {

// `height` rows of `rowBytes` bytes each, stored bottom row first as a BMP file keeps them; within a byte
// the leftmost pixel is the high bit, and a clear bit is ink. Rows with fewer bytes than `width` needs, or
// fewer bytes than the rows need, read as a blank image of the size given.
struct TraceBitmap {
    std::span<const uint8_t> bits;
    int width = 0;
    int height = 0;
    std::size_t rowBytes = 0;

    bool HoldsRows() const {
        return width > 0 && height > 0 && rowBytes >= (std::size_t(width) + 7) / 8 &&
               bits.size() >= rowBytes * std::size_t(height);
    }
    // Pixel (x, y) with y = 0 the top row; false outside the image.
    bool Ink(int x, int y) const {
        if (!HoldsRows() || x < 0 || y < 0 || x >= width || y >= height)
            return false;
        const uint8_t byte = bits[std::size_t(height - 1 - y) * rowBytes + std::size_t(x / 8)];
        return !(byte & (0x80 >> (x % 8)));
    }
};

} // namespace corvane
