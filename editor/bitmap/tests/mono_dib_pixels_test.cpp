/*
 * Checks how pixels are addressed in the stored bits and how the painting calls treat the edges of
 * the image. Single pixels, filled rectangles and stamps are drawn on blank images and then read
 * back as raw bytes, as pictures or as the extent of the ink. The edge rules differ between the
 * calls: a row equal to the height counts as the last row for a single pixel, but FillRect paints
 * nothing there. The last test covers images derived from a source, whose header and colours they
 * take over.
 */
#include "corvane/bitmap/mono_dib.h"
#include "test_images.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace corvane::testing {
namespace {

// The bytes are copied, so a snapshot taken before a change can be compared with the bits after
// it.
std::vector<BYTE> BitsOf(const CMonoDib& image) {
    return {image.GetBits().begin(), image.GetBits().end()};
}

TEST(MonoDibPixels, RowZeroIsTheLastStoredRowAndTheLeftmostPixelIsTheHighBit) {
    CMonoDib image = BlankImage(20, 3);
    image.SetInk(0, 0);
    image.SetInk(2, 9);
    // Twenty pixels take 4 bytes a row, so row 0 of three starts at byte 8. Clearing its highest
    // bit turns 0xFF into 0x7F.
    EXPECT_EQ(image.GetBits()[2 * 4 + 0], 0x7F);
    // Row 2 is stored first. Column 9 is the second bit of byte 1, and clearing 0x40 gives 0xBF.
    EXPECT_EQ(image.GetBits()[0 * 4 + 1], 0xBF);
    EXPECT_TRUE(image.IsBlack(0, 0));
    image.TogglePixel(0, 0);
    EXPECT_FALSE(image.IsBlack(0, 0));
    image.SetBackground(2, 9);
    // The check covers the padding bits after column 19 as well, which must stay set.
    EXPECT_TRUE(
        std::all_of(image.GetBits().begin(), image.GetBits().end(), [](BYTE b) { return b == 0xFF; }));
}

TEST(MonoDibPixels, ARowEqualToTheHeightIsTheLastRowAndOtherPlacesOutsideAreBackground) {
    CMonoDib image = BlankImage(10, 4);
    image.SetInk(4, 2);
    EXPECT_TRUE(image.IsBlack(3, 2));
    EXPECT_TRUE(image.IsBlack(4, 2));

    image = ImageFrom({"##########", "##########", "##########", "##########"});
    const std::vector<BYTE> before = BitsOf(image);
    // Column 31 is past the width of 10 but still inside the 4-byte stored row, so the limit has
    // to be the width and not the row's storage.
    const std::pair<int, int> outside[] = {{-1, 0}, {5, 0}, {0, -1}, {0, 10}, {0, 31}, {1000, 1000}};
    for (const auto& [row, column] : outside) {
        // The image is solid ink, so a background answer can come only from the range check.
        EXPECT_FALSE(image.IsBlack(row, column)) << row << "," << column;
        image.SetBackground(row, column);
        image.TogglePixel(row, column);
    }
    EXPECT_EQ(BitsOf(image), before);
}

TEST(MonoDibPixels, FillRectKeepsRowAndColumnZeroAndStopsAtTheEdges) {
    struct Case {
        int x1, y1, x2, y2;
        Picture expected;
    };
    // x2 and y2 are exclusive: {2, 1, 4, 3} paints columns 2 and 3 in rows 1 and 2. Corners
    // outside are clamped, with 1 as the lowest row and column, so {-5, -5, 3, 2} paints columns 1
    // and 2 of row 1. The last three rectangles lie in column 0, right of the image and below it.
    const Case cases[] = {
        {2, 1, 4, 3, {"......", "..##..", "..##..", "......"}},
        {-5, -5, 3, 2, {"......", ".##...", "......", "......"}},
        {4, 2, 99, 99, {"......", "......", "....##", "....##"}},
        {0, 0, 1, 4, {"......", "......", "......", "......"}},
        {6, 0, 9, 4, {"......", "......", "......", "......"}},
        {0, 4, 6, 9, {"......", "......", "......", "......"}},
    };
    for (const Case& c : cases) {
        CMonoDib image = BlankImage(6, 4);
        // FALSE paints ink and TRUE paints background.
        image.FillRect(c.x1, c.y1, c.x2, c.y2, FALSE);
        EXPECT_EQ(PictureOf(image), c.expected) << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
        image.FillRect(c.x1, c.y1, c.x2, c.y2, TRUE);
        EXPECT_EQ(PictureOf(image), PictureOf(BlankImage(6, 4)));
    }
}

// The ink rows and columns an image has, as [first, last] ranges.
struct InkExtent {
    // Without ink the edges stay at -1 and the count at 0.
    int top = -1, bottom = -1, left = -1, right = -1, count = 0;
};
InkExtent ExtentOf(const CMonoDib& image) {
    InkExtent e;
    for (int r = 0; r < image.GetHeight(); ++r)
        for (int c = 0; c < image.GetWidth(); ++c)
            if (image.IsBlack(r, c)) {
                // The first ink pixel sets all four edges, because the -1 defaults would otherwise
                // win each minimum.
                if (e.count++ == 0)
                    e = {r, r, c, c, 1};
                e.top = std::min(e.top, r);
                e.bottom = std::max(e.bottom, r);
                e.left = std::min(e.left, c);
                e.right = std::max(e.right, c);
            }
    return e;
}

TEST(MonoDibPixels, StampsCoverTheSquareUpAndLeftOfThePoint) {
    struct Case {
        int size, row, column, top, bottom, left, right, count;
    };
    // A stamp of size n covers rows row - n + 1 to row, and columns likewise: size 9 at (20, 20)
    // covers 12 to 20, 81 pixels. At row 39 the nine rows 31 to 39 shrink to eight, so 72 remain.
    // At column 35 columns 27 to 31 remain, 5 times 9 rows.
    const Case cases[] = {
        {9, 20, 20, 12, 20, 12, 20, 81}, {6, 20, 20, 15, 20, 15, 20, 36}, {3, 20, 16, 18, 20, 14, 16, 9},
        {9, 39, 20, 31, 38, 12, 20, 72}, // on the last row: that row moves up onto the one above
        {9, 4, 20, 1, 4, 12, 20, 36},    // row 0 is never painted
        {9, 20, 3, 12, 20, 0, 3, 36},    // columns left of the image are not painted
        {9, 20, 35, 12, 20, 27, 31, 45}, // nor columns right of it
    };
    for (const Case& c : cases) {
        CMonoDib image = BlankImage(32, 40);
        image.StampInk(c.size, c.row, c.column);
        const InkExtent e = ExtentOf(image);
        EXPECT_EQ(std::tie(e.top, e.bottom, e.left, e.right, e.count),
                  std::tie(c.top, c.bottom, c.left, c.right, c.count))
            << c.size << " at " << c.row << "," << c.column;
        // Stamping background at the same place must clear exactly what the ink stamp painted.
        image.StampBackground(c.size, c.row, c.column);
        EXPECT_EQ(ExtentOf(image).count, 0);
    }
    CMonoDib image = BlankImage(32, 40);
    // These sizes paint nothing at all, and size 1 is among them.
    for (const int size : {0, 1, 4, 12})
        image.StampInk(size, 20, 20);
    EXPECT_EQ(ExtentOf(image).count, 0);
}

TEST(MonoDibPixels, BlankAndSubImagesTakeTheSourceHeaderAndColours) {
    CMonoDib source = ImageFrom({"..........#.#", "...........#.", "##..........#"});
    source.HighlightInk();
    const CMonoDib blank = CMonoDib::Blank(source, 50, 7);
    EXPECT_EQ(blank.GetWidth(), 50);
    EXPECT_EQ(blank.GetHeight(), 7);
    EXPECT_EQ(blank.GetColor(0), kColorHighlight);
    EXPECT_EQ(ExtentOf(blank).count, 0);
    // Fifty pixels take 8 bytes a row; 8 bytes of colours and 54 of headers are added.
    EXPECT_EQ(blank.GetFileSize(), 7u * 8 + 8 + 54);
    // 300 pixels take 40 bytes a row, so 200 rows give 8000 bytes, plus the same 62.
    EXPECT_EQ(source.GetFileSizeFor(300, 200), 8062u);

    // Column 10 starts at the byte boundary at column 8; columns past the source are background.
    const CMonoDib part = CMonoDib::SubImage(source, 10, 1, 17, 3);
    EXPECT_EQ(PictureOf(part), (Picture{"...#...", "....#.."}));
    // A rectangle that starts past the 13 source columns comes back 32 wide, not the 5 asked for.
    EXPECT_EQ(CMonoDib::SubImage(source, 40, 0, 45, 1).GetWidth(), 32);
    EXPECT_FALSE(CMonoDib::Blank(CMonoDib(), 4, 4).IsValid());
}

} // namespace
} // namespace corvane::testing
