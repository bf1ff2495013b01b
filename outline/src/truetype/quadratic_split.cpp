// Replace a cubic Bezier curve by two quadratic pieces, splitting where the curve's tangent meets the two
// handle lines at the most nearly equal parameters.
#include "corvane/outline/quadratic_split.h"

#include "corvane/outline/plane_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace corvane {
namespace {

constexpr double kTiny = 1e-8;

// A line y = m x + c, or the vertical line x = c.
struct Line {
    bool vertical = false;
    double m = 0;
    double c = 0;
};

// Point of the cubic at t.
PlanePoint CubicAt(const std::array<PlanePoint, 4>& p, double t) {
    const double s = 1 - t;
    const double a = s * s * s, b = 3 * s * s * t, c = 3 * s * t * t, d = t * t * t;
    return {a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x,
            a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y};
}

// Derivative of the cubic at t.
PlanePoint CubicSlopeAt(const std::array<PlanePoint, 4>& p, double t) {
    const double s = 1 - t;
    const double a = 3 * s * s, b = 6 * s * t, c = 3 * t * t;
    return {a * (p[1].x - p[0].x) + b * (p[2].x - p[1].x) + c * (p[3].x - p[2].x),
            a * (p[1].y - p[0].y) + b * (p[2].y - p[1].y) + c * (p[3].y - p[2].y)};
}

// Parameter (0 at a, 1 at b) where `line` crosses the line through a and b; nothing when they are parallel.
std::optional<double> CrossingParameter(const Line& line, PlanePoint a, PlanePoint b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    double x, y;
    if (std::fabs(dx) < kTiny) {
        if (line.vertical)
            return std::nullopt;
        x = a.x;
        y = line.m * x + line.c;
    } else {
        const double m2 = dy / dx;
        const double c2 = a.y - a.x * m2;
        if (line.vertical) {
            x = line.c;
        } else {
            if (std::fabs(line.m - m2) < kTiny)
                return std::nullopt;
            x = (c2 - line.c) / (line.m - m2);
        }
        y = m2 * x + c2;
    }
    if (std::fabs(dx) >= kTiny && std::fabs(dy) < std::fabs(dx))
        return (x - a.x) / dx;
    if (std::fabs(dy) >= kTiny)
        return (y - a.y) / dy;
    return 0.0;
}

PlanePoint Along(PlanePoint from, PlanePoint to, double u) {
    return {from.x + u * (to.x - from.x), from.y + u * (to.y - from.y)};
}

PlanePoint Rounded(PlanePoint p) {
    return {RoundHalfAway(p.x), RoundHalfAway(p.y)};
}

// The two quadratic pieces of the cubic halves at t = 0.5, each with the control point that fits its half
// best, (3 (c1 + c2) - c0 - c3) / 4.
std::array<PlanePoint, 4> HalvesSplit(const std::array<PlanePoint, 4>& p) {
    const PlanePoint mid = CubicAt(p, 0.5);
    const auto fit = [](PlanePoint c0, PlanePoint c1, PlanePoint c2, PlanePoint c3) {
        return PlanePoint{(3 * (c1.x + c2.x) - c0.x - c3.x) / 4, (3 * (c1.y + c2.y) - c0.y - c3.y) / 4};
    };
    const PlanePoint a1 = Along(p[0], p[1], 0.5), b = Along(p[1], p[2], 0.5), c2 = Along(p[2], p[3], 0.5);
    const PlanePoint a2 = Along(a1, b, 0.5), c1 = Along(b, c2, 0.5);
    return {fit(p[0], a1, a2, mid), mid, fit(mid, c1, c2, p[3]), p[3]};
}

PlanePoint QuadraticAt(PlanePoint a, PlanePoint b, PlanePoint c, double t) {
    const double s = 1 - t;
    return {s * s * a.x + 2 * s * t * b.x + t * t * c.x, s * s * a.y + 2 * s * t * b.y + t * t * c.y};
}

// Largest distance from points along the cubic to the two quadratic pieces (both sampled).
double Deviation(const std::array<PlanePoint, 4>& cubic, const std::array<PlanePoint, 4>& q) {
    constexpr int kSamples = 32;
    std::array<PlanePoint, 2 * (kSamples + 1)> pieces;
    for (int i = 0; i <= kSamples; ++i) {
        pieces[2 * i] = QuadraticAt(cubic[0], q[0], q[1], double(i) / kSamples);
        pieces[2 * i + 1] = QuadraticAt(q[1], q[2], q[3], double(i) / kSamples);
    }
    double largest = 0;
    for (int i = 0; i <= kSamples / 2; ++i) {
        const PlanePoint c = CubicAt(cubic, double(i) / (kSamples / 2));
        double nearest = std::numeric_limits<double>::infinity();
        for (const PlanePoint& p : pieces)
            nearest = std::min(nearest, (c.x - p.x) * (c.x - p.x) + (c.y - p.y) * (c.y - p.y));
        largest = std::max(largest, nearest);
    }
    return std::sqrt(largest);
}

std::array<PlanePoint, 4> RoundedAll(const std::array<PlanePoint, 4>& q) {
    return {Rounded(q[0]), Rounded(q[1]), Rounded(q[2]), Rounded(q[3])};
}

} // namespace

std::array<PlanePoint, 4> SplitCubicToQuadratics(PlanePoint p0, PlanePoint p1, PlanePoint p2, PlanePoint p3) {
    const std::array<PlanePoint, 4> cubic{p0, p1, p2, p3};
    double best = std::numeric_limits<double>::infinity();
    double bestT = 0, bestU = 0, bestV = 0;
    // Accumulated as the sampling has always been done (80 values from 0.1).
    for (double t = 0.1; t < 0.9; t += 0.01) {
        const PlanePoint at = CubicAt(cubic, t);
        const PlanePoint slope = CubicSlopeAt(cubic, t);
        Line tangent;
        if (std::fabs(slope.x) < kTiny) {
            tangent = {true, 0, at.x};
        } else {
            const double m = slope.y / slope.x;
            tangent = {false, m, at.y - m * at.x};
        }
        const auto u = CrossingParameter(tangent, p0, p1);
        const auto v = CrossingParameter(tangent, p3, p2);
        if (u && v && std::fabs(*u - *v) <= best) {
            best = std::fabs(*u - *v);
            bestT = t;
            bestU = *u;
            bestV = *v;
        }
    }
    // The tangent split can land far off the curve (handles on the chord give no crossing at all; an
    // S-shaped cubic gives crossings on the wrong side): the halves split replaces it when it is much
    // closer (half the distance, and a font unit more).
    if (best == std::numeric_limits<double>::infinity())
        return RoundedAll(HalvesSplit(cubic));
    const auto tangentSplit =
        RoundedAll({Along(p0, p1, bestU), CubicAt(cubic, bestT), Along(p3, p2, bestV), p3});
    const double tangentDeviation = Deviation(cubic, tangentSplit);
    if (tangentDeviation <= 1)
        return tangentSplit;
    const auto halves = RoundedAll(HalvesSplit(cubic));
    return 2 * Deviation(cubic, halves) + 1 < tangentDeviation ? halves : tangentSplit;
}

} // namespace corvane
