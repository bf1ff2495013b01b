/*
 * Checks the operations that fill an image from a source: turns, flips, rotation by an angle,
 * copies and scaling. The target is created first with CMonoDib::Blank in the size the operation
 * needs, then the operation is called on it with the source as argument. Most sources are solid
 * ink or an asymmetric shape, so that a wrong edge or direction shows in the result. Expected
 * pixels are written out by hand.
 */
#include "corvane/bitmap/mono_dib.h"
#include "test_images.h"

#include <cmath>
#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

// 7 wide, 5 high, with no symmetry.
const Picture kShape = {
    "##.....", "#......", "...#...", "......#", ".....##",
};

using Turn = void (CMonoDib::*)(const CMonoDib&);

// A quarter turn needs a target with width and height exchanged, so the caller has to say whether
// the sides swap.
CMonoDib Turned(const CMonoDib& source, Turn turn, bool sidesSwap) {
    CMonoDib target = sidesSwap ? CMonoDib::Blank(source, source.GetHeight(), source.GetWidth())
                                : CMonoDib::Blank(source, source.GetWidth(), source.GetHeight());
    (target.*turn)(source);
    return target;
}

TEST(RightAngleTurns, MovePixelsWhereTheTableSays) {
    struct Case {
        const char* name;
        Turn turn;
        bool sidesSwap;
        // (2, 3) is the centre of the 7 by 5 shape, so it lands on the target's centre in each
        // case. The second pixel, off the centre, is what tells the turns apart.
        int row, column;             // where source pixel (2, 3) goes
        int cornerRow, cornerColumn; // where source pixel (0, 1) goes
    };
    // W = 7, H = 5
    const Case cases[] = {
        {"90", &CMonoDib::Rotate90, true, 3, 2, 1, 4},
        {"180", &CMonoDib::Rotate180, false, 2, 3, 4, 5},
        {"270", &CMonoDib::Rotate270, true, 3, 2, 5, 0},
        {"flip H", &CMonoDib::FlipHorizontal, false, 2, 3, 0, 5},
        {"flip V", &CMonoDib::FlipVertical, false, 2, 3, 4, 1},
    };
    const CMonoDib source = ImageFrom(kShape);
    for (const Case& c : cases) {
        const CMonoDib target = Turned(source, c.turn, c.sidesSwap);
        EXPECT_TRUE(target.IsBlack(c.row, c.column)) << c.name;
        EXPECT_TRUE(target.IsBlack(c.cornerRow, c.cornerColumn)) << c.name;
        int ink = 0;
        for (int r = 0; r < target.GetHeight(); ++r)
            for (int col = 0; col < target.GetWidth(); ++col)
                ink += target.IsBlack(r, col);
        // kShape has seven ink pixels, so this count rules out stray or lost ones.
        EXPECT_EQ(ink, 7) << c.name;
    }
}

TEST(RightAngleTurns, ComposeBackToTheIdentity) {
    const CMonoDib source = ImageFrom(kShape);
    // These pairs would still pass if Rotate90 and Rotate270 were exchanged; the table above fixes
    // the direction.
    const struct {
        Turn first, second;
        bool sidesSwap;
    } pairs[] = {
        {&CMonoDib::Rotate90, &CMonoDib::Rotate270, true},
        {&CMonoDib::Rotate270, &CMonoDib::Rotate90, true},
        {&CMonoDib::Rotate180, &CMonoDib::Rotate180, false},
        {&CMonoDib::FlipHorizontal, &CMonoDib::FlipHorizontal, false},
        {&CMonoDib::FlipVertical, &CMonoDib::FlipVertical, false},
    };
    for (const auto& p : pairs)
        EXPECT_EQ(PictureOf(Turned(Turned(source, p.first, p.sidesSwap), p.second, p.sidesSwap)), kShape);

    CMonoDib fourTimes = source;
    for (int i = 0; i < 4; ++i)
        fourTimes = Turned(fourTimes, &CMonoDib::Rotate90, true);
    EXPECT_EQ(PictureOf(fourTimes), kShape);
}

TEST(RightAngleTurns, FlipsClearTheTargetFirst) {
    const CMonoDib source = ImageFrom(kShape);
    // The target starts as solid ink. Ink that survived the flip would show in the final
    // comparison.
    CMonoDib target = ImageFrom(Picture(5, std::string(7, '#')));
    target.FlipVertical(source);
    // The source is a copy because the target is cleared before it is filled; flipping an image
    // from itself would lose it.
    target.FlipVertical(CMonoDib(target));
    EXPECT_EQ(PictureOf(target), kShape);
}

TEST(RotateByAngle, SamplesAboutTheCentreInsideATwoPixelFrame) {
    Picture full(12, std::string(12, '#'));
    const CMonoDib source = ImageFrom(full);
    CMonoDib target = CMonoDib::Blank(source, 12, 12);
    target.RotateByAngle(source, 0.0f, 6, 6);
    // At angle zero each pixel samples its own place, so the background at rows and columns 0, 1,
    // 10 and 11 is the frame.
    Picture framed(12, std::string(12, '.'));
    for (int r = 2; r <= 9; ++r)
        for (int c = 2; c <= 9; ++c)
            framed[r][c] = '#';
    EXPECT_EQ(PictureOf(target), framed);

    // A quarter turn: target (y, x) samples source column cx - dy and row cy + dx. Truncation towards
    // zero lets positions just either side of the centre line sample the same pixel.
    Picture dot(20, std::string(20, '.'));
    dot[10][14] = '#';
    const CMonoDib dotSource = ImageFrom(dot);
    CMonoDib turned = CMonoDib::Blank(dotSource, 20, 20);
    // The dot is 4 columns right of the centre. Target (6, 10) has dy = -4 and dx = 0, so it
    // samples column 10 + 4 and row 10, which is the dot.
    turned.RotateByAngle(dotSource, float(M_PI / 2), 10, 10);
    // Without this flag an empty result would pass, because the loop checks ink pixels alone.
    bool nearTurnedPlace = false;
    for (int r = 0; r < 20; ++r) {
        for (int c = 0; c < 20; ++c) {
            if (!turned.IsBlack(r, c))
                continue;
            nearTurnedPlace = true;
            EXPECT_TRUE(std::abs(r - 6) <= 1 && std::abs(c - 10) <= 1) << r << "," << c;
        }
    }
    EXPECT_TRUE(nearTurnedPlace);

    // Samples outside the source leave background.
    CMonoDib shifted = CMonoDib::Blank(source, 12, 12);
    // A centre at column 100 and row -100 moves the samples far outside the 12 by 12 source.
    shifted.RotateByAngle(source, 0.0f, 100, -100);
    EXPECT_EQ(PictureOf(shifted), PictureOf(CMonoDib::Blank(source, 12, 12)));
}

TEST(CopyInterior, KeepsAFourPixelBandAlongTheRectangle) {
    const CMonoDib source = ImageFrom(Picture(30, std::string(30, '#')));
    CMonoDib target = CMonoDib::Blank(source, 14, 12);
    // The rectangle is left, top, right, bottom with the last two exclusive, and has the target's
    // size. It lies inside the solid source, so the missing ink is the band: rows 4 to 7 and
    // columns 4 to 9 remain.
    target.CopyInterior(source, 5, 6, 5 + 14, 6 + 12);
    Picture expected(12, std::string(14, '.'));
    for (int r = 4; r <= 12 - 5; ++r)
        for (int c = 4; c <= 14 - 5; ++c)
            expected[r][c] = '#';
    EXPECT_EQ(PictureOf(target), expected);
}

TEST(CopyWithMargins, PositiveMarginsMoveTheCopyAndNegativeOnesCut) {
    const Picture source = {
        "#...#",
        ".#.#.",
        "..#..",
    };
    struct Case {
        SHORT top, left, right, bottom;
        Picture expected;
    };
    // Margins go top, left, right, bottom. In the last case the top two source rows and the right
    // column are cut, leaving "..#."; one column is added on the left and one row below, which
    // gives "...#." above an empty row.
    const Case cases[] = {
        {1, 2, 0, 0, {".......", "..#...#", "...#.#.", "....#.."}},
        {0, 0, 1, 1, {"#...#.", ".#.#..", "..#...", "......"}},
        {-1, -1, 0, 0, {"#.#.", ".#.."}},
        {0, 0, -2, -1, {"#..", ".#."}},
        {-2, 1, -1, 1, {"...#.", "....."}},
    };
    const CMonoDib image = ImageFrom(source);
    for (const Case& c : cases) {
        // The target must already have the size that results from the margins.
        CMonoDib target = CMonoDib::Blank(image, 5 + c.left + c.right, 3 + c.top + c.bottom);
        target.CopyWithMargins(image, c.top, c.left, c.right, c.bottom);
        EXPECT_EQ(PictureOf(target), c.expected)
            << c.top << "," << c.left << "," << c.right << "," << c.bottom;
    }
}

TEST(Scale, SamplesTheNearestPixelAndCountsSamplesOutsideAsBackground) {
    const CMonoDib source = ImageFrom({"#.#.#.", "......", "#.#.#.", "......"});
    CMonoDib half = CMonoDib::Blank(source, 3, 2);
    // The factor is source pixels per target pixel. At 2 the target reads even rows and columns
    // alone, where the source has its ink.
    half.ScaleFrom(2.0f, source);
    EXPECT_EQ(PictureOf(half), (Picture{"###", "###"}));

    CMonoDib stretched = CMonoDib::Blank(source, 6, 8);
    // At 0.5 target rows 0 and 1 read source positions 0 and 0.5, both row 0, so each source row
    // appears twice.
    stretched.ScaleFromXY(1.0f, 0.5f, source);
    EXPECT_EQ(PictureOf(stretched),
              (Picture{"#.#.#.", "#.#.#.", "......", "......", "#.#.#.", "#.#.#.", "......", "......"}));

    CMonoDib beyond = CMonoDib::Blank(source, 6, 4);
    // At 3 target column 1 reads the blank column 3, and column 2 would read column 6, past the
    // width of 6.
    beyond.ScaleFrom(3.0f, source);
    EXPECT_EQ(PictureOf(beyond), (Picture{"#.....", "......", "......", "......"}));
}

} // namespace
} // namespace corvane::testing
