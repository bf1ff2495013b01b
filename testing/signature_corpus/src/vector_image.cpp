/*
 * Measures vector contours and pixel rasters so that the two can be compared. Contours are
 * flattened into polygons, which are either filled row by row into a Raster or reduced to signed
 * areas that tell outer boundaries from holes. Rasters are compared by overlap, or flood-filled to
 * count the same two kinds of boundary. Both NestingOf overloads return the same type, so a trace
 * can be checked directly against its source image.
 */
#include "corvane/signature_corpus/vector_image.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace corvane::corpus {
namespace {

// The four weights add up to 1; t = 0 gives p0 and t = 1 gives p3.
FitPoint At(const Cubic& c, double t) {
    const double s = 1 - t;
    const double a = s * s * s, b = 3 * t * s * s, d = 3 * t * t * s, e = t * t * t;
    return {a * c.p0.x + b * c.p1.x + d * c.p2.x + e * c.p3.x,
            a * c.p0.y + b * c.p1.y + d * c.p2.y + e * c.p3.y};
}

// The contour as a closed polygon, each cubic cut into pieces of at most about a third of a pixel.
std::vector<FitPoint> Flatten(const Contour& contour) {
    std::vector<FitPoint> polygon;
    for (const Cubic& c : contour) {
        // The path along the handles is never shorter than the curve, so it serves as an upper
        // bound for its length.
        const double reach = std::hypot(c.p1.x - c.p0.x, c.p1.y - c.p0.y) +
                             std::hypot(c.p2.x - c.p1.x, c.p2.y - c.p1.y) +
                             std::hypot(c.p3.x - c.p2.x, c.p3.y - c.p2.y);
        // A reach of 10 pixels gives 30 pieces. A cubic of no length still gives one, and the cap
        // limits the work for huge ones.
        const int pieces = std::clamp(int(std::ceil(reach * 3)), 1, 4096);
        // The end point is left out because the next cubic starts there; users of the polygon join
        // its last point to its first.
        for (int i = 0; i < pieces; ++i)
            polygon.push_back(At(c, double(i) / pieces));
    }
    return polygon;
}

} // namespace

std::size_t VectorImage::SegmentCount() const {
    std::size_t count = 0;
    for (const Contour& contour : contours)
        count += contour.size();
    return count;
}

Raster InkOf(const TraceBitmap& image) {
    Raster raster{image.width, image.height, {}};
    raster.ink.resize(std::size_t(raster.width) * std::size_t(raster.height));
    for (int y = 0; y < raster.height; ++y)
        for (int x = 0; x < raster.width; ++x)
            raster.ink[std::size_t(y) * std::size_t(raster.width) + std::size_t(x)] = image.Ink(x, y) ? 1 : 0;
    return raster;
}

Raster Rasterise(const VectorImage& image, int width, int height) {
    Raster raster{width, height, std::vector<uint8_t>(std::size_t(width) * std::size_t(height), 0)};
    // Crossings of all contours share one list per row, which is what makes holes work: crossings
    // at 2, 5, 8 and 11 fill 2 to 5 and 8 to 11.
    std::vector<std::vector<double>> crossings(std::size_t(std::max(height, 0)));
    for (const Contour& contour : image.contours) {
        if (contour.empty())
            continue;
        const std::vector<FitPoint> polygon = Flatten(contour);
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            const FitPoint& a = polygon[i];
            const FitPoint& b = polygon[(i + 1) % polygon.size()];
            // Rows whose centre line y + 0.5 the edge crosses, half-open at the upper end.
            const double low = std::min(a.y, b.y);
            const double high = std::max(a.y, b.y);
            // An edge from y 1.5 to 3.5 gets rows 1 and 2, and the edge going on from 3.5 gets row
            // 3, so a shared corner counts once. A horizontal edge gets no row, which also keeps
            // the division below from meeting zero.
            const int first = std::max(0, int(std::ceil(low - 0.5)));
            const int last = std::min(height - 1, int(std::ceil(high - 0.5)) - 1);
            for (int y = first; y <= last; ++y) {
                const double centre = y + 0.5;
                crossings[std::size_t(y)].push_back(a.x + (b.x - a.x) * (centre - a.y) / (b.y - a.y));
            }
        }
    }
    for (int y = 0; y < height; ++y) {
        auto& row = crossings[std::size_t(y)];
        std::sort(row.begin(), row.end());
        for (std::size_t c = 0; c + 1 < row.size(); c += 2) {
            // The same half-open rule across the row: crossings at 2.5 and 5.5 fill pixels 2, 3
            // and 4.
            const int from = std::max(0, int(std::ceil(row[c] - 0.5)));
            const int to = std::min(width, int(std::ceil(row[c + 1] - 0.5)));
            for (int x = from; x < to; ++x)
                raster.ink[std::size_t(y) * std::size_t(width) + std::size_t(x)] = 1;
        }
    }
    return raster;
}

// Pixels are paired by their index alone, so both rasters need the same width, and ink must be 0
// or 1 for the sums to count pixels. Two rasters without ink count as equal, 1.0.
double IntersectionOverUnion(const Raster& a, const Raster& b) {
    std::size_t both = 0;
    std::size_t either = 0;
    for (std::size_t i = 0; i < std::min(a.ink.size(), b.ink.size()); ++i) {
        both += a.ink[i] & b.ink[i];
        either += a.ink[i] | b.ink[i];
    }
    return either ? double(both) / double(either) : 1.0;
}

Nesting NestingOf(const VectorImage& image) {
    // Outer boundaries and holes run in opposite senses; the largest contour is an outer boundary.
    std::vector<double> areas;
    for (const Contour& contour : image.contours) {
        // Without points, polygon.size() - 1 below would wrap around.
        if (contour.empty())
            continue;
        const std::vector<FitPoint> polygon = Flatten(contour);
        double area = 0;
        // The shoelace sum, with j one point behind i and starting at the last. It gives twice the
        // signed area; the factor does not matter, as only signs and relative sizes are used.
        for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
            area += polygon[j].x * polygon[i].y - polygon[i].x * polygon[j].y;
        areas.push_back(area);
    }
    Nesting nesting;
    if (areas.empty())
        return nesting;
    // Compared by magnitude but returned with its sign. Areas 200, -40 and 30 give 200, hence two
    // outer boundaries and one hole.
    const double outerSense = *std::max_element(
        areas.begin(), areas.end(), [](double a, double b) { return std::fabs(a) < std::fabs(b); });
    for (const double area : areas)
        ++((area > 0) == (outerSense > 0) ? nesting.outers : nesting.holes);
    return nesting;
}

Nesting NestingOf(const Raster& raster) {
    const int w = raster.width;
    const int h = raster.height;
    // 0 means not visited yet. Each unlabelled pixel found by the scan starts a new piece, which
    // is flooded completely before the scan goes on.
    std::vector<int> label(raster.ink.size(), 0);
    const auto index = [w](int x, int y) { return std::size_t(y) * std::size_t(w) + std::size_t(x); };
    Nesting nesting;
    int next = 0;
    // An explicit stack, since recursion over a large background could exhaust the call stack.
    std::vector<std::pair<int, int>> stack;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (label[index(x, y)])
                continue;
            const uint8_t ink = raster.ink[index(x, y)];
            const int reach = ink ? 4 : 8; // ink joins along edges, background also across corners
            label[index(x, y)] = ++next;
            stack.assign(1, {x, y});
            std::size_t size = 0;
            bool touchesBorder = false;
            while (!stack.empty()) {
                const auto [px, py] = stack.back();
                stack.pop_back();
                ++size;
                // Background that reaches the image edge is the outside, not a hole.
                touchesBorder |= px == 0 || py == 0 || px == w - 1 || py == h - 1;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        if ((dx == 0 && dy == 0) || (reach == 4 && dx && dy))
                            continue;
                        const int nx = px + dx, ny = py + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h || label[index(nx, ny)] ||
                            raster.ink[index(nx, ny)] != ink)
                            continue;
                        // Labelled when pushed, not when popped, so no pixel is stacked or counted
                        // twice.
                        label[index(nx, ny)] = next;
                        stack.push_back({nx, ny});
                    }
            }
            // Single pixels are left out: a 3 by 3 block of ink with a blank centre counts as one
            // outer boundary and no hole.
            if (size > 1 && ink)
                ++nesting.outers;
            else if (size > 1 && !touchesBorder)
                ++nesting.holes;
        }
    return nesting;
}

} // namespace corvane::corpus
