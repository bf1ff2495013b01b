// Global memory blocks and the streams and byte arrays kept in them.
#include "corvane/com/stream.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

using corvane::ComPtr;

TEST(GlobalMemory, MoveableBlockKeepsItsHandleAcrossGrowthAndZeroFills) {
    HGLOBAL block = GlobalAlloc(GHND, 3);
    ASSERT_NE(block, nullptr);
    auto* bytes = static_cast<BYTE*>(GlobalLock(block));
    EXPECT_EQ(bytes[0] | bytes[1] | bytes[2], 0);
    bytes[0] = 7;
    // GlobalUnlock answers FALSE once the lock count is back to zero, so FALSE here means success.
    EXPECT_FALSE(GlobalUnlock(block));
    // The handle must stay the same, but the memory behind it may move, so the pointer is fetched
    // again below. Byte 0 keeps its 7, and the added bytes up to index 4999 are zeroed by
    // GMEM_ZEROINIT.
    EXPECT_EQ(GlobalReAlloc(block, 5000, GMEM_MOVEABLE | GMEM_ZEROINIT), block);
    EXPECT_EQ(GlobalSize(block), 5000u);
    bytes = static_cast<BYTE*>(GlobalLock(block));
    EXPECT_EQ(bytes[0], 7);
    EXPECT_EQ(bytes[4999], 0);
    GlobalUnlock(block);
    EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(GlobalMemory, UnknownHandlesAreRefusedNotFollowed) {
    int local = 0;
    HGLOBAL stranger = &local;
    EXPECT_EQ(GlobalSize(stranger), 0u);
    EXPECT_EQ(GlobalLock(stranger), nullptr);
    // GlobalFree hands the handle back on failure and null on success.
    EXPECT_EQ(GlobalFree(stranger), stranger);
    HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 4);
    EXPECT_EQ(GlobalLock(fixed), fixed);
    GlobalUnlock(fixed);
    GlobalFree(fixed);
    EXPECT_EQ(GlobalSize(fixed), 0u); // freed: no longer known
}

TEST(MemoryStream, OwnBlockGrowsToExactlyWhatWasWrittenAndOutlivesTheStream) {
    ComPtr<IStream> stream;
    // Null makes the stream allocate its own block, and FALSE leaves that block to the caller, who
    // frees it at the end.
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, FALSE, stream.put()), S_OK);
    const std::string text = "archive bytes";
    // Thirteen one-byte writes must leave a size of exactly 13, so spare room from growing must
    // not show in GlobalSize.
    for (char c : text)
        ASSERT_EQ(stream->Write(&c, 1, nullptr), S_OK);
    HGLOBAL block = nullptr;
    ASSERT_EQ(GetHGlobalFromStream(stream.get(), &block), S_OK);
    EXPECT_EQ(GlobalSize(block), text.size());
    stream.reset();
    ASSERT_EQ(GlobalSize(block), text.size());
    EXPECT_EQ(std::memcmp(GlobalLock(block), text.data(), text.size()), 0);
    GlobalUnlock(block);
    GlobalFree(block);
}

TEST(MemoryStream, ReadsSeeksAndClonesOverACallersBlock) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 6);
    std::memcpy(GlobalLock(block), "abcdef", 6);
    GlobalUnlock(block);
    ComPtr<IStream> stream;
    // TRUE gives the block to the stream, so this test never calls GlobalFree itself.
    ASSERT_EQ(CreateStreamOnHGlobal(block, TRUE, stream.put()), S_OK);
    char buffer[8] = {};
    ULONG read = 0;
    LARGE_INTEGER move{};
    // Two back from the end of 6 is position 4, so a read of 8 yields only "ef" and reports the
    // shortfall as S_FALSE.
    move.QuadPart = -2;
    ASSERT_EQ(stream->Seek(move, STREAM_SEEK_END, nullptr), S_OK);
    EXPECT_EQ(stream->Read(buffer, 8, &read), S_FALSE);
    EXPECT_EQ(std::string(buffer, read), "ef");
    // The read left the position at 6, and 6 - 10 would land before the start.
    move.QuadPart = -10;
    EXPECT_EQ(stream->Seek(move, STREAM_SEEK_CUR, nullptr), STG_E_INVALIDFUNCTION);
    ComPtr<IStream> clone;
    ASSERT_EQ(stream->Clone(clone.put()), S_OK);
    // The clone works on the same block, which must survive the release of the stream that was
    // given it.
    stream.reset();
    move.QuadPart = 1;
    clone->Seek(move, STREAM_SEEK_SET, nullptr);
    clone->Write("Z", 1, nullptr);
    STATSTG stat{};
    ASSERT_EQ(clone->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.cbSize.QuadPart, 6u);
    EXPECT_EQ(std::memcmp(GlobalLock(block), "aZcdef", 6), 0);
    GlobalUnlock(block);
    clone.reset(); // the block goes with the last clone
    EXPECT_EQ(GlobalSize(block), 0u);
}

TEST(MemoryLockBytes, WritesPastTheEndGrowTheBlock) {
    ComPtr<ILockBytes> bytes;
    ASSERT_EQ(CreateILockBytesOnHGlobal(nullptr, TRUE, bytes.put()), S_OK);
    ULARGE_INTEGER at{};
    // Two bytes at offset 4 make the size 6, and the skipped bytes 0 to 3 must read as zero.
    at.QuadPart = 4;
    ULONG written = 0;
    ASSERT_EQ(bytes->WriteAt(at, "xy", 2, &written), S_OK);
    STATSTG stat{};
    bytes->Stat(&stat, STATFLAG_NONAME);
    EXPECT_EQ(stat.cbSize.QuadPart, 6u);
    char buffer[6];
    ULONG read = 0;
    at.QuadPart = 0;
    ASSERT_EQ(bytes->ReadAt(at, buffer, 6, &read), S_OK);
    // The explicit length 6 is needed because the literal starts with a NUL, which would otherwise
    // end the string at once.
    EXPECT_EQ(std::string(buffer, read), std::string("\0\0\0\0xy", 6));
}

} // namespace
