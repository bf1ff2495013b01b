/*
 * Checks the tracer, which turns a bitmap into closed loops of horizontal and vertical runs on
 * pixel edges, from the outlines it finds to the key point it puts on a run. Many tests draw a
 * picture as text, trace it, and look at the runs, bounds, result code or progress calls; the key
 * point tests at the end build single runs by hand instead. Random pictures are checked by filling
 * the outlines again and comparing pixels. Run classes depend on profile settings that outlast a
 * test, so tests that look at classes of traced pictures write settings first.
 */
#include "corvane/base/profile.h"
#include "corvane/outline/path_parameters.h"
#include "corvane/outline/traced_outline.h"
#include "test_pictures.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

namespace {

using corvane::testing::FillOutlines;
using corvane::testing::ImageFrom;
using corvane::testing::Picture;
using corvane::testing::RandomPicture;
using corvane::testing::RecordingProgress;

struct Traced {
    DWORD result;
    std::unique_ptr<CTracedOutlineSet> set;
    RecordingProgress progress;
};

std::unique_ptr<Traced> Trace(const Picture& picture) {
    auto traced = std::make_unique<Traced>();
    traced->set = std::make_unique<CTracedOutlineSet>();
    traced->result = traced->set->TraceBitmapOutlines(ImageFrom(picture).Bitmap(), traced->progress);
    return traced;
}

// Twice the area the runs enclose, in screen coordinates (y down): negative for a counter-clockwise walk.
long SignedArea2(const CTracedOutline& outline) {
    long sum = 0;
    const COutlineRunArray& runs = outline.GetRuns();
    for (SHORT i = 0; i < runs.GetSize(); ++i)
        sum += long(runs[i].x0) * runs[i].y1 - long(runs[i].x1) * runs[i].y0;
    return sum;
}

// A null value removes the key, which brings the default back. ASSERT_TRUE leaves only this helper
// when it fails, so the calling test goes on.
void SetPathParameter(LPCSTR key, LPCSTR value) {
    ASSERT_TRUE(
        WritePrivateProfileStringA(corvane::kPathParameterSection, key, value, corvane::kEditorProfile));
}

TEST(RasterTracer, WhatBecomesAnOutline) {
    struct Case {
        const char* what;
        Picture picture;
        DWORD result;
        INT_PTR outlines;
    };
    // Ink joins only along pixel sides, while background joins across corners too: two blocks of
    // ink touching at a corner make two outlines, but a hole pinched at a corner stays one, which
    // with the outer edge makes two.
    const Case cases[] = {
        {"a single pixel is a speck", {".....", "..#..", "....."}, kTraceEmpty, 0},
        {"a one-by-two dot is kept", {".....", "..##.", "....."}, kTraceOk, 1},
        {"corner-touching pixels part",
         {"......", ".##...", ".##...", "...##.", "...##.", "......"},
         kTraceOk,
         2},
        {"a one-pixel hole is dropped", {".....", ".###.", ".#.#.", ".###.", "....."}, kTraceOk, 1},
        {"a larger hole is kept", {"......", ".####.", ".#..#.", ".####.", "......"}, kTraceOk, 2},
        {"a hole pinched where background meets at a corner is one outline",
         {"........", ".######.", ".##...#.", ".#.####.", ".######.", "........"},
         kTraceOk,
         2},
        {"ink spanning every column of its rows has no transition", {"....", "####", "...."}, kTraceEmpty, 0},
        {"an empty image", {"....", "...."}, kTraceEmpty, 0},
    };
    for (const Case& c : cases) {
        const auto traced = Trace(c.picture);
        EXPECT_EQ(traced->result, c.result) << c.what;
        EXPECT_EQ(traced->set->GetCount(), c.outlines) << c.what;
        EXPECT_EQ(traced->set->GetLastError(), c.result) << c.what;
    }
}

TEST(RasterTracer, PieceWhoseStartsAreAllSharedCornersIsStillTraced) {
    // The bottom bar meets both upright bars only at corners, which lie on their outlines.
    const auto traced = Trace({".#..#..", ".#..#..", "..##..."});
    ASSERT_EQ(traced->result, kTraceOk);
    ASSERT_EQ(traced->set->GetCount(), 3);
    // The outlines of the ordinary scan come first, unchanged; the recovered piece follows them.
    const TraceRect expected[] = {{1, 0, 2, 2}, {4, 0, 5, 2}, {2, 2, 4, 3}};
    for (int i = 0; i < 3; ++i) {
        // Bounds are pixel edges, so right and bottom lie one past the last ink: columns 2 and 3
        // of row 2 give {2, 2, 4, 3}.
        const TraceRect& box = traced->set->GetOutline(i)->GetBounds();
        EXPECT_EQ(std::tie(box.left, box.top, box.right, box.bottom),
                  std::tie(expected[i].left, expected[i].top, expected[i].right, expected[i].bottom))
            << i;
    }
}

TEST(RasterTracer, RingRunsOuterCounterClockwiseAndInnerClockwise) {
    const auto traced = Trace({".......", ".#####.", ".#...#.", ".#...#.", ".#####.", "......."});
    ASSERT_EQ(traced->set->GetCount(), 2);
    const CTracedOutline& outer = *traced->set->GetOutline(0);
    const CTracedOutline& inner = *traced->set->GetOutline(1);
    // The ring is 5 by 4 pixels around a hole of 3 by 2; the sums are twice the areas, and the
    // sign tells the outer walk from the inner.
    EXPECT_EQ(SignedArea2(outer), -2 * 20);
    EXPECT_EQ(SignedArea2(inner), 2 * 6);
    EXPECT_EQ(outer.GetRuns().GetSize(), 4);
    EXPECT_EQ(inner.GetRuns().GetSize(), 4);
    const TraceRect& set = traced->set->GetBounds();
    EXPECT_EQ(std::tie(set.left, set.top, set.right, set.bottom), std::make_tuple(1, 1, 6, 5));
    EXPECT_EQ(traced->set->GetBaseline(), 5);
    EXPECT_EQ(traced->set->GetSelectedOutline(), -1);
    EXPECT_EQ(traced->set->GetSelectedRun(), -1);

    // (1, 3) lies on the outer left edge and (4, 2) on the top edge of the hole; (3, 3) is inside
    // the hole, away from its runs.
    EXPECT_TRUE(traced->set->IsOnTracedRun(1, 3));
    EXPECT_TRUE(traced->set->IsOnTracedRun(4, 2));
    EXPECT_FALSE(traced->set->IsOnTracedRun(3, 3));
    EXPECT_FALSE(traced->set->IsOnTracedRun(0, 0));
}

// Every outline is closed, its runs alternate between horizontal and vertical with the stored lengths, and
// the outlines enclose exactly the ink less its specks plus its one-pixel holes.
TEST(RasterTracer, RandomImagesLoseNoInk) {
    for (unsigned seed = 1; seed <= 60; ++seed) {
        // Ink shares of 25, 40, 55 and 70 per cent take turns with widths of 30 to 36 and heights
        // of 24 to 28, so rows end at varying bits of a byte.
        const int percent = 25 + int(seed % 4) * 15;
        Picture picture = RandomPicture(seed, 30 + int(seed % 7), 24 + int(seed % 5), percent);
        const auto traced = Trace(picture);
        const int height = int(picture.size());
        const int width = int(picture[0].size());

        for (INT_PTR i = 0; i < traced->set->GetCount(); ++i) {
            const COutlineRunArray& runs = traced->set->GetOutline(i)->GetRuns();
            for (SHORT r = 0; r < runs.GetSize(); ++r) {
                const OutlineRun& run = runs[r];
                // Wrapping round to the first run makes the check on joined ends cover the closing
                // corner as well.
                const OutlineRun& next = runs[SHORT((r + 1) % runs.GetSize())];
                ASSERT_EQ(std::tie(run.x1, run.y1), std::tie(next.x0, next.y0)) << "seed " << seed;
                // Perpendicular directions differ by an odd number; adding 4 keeps the left side
                // of the remainder from going negative, where % could give -1.
                ASSERT_EQ((run.direction - next.direction + 4) % 2, 1) << "seed " << seed;
                ASSERT_EQ(run.length, std::abs(run.x1 - run.x0) + std::abs(run.y1 - run.y0));
            }
        }

        const auto at = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < width && y < height &&
                   picture[std::size_t(y)][std::size_t(x)] == '#';
        };
        // Changes go to the copy while the tests read the original, so clearing one pixel cannot
        // alter the verdict on its neighbours.
        Picture expected = picture;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool lonelyInk =
                    at(x, y) && !at(x - 1, y) && !at(x + 1, y) && !at(x, y - 1) && !at(x, y + 1);
                // A hole is filled only if all eight neighbours are ink; one background pixel at a
                // corner makes it part of a larger background area, which is kept.
                bool enclosedHole = !at(x, y) && x > 0 && y > 0 && x + 1 < width && y + 1 < height;
                for (int dy = -1; dy <= 1 && enclosedHole; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if ((dx || dy) && !at(x + dx, y + dy))
                            enclosedHole = false;
                if (lonelyInk)
                    expected[std::size_t(y)][std::size_t(x)] = '.';
                if (enclosedHole)
                    expected[std::size_t(y)][std::size_t(x)] = '#';
            }
        EXPECT_EQ(FillOutlines(*traced->set, width, height), expected) << "seed " << seed;
    }
}

// The tracer reads rows of whatever length their owner keeps, padding bits and bytes set or not; rows too
// short for the width, or too few bytes for the rows, read as a blank image.
TEST(RasterTracer, RowsOfAnyLengthTraceAlikeAndRowsThatDoNotFitAreBlank) {
    // 21 pixels need three bytes, the last of them only partly used, so both padding bits and
    // padding bytes come into play.
    const Picture picture = RandomPicture(7, 21, 12, 40);
    const auto padded = ImageFrom(picture);
    // Lays the same rows out with another row length. Bytes beyond the copied ones hold the
    // padding value, and 0x00 is ink in this layout; a shorter length cuts the rows off.
    const auto restrided = [&](std::size_t rowBytes, uint8_t padding) {
        corvane::testing::TestImage image = padded;
        image.rowBytes = rowBytes;
        image.rows.assign(rowBytes * std::size_t(image.height), padding);
        for (std::size_t y = 0; y < std::size_t(image.height); ++y)
            std::copy_n(&padded.rows[y * padded.rowBytes], std::min(rowBytes, padded.rowBytes),
                        &image.rows[y * rowBytes]);
        if (rowBytes == 3) // the last byte holds five pixels; its other three bits are ink
            for (std::size_t y = 0; y < std::size_t(image.height); ++y)
                image.rows[y * rowBytes + 2] &= 0xF8;
        return image;
    };
    const auto runsOf = [](const corvane::testing::TestImage& image) {
        CTracedOutlineSet set;
        RecordingProgress progress;
        std::vector<std::tuple<LONG, LONG, LONG, LONG>> runs;
        if (set.TraceBitmapOutlines(image.Bitmap(), progress) != kTraceOk)
            return runs;
        for (INT_PTR i = 0; i < set.GetCount(); ++i)
            for (SHORT r = 0; r < set.GetOutline(i)->GetRuns().GetSize(); ++r) {
                const OutlineRun& run = set.GetOutline(i)->GetRuns()[r];
                runs.emplace_back(run.x0, run.y0, run.x1, run.y1);
            }
        return runs;
    };
    const auto expected = runsOf(padded);
    // Without runs here, the comparisons below would also pass for images read as blank, which
    // give an empty list too.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(runsOf(restrided(3, 0x00)), expected) << "rows without padding";
    EXPECT_EQ(runsOf(restrided(11, 0x00)), expected) << "rows with ink-coloured padding";

    // Twelve rows of four bytes need 48; with 47 the whole image reads as blank, not just the row
    // cut short.
    auto tooFewBytes = padded;
    tooFewBytes.rows.pop_back();
    EXPECT_TRUE(runsOf(tooFewBytes).empty());
    EXPECT_TRUE(runsOf(restrided(2, 0x00)).empty()) << "rows shorter than the width";
}

TEST(RasterTracer, OutlineLongerThanARunArrayFailsTheTrace) {
    // A comb: every tooth adds four runs to the one outline.
    const auto comb = [](int teeth) {
        // The bar in row 2 joins teeth that stand on every second column, and the border stays
        // background. With n teeth the outline has 4n + 2 runs: 32002 for 8000, which fits, and
        // 32802 for 8200, more than a SHORT can count.
        Picture picture(4, std::string(std::size_t(2 * teeth + 3), '.'));
        for (int t = 0; t < teeth; ++t)
            picture[1][std::size_t(2 * t + 1)] = '#';
        std::fill(picture[2].begin() + 1, picture[2].end() - 1, '#');
        return picture;
    };
    const auto fits = Trace(comb(8000));
    ASSERT_EQ(fits->result, kTraceOk);
    EXPECT_GT(fits->set->GetOutline(0)->GetRuns().GetSize(), 32000);

    const auto tooLong = Trace(comb(8200));
    EXPECT_EQ(tooLong->result, kTraceNoMemory);
    EXPECT_EQ(tooLong->set->GetLastError(), kTraceNoMemory);
    EXPECT_EQ(tooLong->progress.events, std::vector<std::string>{"close"});
}

TEST(RasterTracer, ProgressOfALargeScanStaysInRange) {
    // y * x * 100 passes 2^31 on an image of this size.
    Picture picture(6000, std::string(4000, '.'));
    // Two pixels, since a single one would be dropped as a speck and leave nothing to trace.
    picture[3000][2000] = picture[3000][2001] = '#';
    const auto traced = Trace(picture);
    ASSERT_EQ(traced->result, kTraceOk);
    const auto& seen = traced->progress.preparing;
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int p) { return p >= 0 && p <= 100; }));
    // The last report is left out here: 100 comes only at the end, after the scan has got no
    // further than 99.
    EXPECT_EQ(*std::max_element(seen.begin(), seen.end() - 1), 99);
    EXPECT_EQ(seen.back(), 100);
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_NE(seen[i], seen[i - 1]);
}

TEST(RasterTracer, ProgressNamesEachOutlineThenEachOutlineAgain) {
    const auto traced = Trace({"........", ".##..##.", "........"});
    ASSERT_EQ(traced->result, kTraceOk);
    // The list is compared whole: both passes go through the outlines in order, and a successful
    // trace sends no close event, unlike the empty one below.
    EXPECT_EQ(traced->progress.events,
              (std::vector<std::string>{"setting 0", "setting 1", "stage A 0", "stage A 1"}));
    EXPECT_EQ(traced->progress.preparing.back(), 100);

    const auto empty = Trace({"...", "..."});
    EXPECT_EQ(empty->progress.events, std::vector<std::string>{"close"});
}

std::vector<int> Classes(const CTracedOutline& outline) {
    std::vector<int> classes;
    for (SHORT i = 0; i < outline.GetRuns().GetSize(); ++i)
        classes.push_back(outline.GetRuns()[i].runClass);
    return classes;
}

TEST(RasterTracer, RunClassesFollowTheProfile) {
    struct Case {
        const char* what;
        const char* ignore;
        const char* factor;
        Picture picture;
        std::vector<int> classes; // walking order: down the left side first
    };
    // The bar is 12 by 1. Twelve is beyond the default factor of 5, so the ratio test makes
    // corners, but within 20, which gives the same classes as switching the test off: 7 for the
    // two ends, 3 for the bottom, 4 for the top.
    const Case cases[] = {
        {"long run between runs of two: corner by ratio",
         nullptr,
         nullptr,
         {"..............", ".############.", ".############.", ".............."},
         {6, 6, 6, 6}},
        {"bar of one: every run a corner by ratio",
         nullptr,
         nullptr,
         {"..............", ".############.", ".............."},
         {6, 6, 6, 6}},
        {"bar of one, ratio test off",
         "1",
         nullptr,
         {"..............", ".############.", ".............."},
         {7, 3, 7, 4}},
        {"bar of one, factor 20",
         nullptr,
         "20",
         {"..............", ".############.", ".............."},
         {7, 3, 7, 4}},
        {"square: corners",
         nullptr,
         nullptr,
         {"......", ".####.", ".####.", ".####.", ".####.", "......"},
         {6, 6, 6, 6}},
    };
    for (const Case& c : cases) {
        // Both settings are written in every round, as values from an earlier case would otherwise
        // stay in force; null stands for the default.
        SetPathParameter("m_bIgnor", c.ignore);
        SetPathParameter("m_nFactor", c.factor);
        const auto traced = Trace(c.picture);
        ASSERT_EQ(traced->set->GetCount(), 1) << c.what;
        EXPECT_EQ(Classes(*traced->set->GetOutline(0)), c.classes) << c.what;
    }
}

TEST(RasterTracer, BumpExtremaSitInsideOrOutsideByTheirLength) {
    struct Case {
        const char* what;
        Picture picture;
        int length;
        LONG offset;
    };
    const Case cases[] = {
        {"bump of one pulls toward the ink",
         {"...........", ".....#.....", "..#######..", "..#######..", "..........."},
         1,
         -31},
        {"bump of ten reaches outward",
         {"................", "...##########...", ".##############.", ".##############.", "................"},
         10,
         17},
    };
    // With the ratio test on, the top of a bump could be classed as a corner and would then have
    // no extremum to check.
    SetPathParameter("m_bIgnor", "1");
    for (const Case& c : cases) {
        const auto traced = Trace(c.picture);
        ASSERT_EQ(traced->set->GetCount(), 1) << c.what;
        const COutlineRunArray& runs = traced->set->GetOutline(0)->GetRuns();
        const OutlineRun* top = nullptr;
        for (SHORT i = 0; i < runs.GetSize(); ++i)
            if (runs[i].y0 == 1 && runs[i].direction == kWest)
                top = &runs[i];
        ASSERT_NE(top, nullptr) << c.what;
        EXPECT_EQ(top->length, c.length) << c.what;
        EXPECT_EQ(top->keyKind, kHorizontalExtremum) << c.what;
        EXPECT_EQ(top->position, c.length * 32) << c.what;
        EXPECT_EQ(top->offset, c.offset) << c.what;
        double x = 0, y = 0;
        CTracedOutline::KeyPoint(*top, x, y);
        // An offset of -31 puts y at 1.484375, inside the ink, and 17 puts it at 0.734375, above
        // the edge.
        EXPECT_DOUBLE_EQ(y, 1 - c.offset / 64.0) << c.what; // west: the right side is up
    }
}

TEST(RasterTracer, KeyPointsByRunClass) {
    struct Case {
        int runClass;
        int length;
        BYTE direction;
        BYTE kind;
        LONG position;
        LONG offset;
    };
    // Positions and offsets are 64ths of a pixel. For a length of 5, class 1 lands in the middle
    // (160), class 2 one pixel from the start (64), class 3 one pixel before the end (256) and
    // class 6 at the end (320). With a length of 1, classes 2 and 3 take the middle (32). Classes
    // 4 and 5 take opposite offsets.
    const Case cases[] = {
        {0, 5, kEast, kNoKeyPoint, 0, 0},           {1, 5, kEast, kSmoothPoint, 160, 0},
        {2, 1, kEast, kSmoothPoint, 32, 0},         {2, 5, kEast, kSmoothPoint, 64, 0},
        {3, 1, kEast, kSmoothPoint, 32, 0},         {3, 5, kEast, kSmoothPoint, 256, 0},
        {4, 1, kNorth, kVerticalExtremum, 32, -31}, {4, 10, kEast, kHorizontalExtremum, 320, 17},
        {5, 1, kSouth, kVerticalExtremum, 32, 31},  {5, 10, kWest, kHorizontalExtremum, 320, -17},
        {6, 5, kWest, kCornerPoint, 320, 0},        {7, 3, kSouth, kVerticalExtremum, 96, 0},
        {9, 3, kSouth, kNoKeyPoint, 0, 0},
    };
    for (const Case& c : cases) {
        CTracedOutline outline;
        OutlineRun run{};
        run.length = WORD(c.length);
        run.direction = c.direction;
        run.runClass = BYTE(c.runClass);
        // No case expects 77: classes without a key point must reset both fields to 0, not just
        // leave them.
        run.position = run.offset = 77;
        outline.GetRuns().Add(run);
        outline.PlaceRunPoints();
        const OutlineRun& placed = outline.GetRuns()[0];
        EXPECT_EQ(placed.keyKind, c.kind) << "class " << c.runClass << " length " << c.length;
        EXPECT_EQ(placed.position, c.position) << "class " << c.runClass << " length " << c.length;
        EXPECT_EQ(placed.offset, c.offset) << "class " << c.runClass << " length " << c.length;
    }
}

TEST(RasterTracer, KeyPointLiesAlongTheRunAndToItsRight) {
    const struct {
        BYTE direction;
        double x, y;
    } cases[] = {{kEast, 12, 21}, {kNorth, 11, 18}, {kWest, 8, 19}, {kSouth, 9, 22}};
    // 128 / 64 is two pixels along and 64 / 64 one to the right. y grows downward, so going east
    // from (10, 20) ends at (12, 21).
    for (const auto& c : cases) {
        OutlineRun run{};
        run.x0 = 10;
        run.y0 = 20;
        run.direction = c.direction;
        run.position = 128;
        run.offset = 64;
        double x = 0, y = 0;
        CTracedOutline::KeyPoint(run, x, y);
        EXPECT_EQ(std::make_pair(x, y), std::make_pair(c.x, c.y)) << int(c.direction);
    }
}

TEST(RasterTracer, RecomputeBoundsUsesRunEnds) {
    CTracedOutline outline;
    OutlineRun run{};
    // Only the ends are set and the starts stay at 0, so a box that took in the starts would reach
    // back to (0, 0). In a closed outline the ends suffice, since each start is the end of the run
    // before.
    for (const auto& [x, y] : {std::pair{5, 7}, {9, 7}, {9, 2}, {5, 2}}) {
        run.x1 = x;
        run.y1 = y;
        outline.GetRuns().Add(run);
    }
    outline.RecomputeBounds();
    const TraceRect& box = outline.GetBounds();
    EXPECT_EQ(std::tie(box.left, box.top, box.right, box.bottom), std::make_tuple(5, 2, 9, 7));
}

} // namespace
