// A scanned frame becomes the packed 1-bit DIB only when the backend's bytes add up to the frame it
// announced; ink is entry 0 of a black-then-white table and the rows are stored bottom-up.
#include "corvane/devices/scanned_frame.h"
#include "packed_dib.h"

#include <gtest/gtest.h>

namespace {

using corvane::twain::FrameLayout;
using corvane::twain::ScannedFrame;
using namespace corvane::twain::testing;

// Feeds `bytes` in pieces of `piece` bytes.
std::optional<std::vector<BYTE>> Convert(const FrameLayout& layout, const std::vector<BYTE>& bytes,
                                         size_t piece = 3) {
    ScannedFrame frame;
    if (!frame.Begin(layout))
        return std::nullopt;
    for (size_t at = 0; at < bytes.size(); at += piece)
        frame.Add(std::span<const BYTE>(bytes).subspan(at, std::min(piece, bytes.size() - at)));
    return frame.Finish();
}

TEST(ScannedFrame, OneBitLinesBecomeBottomUpRowsWithInkAsEntryZero) {
    // 10 pixels, 3 lines, 2 bytes a line; SANE's set bit is black.
    const std::vector<BYTE> bytes{0x80, 0x00, 0x00, 0x40, 0xFF, 0xC0};
    const auto dib = Convert({true, 1, 2, 10, 3, 300}, bytes);
    ASSERT_TRUE(dib);
    ASSERT_EQ(dib->size(), 40u + 8u + 3u * 4u);
    EXPECT_EQ(Read32(*dib, 0), 40u);
    EXPECT_EQ(Read32(*dib, 4), 10u);
    EXPECT_EQ(Read32(*dib, 8), 3u);
    EXPECT_EQ(Read32(*dib, 12), 0x00010001u); // one plane, one bit
    EXPECT_EQ(Read32(*dib, 16), 0u);
    EXPECT_EQ(Read32(*dib, 20), 12u);
    EXPECT_EQ(Read32(*dib, 24), 11811u); // 300 dpi
    EXPECT_EQ(Read32(*dib, 32), 2u);
    EXPECT_EQ(Read32(*dib, 40), 0x000000u); // black
    EXPECT_EQ(Read32(*dib, 44), 0xFFFFFFu); // white
    for (int column = 0; column < 10; ++column) {
        EXPECT_EQ(InkAt(*dib, 0, column), column == 0) << column;
        EXPECT_EQ(InkAt(*dib, 1, column), column == 9) << column;
        EXPECT_TRUE(InkAt(*dib, 2, column)) << column;
    }
    // The last stored row is the top line; bits past the width stay 0.
    EXPECT_EQ((*dib)[48 + 8], 0x7F);
    EXPECT_EQ((*dib)[48 + 9], 0xC0);
    EXPECT_EQ((*dib)[48 + 10], 0x00);
}

TEST(ScannedFrame, EightBitLinesAreInkBelowHalfIntensity) {
    const std::vector<BYTE> bytes{0, 127, 128, 255, 99 /* beyond the pixels */};
    const auto dib = Convert({true, 8, 5, 4, 1, 0}, bytes, 1);
    ASSERT_TRUE(dib);
    EXPECT_EQ(Read32(*dib, 24), 0u);
    EXPECT_TRUE(InkAt(*dib, 0, 0));
    EXPECT_TRUE(InkAt(*dib, 0, 1));
    EXPECT_FALSE(InkAt(*dib, 0, 2));
    EXPECT_FALSE(InkAt(*dib, 0, 3));
}

TEST(ScannedFrame, LayoutsItCannotTakeAreRefusedBeforeAnythingIsRead) {
    const FrameLayout refused[] = {
        {false, 8, 30, 10, 5, 0},     // colour
        {true, 16, 20, 10, 5, 0},     // sixteen bits
        {true, 1, 2, 0, 5, 0},        // no pixels
        {true, 1, 4001, 32001, 5, 0}, // too wide
        {true, 1, 2, 10, 0, 0},       // no lines
        {true, 1, 2, 10, 32001, 0},   // too long
        {true, 1, 2, 10, -2, 0},      // a length that is neither known nor unknown
        {true, 1, 1, 10, 5, 0},       // a line shorter than its pixels
        {true, 8, 9, 10, 5, 0},       // the same at eight bits
        {true, 1, 64001, 10, 5, 0},   // a line too long to believe
    };
    for (const FrameLayout& layout : refused) {
        ScannedFrame frame;
        EXPECT_FALSE(frame.Begin(layout)) << layout.depth << " " << layout.bytesPerLine << " "
                                          << layout.pixelsPerLine << " " << layout.lines;
        EXPECT_FALSE(frame.Add(std::vector<BYTE>(4, 0)));
        EXPECT_FALSE(frame.Finish());
    }
}

TEST(ScannedFrame, FramesThatDoNotAddUpGiveNoImage) {
    const FrameLayout three{true, 1, 2, 10, 3, 0};
    EXPECT_FALSE(Convert(three, std::vector<BYTE>(4, 0))); // a line short
    EXPECT_FALSE(Convert(three, std::vector<BYTE>(5, 0))); // ends inside a line
    EXPECT_FALSE(Convert(three, std::vector<BYTE>(7, 0))); // more than announced
    EXPECT_FALSE(Convert({true, 1, 2, 10, -1, 0}, {}));    // nothing at all
    EXPECT_TRUE(Convert(three, std::vector<BYTE>(6, 0)));
}

TEST(ScannedFrame, UnknownLengthIsReadUpToTheLineLimit) {
    const FrameLayout unknown{true, 1, 1, 1, -1, 0};
    const auto longest = Convert(unknown, std::vector<BYTE>(32000, 0x80), 4096);
    ASSERT_TRUE(longest);
    EXPECT_EQ(Read32(*longest, 8), 32000u);
    EXPECT_TRUE(InkAt(*longest, 31999, 0));
    ScannedFrame frame;
    ASSERT_TRUE(frame.Begin(unknown));
    EXPECT_FALSE(frame.Add(std::vector<BYTE>(32001, 0)));
    EXPECT_FALSE(frame.Finish());
}

} // namespace
