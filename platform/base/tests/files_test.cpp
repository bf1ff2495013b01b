#include "corvane/base/files.h"
#include "corvane/base/last_error.h"
#include "corvane/base/module.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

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
    EXPECT_EQ(corvane::ansiPath("/tmp/caf\u00e9"), std::optional<std::string>("/tmp/caf\xE9"));
    EXPECT_EQ(corvane::ansiPath("/tmp/\u4e2d"), std::nullopt);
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
