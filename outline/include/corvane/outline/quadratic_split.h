// A cubic Bezier curve as two quadratic pieces: the on-curve point between them lies where the tangent
// meets the two handle lines at parameters that are most nearly equal.
#pragma once

#include <array>

namespace corvane {

struct PlanePoint {
    double x = 0;
    double y = 0;
};

// The points Q1 (off), M (on), Q2 (off) and P3 (on) that replace the cubic p0..p3, rounded half away from
// zero. The points are used as given (the glyph builder has already brought them to font units).
std::array<PlanePoint, 4> SplitCubicToQuadratics(PlanePoint p0, PlanePoint p1, PlanePoint p2, PlanePoint p3);

} // namespace corvane
