/*
 * Checks the operations that clean up or reshape ink in place: Normalize, Invert, Thicken and
 * Thin. An image is built from a picture or from single pixels, changed by one call, and read back
 * with PictureOf for comparison with a drawn result. Normalize and Invert also whiten a border of
 * three rows and columns at the top and left and two at the bottom and right, so shapes meant to
 * survive are drawn inside it.
 */
#include "corvane/bitmap/mono_dib.h"
#include "test_images.h"

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

// 12 × 9 with ink well inside the border that normalisation whitens.
const Picture kInterior = {
    "............", "............", "............", "...##.......", "...#.#......",
    "....###.....", "........#...", "............", "............",
};

// The picture is taken by value, so the caller's copy, often the shared kInterior, stays as it
// was.
Picture Inverted(Picture p) {
    for (std::string& row : p)
        for (char& c : row)
            c = c == '#' ? '.' : '#';
    return p;
}

// What a viewer shows dark: pixels of the darker entry, whichever bit selects it.
CMonoDib WithColours(const Picture& darkPixels, DWORD entry0, DWORD entry1, bool entry1IsDarker) {
    BmpSpec spec;
    spec.width = LONG(darkPixels[0].size());
    spec.height = LONG(darkPixels.size());
    spec.colors[0] = entry0;
    spec.colors[1] = entry1;
    // MakeBmp gives '#' the bit that selects entry 0. When entry 1 is the darker one, the picture
    // is inverted first so that the dark pixels select entry 1 instead.
    spec.picture = entry1IsDarker ? Inverted(darkPixels) : darkPixels;
    CMonoDib image;
    EXPECT_EQ(image.ReadBmp(MakeBmp(spec)), BmpStatus::Ok);
    return image;
}

TEST(Normalize, InkBecomesEntryZeroInBlackAndTheImageKeepsItsLook) {
    struct Case {
        const char* name;
        DWORD entry0, entry1;
        bool entry1IsDarker;
    };
    // The flag must agree with the two colours: it says which entry is the darker, and WithColours
    // lays out the bits from it. The pairs put the dark colour in either entry and include ones
    // that are not pure black or white.
    const Case cases[] = {
        {"black, white", 0x00000000, 0x00FFFFFF, false},
        {"white, black", 0x00FFFFFF, 0x00000000, true},
        {"dark grey, white", 0x00202020, 0x00FFFFFF, false},
        {"navy, cream", 0x00000080, 0x00FFFDD0, false},
        {"cream, navy", 0x00FFFDD0, 0x00000080, true},
        {"white, dark grey", 0x00FFFFFF, 0x00303030, true},
    };
    for (const Case& c : cases) {
        CMonoDib image = WithColours(kInterior, c.entry0, c.entry1, c.entry1IsDarker);
        image.Normalize();
        // Where entry 1 was the darker, the bits have to be swapped along with the colours;
        // changing the colours alone would show the image as its negative.
        EXPECT_EQ(PictureOf(image), kInterior) << c.name;
        EXPECT_EQ(image.GetColor(0), kColorBlack) << c.name;
        EXPECT_EQ(image.GetColor(1), kColorWhite) << c.name;
    }
}

TEST(Normalize, TwoEntriesOfOneColourGiveAnAllBackgroundImage) {
    // The last value differs between the two entries in its top byte alone. It still counts as one
    // colour, so that byte must not take part in the comparison.
    for (const DWORD colour : {0x00000000u, 0x00808080u, 0x00FFFFFFu, 0xFF000000u}) {
        CMonoDib image = WithColours(kInterior, colour & 0x00FFFFFF, colour, false);
        image.Normalize();
        EXPECT_EQ(PictureOf(image), PictureOf(BlankImage(12, 9))) << std::hex << colour;
        EXPECT_EQ(image.GetColor(0), 0x00000000u);
        // The top byte is set here, unlike in kColorWhite, which the test above expects after two
        // different colours.
        EXPECT_EQ(image.GetColor(1), 0xFFFFFFFFu);
        // The size counts more than pixels: 9 rows of 4 bytes (12 pixels padded to 32 bits), 8
        // bytes of colours and 40 of header, 84 in all.
        EXPECT_EQ(image.GetInfoHeader().biSizeImage, 9u * 4 + 8 + 40);
    }
}

TEST(Normalize, WhitensTheFirstThreeAndLastTwoRowsAndColumns) {
    // With ink everywhere, what remains shows the border exactly: rows 3 to 6 and columns 3 to 9.
    CMonoDib image = ImageFrom(Picture(9, std::string(12, '#')));
    image.Normalize();
    EXPECT_EQ(PictureOf(image), (Picture{
                                    "............",
                                    "............",
                                    "............",
                                    "...#######..",
                                    "...#######..",
                                    "...#######..",
                                    "...#######..",
                                    "............",
                                    "............",
                                }));
}

TEST(Invert, InvertsTheInsideAndLeavesTheBorderBackground) {
    // This is kInterior with a ring of ink along the edge. Rows 1 and 2 are mostly background, so
    // a plain inversion would turn them to ink; the ring and these rows must both end as
    // background.
    CMonoDib image = ImageFrom(Picture{
        "############",
        "#..........#",
        "#..........#",
        "#..##......#",
        "#..#.#.....#",
        "#...###....#",
        "#.......#..#",
        "#..........#",
        "############",
    });
    image.Invert();
    Picture expected = Inverted(kInterior);
    // These are the same rows and columns that Normalize whitens on a 12 by 9 image.
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 12; ++c)
            if (r <= 2 || r >= 7 || c <= 2 || c >= 10)
                expected[r][c] = '.';
    EXPECT_EQ(PictureOf(image), expected);
}

TEST(Thicken, AnIsolatedPixelBecomesASquareCutAtRowAndColumnOne) {
    struct Case {
        int row, column;
        Picture expected;
    };
    // A pixel spreads to its eight neighbours, but never into row 0 or column 0. Ink at (1, 3)
    // therefore fills rows 1 and 2 alone, and ink at (0, 0) stays as it is without spreading to
    // (1, 1).
    const Case cases[] = {
        {3, 3, {"......", "......", "..###.", "..###.", "..###.", "......"}},
        {1, 3, {"......", "..###.", "..###.", "......", "......", "......"}},
        {3, 1, {"......", "......", ".##...", ".##...", ".##...", "......"}},
        {0, 0, {"#.....", "......", "......", "......", "......", "......"}},
    };
    for (const Case& c : cases) {
        CMonoDib image = BlankImage(6, 6);
        image.SetInk(c.row, c.column);
        image.Thicken();
        EXPECT_EQ(PictureOf(image), c.expected) << c.row << "," << c.column;
    }
}

TEST(ThickenAndThin, StrokesGrowByOnePixelEachSideAndThinOnesVanish) {
    // The stroke starts at row 4 and covers columns 8 to 29, far enough from the edges that the
    // rules for row and column 0 play no part.
    const auto stroke = [](int thickness) {
        Picture p(12, std::string(40, '.'));
        for (int r = 4; r < 4 + thickness; ++r)
            for (int c = 8; c < 30; ++c)
                p[r][c] = '#';
        return p;
    };
    CMonoDib thick = ImageFrom(stroke(1));
    thick.Thicken();
    Picture expected(12, std::string(40, '.'));
    for (int r = 3; r <= 5; ++r)
        for (int c = 7; c <= 30; ++c)
            expected[r][c] = '#';
    EXPECT_EQ(PictureOf(thick), expected);

    // In a stroke one or two rows thick each pixel touches background above or below, so nothing
    // is left.
    for (const int thickness : {1, 2}) {
        CMonoDib thin = ImageFrom(stroke(thickness));
        thin.Thin();
        EXPECT_EQ(PictureOf(thin), PictureOf(BlankImage(40, 12))) << thickness;
    }
    // Rows 4 to 6 lose their outer rows and both end columns, which leaves row 5 from column 9 to
    // 28.
    CMonoDib thin = ImageFrom(stroke(3));
    thin.Thin();
    Picture middle(12, std::string(40, '.'));
    for (int c = 9; c < 29; ++c)
        middle[5][c] = '#';
    EXPECT_EQ(PictureOf(thin), middle);
}

TEST(Thin, AnIsolatedPixelDisappears) {
    CMonoDib image = BlankImage(6, 6);
    image.SetInk(3, 3);
    image.Thin();
    EXPECT_EQ(PictureOf(image), PictureOf(BlankImage(6, 6)));
}

} // namespace
} // namespace corvane::testing
