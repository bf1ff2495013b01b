/*
 * Checks the editing commands that take an image and hand back a new one: crops, turns, margins
 * and resizing. The tests build small images from pictures or single pixels, run a command, and
 * compare size and ink with positions worked out by hand. InkOf turns a result into an ordered
 * list of (row, column) pairs, so a sparse result can be stated exactly. Commands that can decline
 * return an optional, which is checked before its image is read.
 */
#include "corvane/bitmap/image_commands.h"
#include "test_images.h"

#include <cmath>
#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

// The scan goes row by row, so the list is ordered by row and then by column. Expected lists must
// use the same order, and front() is the first ink pixel of the topmost inked row.
std::vector<std::pair<int, int>> InkOf(const CMonoDib& image) {
    std::vector<std::pair<int, int>> ink;
    for (int r = 0; r < image.GetHeight(); ++r)
        for (int c = 0; c < image.GetWidth(); ++c)
            if (image.IsBlack(r, c))
                ink.emplace_back(r, c);
    return ink;
}

TEST(AutoCrop, CentresTheInkWithTheMarginAndMinimumSize) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> ink;
        int width, height;
        std::vector<std::pair<int, int>> expected;
    };
    // A side measures last minus first ink position plus 20, but at least 50. One pixel gives 20
    // by 20, raised to 50 by 50 with the ink at (25, 25). Columns 20 to 120 and rows 30 to 70 give
    // 120 by 60. The margin is added even past the source's borders: rows 0 to 199 give a height
    // of 219, more than the source's 200.
    const Case cases[] = {
        {"one pixel", {{40, 70}}, 50, 50, {{25, 25}}},
        {"a wide box", {{30, 20}, {70, 120}}, 120, 60, {{10, 10}, {50, 110}}},
        {"touching three borders",
         {{0, 0}, {199, 5}, {100, 150}},
         170,
         219,
         {{10, 10}, {110, 160}, {209, 15}}},
    };
    for (const Case& c : cases) {
        CMonoDib image = BlankImage(300, 200);
        for (const auto& [r, col] : c.ink)
            image.SetInk(r, col);
        const std::optional<CMonoDib> cropped = AutoCrop(image);
        ASSERT_TRUE(cropped) << c.name;
        EXPECT_EQ(cropped->GetWidth(), c.width) << c.name;
        EXPECT_EQ(cropped->GetHeight(), c.height) << c.name;
        EXPECT_EQ(InkOf(*cropped), c.expected) << c.name;
    }
}

TEST(AutoCrop, DoesNothingWithoutInkOrWhenInkReachesIntoAllFourMargins) {
    CMonoDib image = BlankImage(300, 200);
    EXPECT_FALSE(AutoCrop(image));
    // Rows 9 and 191 and columns 9 and 291 each lie less than 10 pixels from their own edge of the
    // 300 by 200 image, so no side has anything to give up.
    image.SetInk(9, 150);
    image.SetInk(191, 150);
    image.SetInk(100, 9);
    image.SetInk(100, 291);
    EXPECT_FALSE(AutoCrop(image));
    // Moving the top ink from row 9 to row 10 changes one side alone, and that is enough for a
    // crop.
    image.SetBackground(9, 150);
    image.SetInk(10, 150);
    EXPECT_TRUE(AutoCrop(image));
}

TEST(CropSelection, DividesByTheZoomAddsTheScrollAndKeepsAFourPixelBand) {
    // The rectangle lies wholly inside an all-ink source, so background in the result can come
    // only from the band.
    const CMonoDib image = ImageFrom(Picture(120, std::string(160, '#')));
    // The selection is left, top, right, bottom in zoomed pixels. At zoom 2 it becomes columns 10
    // to 70 and rows 20 to 60, hence 60 by 40. The scroll halves too, to column 30 and row 5,
    // which puts the crop's origin at row 25, column 40.
    const CMonoDib cropped = CropSelection(image, {20, 40, 140, 120}, 2.0f, {60, 10});
    ASSERT_EQ(cropped.GetWidth(), 60);
    ASSERT_EQ(cropped.GetHeight(), 40);
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 60; ++c)
            EXPECT_EQ(bool(cropped.IsBlack(r, c)), r >= 4 && r <= 35 && c >= 4 && c <= 55) << r << "," << c;

    Picture marked(120, std::string(160, '.'));
    marked[5 + 20 + 5][30 + 10 + 7] = '#'; // scroll and selection in image pixels, plus (5, 7)
    const CMonoDib moved = CropSelection(ImageFrom(marked), {20, 40, 140, 120}, 2.0f, {60, 10});
    EXPECT_EQ(InkOf(moved), (std::vector<std::pair<int, int>>{{5, 7}}));
}

// Truncating the turned positions towards zero lets neighbours of a target pixel sample the same
// source pixel, so a single source pixel lands within one pixel of where the turn takes it.
void ExpectInkNear(const CMonoDib& image, int row, int column) {
    const auto ink = InkOf(image);
    EXPECT_FALSE(ink.empty());
    for (const auto& [r, c] : ink)
        EXPECT_TRUE(std::abs(r - row) <= 1 && std::abs(c - column) <= 1) << r << "," << c;
}

TEST(CropRotatedSelection, TurnsByThePointerAngleLessTheCornerAngle) {
    Picture picture(100, std::string(100, '.'));
    picture[50][70] = '#';
    const CMonoDib image = ImageFrom(picture);
    RotatedSelection rotated;
    rotated.selection = {20, 20, 80, 80};
    rotated.centre = {50, 50};
    rotated.corner = 3; // bottom-right, 45 degrees below the centre line
    rotated.pointerAngle = float(M_PI / 4);
    // Pointer and corner are both at 45 degrees, so the turn is zero. The dot is 20 columns right
    // of the source centre (50, 50) and stays 20 right of the target centre (30, 30).
    const CMonoDib unturned = CropRotatedSelection(image, rotated, 1.0f, {0, 0});
    ASSERT_EQ(unturned.GetWidth(), 60);
    ASSERT_EQ(unturned.GetHeight(), 60);
    ExpectInkNear(unturned, 30, 50);

    // With 90 degrees more, the dot moves from 20 right of the centre to 20 above it.
    rotated.pointerAngle = float(M_PI / 4 + M_PI / 2);
    ExpectInkNear(CropRotatedSelection(image, rotated, 1.0f, {0, 0}), 10, 30);

    // Doubled coordinates at zoom 2 describe the same image rectangle, and the angle does not
    // scale, so the dot lands at (30, 50) again.
    rotated.selection = {40, 40, 160, 160};
    rotated.centre = {100, 100};
    rotated.pointerAngle = float(M_PI / 4);
    ExpectInkNear(CropRotatedSelection(image, rotated, 2.0f, {0, 0}), 30, 50);
}

TEST(TurnStraight, SwapsSidesForQuarterTurnsAndNinetyThenTwoSeventyRestores) {
    const Picture picture = {"##....", "#.....", "....#.", ".....#"};
    const CMonoDib image = ImageFrom(picture);
    const CMonoDib quarter = TurnStraight(image, StraightTurn::Rotate90);
    EXPECT_EQ(quarter.GetWidth(), 4);
    EXPECT_EQ(quarter.GetHeight(), 6);
    EXPECT_EQ(PictureOf(TurnStraight(quarter, StraightTurn::Rotate270)), picture);
    EXPECT_EQ(PictureOf(TurnStraight(image, StraightTurn::Copy)), picture);
    // The flip reverses columns; the half turn reverses them back and reverses the rows as well,
    // which leaves a vertical flip.
    EXPECT_EQ(
        PictureOf(TurnStraight(TurnStraight(image, StraightTurn::FlipHorizontal), StraightTurn::Rotate180)),
        PictureOf(TurnStraight(image, StraightTurn::FlipVertical)));
}

TEST(AddMargins, GrowsMovesAndWhitensTheBorderBeforeTheCopy) {
    const CMonoDib image = ImageFrom(Picture(20, std::string(30, '#')));
    const std::optional<CMonoDib> framed = AddMargins(image, 10, 10, 0, 0);
    ASSERT_TRUE(framed);
    EXPECT_EQ(framed->GetWidth(), 40);
    EXPECT_EQ(framed->GetHeight(), 30);
    const auto ink = InkOf(*framed);
    EXPECT_EQ(ink.size(), 20u * 30u);
    // 600 ink pixels running from (10, 10) to (29, 39) place the copy in the bottom-right corner.
    EXPECT_EQ(ink.front(), std::make_pair(10, 10));
    EXPECT_EQ(ink.back(), std::make_pair(29, 39));

    // Margins go top, left, right, bottom, and negative ones cut: 20 - 5 rows and 30 - 10 columns
    // remain.
    const std::optional<CMonoDib> cut = AddMargins(image, -5, 0, -10, 0);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->GetWidth(), 20);
    EXPECT_EQ(cut->GetHeight(), 15);
    EXPECT_EQ(InkOf(*cut).size(), 20u * 15u);
}

TEST(AddMargins, RefusesResultsOutsideTheEditableSizes) {
    const CMonoDib image = BlankImage(30, 20);
    // The height would be 20 - 10 - 10 = 0, and the next call would give a width of -10.
    EXPECT_FALSE(AddMargins(image, -10, 0, 0, -10));
    EXPECT_FALSE(AddMargins(image, 0, -40, 0, 0));
    EXPECT_FALSE(AddMargins(image, 0, 16000, 16000, 0));
    // 70000 does not fit in 16 bits. Narrowed before the check it would be 4464, and a width of
    // 4494 would look acceptable.
    EXPECT_FALSE(AddMargins(image, 0, 0, 70000, 0));
    // One pixel by one pixel is still accepted.
    EXPECT_TRUE(AddMargins(image, 0, -29, 0, -19));
}

TEST(ResizeImage, HalfWithProportionSamplesEverySecondPixelOfEverySecondRow) {
    Picture picture(40, std::string(60, '.'));
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 60; ++c)
            if (r % 2 == 0 && c % 2 == 0 && r > 4 && c > 4 && r < 34 && c < 54)
                picture[r][c] = '#';
    const CMonoDib image = ImageFrom(picture);
    // Ink sits on even rows and columns alone, so sampling one pixel off would lose it. Target (3,
    // 3) reads source (6, 6).
    const std::optional<CMonoDib> half = ResizeImage(image, 30, 20, true);
    ASSERT_TRUE(half);
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 30; ++c)
            EXPECT_EQ(bool(half->IsBlack(r, c)), image.IsBlack(2 * r, 2 * c) && r <= 17 && c <= 27)
                << r << "," << c;

    // Without proportion each axis has its own ratio: columns step by 0.5 and rows by 2. Target
    // (3, 12) and (3, 13) both read source (6, 6), while (3, 14) reads the blank column 7.
    const std::optional<CMonoDib> wide = ResizeImage(image, 120, 20, false);
    ASSERT_TRUE(wide);
    EXPECT_TRUE(wide->IsBlack(3, 12));
    EXPECT_TRUE(wide->IsBlack(3, 13));
    EXPECT_FALSE(wide->IsBlack(3, 14));

    EXPECT_FALSE(ResizeImage(image, 0, 20, true));
    EXPECT_FALSE(ResizeImage(image, 30, 32001, false));
}

} // namespace
} // namespace corvane::testing
