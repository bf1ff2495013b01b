/*
 * Checks the plane helpers for rounding, turning angle, distance, direction, rotation and slope
 * against values worked out by hand. Each test calls them directly and shares nothing but the
 * constant for pi.
 */
#include "corvane/outline/plane_geometry.h"

#include <gtest/gtest.h>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

TEST(PlaneGeometry, RoundHalfAwayFromZero) {
    const std::pair<double, double> cases[] = {{2.5, 3},  {-2.5, -3}, {-2.4, -2},
                                               {2.49, 2}, {0.0, 0},   {-0.5, -1}};
    for (const auto& [x, rounded] : cases)
        EXPECT_EQ(RoundHalfAway(x), rounded) << x;
}

TEST(PlaneGeometry, TurnAngles) {
    struct Case {
        double x1, y1, x2, y2, x3, y3, turn;
    };
    // In the seam case the first leg points at about 3.041924 and the second at -pi/2; their
    // difference of -4.612720 plus 2 pi gives 1.670465.
    const Case cases[] = {
        {0, 0, 10, 0, 10, 10, kPi / 2}, // left right angle
        {0, 0, 10, 0, 20, 0, 0},        // straight on
        {0, 0, 0, 0, 5, 5, 0},          // first leg of no length
        {0, 0, 10, 0, 10, -10, -kPi / 2},
        {0, 0, -10, 1, -10, -1, 1.670465}, // crosses the angle seam: brought back into [-pi, pi]
    };
    for (const Case& c : cases)
        EXPECT_NEAR(TurnAngle(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3), c.turn, 1e-5);
}

TEST(PlaneGeometry, DistancesAnglesRotationAndSlope) {
    EXPECT_DOUBLE_EQ(PointDistance(1, 1, 4, 5), 5);
    EXPECT_DOUBLE_EQ(PointAngle(0, 0, -1, 0), kPi);
    double x = 1;
    double y = 0;
    RotateAboutPoint(kPi / 2, 0, 0, x, y);
    EXPECT_NEAR(x, 0, 1e-12);
    EXPECT_NEAR(y, 1, 1e-12);
    // With a centre off the origin, (3, 2) lies one to the right of (2, 2), so half a turn must
    // put it one to the left.
    x = 3;
    y = 2;
    RotateAboutPoint(kPi, 2, 2, x, y);
    EXPECT_NEAR(x, 1, 1e-12);
    EXPECT_NEAR(y, 2, 1e-12);
    EXPECT_DOUBLE_EQ(LineSlope(0, 0, 4, 2), 0.5);
}

} // namespace
