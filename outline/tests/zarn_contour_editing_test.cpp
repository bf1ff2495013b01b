// The symbol view's segment and contour edits and the hit tests that pick what they apply to.
#include "corvane/outline/plane_geometry.h"
#include "corvane/outline/zarn_contour_editing.h"
#include "corvane/outline/zarn_polygons.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

// Symbol units are bitmap pixels with y upwards; the view shows them at `zoom`, scrolled by `scroll`.
ZarnViewMapping View(float zoom = 1, LONG scrollX = 0, LONG scrollY = 0) {
    // The scale of -1 and origin of 200 turn y over: at zoom 1 without scrolling, the symbol point
    // (10, 110) appears at client (10, 90).
    return ZarnViewMapping{1, -1, 0, 200, zoom, scrollX, scrollY};
}

// A line carries its handles on its own ends, P1 on P0 and P2 on P3, and the edits below are
// expected to keep it that way.
ZarnSegment Line(ZarnPoint a, ZarnPoint b) {
    return MakeZarnSegment(kZarnLine, a, a, b, b);
}

// The points must form a real curve, because MakeZarnSegment can answer a request for a cubic with
// a line, for example when the first handle lies on the end point.
ZarnSegment Curve(ZarnPoint p0, ZarnPoint p1, ZarnPoint p2, ZarnPoint p3) {
    return MakeZarnSegment(kZarnCubic, p0, p1, p2, p3);
}

// Adds the segments as given and closes nothing, so the last one has to end where the first
// begins.
std::unique_ptr<CZarnContour> ContourOf(std::initializer_list<ZarnSegment> segments) {
    auto contour = std::make_unique<CZarnContour>();
    for (const ZarnSegment& s : segments)
        contour->AddSegment(s);
    return contour;
}

// A square of side 100 with its corner at (10, 10), drawn as four lines.
std::unique_ptr<CZarnContour> Square() {
    return ContourOf({Line({10, 10}, {10, 110}), Line({10, 110}, {110, 110}), Line({110, 110}, {110, 10}),
                      Line({110, 10}, {10, 10})});
}

void ExpectPoint(const ZarnPoint& p, float x, float y) {
    EXPECT_FLOAT_EQ(p.x, x);
    EXPECT_FLOAT_EQ(p.y, y);
}

double Length(POINT from, POINT to) {
    return PointDistance(from.x, from.y, to.x, to.y);
}

double Angle(POINT from, POINT to) {
    return PointAngle(from.x, from.y, to.x, to.y);
}

TEST(ZarnContourEditing, DeletingASegmentJoinsItsNeighbours) {
    auto contour = Square();
    // The third side is a curve, so that the join of a line and of a curve are both seen.
    *contour->GetSegment(2) = Curve({110, 110}, {130, 90}, {130, 30}, {110, 10});

    // Removes the side from (10, 110) to (110, 110). The curve moves from index 2 to 1 and its
    // start is pulled back from (110, 110) to (10, 110), which closes the gap.
    EXPECT_EQ(DeleteZarnSegment(*contour, 1), 1) << "the curve takes the deleted line's place";
    ASSERT_EQ(contour->GetSegmentCount(), 3);
    const ZarnSegment& curve = *contour->GetSegment(1);
    ExpectPoint(curve.P0, 10, 110);
    ExpectPoint(curve.P1, 130, 90); // a curve's handle stays where it was

    // Index 2 is now the line from (110, 10) to (10, 10). Its follower wraps round to segment 0,
    // whose start moves from (10, 10) to (110, 10).
    EXPECT_EQ(DeleteZarnSegment(*contour, 2), 0) << "after the last segment the first is current";
    const ZarnSegment& line = *contour->GetSegment(0);
    ExpectPoint(line.P0, 110, 10);
    ExpectPoint(line.P1, 110, 10); // a line's handle follows its new start
    ExpectPoint(line.P2, 10, 110);
}

TEST(ZarnContourEditing, SplittingMakesTwoSegmentsOfTheSameKind) {
    auto contour = Square();
    *contour->GetSegment(1) = Curve({10, 110}, {40, 140}, {80, 140}, {110, 110});

    // The split point is taken as given and need not lie on the curve, whose middle is at (60,
    // 132.5). The halves do not retrace the old shape: the first keeps the handle (40, 140), while
    // (80, 140) is dropped and the remaining handles sit on segment ends.
    SplitZarnSegment(*contour, 1, {60, 130});
    ASSERT_EQ(contour->GetSegmentCount(), 5);
    const ZarnSegment& first = *contour->GetSegment(1);
    const ZarnSegment& second = *contour->GetSegment(2);
    EXPECT_EQ(first.type, kZarnCubic);
    ExpectPoint(first.P1, 40, 140);
    ExpectPoint(first.P2, 60, 130);
    ExpectPoint(first.P3, 60, 130);
    EXPECT_EQ(second.type, kZarnCubic);
    ExpectPoint(second.P0, 60, 130);
    ExpectPoint(second.P1, 60, 130);
    ExpectPoint(second.P2, 110, 110);
    ExpectPoint(second.P3, 110, 110);

    // The new half is inserted after the split segment, so the halves are now 0 and 1 and the
    // later segments move up by one.
    SplitZarnSegment(*contour, 0, {10, 60});
    EXPECT_EQ(contour->GetSegment(0)->type, kZarnLine);
    ExpectPoint(contour->GetSegment(0)->P1, 10, 10);
    ExpectPoint(contour->GetSegment(1)->P0, 10, 60);
    ExpectPoint(contour->GetSegment(1)->P3, 10, 110);
}

TEST(ZarnContourEditing, TogglingKeepsThePoints) {
    ZarnSegment segment = Curve({0, 0}, {10, 30}, {40, 30}, {50, 0});
    // Changes the type alone. The line keeps its handles at (10, 30) and (40, 30) instead of
    // having them put on its ends, which is what lets the second toggle bring the same curve back.
    ToggleZarnSegmentType(segment);
    EXPECT_EQ(segment.type, kZarnLine);
    ToggleZarnSegmentType(segment);
    EXPECT_EQ(segment.type, kZarnCubic);
    ExpectPoint(segment.P1, 10, 30);
    ExpectPoint(segment.P2, 40, 30);
}

TEST(ZarnContourEditing, ReversingRunsTheSegmentsBackwards) {
    auto contour = Square();
    *contour->GetSegment(0) = Curve({10, 10}, {0, 40}, {0, 80}, {10, 110});
    contour->SetOrientation(1);
    // Segment i becomes segment 3 - i with its four points in the opposite order, so the curve at
    // 0 lands at 3 and its handle (0, 80) goes from P2 to P1. The result is a separate contour
    // with its own id.
    const auto reversed = ReversedZarnContour(*contour);
    ASSERT_EQ(reversed->GetSegmentCount(), 4);
    EXPECT_NE(reversed->GetId(), contour->GetId());
    ExpectPoint(reversed->GetSegment(0)->P0, 10, 10);
    ExpectPoint(reversed->GetSegment(0)->P3, 110, 10);
    const ZarnSegment& curve = *reversed->GetSegment(3);
    EXPECT_EQ(curve.type, kZarnCubic);
    ExpectPoint(curve.P0, 10, 110);
    ExpectPoint(curve.P1, 0, 80);
    ExpectPoint(curve.P2, 0, 40);
    ExpectPoint(curve.P3, 10, 10);
}

TEST(ZarnContourEditing, ANewContourIsCentredWithATenPixelRadiusAtAnyZoom) {
    for (const float zoom : {0.5f, 1.0f, 3.0f}) {
        const ZarnViewMapping m = View(zoom, 7, 11);
        const LONG x = 300, y = 240;
        const auto contour = NewZarnContour(m, x, y);
        ASSERT_EQ(contour->GetSegmentCount(), 4);
        EXPECT_EQ(contour->GetOrientation(), 1);
        // The radius is in client pixels here: 5 at zoom 0.5 and 30 at zoom 3, which the mapping
        // turns back into 10 bitmap pixels each time.
        const double r = 10 * zoom;
        // Left, top, right, bottom on the screen, and back to the left.
        const double starts[4][2] = {{x - r, y}, {x, y - r}, {x + r, y}, {x, y + r}};
        for (SHORT s = 0; s < 4; ++s) {
            const ZarnSegment& segment = *contour->GetSegment(s);
            EXPECT_EQ(segment.type, kZarnCubic);
            const ZarnPoint start = ZarnSymbolPoint(m, starts[s][0], starts[s][1]);
            ExpectPoint(segment.P0, start.x, start.y);
            // For s = 0 the index wraps to 3, so this also checks that the contour is closed.
            const ZarnPoint& previousEnd = contour->GetSegment(SHORT((s + 3) % 4))->P3;
            ExpectPoint(previousEnd, start.x, start.y);
        }
        // In bitmap pixels the radius does not depend on the zoom.
        EXPECT_FLOAT_EQ(contour->GetSegment(2)->P0.x - contour->GetSegment(0)->P0.x, 20) << zoom;
    }
}

TEST(ZarnContourEditing, AContourMoveStaysInsideTheImage) {
    auto contour = Square();
    const SIZE image{200, 200}; // client pixels at zoom 1; the square lies within x 10..110, y 90..190
    struct Case {
        LONG scrollX, scrollY, dx, dy;
        bool moves;
    };
    // Both borders of the image still count as inside. The left side at 10 may move by -10 to 0
    // but not by -11; the right side at 110 may move by 90 to 200 but not by 91; the bottom at 190
    // may move by 10 but not by 11.
    const Case cases[] = {
        {0, 0, 5, -3, true},
        {0, 0, -10, 0, true},
        {0, 0, -11, 0, false},
        {0, 0, 0, 11, false},
        {0, 0, 90, 10, true},
        {0, 0, 91, 0, false},
        {50, 60, -10, 0, true}, // scrolled, the same image: the
                                // left side still may reach x =
                                // 0
        {50, 60, 0, 11, false},
    };
    for (const Case& c : cases) {
        // A fresh square for each case keeps the moves from adding up, while `contour` stays as
        // the unmoved reference.
        auto moved = Square();
        const bool result = MoveZarnContour(*moved, View(1, c.scrollX, c.scrollY), c.dx, c.dy, image);
        EXPECT_EQ(result, c.moves) << c.dx << "," << c.dy << " scrolled " << c.scrollX;
        // The move is given in client pixels with y downwards, so its y changes sign in symbol
        // units: a dy of -3 raises the points by 3. A refused move must leave every point where it
        // was.
        const float ex = c.moves ? float(c.dx) : 0, ey = c.moves ? float(-c.dy) : 0;
        for (SHORT s = 0; s < 4; ++s)
            ExpectPoint(moved->GetSegment(s)->P3, contour->GetSegment(s)->P3.x + ex,
                        contour->GetSegment(s)->P3.y + ey);
    }
}

TEST(ZarnContourEditing, CurveAndJunctionHitTests) {
    CZarnSymbol symbol;
    symbol.AddContour(Square());
    symbol.AddContour(
        ContourOf({Curve({150, 50}, {150, 100}, {190, 100}, {190, 50}), Line({190, 50}, {150, 50})}));
    const ZarnViewMapping m = View();
    struct Case {
        LONG x, y;
        INT_PTR contour;
        SHORT segment;
    };
    // Client y is 200 - symbol y.
    const Case curves[] = {
        {19, 140, 0, 0},                     // 9 pixels right of the left side
        {20, 140, -1, -1}, {170, 120, 1, 0}, // near the top of the arch, far from its chord
        {170, 151, 1, 1},  {60, 60, -1, -1},
    };
    // A miss gives -1 for both indices. The reach lies between 9 and 10 pixels on the square's
    // side. For (170, 120), the top of the arch is at client y 112.5, which is 7.5 away, while its
    // chord at 150 is 30 away, so the distance is measured to the curve.
    for (const Case& c : curves) {
        const ZarnSegmentPlace place = ZarnCurveHitTest(symbol, m, c.x, c.y);
        EXPECT_EQ(place.contour, c.contour) << c.x << "," << c.y;
        EXPECT_EQ(place.segment, c.segment) << c.x << "," << c.y;
    }
    const Case junctions[] = {
        {12, 92, 0, 0},   // the end of the left side at (10, 110)
        {15, 90, -1, -1}, // 5 pixels away
        {189, 148, 1, 0},
        {151, 150, 1, 1},
    };
    // A junction is named by the segment that ends there, not by the one that starts. Client (12,
    // 92) is about 2.8 pixels from (10, 90), where segment 0 ends, and so gives 0; the start of
    // the contour belongs to its last segment.
    for (const Case& c : junctions) {
        const ZarnSegmentPlace place = ZarnJunctionHitTest(symbol, m, c.x, c.y);
        EXPECT_EQ(place.contour, c.contour) << c.x << "," << c.y;
        EXPECT_EQ(place.segment, c.segment) << c.x << "," << c.y;
    }
}

TEST(ZarnContourEditing, RegionPointsStopAtTheLimit) {
    const auto contour = Square();
    // Starts as true so that the function has to clear it itself when nothing is cut off.
    bool truncated = true;
    const auto all = ZarnContourRegionPoints(*contour, View(), 100, &truncated);
    EXPECT_FALSE(truncated);
    // Each of the four lines gives four points. The left side runs from client y 190 to 90, so
    // index 2 is half way, at 140.
    ASSERT_EQ(all.size(), 16u);
    EXPECT_EQ(all[0].x, 10);
    EXPECT_EQ(all[0].y, 190);
    EXPECT_EQ(all[2].y, 140) << "half way up the left side";
    // A limit of 6 falls within the second side, so the cut may come in the middle of a segment.
    const auto some = ZarnContourRegionPoints(*contour, View(), 6, &truncated);
    EXPECT_TRUE(truncated);
    EXPECT_EQ(some.size(), 6u);
}

TEST(ZarnContourEditing, DraggingAJunctionAndItsHandles) {
    const ZarnJunction start{{100, 100}, {60, 100}, {100, 40}}; // handles 40 left and 60 up
    const POINT j = start.junction;
    {
        ZarnJunction moved = start;
        float offset = 0;
        // The junction moves by (10, -5) and both handles take the same step: (60, 100) becomes
        // (70, 95) and (100, 40) becomes (110, 35).
        DragZarnJunction(moved, kJunctionPoint, {110, 95}, false, offset);
        EXPECT_EQ(moved.junction.x, 110);
        EXPECT_EQ(moved.incoming.x, 70);
        EXPECT_EQ(moved.incoming.y, 95);
        EXPECT_EQ(moved.outgoing.x, 110);
        EXPECT_EQ(moved.outgoing.y, 35);
        ZarnJunction alone = start;
        DragZarnJunction(alone, kJunctionPoint, {110, 95}, true, offset);
        EXPECT_EQ(alone.incoming.x, 60) << "with Ctrl the handles stay";
        EXPECT_EQ(alone.outgoing.y, 40);
    }
    for (const int part : {kOutgoingHandle, kIncomingHandle}) {
        ZarnJunction turned = start;
        // Belongs to one drag and is passed back at each step, so it must outlive the loop below
        // and start anew for the other handle.
        float offset = 0;
        const double between = Angle(j, start.incoming) - Angle(j, start.outgoing);
        // Two steps of one drag: the angle between the handles is the one taken at its start.
        for (const POINT to : {POINT{150, 130}, POINT{40, 170}}) {
            DragZarnJunction(turned, part, to, false, offset);
            const POINT& dragged = part == kOutgoingHandle ? turned.outgoing : turned.incoming;
            // The points are whole pixels, so rounding can shift a handle's end by up to 0.71
            // pixel. That is about 0.018 radians at length 40 and 0.012 at length 60, which the
            // tolerances here just allow; the check of both handles together needs the wider 0.04.
            EXPECT_NEAR(Angle(j, dragged), Angle(j, to), 0.03) << part;
            EXPECT_NEAR(Length(j, turned.outgoing), 60, 0.75) << part;
            EXPECT_NEAR(Length(j, turned.incoming), 40, 0.75) << part;
            // The plain difference of two angles can be off by a full turn, so the remainder folds
            // it to the nearest value around 0.
            EXPECT_NEAR(std::remainder(Angle(j, turned.incoming) - Angle(j, turned.outgoing) - between,
                                       2 * std::numbers::pi),
                        0, 0.04)
                << part;
        }
        ZarnJunction stretched = start;
        // The target is 80 pixels above the junction, so the outgoing handle grows from 60 and the
        // incoming one from 40.
        DragZarnJunction(stretched, part, {100, 20}, true, offset);
        const POINT& dragged = part == kOutgoingHandle ? stretched.outgoing : stretched.incoming;
        const POINT& other = part == kOutgoingHandle ? stretched.incoming : stretched.outgoing;
        const POINT& otherBefore = part == kOutgoingHandle ? start.incoming : start.outgoing;
        EXPECT_EQ(dragged.y, 20) << "with Ctrl the handle goes to the mouse and its length changes";
        EXPECT_EQ(other.x, otherBefore.x);
        EXPECT_EQ(other.y, otherBefore.y);
    }
}

TEST(ZarnPolygons, LimitsSeparationAndExtent) {
    // Cuts off fractions and does not turn y over, so the top of an extent is the smallest symbol
    // y here.
    const auto pixels = [](const ZarnPoint& p) { return POINT{LONG(p.x), LONG(p.y)}; };
    CZarnSymbol lines;
    lines.AddContour(Square());
    lines.AddContour(ContourOf({Line({0, 0}, {5, 0})})); // two points: left out
    ZarnPolygons out;
    // Lines alone are never refused, whatever the limit.
    ASSERT_TRUE(FlattenZarnSymbol(lines, pixels, 0, 1, 3, out));
    // Each line gives its two ends, so the square has 8 points, more than the limit of 3. The
    // second contour leaves no count behind.
    EXPECT_EQ(out.counts, std::vector<INT>{8});
    EXPECT_EQ(out.points.size(), 8u);

    CZarnSymbol arch;
    arch.AddContour(ContourOf({Curve({0, 100}, {0, 0}, {200, 0}, {200, 100}), Line({200, 100}, {0, 100})}));
    ZarnPolygons fine, coarse, refused;
    ASSERT_TRUE(FlattenZarnSymbol(arch, pixels, 1, 1, 15000, fine));
    ASSERT_TRUE(FlattenZarnSymbol(arch, pixels, 20, 1, 15000, coarse));
    EXPECT_LT(coarse.points.size(), fine.points.size());
    for (const ZarnPolygons* p : {&fine, &coarse}) {
        EXPECT_EQ(p->points.front().x, 0);
        // The closing line adds its own two ends after the curve, so the curve's last point is
        // third from the end.
        EXPECT_EQ(p->points[p->counts[0] - 3].x, 200) << "the curve's end is kept";
        // At its middle the curve has y = (100 + 0 + 0 + 100) / 8 = 25, while its handles lie at
        // 0.
        EXPECT_EQ(p->extent.top, 25) << "the curve's top, not its handles";
    }
    // The separation is in bitmap pixels: at zoom 20, 1 pixel apart keeps what 20 screen pixels keep.
    ZarnPolygons zoomed;
    ASSERT_TRUE(FlattenZarnSymbol(arch, pixels, 1, 20, 15000, zoomed));
    EXPECT_EQ(zoomed.points.size(), coarse.points.size());
    // With a curve in the symbol the limit does apply: more than 10 points are needed, so the call
    // returns false.
    EXPECT_FALSE(FlattenZarnSymbol(arch, pixels, 1, 1, 10, refused));
}

} // namespace
