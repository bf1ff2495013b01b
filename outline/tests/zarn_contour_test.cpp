/*
 * Checks what MakeZarnSegment and CZarnContour derive from given points. The first test requests
 * cubics and sees which ones come back as lines. The next ones fill a PntContour with key points,
 * pass it to Init with the shared fit values and read the segments back; the kinds of neighbouring
 * points decide whether a quarter curve, a line or a fitted smooth stretch joins them. Init has to
 * return 0 before the segments mean anything. The last tests take finished contours from
 * PolygonContour and look at orientation, turns, bounds and copying.
 */
#include "corvane/outline/point_symbol.h"
#include "corvane/outline/zarn_contour.h"
#include "zarn_test_support.h"

#include <gtest/gtest.h>
#include <numbers>

namespace {

using corvane::testing::PolygonContour;

struct Points {
    ZarnPoint p0, p1, p2, p3;
};

TEST(ZarnSegment, RequestedCubicsWithoutACurveBecomeLines) {
    struct Case {
        const char* what;
        Points requested;
        LONG type;
    };
    // The offsets meant are those of each handle from its own end. A sum of 0 stays a cubic, but a
    // sum of 1 becomes a line. The offset (1.9, 0.5) is cut to (1, 0) before adding, so it counts
    // as 1 as well.
    const Case cases[] = {
        {"first handle on the end", {{0, 0}, {50, 60}, {20, 90}, {50, 60}}, kZarnLine},
        {"second handle on the start", {{0, 0}, {10, 40}, {0, 0}, {50, 60}}, kZarnLine},
        {"handles on their own ends", {{0, 0}, {0, 0}, {10, 20}, {10, 20}}, kZarnCubic},
        {"handle offsets add up to one", {{0, 0}, {1, 0}, {10, 10}, {10, 10}}, kZarnLine},
        {"offsets of one after truncation", {{0, 0}, {1.9f, 0.5f}, {10, 10}, {10, 10}}, kZarnLine},
        {"all x equal", {{5, 0}, {5, 30}, {5, -10}, {5, 50}}, kZarnLine},
        {"all y equal", {{0, 7}, {30, 7}, {-10, 7}, {50, 7}}, kZarnLine},
        {"a real curve", {{0, 0}, {0, 50}, {50, 100}, {100, 100}}, kZarnCubic},
    };
    for (const Case& c : cases) {
        const Points& r = c.requested;
        const ZarnSegment s = MakeZarnSegment(kZarnCubic, r.p0, r.p1, r.p2, r.p3);
        EXPECT_EQ(s.type, c.type) << c.what;
        // When a request becomes a line, its handles are moved onto its own ends; a cubic keeps
        // the ones requested.
        const ZarnPoint p1 = c.type == kZarnLine ? r.p0 : r.p1;
        const ZarnPoint p2 = c.type == kZarnLine ? r.p3 : r.p2;
        EXPECT_TRUE(s.P1.x == p1.x && s.P1.y == p1.y && s.P2.x == p2.x && s.P2.y == p2.y) << c.what;
    }
}

// Everything not set here is zero, including the in and out directions, so a test with smooth
// points must fill those in itself.
ContourPoint Key(float x, float y, LONG kind) {
    ContourPoint p{};
    p.x = x;
    p.y = y;
    p.kind = kind;
    return p;
}

const ZarnFitParameters kFit{2, 0.00001, 0.02, 0.3};

TEST(ZarnContour, QuarterCurvesJoinExtremaOfDifferentKinds) {
    struct Case {
        LONG firstKind, secondKind;
        ZarnPoint p1, p2;
    };
    // A vertical extremum is left along y and a horizontal one along x. Each handle spans 61 of
    // the 100 units between the points, so the second one lies at 100 - 61 = 39. Swapping the
    // kinds swaps the axes.
    const Case cases[] = {
        {kVerticalExtremum, kHorizontalExtremum, {0, 61}, {39, 100}},
        {kHorizontalExtremum, kVerticalExtremum, {61, 0}, {100, 39}},
    };
    for (const Case& c : cases) {
        PntContour points;
        points.GetPoints().Add(Key(0, 0, c.firstKind));
        points.GetPoints().Add(Key(100, 100, c.secondKind));
        // The first point is repeated to close the contour, so three points give two segments.
        points.GetPoints().Add(Key(0, 0, c.firstKind));
        CZarnContour contour;
        ASSERT_EQ(contour.Init(nullptr, points, kFit), 0u);
        ASSERT_EQ(contour.GetSegmentCount(), 2);
        const ZarnSegment& s = *contour.GetSegment(0);
        EXPECT_EQ(s.type, kZarnCubic);
        EXPECT_EQ(s.P1.x, c.p1.x);
        EXPECT_EQ(s.P1.y, c.p1.y);
        EXPECT_EQ(s.P2.x, c.p2.x);
        EXPECT_EQ(s.P2.y, c.p2.y);
    }
}

TEST(ZarnContour, CornersAreJoinedByRoundedLines) {
    PntContour points;
    for (const ContourPoint& p : {Key(0.5f, -0.5f, kCornerPoint), Key(100.4f, 0, kCornerPoint),
                                  Key(100, 99.5f, kCornerPoint), Key(0.5f, -0.5f, kCornerPoint)})
        points.GetPoints().Add(p);
    CZarnContour contour;
    ASSERT_EQ(contour.Init(nullptr, points, kFit), 0u);
    ASSERT_EQ(contour.GetSegmentCount(), 3);
    // Halves round away from zero: 0.5 becomes 1, -0.5 becomes -1 and 99.5 becomes 100, while
    // 100.4 becomes 100. Neighbouring lines therefore meet in exactly equal whole numbers.
    const float expected[3][4] = {{1, -1, 100, 0}, {100, 0, 100, 100}, {100, 100, 1, -1}};
    for (SHORT i = 0; i < 3; ++i) {
        const ZarnSegment& s = *contour.GetSegment(i);
        EXPECT_EQ(s.type, kZarnLine);
        EXPECT_EQ(s.P0.x, expected[i][0]);
        EXPECT_EQ(s.P0.y, expected[i][1]);
        EXPECT_EQ(s.P3.x, expected[i][2]);
        EXPECT_EQ(s.P3.y, expected[i][3]);
    }
}

TEST(ZarnContour, SmoothStretchReachingTheLastPointEndsThere) {
    PntContour points;
    ContourPoint start = Key(0, 0, kCornerPoint);
    start.outX = 10000;
    points.GetPoints().Add(start);
    // The points rise from (0, 0) to (100, 25) and fall to (200, 0), with directions to match. No
    // corner follows, so the smooth stretch has to stop at the last point by itself.
    for (int i = 1; i <= 10; ++i) {
        ContourPoint p = Key(float(i * 20), float(i * (10 - i)), kSmoothPoint);
        p.inX = p.outX = 9000;
        p.inY = p.outY = SHORT(i < 5 ? 4000 : -4000);
        points.GetPoints().Add(p);
    }
    CZarnContour contour;
    ASSERT_EQ(contour.Init(nullptr, points, kFit), 0u);
    ASSERT_GT(contour.GetSegmentCount(), 0);
    const ZarnSegment& last = *contour.GetSegment(SHORT(contour.GetSegmentCount() - 1));
    EXPECT_EQ(last.P3.x, 200);
    EXPECT_EQ(last.P3.y, 0);
    // Exact equality is intended: each segment must start on the very point where the one before
    // it ended, with no gap from the fitting.
    for (SHORT i = 1; i < contour.GetSegmentCount(); ++i) {
        EXPECT_EQ(contour.GetSegment(i)->P0.x, contour.GetSegment(SHORT(i - 1))->P3.x);
        EXPECT_EQ(contour.GetSegment(i)->P0.y, contour.GetSegment(SHORT(i - 1))->P3.y);
    }
}

TEST(ZarnContour, OrientationFollowsTheTravelAroundTheBox) {
    const std::vector<ZarnPoint> square{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    // With y upwards this square runs counterclockwise, which gives 1; the same points in reverse
    // order give 0.
    EXPECT_EQ(PolygonContour(square)->GetOrientation(), 1);
    EXPECT_EQ(PolygonContour({square.rbegin(), square.rend()})->GetOrientation(), 0);
    // A hole-like diamond whose box corners are not on the outline.
    EXPECT_EQ(PolygonContour({{50, 0}, {100, 50}, {50, 100}, {0, 50}})->GetOrientation(), 1);
    EXPECT_EQ(PolygonContour({{50, 0}, {0, 50}, {50, 100}, {100, 50}})->GetOrientation(), 0);
}

TEST(ZarnContour, TurnsAndBounds) {
    // A segment's turn is the one at its end point, positive to the left. At the notch the path
    // changes from (-50, -40) to (-70, 40), a right turn, hence negative.
    const auto contour = PolygonContour({{0, 0}, {50, 0}, {100, 0}, {100, 80}, {50, 40}, {-20, 80}});
    EXPECT_DOUBLE_EQ(contour->GetSegment(0)->turn, 0);                      // straight on at (50, 0)
    EXPECT_NEAR(contour->GetSegment(1)->turn, std::numbers::pi / 2, 1e-12); // left at (100, 0)
    EXPECT_LT(contour->GetSegment(3)->turn, 0);                             // right at the notch (50, 40)
    const ZarnRect& b = contour->GetBounds();
    EXPECT_EQ(b.left, -20);
    EXPECT_EQ(b.right, 100);
    EXPECT_EQ(b.bottom, 0);
    EXPECT_EQ(b.top, 80);
}

TEST(ZarnContour, CopyKeepsTheShapeValuesButNoSegments) {
    const auto contour = PolygonContour({{0, 0}, {100, 0}, {100, 100}});
    // Code that needs the outline of a copy has to add the segments itself; until then the copied
    // bounds and orientation describe segments that the copy does not hold.
    const CZarnContour copy(*contour);
    EXPECT_EQ(copy.GetSegmentCount(), 0);
    EXPECT_EQ(copy.GetOrientation(), contour->GetOrientation());
    EXPECT_EQ(copy.GetBounds().right, 100);
}

} // namespace
