/*
 * Tests the fitting of cubic Bezier chains to runs of points, from angle windows and tolerances to
 * splitting, joints, exact ends and coincident points. Most fitting tests call Fit, which places
 * the handles along given tangents, runs FitBezierRun and returns the builder that recorded the
 * cubics. Accuracy is judged by the mean squared distance from the inner samples to the recorded
 * chain, which must stay below the error limit in use.
 */
#include "corvane/outline/bezier_fitter.h"
#include "corvane/outline/symbol_stage.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

struct Cubic {
    FitPoint p0, p1, p2, p3;
    FitPoint At(double t) const {
        const double s = 1 - t;
        const double a = s * s * s, b = 3 * t * s * s, c = 3 * t * t * s, d = t * t * t;
        return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
    }
};

struct RecordingBuilder : ContourBuilder {
    explicit RecordingBuilder(FitPoint start) : current(start) {}
    void AddCubic(const FitPoint& p1, const FitPoint& p2, const FitPoint& p3) override {
        // AddCubic receives no start point, so each cubic starts where the previous one ended;
        // `current` must be stored before it moves on.
        cubics.push_back({current, p1, p2, p3});
        current = p3;
    }
    FitPoint current;
    std::vector<Cubic> cubics;
};

CFitPointArray PointsOf(const std::vector<FitPoint>& points) {
    CFitPointArray array;
    for (const FitPoint& p : points)
        array.Add(p);
    return array;
}

// Fits with both end directions fixed along the given tangents.
RecordingBuilder Fit(const CFitPointArray& points, FitPoint startTangent, FitPoint endTangent,
                     const FitTolerances& tolerances) {
    const FitPoint& first = points[0];
    // The run must not be empty, since both its first and last points are read.
    const FitPoint& last = points[SHORT(points.GetSize() - 1)];
    CBezierFitter fitter;
    // Both tangents point in the direction of travel, so the second handle is found by stepping
    // back from the last point.
    fitter.Init(first, {first.x + startTangent.x, first.y + startTangent.y},
                {last.x - endTangent.x, last.y - endTangent.y}, last);
    RecordingBuilder builder(first);
    FitBezierRun(fitter, builder, tolerances, points, true, true);
    return builder;
}

double SquaredDistance(const FitPoint& a, const FitPoint& b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

// The squared distance from `p` to the nearest point of the chain: a coarse scan, then a narrowing search.
double SquaredDistanceToChain(const FitPoint& p, const std::vector<Cubic>& chain) {
    // An empty chain leaves the distance infinite, so it cannot pass an error check.
    double best = INFINITY;
    for (const Cubic& c : chain) {
        constexpr int kSteps = 200;
        int nearest = 0;
        for (int i = 0; i <= kSteps; ++i)
            if (SquaredDistance(c.At(double(i) / kSteps), p) <
                SquaredDistance(c.At(double(nearest) / kSteps), p))
                nearest = i;
        // The search covers one scan step on each side of the nearest sample, cut to the curve: if
        // the nearest is sample 0, it runs from 0 to 0.005.
        double lo = std::max(0.0, (nearest - 1.0) / kSteps);
        double hi = std::min(1.0, (nearest + 1.0) / kSteps);
        // Each round drops the third beyond the farther probe. Sixty rounds shrink the interval by
        // (2/3)^60, to about 3e-11 of its width.
        for (int i = 0; i < 60; ++i) {
            const double m1 = lo + (hi - lo) / 3;
            const double m2 = hi - (hi - lo) / 3;
            (SquaredDistance(c.At(m1), p) < SquaredDistance(c.At(m2), p) ? hi : lo) =
                (SquaredDistance(c.At(m1), p) < SquaredDistance(c.At(m2), p) ? m2 : m1);
        }
        best = std::min(best, SquaredDistance(c.At((lo + hi) / 2), p));
    }
    return best;
}

TEST(BezierFitter, AngleWindowsStopAtTheQuadrantTheyWouldLeave) {
    struct Case {
        double angle, low, high;
    };
    // A window reaches pi/8, about 0.393, to each side. Around 1.6 the lower bound would be 1.207,
    // so it stops at pi/2, about 1.571; 3.0 + 0.393 would pass pi and stops there.
    const Case cases[] = {
        {0.1, 0.1 - kPi / 8, 0.1 + kPi / 8}, // truncation toward zero keeps a bound below 0
        {1.6, kPi / 2, 1.6 + kPi / 8},
        {3.0, 3.0 - kPi / 8, kPi},
        {-kPi / 2, 3 * kPi / 2, 3 * kPi / 2 + kPi / 8}, // a negative angle counts from 2 pi
    };
    for (const Case& c : cases) {
        double window[2];
        CBezierFitter::AngleWindow(std::cos(c.angle), std::sin(c.angle), window);
        EXPECT_NEAR(window[0], c.low, 1e-9) << c.angle;
        EXPECT_NEAR(window[1], c.high, 1e-9) << c.angle;
    }
}

TEST(BezierFitter, RotationTurnsHandlesAndWindows) {
    CBezierFitter fitter;
    fitter.Init({1, 1}, {2, 1}, {3, 1}, {4, 1});
    fitter.SetStartWindow(1, 0);
    fitter.Rotate(-kPi / 2);
    // The turn is about P0: P3 starts 3 units to the right of (1, 1) and ends 3 units below it, at
    // (1, -2).
    EXPECT_NEAR(fitter.P3.x, 1, 1e-12);
    EXPECT_NEAR(fitter.P3.y, -2, 1e-12);
    // The window [-pi/8, pi/8] turned by -pi/2 lies below 0 and moves up by 2 pi.
    EXPECT_NEAR(fitter.startWindow[0], 2 * kPi - kPi / 2 - kPi / 8, 1e-12);
    EXPECT_NEAR(fitter.startWindow[1], 2 * kPi - kPi / 2 + kPi / 8, 1e-12);
}

TEST(BezierFitter, ToleranceAndErrorLimitComeFromScaleAndProfile) {
    struct Case {
        double scale;
        float straight, fit;
    };
    // The straight tolerance is 0.02 times the scale and the fit tolerance 0.3 times its square:
    // 2.56 gives 0.0512 and 0.3 * 6.5536 = 1.96608. The negative scale gives the same values, so
    // only its size counts.
    const Case cases[] = {{10, 0.2f, 30.0f}, {2.56, 0.0512f, 1.96608f}, {-2.56, 0.0512f, 1.96608f}};
    for (const Case& c : cases) {
        const corvane::FitParameters parameters = corvane::InitFitParameters(c.scale);
        EXPECT_EQ(parameters.mode, 2);
        EXPECT_FLOAT_EQ(parameters.tolerance, 0.00001f);
        EXPECT_FLOAT_EQ(parameters.straightTolerance, c.straight) << c.scale;
        EXPECT_FLOAT_EQ(parameters.fitTolerance, c.fit) << c.scale;
    }
}

// The error limit is almost zero, so a run that does not fit exactly is accepted only because it
// is short.
const FitTolerances kStrict{0.00001, 0.02, 1e-12};

TEST(BezierFitter, ShortRunsAreFittedOnceWhateverTheirError) {
    // With level tangents and both ends at height 0, a cubic over all four points is flat and
    // misses 30 and -30 widely, yet a single cubic is expected.
    const std::vector<FitPoint> zigzag = {{0, 0}, {1, 30}, {2, -30}, {3, 0}};
    for (std::size_t n = 2; n <= 4; ++n) {
        const std::vector<FitPoint> points(zigzag.begin(), zigzag.begin() + long(n));
        const RecordingBuilder fitted = Fit(PointsOf(points), {1, 0}, {1, 0}, kStrict);
        ASSERT_EQ(fitted.cubics.size(), 1u) << n;
        EXPECT_NEAR(fitted.cubics[0].p3.x, points.back().x, 1e-9) << n;
        EXPECT_NEAR(fitted.cubics[0].p3.y, points.back().y, 1e-9) << n;
    }
}

TEST(BezierFitter, RunsOfFiveToSevenSplitInTheMiddleWithAUnitJoint) {
    for (int n = 5; n <= 7; ++n) {
        std::vector<FitPoint> points;
        for (int i = 0; i < n; ++i)
            points.push_back({double(i * 10), i % 2 ? 25.0 : 0.0});
        const RecordingBuilder fitted = Fit(PointsOf(points), {1, 0}, {1, 0}, kStrict);
        // The split point belongs to both halves: 5 points give 3 and 3, 6 give 4 and 3, and 7
        // give 4 and 4. No half exceeds the four points that are accepted whatever their error.
        const int k = n / 2;
        ASSERT_GE(fitted.cubics.size(), 2u) << n;
        const Cubic& left = fitted.cubics[0];
        // Both halves are short enough to be accepted: exactly two cubics meeting at point k.
        ASSERT_EQ(fitted.cubics.size(), 2u) << n;
        const Cubic& right = fitted.cubics[1];
        EXPECT_NEAR(left.p3.x, points[std::size_t(k)].x, 1e-9) << n;
        EXPECT_NEAR(left.p3.y, points[std::size_t(k)].y, 1e-9) << n;
        // The joint keeps the direction from point k - 1 to point k + 1 on both sides.
        const FitPoint a = points[std::size_t(k - 1)];
        const FitPoint b = points[std::size_t(k + 1)];
        // The heights alternate, so the neighbours of k are level with each other and the expected
        // angle is 0.
        const double joint = std::atan2(b.y - a.y, b.x - a.x);
        EXPECT_NEAR(std::atan2(left.p3.y - left.p2.y, left.p3.x - left.p2.x), joint, 1e-6) << n;
        EXPECT_NEAR(std::atan2(right.p1.y - right.p0.y, right.p1.x - right.p0.x), joint, 1e-6) << n;
    }
}

TEST(BezierFitter, JointSkipsANeighbourWithinTheDistanceTolerance) {
    // Point 1 lies within 0.02 of the split point 2, so the joint runs from point 0 to point 3.
    const std::vector<FitPoint> points = {{0, 0}, {20, 19.99}, {20, 20}, {40, 0}, {60, 20}};
    const RecordingBuilder fitted = Fit(PointsOf(points), {1, 0}, {1, 0}, kStrict);
    ASSERT_GE(fitted.cubics.size(), 2u);
    const Cubic& left = fitted.cubics[0];
    // Point 0 to point 3 is level, hence 0. Had point 1 been used, the direction to point 3 would
    // slope down at about -0.785.
    EXPECT_NEAR(std::atan2(left.p3.y - left.p2.y, left.p3.x - left.p2.x), 0, 1e-6);
}

TEST(BezierFitter, SampledCubicsComeBackWithinTheErrorLimit) {
    // Font units at the scale of a 300 dpi signature: an ink height of 300 pixels fills 1024 units.
    const double scale = 1024.0 / 300;
    const FitTolerances tolerances = corvane::ToFitTolerances(corvane::InitFitParameters(scale));
    const Cubic cases[] = {
        {{0, 0}, {100, 300}, {400, 300}, {500, 0}},    // arch
        {{0, 0}, {300, 400}, {200, -400}, {500, 0}},   // S bend
        {{50, 20}, {60, 400}, {420, 480}, {480, 60}},  // lopsided
        {{0, 0}, {-100, 200}, {300, 300}, {120, -40}}, // hook turning back
        {{0, 0}, {10, 10}, {20, 20}, {900, 900}},      // nearly straight, uneven speed
    };
    for (const Cubic& c : cases) {
        // Even 12 samples exceed the four that are accepted unchecked, so the first fit has to
        // meet the error limit or split.
        for (const int count : {12, 40, 150}) {
            std::vector<FitPoint> samples;
            for (int i = 0; i < count; ++i)
                samples.push_back(c.At(double(i) / (count - 1)));
            // The tangents come from the source cubic's own handles, so the fit starts with the
            // true end directions.
            const FitPoint startTangent{c.p1.x - c.p0.x, c.p1.y - c.p0.y};
            const FitPoint endTangent{c.p3.x - c.p2.x, c.p3.y - c.p2.y};
            const RecordingBuilder fitted = Fit(PointsOf(samples), startTangent, endTangent, tolerances);
            ASSERT_FALSE(fitted.cubics.empty());
            EXPECT_NEAR(fitted.current.x, c.p3.x, 1e-6);
            EXPECT_NEAR(fitted.current.y, c.p3.y, 1e-6);
            double sum = 0;
            // The first and last samples are left out because the chain ends on them; counting
            // their near-zero distances would flatter the mean. That leaves count - 2 samples.
            for (int i = 1; i + 1 < count; ++i)
                sum += SquaredDistanceToChain(samples[std::size_t(i)], fitted.cubics);
            EXPECT_LT(sum / (count - 2), tolerances.errorLimit)
                << "cubic from (" << c.p1.x << ", " << c.p1.y << ") with " << count << " samples";
        }
    }
}

TEST(BezierFitter, FreeEndsSearchWithinTheirWindows) {
    // A quarter circle whose end directions are only known to within the windows.
    std::vector<FitPoint> samples;
    for (int i = 0; i <= 30; ++i) {
        const double a = kPi / 2 * i / 30;
        samples.push_back({400 * std::cos(a), 400 * std::sin(a)});
    }
    CBezierFitter fitter;
    // The handles point the right way, up from (400, 0) and right from (0, 400), but are far too
    // long for the arc, so the fit has to find their lengths.
    fitter.Init(samples.front(), {400, 10000}, {10000, 400}, samples.back());
    fitter.SetStartWindow(0, 1);
    fitter.SetEndWindow(1, 0);
    RecordingBuilder builder(samples.front());
    // These follow the scale rule tested above for a scale of 3: 0.02 * 3 = 0.06 and 0.3 * 9 =
    // 2.7.
    const FitTolerances tolerances{0.00001, 0.02 * 3, 9 * 3 / 10.0};
    const CFitPointArray points = PointsOf(samples);
    // Passing false for both ends leaves their directions free, which is why the windows were set
    // first.
    FitBezierRun(fitter, builder, tolerances, points, false, false);
    double sum = 0;
    for (std::size_t i = 1; i + 1 < samples.size(); ++i)
        sum += SquaredDistanceToChain(samples[i], builder.cubics);
    EXPECT_LT(sum / double(samples.size() - 2), tolerances.errorLimit);
    EXPECT_EQ(points.GetSize(), 31); // the caller's points stay as they were
    EXPECT_EQ(points[5].x, samples[5].x);
}

TEST(BezierFitter, EveryCubicEndsExactlyOnAPointOfTheRun) {
    // The contour builder rounds the ends to whole units, so an end a hair off a half unit would open a
    // gap between stretches.
    const FitTolerances tolerances{0.00001, 0.02, 0.05};
    // Each run turns the wave by another 0.37 radians and shifts its phase, so the ends fall on
    // many different fractions. Run 0 starts exactly on the half units (100.5, -20.5).
    for (int run = 0; run < 40; ++run) {
        const double angle = 0.37 * run;
        std::vector<FitPoint> samples;
        for (int i = 0; i < 30; ++i) {
            const double along = i * 3.25;
            const double aside = 6 * std::sin(i * 0.4 + run);
            samples.push_back({100.5 + along * std::cos(angle) - aside * std::sin(angle),
                               -20.5 + along * std::sin(angle) + aside * std::cos(angle)});
        }
        const RecordingBuilder fitted = Fit(PointsOf(samples), {std::cos(angle), std::sin(angle)},
                                            {std::cos(angle), std::sin(angle)}, tolerances);
        // A single cubic would have no inner joint to check, so the limit has to be tight enough
        // to force a split.
        ASSERT_GT(fitted.cubics.size(), 1u) << run;
        for (const Cubic& c : fitted.cubics) {
            // The comparison is exact on purpose: a near match would let through the tiny
            // differences that rounding can turn into a gap.
            const bool onRun = std::any_of(samples.begin(), samples.end(),
                                           [&](const FitPoint& p) { return p.x == c.p3.x && p.y == c.p3.y; });
            EXPECT_TRUE(onRun) << "run " << run << " cubic ending at " << c.p3.x << ", " << c.p3.y;
        }
    }
}

TEST(BezierFitter, RunsLongerThanAThousandPointsFitWhole) {
    std::vector<FitPoint> samples;
    for (int i = 0; i < 5000; ++i)
        samples.push_back({i * 0.5, 200 * std::sin(i * 0.002)});
    const FitTolerances tolerances{0.00001, 0.02, 0.3};
    const RecordingBuilder fitted = Fit(PointsOf(samples), {1, 0.4}, {1, -0.4}, tolerances);
    // The last point lies at x = 2499.5. A run cut off after 1000 points would end at 499.5 and
    // fail here.
    EXPECT_NEAR(fitted.current.x, samples.back().x, 1e-6);
    EXPECT_NEAR(fitted.current.y, samples.back().y, 1e-6);
}

TEST(BezierFitter, CoincidentPointsGiveFiniteCurves) {
    // Nine equal points with zero tangents leave no length or direction to divide by, and the run
    // is too long to be accepted just for being short. The number of cubics is left open; only
    // their coordinates must be finite.
    const std::vector<FitPoint> points = {{5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5},
                                          {5, 5}, {5, 5}, {5, 5}, {5, 5}};
    const RecordingBuilder fitted = Fit(PointsOf(points), {0, 0}, {0, 0}, kStrict);
    ASSERT_FALSE(fitted.cubics.empty());
    for (const Cubic& c : fitted.cubics)
        for (const FitPoint& p : {c.p1, c.p2, c.p3})
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

} // namespace
