#include "corvane/base/files.h"
#include "corvane/base/last_error.h"
#include "corvane/base/module.h"
#include "corvane/base/text.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string tempFolder() {
    return std::getenv("TMPDIR");
}

TEST(TempFiles, TempPathEndsInASeparatorAndReportsItsSize) {
    const std::string expected = tempFolder() + "/";
    EXPECT_EQ(GetTempPathA(0, nullptr), expected.size() + 1);
    char small[4];
    EXPECT_EQ(GetTempPathA(sizeof small, small), expected.size() + 1);
    char path[MAX_PATH];
    ASSERT_EQ(GetTempPathA(MAX_PATH, path), expected.size());
    EXPECT_EQ(std::string(path), expected);
}

TEST(TempFiles, NewNamesAreCreatedExclusivelyAndPrivately) {
    char path[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, path), 0u);
    std::set<std::string> names;
    for (int i = 0; i < 20; ++i) {
        char name[MAX_PATH];
        const UINT number = GetTempFileNameA(path, "yrvlong", 0, name);
        ASSERT_NE(number, 0u);
        const std::string file(name);
        char expectedTail[16];
        std::snprintf(expectedTail, sizeof expectedTail, "yrv%X.tmp", number);
        EXPECT_EQ(file, std::string(path) + expectedTail);
        struct stat info {};
        ASSERT_EQ(stat(name, &info), 0);
        EXPECT_EQ(info.st_size, 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        names.insert(file);
    }
    EXPECT_EQ(names.size(), 20u);
}

TEST(TempFiles, AGivenNumberOnlyFormsTheName) {
    char name[MAX_PATH];
    const std::string folder = tempFolder();
    EXPECT_EQ(GetTempFileNameA(folder.c_str(), "~~~", 0x1A2B, name), 0x1A2Bu);
    EXPECT_EQ(std::string(name), folder + "/~~~1A2B.tmp");
    EXPECT_FALSE(fs::exists(name));
    // A folder written with a backslash still works.
    ASSERT_NE(GetTempFileNameA((folder + "\\").c_str(), "ext", 0, name), 0u);
    EXPECT_TRUE(fs::exists(corvane::fileSystemPath(name)));
    EXPECT_EQ(GetTempFileNameA("/no/such/folder", "x", 0, name), 0u);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(Files, SystemFolderAndShortNames) {
    char folder[MAX_PATH];
    const std::string programFolder = *corvane::moduleFolder(nullptr);
    ASSERT_EQ(GetSystemDirectoryA(folder, MAX_PATH), programFolder.size());
    EXPECT_EQ(std::string(folder), programFolder);
    EXPECT_EQ(GetSystemDirectoryA(folder, 4), programFolder.size() + 1);
    // A variable that once named this folder for tests is not read.
    setenv("CORVANE_SYSTEM_DIR", "/opt/tools", 1);
    ASSERT_EQ(GetSystemDirectoryA(folder, MAX_PATH), programFolder.size());
    EXPECT_EQ(std::string(folder), programFolder);
    unsetenv("CORVANE_SYSTEM_DIR");

    char shortName[MAX_PATH];
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    ASSERT_EQ(GetShortPathNameA(self.c_str(), shortName, MAX_PATH), self.size());
    EXPECT_EQ(std::string(shortName), self);
    EXPECT_EQ(GetShortPathNameA(self.c_str(), shortName, 2), self.size() + 1);
    EXPECT_EQ(GetShortPathNameA("/no/such/file", shortName, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(Files, NamesCrossBetweenAnsiAndTheFileSystem) {
    EXPECT_EQ(corvane::fileSystemPath("dir\\Caf\xE9.dmk"), "dir/Caf\u00e9.dmk");
    // Every name the system may hand over crosses to ANSI text and back to the very same bytes; a name the
    // code page can write is its code-page text, as stored files have always held it.
    const struct {
        std::string system;
        std::string ansi;
    } cases[] = {
        {"/tmp/caf\u00e9 \u20ac.dmk", "/tmp/caf\xE9 \x80.dmk"},
        {"/home/\u041f\u0451\u0442\u0440.dmk", "/home/\x81\xD0\x9F\x81\xD1\x91\x81\xD1\x82\x81\xD1\x80.dmk"},
        {"\u039b\u03ad\u03be\u03b7.dmk", "\x81\xCE\x9B\x81\xCE\xAD\x81\xCE\xBE\x81\xCE\xB7.dmk"},
        {"/\u6587\u6863/\u7b7e\u540d.dmk",
         "/\x81\xE6\x96\x87\x81\xE6\xA1\xA3/\x81\xE7\xAD\xBE\x81\xE5\x90\x8D.dmk"},
        {"\U0001F600.dmk", "\x81\xF0\x9F\x98\x80.dmk"},
        {"caf\xE9.dmk", "caf\x8D\xE9.dmk"},       // a name that is not UTF-8 at all
        {"\xE2\x82.dmk", "\x8D\xE2\x8D\x82.dmk"}, // nor is a sequence cut short
        {"a\u0081b\u008D", "a\x81\xC2\x81"
                           "b\x81\xC2\x8D"}, // the bytes that announce escapes, as characters
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        EXPECT_EQ(corvane::ansiPath(c.system), c.ansi);
        EXPECT_EQ(corvane::fileSystemPath(c.ansi), c.system);
        // Widened character by character, as the wide calls receive ANSI names, the name still reaches
        // the same file; so does the name's own text.
        EXPECT_EQ(corvane::fileSystemPath(corvane::ansiToWide(c.ansi)), c.system);
        if (corvane::wideToUtf8(corvane::utf8ToWide(c.system)) == c.system) {
            EXPECT_EQ(corvane::fileSystemPath(corvane::utf8ToWide(c.system)), c.system);
        }
        // Folders and extensions are found in the ANSI text where they are in the name.
        EXPECT_EQ(c.ansi.substr(c.ansi.find_last_of("./") + 1),
                  corvane::ansiPath(c.system.substr(c.system.find_last_of("./") + 1)));
    }
    // Text that never was a system name converts through the code page, stray escape bytes included.
    EXPECT_EQ(corvane::fileSystemPath("a\x81"
                                      "b\x8D"),
              "a\u0081b\u008D");
}

TEST(TempFiles, ATempFolderNamedOutsideTheCodePageIsUsed) {
    const std::string folder =
        tempFolder() + "/\u0412\u0440\u0435\u043c\u0435\u043d\u043d\u044b\u0435 \u4e34\u65f6";
    fs::create_directories(folder);
    const std::string saved = tempFolder();
    setenv("TMPDIR", folder.c_str(), 1);
    char path[MAX_PATH] = {};
    const DWORD length = GetTempPathA(MAX_PATH, path);
    char name[MAX_PATH] = {};
    const UINT number = GetTempFileNameA(path, "ink", 0, name);
    setenv("TMPDIR", saved.c_str(), 1);
    ASSERT_EQ(length, corvane::ansiPath(folder).size() + 1);
    EXPECT_EQ(corvane::fileSystemPath(path), folder + "/");
    ASSERT_NE(number, 0u);
    EXPECT_EQ(fs::path(corvane::fileSystemPath(name)).parent_path(), fs::path(folder));
    EXPECT_TRUE(fs::is_regular_file(corvane::fileSystemPath(name)));
}

// A temporary folder whose ANSI name is longer than 260 bytes: GetTempFileNameA, bound to its MAX_PATH
// buffer, refuses it before making anything, and createTempFile makes the file there.
TEST(TempFiles, AFolderOfAnyLengthTakesTemporaryFiles) {
    std::string folder = tempFolder() + "/";
    for (int i = 0; i < 70; ++i)
        folder += "\u6587";
    fs::create_directories(folder);
    const std::string ansi = corvane::ansiPath(folder);
    ASSERT_GT(ansi.size(), MAX_PATH);
    char name[MAX_PATH];
    EXPECT_EQ(GetTempFileNameA(ansi.c_str(), "ink", 0, name), 0u);
    EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
    EXPECT_TRUE(fs::is_empty(folder));
    const std::string made = corvane::createTempFile(ansi, "yrv");
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(fs::path(corvane::fileSystemPath(made)).parent_path(), fs::path(folder));
    EXPECT_TRUE(fs::path(corvane::fileSystemPath(made)).filename().string().starts_with("yrv"));
    struct stat info {};
    ASSERT_EQ(stat(corvane::fileSystemPath(made).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(corvane::createTempFile("/no/such/folder", "x"), "");
}

// A file read whole only when it is a regular one within the limit: anything else is refused before it is
// read, with the reason in words.
TEST(Files, OnlyARegularFileWithinTheLimitIsReadWhole) {
    const std::string folder = tempFolder() + "/regular";
    fs::create_directory(folder);
    const std::string small = folder + "/small";
    std::ofstream(small) << "twelve bytes";
    const std::string sparse = folder + "/sparse";
    std::ofstream(sparse) << "x";
    ASSERT_EQ(::truncate(sparse.c_str(), off_t(2) << 30), 0);
    const std::string pipe = folder + "/pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        std::string path;
        size_t limit;
        std::optional<std::string> read;
        const char* why;
    } cases[] = {
        {small, 12, "twelve bytes", ""},
        {small, 11, std::nullopt, "it is larger than 11 bytes"},
        {sparse, 1u << 20, std::nullopt, "it is larger than 1048576 bytes"},
        {folder, 1u << 20, std::nullopt, "it is a folder"},
        {"/dev/zero", 1u << 20, std::nullopt, "it is not a regular file"},
        {pipe, 1u << 20, std::nullopt, "it is not a regular file"}, // no writer: must not wait for one
        {folder + "/missing", 1u << 20, std::nullopt, "No such file or directory"},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(corvane::readRegularFile(c.path, c.limit, why), c.read) << c.path;
        EXPECT_EQ(why, c.why) << c.path;
    }
}

TEST(Files, ReplaceFileKeepsModeAndLeavesNothingBehind) {
    const std::string folder = tempFolder() + "/replace";
    fs::create_directory(folder);
    const std::string path = folder + "/settings.ini";
    std::ofstream(path) << "old";
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(corvane::replaceFile(path, "new contents"));
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new contents");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    EXPECT_FALSE(corvane::replaceFile("/no/such/folder/x", "y"));
}

} // namespace
