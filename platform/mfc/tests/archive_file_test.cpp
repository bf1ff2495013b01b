// Archives over real files: records larger than the buffer, the file position after a flush, and write
// failures reaching the caller.
#include "corvane/mfc/exception.h"
#include "corvane/mfc/file.h"
#include "corvane/mfc/mem_file.h"
#include "test_classes.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

// Runs archives over files on disk and in memory, checking that buffering in the archive stays
// invisible to the file's user. The main points are data larger than the archive's buffer, the
// file position left by Flush and Close, and the moment when a write error shows up. TMPDIR must
// be set, because its value goes straight into a std::string.
std::string tempPath(const char* name) {
    return std::string(std::getenv("TMPDIR")) + "/" + name;
}

TEST(MfcArchiveFile, RecordsLargerThanTheBufferRoundTrip) {
    const std::string path = tempPath("record.bin");
    const std::string big(10000, 'q');
    std::vector<BYTE> block(5000);
    // Multiplying by 7 gives 256 different bytes before the pattern repeats, so lost or shifted
    // blocks show up in the comparison.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = BYTE(i * 7);
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        CArchive ar(&file, CArchive::store);
        CSignID id(5);
        ar << CString(big.c_str()) << DWORD(4093);
        ar.WriteObject(&id);
        ar.Write(block.data(), UINT(block.size()));
        ar << CString("end");
        // The archive has to close before the file, since it may still hold bytes that the file
        // has not received.
        ar.Close();
        file.Close();
    }
    CFile file(path.c_str(), CFile::modeRead | CFile::typeBinary);
    // In order: the long text with its 3-byte length, the dword, the 13-byte class header and
    // 4-byte id, the block, and "end" with its 1-byte length, 15028 bytes in all.
    EXPECT_EQ(file.GetLength(), 3u + 10000 + 4 + 13 + 4 + 5000 + 4);
    CArchive ar(&file, CArchive::load);
    CString text;
    DWORD number;
    ar >> text >> number;
    EXPECT_EQ(text.str(), big);
    EXPECT_EQ(number, 4093u);
    EXPECT_EQ(ar.ReadObjectOf<CSignID>()->id, 5u);
    std::vector<BYTE> read(block.size());
    ar.Read(read.data(), UINT(read.size()));
    EXPECT_EQ(read, block);
    ar >> text;
    EXPECT_EQ(text, "end");
    EXPECT_EQ(ar.GetRemaining(), 0u);
}

TEST(MfcArchiveFile, FlushLeavesTheFileAtTheArchivePosition) {
    CMemFile file(bytesOf("01 00 00 00 'BM' 00"));
    CArchive ar(&file, CArchive::load);
    DWORD first;
    ar >> first;
    // The archive may have read ahead of the 4 bytes it handed out; Flush has to put the file back
    // to offset 4, where 'BM' starts.
    ar.Flush();
    EXPECT_EQ(file.GetPosition(), 4u);
    char magic[2];
    EXPECT_EQ(file.Read(magic, 2), 2u);
    EXPECT_EQ(std::string(magic, 2), "BM");

    // Closing does the same, so a second archive over the file reads on from there.
    file.Seek(0, CFile::begin);
    CArchive again(&file, CArchive::load);
    again >> magic[0];
    again.Close();
    EXPECT_EQ(file.GetPosition(), 1u);
}

TEST(MfcArchiveFile, WriteFailuresReachTheCaller) {
    CFile full;
    // On Linux /dev/full opens normally but fails each write for lack of space.
    ASSERT_TRUE(full.Open("/dev/full", CFile::modeWrite));
    CArchive ar(&full, CArchive::store);
    // Four bytes stay in the archive's buffer, so the failure appears only when Close writes them
    // out.
    ar << DWORD(1);
    EXPECT_THROW(ar.Close(), CFileException);
}

} // namespace
