// Editing a symbol in the symbol view's terms: the segment and point under the mouse, moving one point, and
// the contour undo stack.
#include "corvane/outline/contour_undo_stack.h"
#include "corvane/outline/zarn_font.h"
#include "corvane/outline/zarn_rescale.h"
#include "zarn_test_support.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

using corvane::testing::PolygonContour;

// One symbol unit per client pixel, y downwards, no scroll: client positions are the symbol's coordinates
// with y negated.
ZarnViewMapping Identity() {
    // The values are the two scales, the two origins, the zoom and the two scroll offsets, in that
    // order.
    return ZarnViewMapping{1, -1, 0, 0, 1, 0, 0};
}

ZarnSegment Cubic(ZarnPoint p0, ZarnPoint p1, ZarnPoint p2, ZarnPoint p3) {
    return MakeZarnSegment(kZarnCubic, p0, p1, p2, p3);
}

TEST(ZarnViewMapping, MapsThroughScaleOriginZoomAndScroll) {
    const ZarnViewMapping m{4, -4, 10, 130, 2.5f, 7, 3};
    const POINT p = ZarnViewPoint(m, {100, 100});
    // 2.5 x (100 / 4 + 10) = 87.5 rounds away to 88; 2.5 x (100 / -4 + 130) = 262.5 to 263.
    EXPECT_EQ(p.x, 88 - 7);
    EXPECT_EQ(p.y, 263 - 3);
    // Rounding to whole pixels is not undone on the way back: x becomes (35.2 - 10) * 4 = 100.8
    // and y becomes (105.2 - 130) * -4 = 99.2, not 100.
    const ZarnPoint back = ZarnSymbolPoint(m, p.x, p.y);
    EXPECT_FLOAT_EQ(back.x, (88 / 2.5f - 10) * 4);
    EXPECT_FLOAT_EQ(back.y, (263 / 2.5f - 130) * -4);
    // Client coordinates are 16-bit values.
    EXPECT_EQ(ZarnViewPoint(ZarnViewMapping{1, -1, 0, 0, 1, 0, 0}, {40000, 0}).x, 40000 - 65536);
}

TEST(ZarnHitTest, NearerPointWinsAndTheLaterOnATie) {
    CZarnSymbol symbol;
    auto contour = std::make_unique<CZarnContour>();
    // Segments 0 and 1 end at (100, -100) and (103, -100); segment 2 returns to the start.
    contour->AddSegment(MakeZarnSegment(kZarnLine, {0, 0}, {0, 0}, {100, 100}, {100, 100}));
    contour->AddSegment(MakeZarnSegment(kZarnLine, {100, 100}, {100, 100}, {103, 100}, {103, 100}));
    contour->AddSegment(MakeZarnSegment(kZarnLine, {103, 100}, {103, 100}, {0, 0}, {0, 0}));
    // The symbol takes the contour over below, so the pointer is kept here for comparing segments
    // by address.
    CZarnContour* c = contour.get();
    symbol.AddContour(std::move(contour));
    const ZarnViewMapping m = Identity();

    EXPECT_EQ(ZarnSymbolHitTest(&symbol, &m, 100, -100), c->GetSegment(1))
        << "segments 0 and 1 share the point; on the tie the later wins";
    EXPECT_EQ(ZarnSymbolHitTest(&symbol, &m, 104, -101), c->GetSegment(2))
        << "segment 2 starts where 1 ends, nearer than 0's end";
    EXPECT_EQ(ZarnSymbolHitTest(&symbol, &m, 99, -101), c->GetSegment(1))
        << "segment 0's end (100) is nearer than 1's (103), but 1 starts there too and is later";
    EXPECT_EQ(ZarnSymbolHitTest(&symbol, &m, 100, -95), nullptr) << "5 pixels away is not under the mouse";
    EXPECT_EQ(ZarnSymbolHitTest(&symbol, &m, 50, -50), nullptr) << "the middle of a line has no point";

    // A second contour with a point at the same place does not win: the first contour decides.
    symbol.AddContour(PolygonContour({{100, 100}, {100, 200}, {200, 200}}));
    EXPECT_EQ(ZarnSymbolHitTest(&symbol, &m, 100, -100), c->GetSegment(1));
}

TEST(ZarnHitTest, NearestPointNumbers) {
    const ZarnViewMapping m = Identity();
    const ZarnSegment curve = Cubic({0, 0}, {0, 50}, {50, 100}, {100, 100});
    struct Case {
        LONG x, y;
        int number;
        POINT point;
    };
    // Number 1 is P0, 2 is P3, 3 is P1 and 4 is P2, so the ends come before the handles. The point
    // returned is the position of the match in client pixels, not that of the mouse. At (25, -25)
    // P0 and P1 are equally far and the earlier number wins, whereas the hit test gives a tie to
    // the later segment.
    const Case cases[] = {
        {1, -1, 1, {0, 0}},        {99, -99, 2, {100, -100}}, {2, -48, 3, {0, -50}},
        {48, -102, 4, {50, -100}}, {25, -25, 1, {0, 0}}, // equally far from P0 and P1: the earlier
    };
    for (const Case& c : cases) {
        POINT point{};
        // 0 is not among the numbers handed out here, so a call that wrote nothing would show up.
        int number = 0;
        ZarnSegmentNearestPoint(&curve, &m, c.x, c.y, &point, &number);
        EXPECT_EQ(number, c.number) << c.x << "," << c.y;
        EXPECT_EQ(point.x, c.point.x);
        EXPECT_EQ(point.y, c.point.y);
    }

    // A line's handles are never offered, even when its record holds them elsewhere.
    ZarnSegment line = MakeZarnSegment(kZarnLine, {0, 0}, {0, 0}, {100, 0}, {100, 0});
    line.P1 = {50, 50};
    line.P2 = {60, 60};
    // The first two positions lie exactly on the displaced handles and still yield an end. (50,
    // -50) is about 70 pixels from both ends, so there is no distance limit here as there is in
    // the hit test.
    for (const POINT at : {POINT{50, -50}, POINT{60, -60}, POINT{0, 0}, POINT{100, 0}}) {
        POINT point{};
        int number = 0;
        ZarnSegmentNearestPoint(&line, &m, at.x, at.y, &point, &number);
        EXPECT_TRUE(number == 1 || number == 2) << number;
    }
}

TEST(ZarnSetPoint, NumbersMoveTheirPointAndLinesKeepTheirHandlesOnTheEnds) {
    const ZarnSegment curve = Cubic({0, 0}, {0, 50}, {50, 100}, {100, 100});
    const ZarnPoint to{7, 8};
    struct Case {
        int number;
        ZarnPoint ZarnSegment::*moved;
    };
    // 0 and 1 both move P0; from 1 up the numbers are the ones ZarnSegmentNearestPoint hands out.
    const Case cases[] = {{0, &ZarnSegment::P0},
                          {1, &ZarnSegment::P0},
                          {2, &ZarnSegment::P3},
                          {3, &ZarnSegment::P1},
                          {4, &ZarnSegment::P2}};
    for (const Case& c : cases) {
        ZarnSegment s = curve;
        ZarnSegmentSetPoint(&s, c.number, to.x, to.y);
        ZarnSegment expected = curve;
        expected.*c.moved = to;
        // Comparing the whole record also shows that no other point moved.
        EXPECT_EQ(std::memcmp(&s, &expected, sizeof s), 0) << c.number;
    }
    for (int number : {-1, 5, 6}) {
        ZarnSegment s = curve;
        ZarnSegmentSetPoint(&s, number, to.x, to.y);
        EXPECT_EQ(std::memcmp(&s, &curve, sizeof s), 0) << number << " changes nothing";
    }

    ZarnSegment line = MakeZarnSegment(kZarnLine, {0, 0}, {0, 0}, {100, 0}, {100, 0});
    // Moving the start takes P1 along, and moving the end takes P2, so the handles of a line stay
    // on its ends.
    ZarnSegmentSetPoint(&line, 1, 5, 6);
    ZarnSegmentSetPoint(&line, 2, 90, 9);
    EXPECT_EQ(line.P1.x, 5);
    EXPECT_EQ(line.P1.y, 6);
    EXPECT_EQ(line.P2.x, 90);
    EXPECT_EQ(line.P2.y, 9);
}

// A symbol of square contours; each contour's first segment's start x tells them apart.
struct UndoFixture {
    CZarnSymbol symbol;
    CContourUndoStack undo;
    CContourUndoStack redo;

    CZarnContour* Add(float x) {
        symbol.AddContour(PolygonContour({{x, 0}, {x, 10}, {x + 10, 10}, {x + 10, 0}}));
        return symbol.GetContour(symbol.GetContourCount() - 1);
    }
    // The view's Undo (or Redo with the stacks exchanged): the entry goes to the other stack with its
    // meaning turned round, then it is undone.
    static void Step(CZarnSymbol& symbol, CContourUndoStack& from, CContourUndoStack& to) {
        if (!from.HasEntry())
            return;
        // Indexed by the kind of the entry, so its order must follow the values of the kind
        // constants. An addition turns into a deletion and the reverse, while changed segments
        // stay what they are.
        static constexpr LONG turned[] = {0, kUndoContourDeleted, kUndoContourAdded, kUndoSegmentsChanged, 0};
        if (const CZarnContour* contour = from.GetContour(symbol))
            to.Push(*contour, turned[from.GetKind()]);
        from.Apply(symbol);
    }
    void Undo() { Step(symbol, undo, redo); }
    void Redo() { Step(symbol, redo, undo); }
    std::vector<float> Starts() const {
        std::vector<float> starts;
        for (INT_PTR i = 0; i < symbol.GetContourCount(); ++i)
            starts.push_back(symbol.GetContour(i)->GetSegment(0)->P0.x);
        return starts;
    }
};

TEST(ContourUndo, ElevenEditsTenUndos) {
    UndoFixture f;
    CZarnContour* c = f.Add(0);
    for (int edit = 1; edit <= 11; ++edit) {
        // Pushed before the change, so edit k saves the value k - 1. The stack keeps ten entries,
        // and the eleventh push drops the one holding 0.
        f.undo.Push(*c, kUndoSegmentsChanged);
        c->GetSegment(0)->P0.x = float(edit);
    }
    for (int undone = 1; undone <= 10; ++undone) {
        ASSERT_TRUE(f.undo.HasEntry());
        f.Undo();
        // The first undo brings back 10 and the tenth brings back 1, the oldest value still held.
        EXPECT_EQ(c->GetSegment(0)->P0.x, float(11 - undone));
    }
    EXPECT_FALSE(f.undo.HasEntry()) << "the first edit was dropped";
    f.Undo();
    EXPECT_EQ(c->GetSegment(0)->P0.x, 1.f);
    // The undos have filled the redo stack with the values 2 to 11, the last of them deepest, so
    // ten steps lead back to 11.
    for (int redone = 1; redone <= 10; ++redone)
        f.Redo();
    EXPECT_EQ(c->GetSegment(0)->P0.x, 11.f);
}

TEST(ContourUndo, DeletedContourComesBackAtTheEndAndOlderEntriesFollowIt) {
    UndoFixture f;
    f.Add(0);
    CZarnContour* doomed = f.Add(100);
    f.Add(200);
    f.undo.Push(*doomed, kUndoSegmentsChanged);
    doomed->GetSegment(0)->P0.x = 150;
    // A deletion is pushed while the contour still exists, as the entry needs its segments. After
    // RemoveContour `doomed` must not be used.
    f.undo.Push(*doomed, kUndoContourDeleted);
    f.symbol.RemoveContour(1);
    EXPECT_EQ(f.Starts(), (std::vector<float>{0, 200}));

    f.Undo();
    EXPECT_EQ(f.Starts(), (std::vector<float>{0, 200, 150})) << "back at the end, with its segments";
    EXPECT_EQ(f.symbol.GetContour(2)->GetSegmentCount(), 4);
    // The undo left an entry of the added kind for redo, so this step removes the contour again
    // and puts a deletion back on the undo stack.
    f.Redo();
    EXPECT_EQ(f.Starts(), (std::vector<float>{0, 200}));
    f.Undo();
    EXPECT_EQ(f.Starts(), (std::vector<float>{0, 200, 150}));
    // This entry was pushed for the original contour, which is gone. It must now find the restored
    // one, whose start goes from 150 back to the saved 100.
    f.Undo();
    EXPECT_EQ(f.Starts(), (std::vector<float>{0, 200, 100})) << "the edit before the deletion names the copy";
}

TEST(ContourUndo, AddedContourIsRemovedAndPutBack) {
    UndoFixture f;
    f.Add(0);
    // An addition is pushed after the contour has joined the symbol, unlike a deletion, which is
    // pushed before it leaves.
    f.undo.Push(*f.Add(50), kUndoContourAdded);
    f.Undo();
    EXPECT_EQ(f.Starts(), (std::vector<float>{0}));
    ASSERT_TRUE(f.redo.HasEntry());
    EXPECT_EQ(f.redo.GetKind(), kUndoContourDeleted);
    f.Redo();
    EXPECT_EQ(f.Starts(), (std::vector<float>{0, 50}));
    EXPECT_EQ(f.undo.GetKind(), kUndoContourAdded);
    f.undo.Clear();
    EXPECT_FALSE(f.undo.HasEntry());
    f.Undo();
    EXPECT_EQ(f.Starts(), (std::vector<float>{0, 50})) << "nothing to undo after a clear";
}

TEST(ContourUndo, EntriesOfAContourThatLeftTheSymbolStayInert) {
    UndoFixture f;
    CZarnContour* c = f.Add(0);
    f.undo.Push(*c, kUndoSegmentsChanged);
    // Read before the removal, since `c` points to a destroyed contour afterwards.
    const ULONGLONG gone = c->GetId();
    // Removed without an entry of its own, so nothing on the stack can bring this contour back.
    f.symbol.RemoveContour(0);
    // A new contour may take the freed memory; it is a different contour all the same.
    CZarnContour* next = f.Add(300);
    EXPECT_NE(next->GetId(), gone);
    EXPECT_EQ(f.undo.GetContour(f.symbol), nullptr);
    f.Undo();
    EXPECT_EQ(f.Starts(), (std::vector<float>{300}));
    EXPECT_FALSE(f.undo.HasEntry());
    EXPECT_FALSE(f.redo.HasEntry()) << "an inert entry has nothing to redo";
    EXPECT_NE(CZarnContour(*next).GetId(), next->GetId()) << "a copy is a contour of its own";
}

} // namespace

namespace {

TEST(HintingFrame, SymbolIsMade1024UnitsHighUnlessTooWide) {
    struct Case {
        RECT bounds;
        double scale;
        const char* why;
    };
    // The scale is 1024 divided by the height, and the height counts four times as much until the
    // width fits. For 9000 by 500, 2.048 gives 18432 units, too wide, and 1024 / 2000 = 0.512
    // gives 4608. For a height of 1 the scale drops from 1024 to 0.25, where 40000 pixels make
    // 10000 units. In the last case a factor of 4 still gives 95 * 256 = 24320, and 16 gives 6080.
    const Case cases[] = {
        {{0, 0, 9000, 500}, 0.512, "18432 units wide at 1024 / 500: the height counts four times"},
        {{10, 20, 300, 532}, 2, "1024 units for 512 pixels"},
        {{0, 0, 40000, 1}, 1024.0 / 4096, "the height counts 4 to the 6th times"},
        {{5, 7, 100, 7}, 1024.0 / 16, "no height counts as one pixel, then 16 for the width of 95"},
    };
    for (const Case& c : cases) {
        const corvane::WorldTransform t = corvane::HintingTransform(c.bounds);
        EXPECT_DOUBLE_EQ(t.scaleX, c.scale) << c.why;
        // Pixel rows grow downwards and symbol units upwards, hence the minus sign and the origin
        // at the bottom of the box.
        EXPECT_DOUBLE_EQ(t.scaleY, -c.scale) << c.why;
        EXPECT_EQ(t.originX, c.bounds.left);
        EXPECT_EQ(t.originY, c.bounds.bottom);
    }
}

TEST(HintingFrame, SegmentsMoveOntoTheShownPixelsAndCurvesWithoutACurveBecomeLines) {
    CZarnSymbol symbol;
    auto contour = std::make_unique<CZarnContour>();
    // Handles on their own ends: still a curve.
    contour->AddSegment(MakeZarnSegment(kZarnCubic, {0, 0}, {0, 0}, {100, 40}, {100, 40}));
    // P1 on P3 once on the pixel grid: a line.
    contour->AddSegment(MakeZarnSegment(kZarnCubic, {100, 40}, {201, 2}, {150, 150}, {200, 0}));
    contour->AddSegment(MakeZarnSegment(kZarnLine, {200, 0}, {200, 0}, {0, 0}, {0, 0}));
    symbol.AddContour(std::move(contour));
    // Shown at 4 units per pixel and zoom 1, scrolled; the new frame has 2 units per pixel.
    const ZarnViewMapping shown{4, -4, 10, 100, 1, 3, 5};
    ZarnViewMapping frame = shown;
    frame.scaleX = 2;
    frame.scaleY = -2;
    frame.originX = 10;
    frame.originY = 100;
    corvane::RescaleZarnSymbol(symbol, shown, frame);
    const CZarnContour& c = *symbol.GetContour(0);
    EXPECT_EQ(c.GetSegment(0)->type, kZarnCubic);
    EXPECT_EQ(c.GetSegment(1)->type, kZarnLine);
    EXPECT_FLOAT_EQ(c.GetSegment(1)->P1.x, c.GetSegment(1)->P0.x);
    EXPECT_FLOAT_EQ(c.GetSegment(0)->P3.x, 50) << "100 units were 25 pixels, now 50 units";
    // 40 units were 10 pixels above the origin, and 10 pixels are 20 units in the new frame.
    EXPECT_FLOAT_EQ(c.GetSegment(0)->P3.y, 20);

    // A second pass in the same frame changes nothing.
    std::vector<ZarnSegment> before;
    for (SHORT s = 0; s < c.GetSegmentCount(); ++s)
        before.push_back(*c.GetSegment(s));
    // After the first pass the points sit on whole pixels of this frame, so rounding has nothing
    // left to move.
    corvane::RescaleZarnSymbol(symbol, frame, frame);
    for (SHORT s = 0; s < c.GetSegmentCount(); ++s)
        EXPECT_EQ(std::memcmp(c.GetSegment(s), &before[size_t(s)], sizeof(ZarnSegment)), 0) << s;
}

} // namespace

namespace {

TEST(ZarnFlatten, SeparationThinsCurvesButKeepsTheirEnds) {
    const POINT arch[4] = {{0, 100}, {0, 0}, {200, 0}, {200, 100}};
    // Starts at the largest value so that the first, unthinned run passes the strict comparison
    // below.
    size_t previous = SIZE_MAX;
    for (const double separation : {0.0, 3.0, 10.0, 40.0, 500.0}) {
        std::vector<POINT> points;
        int heard = 0;
        ASSERT_TRUE(
            FlattenZarnSegment(arch, true, separation, 1, points, [&](POINT) { return ++heard, true; }));
        EXPECT_EQ(points.size(), size_t(heard) + 2) << "the start, the kept samples, the end";
        // Thinning may drop samples but not the ends, or neighbouring segments would no longer
        // join.
        EXPECT_EQ(points.front().x, 0);
        EXPECT_EQ(points.back().x, 200);
        EXPECT_LT(points.size(), previous) << separation;
        previous = points.size();
    }
    EXPECT_EQ(previous, 2u) << "nothing between the ends lies 500 pixels away";
    // The distance is measured in bitmap pixels: at zoom 4 a separation of 5 thins as one of 20 does.
    std::vector<POINT> zoomed, plain;
    FlattenZarnSegment(arch, true, 5, 4, zoomed, [](POINT) { return true; });
    FlattenZarnSegment(arch, true, 20, 1, plain, [](POINT) { return true; });
    EXPECT_EQ(zoomed.size(), plain.size());

    std::vector<POINT> stopped;
    // The callback refuses once ten points are held. The call then returns false and adds nothing
    // more, not even the end point.
    EXPECT_FALSE(FlattenZarnSegment(arch, true, 0, 1, stopped, [&](POINT) { return stopped.size() < 10; }));
    EXPECT_EQ(stopped.size(), 10u);

    std::vector<POINT> line;
    // The callback refuses whatever it is given, so a true result shows that it was not called for
    // a line.
    EXPECT_TRUE(FlattenZarnSegment(arch, false, 0, 1, line, [](POINT) { return false; }))
        << "a line has no samples to refuse";
    EXPECT_EQ(line.size(), 2u);
}

} // namespace
