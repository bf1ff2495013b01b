// Replace a cubic Bezier curve by two quadratic pieces, splitting where the curve's tangent meets the two
// handle lines at the most nearly equal parameters.
#include "corvane/outline/quadratic_split.h"

#include "corvane/outline/plane_geometry.h"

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

} // namespace

std::array<PlanePoint, 4> SplitCubicToQuadratics(PlanePoint p0, PlanePoint p1, PlanePoint p2, PlanePoint p3) {
    const std::array<PlanePoint, 4> cubic{p0, p1, p2, p3};
    double best = std::numeric_limits<double>::infinity();
    // Without any crossing (handles on the chord) the classic midpoint split is used.
    double bestT = 0.5, bestU = 0.75, bestV = 0.75;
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
    return {Rounded(Along(p0, p1, bestU)), Rounded(CubicAt(cubic, bestT)), Rounded(Along(p3, p2, bestV)),
            Rounded(p3)};
}

} // namespace corvane
