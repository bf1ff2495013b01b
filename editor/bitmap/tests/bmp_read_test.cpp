/*
 * Feeds BMP files built in memory by MakeBmp to CMonoDib::ReadBmp and checks the status, pixels
 * and header fields that result. Valid files vary the header size, the gap before the pixels and
 * the bytes after them. The refused ones come from a table of functions that each spoil a sound
 * BmpSpec, and from cutting a good file at every length. A last test goes through the disk with
 * LoadBmpFile. Failed reads are also expected to empty an image that held pixels before.
 */
#include "corvane/bitmap/bmp_file.h"
#include "corvane/bitmap/mono_dib.h"
#include "test_images.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

// Nine columns do not fill whole bytes: each row has 2 bytes of pixels and is padded to 4. Tests
// using this picture must set width 9 and height 5.
const Picture kArrow = {
    "..#......", ".###.....", "#.#.#....", "..#......", "..######.",
};

TEST(BmpRead, TakesEveryKnownInfoHeaderAndHonoursAGapBeforeThePixels) {
    for (const DWORD headerSize : {40u, 108u, 124u}) {
        // The gap lies between colour table and pixels, so the reader must find the rows through
        // the stored offset instead of adding up the header sizes.
        for (const std::size_t gap : {std::size_t(0), std::size_t(6)}) {
            BmpSpec spec;
            spec.headerSize = headerSize;
            spec.width = 9;
            spec.height = 5;
            spec.gap = gap;
            spec.picture = kArrow;
            CMonoDib image;
            ASSERT_EQ(image.ReadBmp(MakeBmp(spec)), BmpStatus::Ok) << headerSize << " gap " << gap;
            EXPECT_EQ(PictureOf(image), kArrow);
            // Whatever header was read, the image keeps the plain 40-byte form.
            EXPECT_EQ(image.GetInfoHeader().biSize, 40u);
            EXPECT_EQ(image.GetColor(0), 0x00000000u);
            EXPECT_EQ(image.GetColor(1), 0x00FFFFFFu);
        }
    }
}

TEST(BmpRead, ColourCountIsTheLow16BitsOfColoursUsed) {
    BmpSpec spec;
    // The low half of 0x10002 is 2, which is accepted; the table below has 0x10000, whose low half
    // is 0, and expects a refusal.
    spec.colorsUsed = 0x10002;
    CMonoDib image;
    EXPECT_EQ(image.ReadBmp(MakeBmp(spec)), BmpStatus::Ok);
    EXPECT_EQ(image.GetColorCount(), 2);
}

// One way to damage a sound 40 × 12 file. The function edits the spec before MakeBmp builds the
// bytes, so a case can alter header fields, cut the end, or do both.
struct HostileCase {
    const char* name;
    std::function<void(BmpSpec&)> spoil;
    BmpStatus expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name on failure; without
// it the parameter would show as raw bytes.
void PrintTo(const HostileCase& hostile, std::ostream* out) {
    *out << hostile.name;
}

class HostileHeader : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileHeader, IsRefusedAndLeavesTheImageEmpty) {
    BmpSpec spec;
    spec.width = 40;
    spec.height = 12;
    GetParam().spoil(spec);
    // Starts from a valid 5 × 5 image, so the checks after the read prove that a refusal discards
    // earlier contents and does not merely leave a new image empty.
    CMonoDib image = BlankImage(5, 5);
    EXPECT_EQ(image.ReadBmp(MakeBmp(spec)), GetParam().expected);
    EXPECT_FALSE(image.IsValid());
    EXPECT_EQ(image.GetWidth(), 0);
    EXPECT_TRUE(image.GetBits().empty());
}

// A 40 × 12 file is 158 bytes: 14 file header, 40 information header, 8 colour table, 12 rows of 8.
const HostileCase kHostileCases[] = {
    {"MagicBA", [](BmpSpec& s) { s.magic = 0x4142; }, BmpStatus::NotBmp},
    {"MagicZero", [](BmpSpec& s) { s.magic = 0; }, BmpStatus::NotBmp},
    {"OnlyFileHeader", [](BmpSpec& s) { s.cutFromEnd = 158 - 14; }, BmpStatus::NotBmp},
    {"NoBytesAtAll", [](BmpSpec& s) { s.cutFromEnd = 100000; }, BmpStatus::NotBmp},
    {"CoreHeader12", [](BmpSpec& s) { s.headerSize = 12; }, BmpStatus::NotBmp},
    {"Header56", [](BmpSpec& s) { s.headerSize = 56; }, BmpStatus::NotBmp},
    {"HeaderZero", [](BmpSpec& s) { s.headerSize = 0; }, BmpStatus::NotBmp},
    {"HeaderHuge",
     [](BmpSpec& s) {
         s.headerSize = 0xFFFFFFFF;
         // 62 is the pixel offset of the 40-byte layout: 14 + 40 + 8.
         s.offBits = 62;
     },
     BmpStatus::NotBmp},
    {"HeaderCutShort",
     [](BmpSpec& s) {
         s.headerSize = 124;
         // With a 124-byte header the file has 14 + 124 + 8 + 96 = 242 bytes. Keeping 114 ends it
         // 100 bytes into the information header.
         s.cutFromEnd = 242 - 114;
     },
     BmpStatus::NotBmp},
    {"FourBits", [](BmpSpec& s) { s.bitCount = 4; }, BmpStatus::NotMonochrome},
    {"FourBitsTwoColours",
     [](BmpSpec& s) {
         // Two colours do not make up for the depth: anything but one bit per pixel is expected to
         // be refused.
         s.bitCount = 4;
         s.colorsUsed = 2;
     },
     BmpStatus::NotMonochrome},
    {"EightBits", [](BmpSpec& s) { s.bitCount = 8; }, BmpStatus::NotMonochrome},
    {"ZeroBits", [](BmpSpec& s) { s.bitCount = 0; }, BmpStatus::NotMonochrome},
    {"SixteenColoursUsed", [](BmpSpec& s) { s.colorsUsed = 16; }, BmpStatus::NotMonochrome},
    {"OneColourUsed", [](BmpSpec& s) { s.colorsUsed = 1; }, BmpStatus::NotMonochrome},
    {"LowBitsZero", [](BmpSpec& s) { s.colorsUsed = 0x10000; }, BmpStatus::NotMonochrome},
    {"Rle8", [](BmpSpec& s) { s.compression = 1; }, BmpStatus::NotBmp},
    {"Rle4", [](BmpSpec& s) { s.compression = 2; }, BmpStatus::NotBmp},
    {"Bitfields", [](BmpSpec& s) { s.compression = 3; }, BmpStatus::NotBmp},
    {"WidthZero", [](BmpSpec& s) { s.width = 0; }, BmpStatus::SizeOutOfRange},
    {"WidthNegative", [](BmpSpec& s) { s.width = -40; }, BmpStatus::SizeOutOfRange},
    {"TopDown", [](BmpSpec& s) { s.height = -12; }, BmpStatus::SizeOutOfRange},
    {"HeightZero", [](BmpSpec& s) { s.height = 0; }, BmpStatus::SizeOutOfRange},
    {"WidthThatTruncatesTo8", [](BmpSpec& s) { s.width = 65536 + 8; }, BmpStatus::TooLarge},
    {"HeightThatTruncatesNegative", [](BmpSpec& s) { s.height = 0xFFF0; }, BmpStatus::TooLarge},
    {"WidthOverZoomLimit", [](BmpSpec& s) { s.width = 32001; }, BmpStatus::TooLarge},
    {"HeightMaximal", [](BmpSpec& s) { s.height = 0x7FFFFFFF; }, BmpStatus::TooLarge},
    {"HugeButAllowedWithoutRows",
     [](BmpSpec& s) {
         // A side of 32000 is still allowed, while 32001 is TooLarge. The rows would take 4000 ×
         // 32000 = 128,000,000 bytes, so the refusal expected here is for lacking them, not for
         // the size.
         s.width = 32000;
         s.height = 32000;
     },
     BmpStatus::NotBmp},
    {"OffsetInsideColourTable", [](BmpSpec& s) { s.offBits = 58; }, BmpStatus::NotBmp},
    {"OffsetInsideHeader", [](BmpSpec& s) { s.offBits = 20; }, BmpStatus::NotBmp},
    {"OffsetZero", [](BmpSpec& s) { s.offBits = 0; }, BmpStatus::NotBmp},
    {"OffsetPastEnd", [](BmpSpec& s) { s.offBits = 1000; }, BmpStatus::NotBmp},
    {"OffsetMaximal", [](BmpSpec& s) { s.offBits = 0xFFFFFFFF; }, BmpStatus::NotBmp},
    {"OffsetLeavesTooFewRows", [](BmpSpec& s) { s.offBits = 66; }, BmpStatus::NotBmp},
    {"LastByteMissing", [](BmpSpec& s) { s.cutFromEnd = 1; }, BmpStatus::NotBmp},
    {"LastRowMissing", [](BmpSpec& s) { s.cutFromEnd = 8; }, BmpStatus::NotBmp},
    {"ColourTableCut", [](BmpSpec& s) { s.cutFromEnd = 158 - 58; }, BmpStatus::NotBmp},
};

// GoogleTest builds test names from these strings, so each must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Bmp, HostileHeader, ::testing::ValuesIn(kHostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BmpRead, EveryTruncationOfAValidFileIsRefused) {
    BmpSpec spec;
    spec.width = 9;
    spec.height = 5;
    spec.picture = kArrow;
    const std::vector<BYTE> file = MakeBmp(spec);
    // The file has 14 + 40 + 8 + 5 × 4 = 82 bytes, so lengths 0 to 81 are tried. They end inside
    // each header, the colour table and the rows; the full length is left out because it is valid.
    for (std::size_t length = 0; length < file.size(); ++length) {
        CMonoDib image;
        EXPECT_NE(image.ReadBmp(std::span(file).first(length)), BmpStatus::Ok) << length;
    }
}

TEST(BmpRead, TrailingBytesAfterTheRowsAreIgnored) {
    BmpSpec spec;
    spec.width = 9;
    spec.height = 5;
    spec.picture = kArrow;
    std::vector<BYTE> file = MakeBmp(spec);
    file.insert(file.end(), 17, 0x00);
    CMonoDib image;
    ASSERT_EQ(image.ReadBmp(file), BmpStatus::Ok);
    EXPECT_EQ(PictureOf(image), kArrow);
    // Only five rows of 4 bytes are kept; the 17 extra bytes must not reach the pixel buffer.
    EXPECT_EQ(image.GetBits().size(), 5u * 4u);
}

TEST(BmpFile, LoadsFromDiskAndReportsAFileThatCannotBeOpened) {
    // TMPDIR must be set and name a writable directory for this test to run.
    const std::string path = std::string(std::getenv("TMPDIR")) + "/arrow.bmp";
    BmpSpec spec;
    spec.width = 9;
    spec.height = 5;
    spec.picture = kArrow;
    const std::vector<BYTE> bytes = MakeBmp(spec);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before LoadBmpFile opens it. Binary mode keeps newline bytes unchanged on Windows.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    CMonoDib image;
    ASSERT_EQ(LoadBmpFile(path, image), BmpStatus::Ok);
    EXPECT_EQ(PictureOf(image), kArrow);
    // The image still holds the arrow here, so this also shows that a failed open empties it.
    EXPECT_EQ(LoadBmpFile(path + ".missing", image), BmpStatus::CannotOpen);
    EXPECT_FALSE(image.IsValid());
}

} // namespace
} // namespace corvane::testing
