/*
 * Checks the bytes CMonoDib writes as a BMP file. One test compares a whole file with a layout put
 * together by hand, and others read the output back or start from files with longer headers and
 * gaps, which must come out in the plain 62-byte prefix form. An empty image must write nothing.
 */
#include "corvane/bitmap/mono_dib.h"
#include "test_images.h"

#include <gtest/gtest.h>
#include <sstream>

namespace corvane::testing {
namespace {

// Each pair is a value and its byte count, lowest byte first: {8062, 4} becomes 7E 1F 00 00.
std::vector<BYTE> LittleEndian(std::initializer_list<std::pair<DWORD, int>> fields) {
    std::vector<BYTE> out;
    for (const auto& [value, width] : fields)
        for (int i = 0; i < width; ++i)
            out.push_back(BYTE(value >> (8 * i)));
    return out;
}

TEST(BmpWrite, A300By200ImageIsThe8062ByteFileLaidOutByteForByte) {
    CMonoDib image = BlankImage(300, 200);
    image.SetInk(0, 0);
    image.SetInk(199, 299);
    EXPECT_EQ(image.GetFileSize(), 8062u);

    std::vector<BYTE> expected = LittleEndian({
        {0x4D42, 2},
        {8062, 4},
        {0, 2},
        {0, 2},
        {62, 4}, // file header
        {40, 4},
        {300, 4},
        {200, 4},
        {1, 2},
        {1, 2},
        {0, 4},
        {8000, 4}, // information header
        {2835, 4},
        {2835, 4},
        {0, 4},
        {0, 4}, //
        {0x00000000, 4},
        {0x00FFFFFF, 4}, // colour table
    });
    // 300 pixels need 38 bytes, padded to 40, and 200 rows make 8000. Background bits are 1, and
    // the padding is expected to be 0xFF too.
    std::vector<BYTE> rows(8000, 0xFF);
    rows[199 * 40] = 0x7F;    // (0, 0): top row is stored last, leftmost pixel is the high bit
    rows[0 * 40 + 37] = 0xEF; // (199, 299): bottom row stored first, column 299 is bit 3 of byte 37
    expected.insert(expected.end(), rows.begin(), rows.end());

    EXPECT_EQ(BmpBytesOf(image), expected);
    EXPECT_EQ(image.GetInfoHeader().biSizeImage, 8000u);
}

TEST(BmpWrite, RoundTripKeepsPixelsColoursAndResolution) {
    const Picture picture = {
        "#.........#....................#.....", ".#.......#.#..................#.#....",
        "..#.....#...#................#...#...", "...#...#.....#..............#.....#..",
        "....#.#.......#............#.......#.", ".....#.........############.........#",
    };
    CMonoDib image = ImageFrom(picture);
    // Changes colour entry 1 from its default, so the round trip would reveal a writer or reader
    // that assumed black and white.
    image.HighlightBackground();
    std::vector<BYTE> bytes = BmpBytesOf(image);

    CMonoDib reread;
    ASSERT_EQ(reread.ReadBmp(bytes), BmpStatus::Ok);
    EXPECT_EQ(PictureOf(reread), picture);
    EXPECT_EQ(reread.GetColor(1), kColorHighlight);
    EXPECT_EQ(reread.GetInfoHeader().biXPelsPerMeter, 2835);
    // Writing the reread image must give the same bytes, which also covers header fields not
    // checked singly.
    EXPECT_EQ(BmpBytesOf(reread), bytes);
}

TEST(BmpWrite, LongerHeadersAndGapsAreWrittenAsThePlainLayout) {
    BmpSpec spec;
    spec.headerSize = 124;
    spec.gap = 10;
    spec.width = 33;
    spec.height = 3;
    spec.picture = Picture{"#................................", "", "................................#"};
    CMonoDib image;
    ASSERT_EQ(image.ReadBmp(MakeBmp(spec)), BmpStatus::Ok);
    // Rows are padded to 4 bytes: 33 pixels need 5 bytes and take 8, while 32 fit exactly in 4.
    EXPECT_EQ(CMonoDib::GetRowBytes(33), 8);
    EXPECT_EQ(CMonoDib::GetRowBytes(32), 4);
    const std::vector<BYTE> bytes = BmpBytesOf(image);
    ASSERT_EQ(bytes.size(), 14u + 40 + 8 + 3 * 8);
    EXPECT_EQ(bytes[10], 62); // bfOffBits
    EXPECT_EQ(bytes[14], 40); // biSize
    EXPECT_EQ(image.GetFileSize(), bytes.size());
}

TEST(BmpWrite, AnEmptyImageWritesNothing) {
    CMonoDib empty;
    std::ostringstream out;
    // Failure is reported by the return value, and the stream must stay untouched, without even a
    // partial header.
    EXPECT_FALSE(empty.WriteBmp(out));
    EXPECT_TRUE(out.str().empty());
}

} // namespace
} // namespace corvane::testing
