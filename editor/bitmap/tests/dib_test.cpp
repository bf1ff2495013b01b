/*
 * Checks CDib together with WriteBlankBmp and WriteScannedBmp, using BMP files and packed DIBs
 * built in memory. A packed DIB has no file header, so tests attach one, write it out and compare
 * the result from byte 14 on. Others read whole files and write them back, or damage sizes and
 * offsets and expect a refusal that leaves the CDib empty. Small helpers turn streams into bytes
 * and pick little-endian fields out of them.
 */
#include "corvane/bitmap/dib.h"
#include "corvane/bitmap/mono_dib.h"
#include "test_images.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>

namespace corvane::testing {
namespace {

// Declared ahead because Written calls it before its definition.
std::vector<BYTE> Bytes(const std::ostringstream& out);

std::vector<BYTE> Written(const CDib& dib) {
    std::ostringstream out;
    EXPECT_EQ(dib.Write(out), DibStatus::Ok);
    return Bytes(out);
}

std::vector<BYTE> Bytes(const std::ostringstream& out) {
    const std::string s = out.str();
    return {s.begin(), s.end()};
}

// Lowest byte first, so 7E 1F 00 00 reads as 8062. The caller must make sure that four bytes exist
// from the offset on.
DWORD DwordAt(std::span<const BYTE> bytes, std::size_t offset) {
    return DWORD(bytes[offset]) | DWORD(bytes[offset + 1]) << 8 | DWORD(bytes[offset + 2]) << 16 |
           DWORD(bytes[offset + 3]) << 24;
}

// A packed DIB: a 40-byte header with the given fields, `entries` colour-table entries and `bits` bytes.
std::vector<BYTE> PackedDib(LONG width, LONG height, WORD bitCount, DWORD sizeImage, DWORD clrUsed,
                            std::size_t entries, std::size_t bits) {
    // The fill is non-zero, so colour table and pixel bytes that get lost or cleared show up in
    // comparisons. The block's real size follows `entries` and `bits`, not the header fields,
    // which lets a test claim more than is there.
    std::vector<BYTE> dib(40 + entries * 4 + bits, 0x5A);
    const auto put = [&](std::size_t at, DWORD v, int n) {
        for (int i = 0; i < n; ++i)
            dib[at + std::size_t(i)] = BYTE(v >> (8 * i));
    };
    put(0, 40, 4);
    // The cast keeps the bit pattern of a negative size, so height -1 is stored as FF FF FF FF.
    put(4, DWORD(width), 4);
    put(8, DWORD(height), 4);
    put(12, 1, 2);
    put(14, bitCount, 2);
    put(16, 0, 4);
    put(20, sizeImage, 4);
    put(24, 0, 4);
    put(28, 0, 4);
    put(32, clrUsed, 4);
    put(36, 0, 4);
    return dib;
}

TEST(Dib, BlankOneBitImageIs8062BytesWithTwoBlackEntriesAndZeroPixels) {
    std::ostringstream out;
    ASSERT_EQ(WriteBlankBmp(out, 300, 200), DibStatus::Ok);
    const std::vector<BYTE> file = Bytes(out);
    // Each row of 300 one-bit pixels takes 40 bytes, so the file is 14 + 40 + 8 + 200 × 40 = 8062
    // bytes.
    ASSERT_EQ(file.size(), 8062u);
    EXPECT_EQ(DwordAt(file, 2), 8062u);
    EXPECT_EQ(DwordAt(file, 10), 62u);
    EXPECT_EQ(DwordAt(file, 14 + 20), 8000u); // biSizeImage
    EXPECT_EQ(DwordAt(file, 14 + 36), 2u);    // biClrImportant
    EXPECT_EQ(DwordAt(file, 54), 0u);
    EXPECT_EQ(DwordAt(file, 58), 0u);
    EXPECT_TRUE(std::all_of(file.begin() + 62, file.end(), [](BYTE b) { return b == 0; }));

    // The bitmap stage sees two equal entries and starts from an all-background image.
    CMonoDib image;
    ASSERT_EQ(image.ReadBmp(file), BmpStatus::Ok);
    // The file has zero bits and two black entries, so its pixels cannot be told apart by colour.
    // Normalize must make entry 1 differ and set every bit, which is background.
    image.Normalize();
    EXPECT_EQ(image.GetColor(0), 0x00000000u);
    EXPECT_EQ(image.GetColor(1), 0xFFFFFFFFu);
    EXPECT_TRUE(
        std::all_of(image.GetBits().begin(), image.GetBits().end(), [](BYTE b) { return b == 0xFF; }));
}

TEST(Dib, AttachedDibWithoutImageSizeGetsItComputedIntoItsHeader) {
    // 70 one-bit pixels need 9 bytes, padded to 12, so five rows take 60. The image size field is
    // passed as 0 to make CDib work this out.
    std::vector<BYTE> packed = PackedDib(70, 5, 1, 0, 0, 2, 12 * 5);
    CDib dib;
    ASSERT_TRUE(dib.AttachMemory(packed));
    EXPECT_EQ(dib.GetImageSize(), 12u * 5);
    // The computed size is written into the caller's own block, at offset 20 of the header, so
    // attaching needs writable memory.
    EXPECT_EQ(DwordAt(packed, 20), 12u * 5);
    const std::vector<BYTE> file = Written(dib);
    EXPECT_EQ(file.size(), 14u + 40 + 8 + 60);
    EXPECT_TRUE(std::equal(packed.begin(), packed.end(), file.begin() + 14));
}

TEST(Dib, EightBitDibWithTwoColoursUsedWritesATwoEntryTable) {
    // Ten one-byte pixels are padded to 12 bytes a row, 36 in all. The used-colour field of 2 sets
    // the table length instead of the 256 entries that 8 bits allow, hence the offset 62.
    std::vector<BYTE> packed = PackedDib(10, 3, 8, 0, 2, 2, 12 * 3);
    std::ostringstream out;
    ASSERT_EQ(WriteScannedBmp(out, packed), DibStatus::Ok);
    const std::vector<BYTE> file = Bytes(out);
    EXPECT_EQ(file.size(), 14u + 40 + 8 + 36);
    EXPECT_EQ(DwordAt(file, 10), 62u);
}

TEST(Dib, AttachRefusesADibWhosePartsDoNotFit) {
    struct Case {
        const char* name;
        std::vector<BYTE> packed;
    };
    // The 8 × 1 blocks have 40 + 8 + 4 = 52 bytes, and their fields claim more, such as 1000
    // colours. A count of 0xFFFFFFFF times 4 no longer fits in 32 bits, so a wrapped product must
    // not pass as small.
    const Case cases[] = {
        {"shorter than its header", std::vector<BYTE>(39, 0)},
        {"bits cut short", PackedDib(70, 5, 1, 0, 0, 2, 12 * 5 - 1)},
        {"image size beyond the block", PackedDib(8, 1, 1, 5000, 0, 2, 4)},
        {"colour table beyond the block", PackedDib(8, 1, 1, 0, 1000, 2, 4)},
        {"colour count overflowing", PackedDib(8, 1, 1, 0, 0xFFFFFFFF, 2, 4)},
        {"top-down without image size", PackedDib(8, -1, 1, 0, 0, 2, 4)},
        {"image size overflowing", PackedDib(0x7FFFFFFF, 0x7FFFFFFF, 0xFFFF, 0, 1, 2, 4)},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> packed = c.packed;
        CDib dib;
        EXPECT_FALSE(dib.AttachMemory(packed)) << c.name;
        EXPECT_TRUE(dib.IsEmpty()) << c.name;
        // A refused block must come back unchanged, in particular without a computed image size in
        // its header.
        EXPECT_EQ(packed, c.packed) << c.name;
    }
    std::vector<BYTE> longer = PackedDib(8, 1, 1, 0, 0, 2, 4);
    // The header now claims 108 bytes, though the whole block has 52.
    longer[0] = 108;
    CDib dib;
    EXPECT_FALSE(dib.AttachMemory(longer));
}

TEST(Dib, ReadKeepsHeaderAndPixelsAndWritesThemBackContiguously) {
    BmpSpec spec;
    spec.width = 12;
    spec.height = 3;
    spec.gap = 4;
    spec.picture = Picture{"#..........#", ".#.#.#.#.#.#", "############"};
    const std::vector<BYTE> file = MakeBmp(spec);
    CDib dib;
    ASSERT_EQ(dib.Read(file), DibStatus::Ok);
    EXPECT_EQ(dib.GetColorTableEntries(), 2);
    EXPECT_EQ(dib.GetImageSize(), 12u);

    // The gap is not kept: the output must equal the same file built without one.
    spec.gap = 0;
    EXPECT_EQ(Written(dib), MakeBmp(spec));
}

TEST(Dib, ReadFailuresGiveTheirMessages) {
    BmpSpec spec;
    spec.width = 12;
    spec.height = 3;
    const std::vector<BYTE> good = MakeBmp(spec);
    struct Case {
        const char* name;
        std::vector<BYTE> file;
        DibStatus expected;
    };
    std::vector<BYTE> wrongMagic = good, offsetTooSmall = good, offsetPastEnd = good, cutRows = good;
    wrongMagic[1] = 'X';
    // Offset 40 leaves 26 bytes after the 14-byte file header, too few for a 40-byte information
    // header.
    offsetTooSmall[10] = 40;
    // Both bytes together make the offset 65535, far beyond the 74 bytes of the file.
    offsetPastEnd[10] = 0xFF;
    offsetPastEnd[11] = 0xFF;
    cutRows.pop_back();
    const Case cases[] = {
        {"13 bytes", std::vector<BYTE>(good.begin(), good.begin() + 13), DibStatus::ShortRead},
        {"not BM", wrongMagic, DibStatus::NotBitmap},
        {"header block under 40 bytes", offsetTooSmall, DibStatus::ReadError},
        {"offset past the end", offsetPastEnd, DibStatus::ReadError},
        {"rows cut short", cutRows, DibStatus::ReadError},
    };
    for (const Case& c : cases) {
        CDib dib;
        EXPECT_EQ(dib.Read(c.file), c.expected) << c.name;
        EXPECT_TRUE(dib.IsEmpty()) << c.name;
    }
    // ShortRead and ReadError differ only in the capital letter, and EXPECT_STREQ compares case.
    EXPECT_STREQ(DibStatusMessage(DibStatus::ShortRead), "read error 1");
    EXPECT_STREQ(DibStatusMessage(DibStatus::NotBitmap), "Invalid bitmap file");
    EXPECT_STREQ(DibStatusMessage(DibStatus::ReadError), "Read error 1");
    EXPECT_STREQ(DibStatusMessage(DibStatus::WriteError), "write error");
}

TEST(Dib, AFailingStreamIsAWriteError) {
    const CDib blank(16, 16, 1);
    std::ostringstream out;
    // With badbit set beforehand, the first write already fails, so no real device error is
    // needed.
    out.setstate(std::ios::badbit);
    EXPECT_EQ(blank.Write(out), DibStatus::WriteError);
}

} // namespace
} // namespace corvane::testing
