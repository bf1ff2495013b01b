// Closed contours of cubic segments in pixel coordinates, as our vectoriser and potrace produce them, and
// what the corpus comparisons measure on them: filled area after re-rasterising, and nesting.
#pragma once

#include "corvane/outline/bezier_fitter.h"
#include "corvane/outline/trace_bitmap.h"

#include <cstdint>
#include <vector>

namespace corvane::corpus {

// A straight segment is a cubic whose handles lie on its ends.
struct Cubic {
    FitPoint p0, p1, p2, p3;
};
using Contour = std::vector<Cubic>;

struct VectorImage {
    std::vector<Contour> contours;
    std::size_t SegmentCount() const;
};

// One byte per pixel, rows top-down, 1 for ink.
struct Raster {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> ink;
};

Raster InkOf(const TraceBitmap& image);
// Pixels whose centre the contours enclose by the even-odd rule.
Raster Rasterise(const VectorImage& image, int width, int height);
double IntersectionOverUnion(const Raster& a, const Raster& b);

// How many boundaries enclose ink (outer boundaries) and how many enclose background (holes).
struct Nesting {
    int outers = 0;
    int holes = 0;
    bool operator==(const Nesting&) const = default;
};
// Outer boundaries and holes told apart by the sense in which they run.
Nesting NestingOf(const VectorImage& image);
// The boundaries a trace should find: four-connected ink pieces and eight-connected enclosed background
// pieces, each of more than one pixel.
Nesting NestingOf(const Raster& raster);

} // namespace corvane::corpus
