/*
 * Turns the stored rows of a 1-bit image into a padded grid of 64-bit words and keeps the bit sets
 * that record what tracing has covered. Pixel x of row y becomes bit x + 1 of grid row y + 1,
 * which leaves the border clear. The marks start empty, and each walked run is then added from its
 * two ends, given in either order.
 */
#include "trace/ink_grid.h"

#include <algorithm>
#include <array>

namespace corvane {
namespace {

// Bit order of a byte reversed: the image keeps its leftmost pixel in the high bit, the grid in the low.
constexpr std::array<uint8_t, 256> kReversed = [] {
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        int r = 0;
        for (int b = 0; b < 8; ++b)
            if (i & (1 << b))
                r |= 0x80 >> b;
        table[std::size_t(i)] = uint8_t(r);
    }
    return table;
}();

} // namespace

InkGrid::InkGrid(const TraceBitmap& image)
    : width_(std::max(image.width, 0)), height_(std::max(image.height, 0)),
      stride_((std::size_t(width_) + 2 + 63) / 64), words_(stride_ * (std::size_t(height_) + 2), 0) {
    if (!image.HoldsRows())
        return;
    const std::size_t rowBytes = image.rowBytes;
    const std::size_t fullBytes = std::size_t(width_) / 8;
    const int tailPixels = width_ % 8;
    for (int y = 0; y < height_; ++y) {
        // Stored rows run bottom-up; a clear bit is ink.
        const uint8_t* source = image.bits.data() + std::size_t(height_ - 1 - y) * rowBytes;
        uint64_t* row = &words_[std::size_t(y + 1) * stride_];
        const std::size_t bytes = fullBytes + (tailPixels ? 1 : 0);
        for (std::size_t i = 0; i < bytes; ++i) {
            uint64_t ink = kReversed[uint8_t(~source[i])];
            // Padding bits of the last byte must not become ink: at width 10 the mask is 3 and
            // keeps two pixels.
            if (i == fullBytes)
                ink &= (uint64_t(1) << tailPixels) - 1;
            if (!ink)
                continue;
            const std::size_t bit = i * 8 + 1;
            row[bit >> 6] |= ink << (bit & 63);
            // Only a byte at bit 57 spills, by its last pixel. At width 60 the word after it
            // belongs to the next row, but the mask has left nothing to add there.
            if ((bit & 63) > 56)
                row[(bit >> 6) + 1] |= ink >> (64 - (bit & 63));
        }
    }
}

TraceMarks::TraceMarks(int width, int height)
    : width_(width), points_((std::size_t(width + 1) * std::size_t(height + 1) + 63) / 64, 0),
      cracks_(points_.size(), 0) {}

void TraceMarks::MarkPoints(int x0, int y0, int x1, int y1) {
    if (y0 == y1) {
        for (int x = std::min(x0, x1), last = std::max(x0, x1); x <= last; ++x)
            Set(points_, Point(x, y0));
    } else {
        for (int y = std::min(y0, y1), last = std::max(y0, y1); y <= last; ++y)
            Set(points_, Point(x0, y));
    }
}

// Crack y spans y to y + 1, so the larger end is left out: a run from 5 to 2 marks 2, 3 and 4.
void TraceMarks::MarkCracks(int x, int y0, int y1) {
    for (int y = std::min(y0, y1), last = std::max(y0, y1); y < last; ++y)
        Set(cracks_, Crack(x, y));
}

} // namespace corvane
