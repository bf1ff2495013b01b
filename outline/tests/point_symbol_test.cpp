#include "corvane/outline/point_symbol.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// An outline of east runs from (x, y), each with its key point `position` pixels along, of the given kind.
struct KeyRun {
    LONG x, y;
    BYTE kind;
};

std::unique_ptr<CTracedOutline> OutlineOf(std::initializer_list<KeyRun> keys) {
    auto outline = std::make_unique<CTracedOutline>();
    for (const KeyRun& key : keys) {
        OutlineRun run{};
        run.x0 = key.x;
        run.y0 = key.y;
        run.direction = kEast;
        run.keyKind = key.kind;
        outline->GetRuns().Add(run);
    }
    return outline;
}

std::vector<LONG> Kinds(const PntContour& contour) {
    std::vector<LONG> kinds;
    for (SHORT i = 0; i < contour.GetPoints().GetSize(); ++i)
        kinds.push_back(contour.GetPoints()[i].kind);
    return kinds;
}

TEST(PointSymbol, ContourStartsAtItsFirstKeyPointAndIsClosed) {
    struct Case {
        const char* what;
        std::initializer_list<KeyRun> runs;
        std::vector<LONG> kinds;
        float firstX;
    };
    const Case cases[] = {
        {"smooth, smooth, corner, extremum",
         {{0, 0, kSmoothPoint}, {10, 0, kSmoothPoint}, {10, 10, kCornerPoint}, {0, 10, kHorizontalExtremum}},
         {4, 2, 1, 1, 4},
         10},
        {"all smooth keeps its order", {{0, 0, 1}, {10, 0, 1}, {10, 10, 1}}, {1, 1, 1, 1}, 0},
        {"a run without key point gives no point",
         {{0, 0, 4}, {5, 5, kNoKeyPoint}, {10, 0, 1}},
         {4, 1, 4},
         0},
    };
    for (const Case& c : cases) {
        const auto outline = OutlineOf(c.runs);
        PntContour contour;
        EXPECT_EQ(contour.BuildFromOutline(*outline, 1, 1, 0, 0), 0u) << c.what;
        EXPECT_EQ(Kinds(contour), c.kinds) << c.what;
        const auto& points = contour.GetPoints();
        EXPECT_EQ(points[0].x, c.firstX) << c.what;
        EXPECT_EQ(std::memcmp(&points[0], &points[SHORT(points.GetSize() - 1)], sizeof(ContourPoint)), 0)
            << c.what;
    }
}

TEST(PointSymbol, PointsMoveThroughTheWorldTransform) {
    // Key point of an east run from (12, 30) at 2 pixels along and half a pixel to the right.
    CTracedOutline outline;
    OutlineRun run{};
    run.x0 = 12;
    run.y0 = 30;
    run.direction = kEast;
    run.keyKind = kCornerPoint;
    run.position = 128;
    run.offset = 32;
    outline.GetRuns().Add(run);
    PntContour contour;
    contour.BuildFromOutline(outline, 2.0, -2.0, 10, 40);
    const ContourPoint& point = contour.GetPoints()[0];
    EXPECT_FLOAT_EQ(point.x, (14 - 10) * 2.0f);
    EXPECT_FLOAT_EQ(point.y, (30.5f - 40) * -2.0f); // below the baseline in the image is below it in the font
}

TEST(PointSymbol, TangentsByKind) {
    // A square walked with points of each kind; neighbours give the directions.
    const auto outline = OutlineOf(
        {{0, 0, kCornerPoint}, {3, 0, kSmoothPoint}, {6, 8, kHorizontalExtremum}, {0, 8, kVerticalExtremum}});
    PntContour contour;
    contour.BuildFromOutline(*outline, 1, 1, 0, 0);
    struct Expected {
        SHORT inX, inY, outX, outY;
    };
    const Expected expected[] = {
        {0, -10000, 10000, 0},    // corner: from the last point, then to the next
        {6000, 8000, 6000, 8000}, // smooth: along (6, 8) - (0, 0)
        {-10000, 0, -10000, 0},   // horizontal extremum: the next point lies to the left
        {0, -10000, 0, -10000},   // vertical extremum: the next point lies above
    };
    for (SHORT i = 0; i < 4; ++i) {
        const ContourPoint& p = contour.GetPoints()[i];
        EXPECT_EQ(
            (std::array<SHORT, 4>{p.inX, p.inY, p.outX, p.outY}),
            (std::array<SHORT, 4>{expected[i].inX, expected[i].inY, expected[i].outX, expected[i].outY}))
            << i;
    }
}

TEST(PointSymbol, SymbolHasOneContourPerOutlineAndTheSetKeepsOnlyTheLast) {
    CTracedOutlineSet empty;
    auto symbol = std::make_unique<PntSymbol>("Uppercase", "A");
    EXPECT_EQ(symbol->BuildFromOutlines(empty, 1, -1, 0, 0), 0u);
    EXPECT_EQ(symbol->GetContourCount(), 0);
    EXPECT_EQ(symbol->GetCharCode(), 65);
    EXPECT_EQ(symbol->number, 1);

    CPntSymbolSet set;
    EXPECT_EQ(set.header.mode, 3);
    EXPECT_EQ(set.header.size, 12);
    set.ReplaceSymbols(symbol.release());
    set.ReplaceSymbols(new PntSymbol("Uppercase", "B"));
    ASSERT_EQ(set.GetCount(), 1);
    EXPECT_EQ(set.GetSymbol(0)->GetName(), "B");
}

} // namespace
