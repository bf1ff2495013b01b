/*
 * Computes distances, headings, rotations, turns and slopes from plain double coordinates and
 * keeps no state; angles are in radians and grow counterclockwise where y points up.
 */
#include "corvane/outline/plane_geometry.h"

#include <cmath>
#include <numbers>

double PointDistance(double x1, double y1, double x2, double y2) {
    return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

double PointAngle(double x1, double y1, double x2, double y2) {
    return std::atan2(y2 - y1, x2 - x1);
}

double RoundHalfAway(double x) {
    if (x < 0)
        return -RoundHalfAway(-x);
    // Comparing the fraction avoids floor(x + 0.5), whose addition can itself round up; 2.5 gives
    // 3 and, through the negation above, -2.5 gives -3.
    const double whole = std::floor(x);
    return x - whole >= 0.5 ? whole + 1 : whole;
}

void RotateAboutPoint(double angle, double cx, double cy, double& x, double& y) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double dx = x - cx;
    const double dy = y - cy;
    x = cx + dx * c - dy * s;
    y = cy + dx * s + dy * c;
}

double TurnAngle(double x1, double y1, double x2, double y2, double x3, double y3) {
    constexpr double kShortest = 1e-8;
    if (PointDistance(x1, y1, x2, y2) < kShortest || PointDistance(x2, y2, x3, y3) < kShortest)
        return 0;
    // Headings of 170 and then -170 degrees differ by -340; the wrap makes that 20, a left turn.
    double turn = PointAngle(x2, y2, x3, y3) - PointAngle(x1, y1, x2, y2);
    if (turn < -std::numbers::pi)
        turn += 2 * std::numbers::pi;
    else if (turn > std::numbers::pi)
        turn -= 2 * std::numbers::pi;
    return turn;
}

double LineSlope(double x1, double y1, double x2, double y2) {
    return (y2 - y1) / (x2 - x1);
}
