/*
 * Runs AutoCorrectBitmap on small pictures drawn with '#' for ink and '.' for background, then
 * compares the corrected picture and the two counts in the report. A table holds the before and
 * after pictures, and one test goes through it. Separate tests cover the report's wording, which
 * reuses the first table entry, and a count too large for 16 bits.
 */
#include "corvane/bitmap/auto_correction.h"
#include "test_images.h"

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

struct Case {
    const char* name;
    Picture before;
    Picture after;
    unsigned isolated, repaired;
};

// A repair adds ink in the upper pixel's row, directly above the lower pixel: (5,5) and (6,4) gain
// (5,4), counting rows and columns from 0.
const Case kCases[] = {
    {"diagonal down-left gains its left pixel",
     {"........", "........", "........", "........", "........", ".....#..", "....#...", "........"},
     {"........", "........", "........", "........", "........", "....##..", "....#...", "........"},
     0,
     1},
    {"diagonal down-right gains its right pixel",
     {"........", "....#...", ".....#..", "........"},
     {"........", "....##..", ".....#..", "........"},
     0,
     1},
    {"isolated pixel is deleted",
     {".....", ".....", "..#..", ".....", "....."},
     {".....", ".....", ".....", ".....", "....."},
     1,
     0},
    {"side-connected strokes are left alone",
     {"......", ".###..", "...#..", "...##.", "......"},
     {"......", ".###..", "...#..", "...##.", "......"},
     0,
     0},
    {"a diagonal already joined by the pixel below is left alone",
     {"......", "...#..", "..##..", "......"},
     {"......", "...#..", "..##..", "......"},
     0,
     0},
    {"pixels on the outer rows and columns are never examined",
     {"#...#", ".....", "#...#"},
     {"#...#", ".....", "#...#"},
     0,
     0},
    {"a deleted pixel no longer counts as a neighbour",
     {"......", ".#....", "......", "......"},
     {"......", "......", "......", "......"},
     1,
     0},
};

TEST(AutoCorrection, DeletesIsolatedPixelsAndRepairsDiagonalStepsDownwards) {
    for (const Case& c : kCases) {
        CMonoDib image = ImageFrom(c.before);
        const AutoCorrectionReport report = AutoCorrectBitmap(image);
        EXPECT_EQ(PictureOf(image), c.after) << c.name;
        EXPECT_EQ(report.isolated, c.isolated) << c.name;
        EXPECT_EQ(report.repaired, c.repaired) << c.name;
        // Either count alone must make the report say that the image changed.
        EXPECT_EQ(report.Changed(), c.isolated + c.repaired > 0) << c.name;
    }
}

TEST(AutoCorrection, TheReportNamesBothCounts) {
    // The expected text depends on the first table entry, with 0 deletions and 1 repair, so
    // reordering the table breaks this test.
    CMonoDib image = ImageFrom(kCases[0].before);
    EXPECT_EQ(FormatAutoCorrectionReport(AutoCorrectBitmap(image)),
              "Deleted 0 isolated bitmap Pixels ;\n1 cases of disconnections were repaired");
    EXPECT_STREQ(kAutoCorrectionCaption, "Auto Correction of Bitmap");
}

// 65,536 deletions would read as none in a 16-bit count, and the document would not be marked changed.
TEST(AutoCorrection, CountsBeyondSixteenBitsAreReportedInFull) {
    Picture dots(2 * 256 + 3, std::string(2 * 256 + 3, '.'));
    // Dots sit at 2, 4, up to 512 on a side of 515, so a blank pixel separates neighbours and none
    // lies on an outer row or column. That makes all 256 × 256 = 65536 isolated.
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c)
            dots[2 + 2 * r][2 + 2 * c] = '#';
    CMonoDib image = ImageFrom(dots);
    const AutoCorrectionReport report = AutoCorrectBitmap(image);
    EXPECT_EQ(report.isolated, 65536u);
    EXPECT_TRUE(report.Changed());
}

} // namespace
} // namespace corvane::testing
