// The ink of a 1-bit image as a bit grid with a background border of one pixel all round, so the boundary
// walk may look one pixel beyond the image without a bounds check.
#pragma once

#include "corvane/outline/trace_bitmap.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvane {

class InkGrid {
public:
    explicit InkGrid(const TraceBitmap& image);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Pixel (x, y) for -1 <= x <= width and -1 <= y <= height; outside the image is background.
    bool Ink(int x, int y) const {
        const std::size_t bit = std::size_t(x + 1);
        return (words_[std::size_t(y + 1) * stride_ + (bit >> 6)] >> (bit & 63)) & 1;
    }

    // Calls visit(x) for every column x from 1 to width - 1, left to right, where pixels (x - 1, y) and
    // (x, y) differ.
    template <class Visit> void ForEachTransition(int y, Visit&& visit) const {
        const uint64_t* row = &words_[std::size_t(y + 1) * stride_];
        uint64_t carry = 0;
        for (std::size_t w = 0; w < stride_; ++w) {
            uint64_t changes = row[w] ^ ((row[w] << 1) | carry);
            carry = row[w] >> 63;
            // Bit b stands for pixel b - 1; columns 1 .. width - 1 are bits 2 .. width.
            const std::size_t base = w * 64;
            if (base == 0)
                changes &= ~uint64_t(3);
            while (changes) {
                const std::size_t bit = base + std::size_t(std::countr_zero(changes));
                if (bit > std::size_t(width_))
                    return;
                visit(int(bit) - 1);
                changes &= changes - 1;
            }
        }
    }

private:
    int width_ = 0;
    int height_ = 0;
    std::size_t stride_ = 0; // words per row
    std::vector<uint64_t> words_;
};

// What the walks of one trace have covered: the lattice points of kept outlines and the vertical cracks
// that any walk has crossed.
class TraceMarks {
public:
    TraceMarks(int width, int height);
    bool PointOnKeptOutline(int x, int y) const { return Test(points_, Point(x, y)); }
    bool CrackWalked(int x, int y) const { return Test(cracks_, Crack(x, y)); }
    void MarkPoints(int x0, int y0, int x1, int y1);
    void MarkCracks(int x, int y0, int y1);

private:
    std::size_t Point(int x, int y) const {
        return std::size_t(y) * std::size_t(width_ + 1) + std::size_t(x);
    }
    std::size_t Crack(int x, int y) const { return Point(x, y); }
    static bool Test(const std::vector<uint64_t>& bits, std::size_t i) {
        return (bits[i >> 6] >> (i & 63)) & 1;
    }
    static void Set(std::vector<uint64_t>& bits, std::size_t i) { bits[i >> 6] |= uint64_t(1) << (i & 63); }

    int width_;
    std::vector<uint64_t> points_;
    std::vector<uint64_t> cracks_;
};

} // namespace corvane
