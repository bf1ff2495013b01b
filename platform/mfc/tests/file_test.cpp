// CFile and CMemFile: names crossing to the file system, open failures, reading, writing and seeking.
#include "corvane/mfc/exception.h"
#include "corvane/mfc/file.h"
#include "corvane/mfc/mem_file.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

std::string tempDir() {
    return std::getenv("TMPDIR");
}

TEST(MfcFile, AnsiNamesReachTheFileSystemAsUtf8) {
    const std::string ansiName = tempDir() + "/caf\xE9 \x80.bin";
    {
        // The inner scope closes the file, so its bytes are on disk before the size is checked and
        // the file is renamed.
        CFile file(ansiName.c_str(), CFile::modeCreate | CFile::modeWrite);
        file.Write("abc", 3);
        // The path is reported in the caller's ANSI bytes, although the file system was given
        // UTF-8.
        EXPECT_EQ(file.GetFilePath(), ansiName.c_str());
    }
    // The same name in UTF-8: E9 becomes C3 A9, and the euro byte 80 becomes E2 82 AC.
    const std::filesystem::path utf8 = tempDir() + "/caf\xC3\xA9 \xE2\x82\xAC.bin";
    ASSERT_TRUE(std::filesystem::exists(utf8));
    EXPECT_EQ(std::filesystem::file_size(utf8), 3u);
    CFile::Rename(ansiName.c_str(), (tempDir() + "/renamed").c_str());
    CFile::Remove((tempDir() + "/renamed").c_str());
    EXPECT_FALSE(std::filesystem::exists(tempDir() + "/renamed"));
}

// One failing open and what it must leave in the exception: cause goes with m_cause, osError with
// m_lOsError. The path is a std::string because most cases build theirs at run time.
struct OpenFailure {
    const char* name;
    std::string path;
    UINT flags;
    int cause;
    LONG osError;
};

TEST(MfcFile, OpenFailuresNameTheirCause) {
    // A missing last component is fileNotFound, while a missing folder on the way is badPath.
    // /dev/null exists but is no folder, so a path through it is badPath too.
    const OpenFailure cases[] = {
        {"missing file", tempDir() + "/missing", CFile::modeRead, CFileException::fileNotFound, 2},
        {"missing folder", tempDir() + "/none/file", CFile::modeCreate | CFile::modeWrite,
         CFileException::badPath, 3},
        {"a folder", tempDir(), CFile::modeRead, CFileException::accessDenied, 5},
        {"through a file", "/dev/null/x", CFile::modeRead, CFileException::badPath, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFile file;
        CFileException error;
        // Open reports failure by returning FALSE and filling the exception it was handed. The
        // constructor further down throws it instead.
        EXPECT_FALSE(file.Open(c.path.c_str(), c.flags, &error));
        EXPECT_EQ(error.m_cause, c.cause);
        EXPECT_EQ(error.m_lOsError, c.osError);
        EXPECT_EQ(error.m_strFileName, c.path.c_str());
        EXPECT_FALSE(file.IsOpen());
    }
    try {
        CFile missing((tempDir() + "/missing").c_str(), CFile::modeRead);
        FAIL();
    } catch (const CFileException& e) {
        char message[256];
        ASSERT_TRUE(e.GetErrorMessage(message, sizeof message));
        EXPECT_EQ(std::string(message), tempDir() + "/missing: the file was not found");
        // Five bytes hold four characters and the NUL. The message is cut to fit, and the call
        // still returns TRUE.
        char shortMessage[5];
        ASSERT_TRUE(e.GetErrorMessage(shortMessage, sizeof shortMessage));
        EXPECT_EQ(std::string(shortMessage), tempDir().substr(0, 4)) << "cut to the buffer, NUL included";
    }
    EXPECT_THROW(CFile::Remove((tempDir() + "/missing").c_str()), CFileException);
}

TEST(MfcFile, CreateTruncatesUnlessAskedNotTo) {
    const std::string path = tempDir() + "/data";
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        file.Write("0123456789", 10);
    }
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite);
        EXPECT_EQ(file.GetLength(), 10u);
        // Three back from the end of ten bytes is position 7, so the read below gets "789"
        // although it asks for 8. The zeroed buffer supplies the NUL for the string comparison.
        EXPECT_EQ(file.Seek(-3, CFile::end), 7u);
        char tail[8] = {};
        EXPECT_EQ(file.Read(tail, 8), 3u) << "a read stops at the end of the file";
        EXPECT_STREQ(tail, "789");
    }
    // Without modeNoTruncate the same file is emptied on opening.
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    EXPECT_EQ(file.GetLength(), 0u);
}

TEST(MfcMemFile, GrowsSeeksAndHandsOverItsBytes) {
    CMemFile file;
    file.Write("hello", 5);
    // Seeking past the end is allowed: the length is 5 and the position 8. The next write fills
    // bytes 5 to 7 with zeros and puts "!" at 8, which makes 9 bytes.
    EXPECT_EQ(file.Seek(8, CFile::begin), 8u);
    file.Write("!", 1);
    EXPECT_EQ(file.GetLength(), 9u);
    file.Seek(0, CFile::begin);
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 9u);
    // Both strings are given their length, because the zeros in the gap would end a C string after
    // "hello".
    EXPECT_EQ(std::string(buffer, 9), std::string("hello\0\0\0!", 9));
    EXPECT_EQ(file.Read(buffer, 1), 0u);
    try {
        // The position is 9 after the reads, so moving by -10 would land at -1, before the start.
        file.Seek(-10, CFile::current);
        FAIL();
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::badSeek);
    }
    // Detach moves the contents out and leaves the file empty.
    const std::vector<BYTE> bytes = file.Detach();
    EXPECT_EQ(bytes.size(), 9u);
    EXPECT_EQ(file.GetLength(), 0u);
}

} // namespace
