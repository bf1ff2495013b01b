/*
 * Checks the Windows profile calls and corvane::readProfileValue against a real INI file: how
 * values are parsed, cut and listed, how a write changes the text, and when a file is refused
 * because of its owner, mode or links. writeIni puts exact text in place and readIni takes it back
 * without going through the calls under test, so the two sides check each other. Calls that name
 * just "CorvaEd.INI" reach the same file in the configuration folder, while the last test gives a
 * path with a folder.
 */
#include "corvane/base/folders.h"
#include "corvane/base/last_error.h"
#include "corvane/base/profile.h"
#include "corvane/testing/another_user.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::string iniPath() {
    return corvane::configFolder() + "/CorvaEd.INI";
}

// Creates the folder when it is missing and replaces the whole file, so a test does not depend on
// what stood there before.
void writeIni(const std::string& text) {
    fs::create_directories(corvane::configFolder());
    std::ofstream(iniPath(), std::ios::binary) << text;
}

std::string readIni() {
    std::ifstream in(iniPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The fallback differs from the sample values, which tells a missing key from an empty one. Texts
// of 64 characters or more would be cut by the buffer.
std::string getString(const char* section, const char* key, const char* fallback = "fallback") {
    char buffer[64];
    GetPrivateProfileStringA(section, key, fallback, buffer, sizeof buffer, "CorvaEd.INI");
    return buffer;
}

// Each line holds one parsing case: blanks around name and value, paired and unpaired quotes, an
// empty value, numbers with a tail, and a line without an equals sign that must not disturb the
// rest.
constexpr const char* kSample = "; settings\n"
                                "[Settings]\n"
                                "  Quoted = \"  kept blanks \"  \n"
                                "single='x'\n"
                                "Mixed=\"half\n"
                                "Empty=\n"
                                "Number= 42abc\n"
                                "Negative=-7\n"
                                "Hex=0x1F\n"
                                "Word=abc\n"
                                "no equals sign\n"
                                "\n"
                                "[Recent File List]\n"
                                "File1=C:\\docs\\a.dmk\n";

TEST(Profile, ReadsValuesAsWindowsDoes) {
    writeIni(kSample);
    struct Case {
        const char* section;
        const char* key;
        std::string expected;
    };
    const Case cases[] = {
        {"Settings", "Quoted", "  kept blanks "},
        {"SETTINGS", "quoted", "  kept blanks "},
        {"Settings", "single", "x"},
        {"Settings", "Mixed", "\"half"},
        {"Settings", "Empty", ""},
        {"Settings", "Missing", "fallback"},
        {"Nowhere", "Quoted", "fallback"},
        {"recent file list", "FILE1", "C:\\docs\\a.dmk"},
    };
    // Sections and keys match in any case. A pair of quotes is removed and the blanks inside it
    // stay, while a lone quote is part of the value. Empty gives "" and not the fallback, because
    // the key is there.
    for (const auto& c : cases)
        EXPECT_EQ(getString(c.section, c.key), c.expected) << c.section << "/" << c.key;
    // Trailing blanks are dropped from the fallback as well.
    EXPECT_EQ(getString("Settings", "Missing", "trailing   "), "trailing");

    struct IntCase {
        const char* key;
        INT expected;
    };
    // Reading stops at the first character that is no digit, so "42abc" gives 42, and 0x1F gives 1
    // * 16 + 15 = 31. A present value without a number gives 0; the default 99 is for a missing
    // key.
    const IntCase ints[] = {{"Number", 42}, {"Negative", -7}, {"Hex", 31},
                            {"Word", 0},    {"Empty", 0},     {"Missing", 99}};
    // The Windows call returns an unsigned number, so -7 has to be cast back before it is
    // compared.
    for (const auto& c : ints)
        EXPECT_EQ(INT(GetPrivateProfileIntA("Settings", c.key, 99, "CorvaEd.INI")), c.expected) << c.key;
}

TEST(Profile, APresentValueNeverReadsAsMissing) {
    // Whatever a value's text, even the caller's fallback, it reads as present; only a missing key or
    // section reads as absent.
    writeIni("[S]\n"
             "fallback=fallback\n"
             "sentinel=\x01missing\n"
             "empty=\n"
             "quotedEmpty=\"\"\n"
             "blanks=   \n");
    struct Case {
        const char* key;
        std::optional<std::string> expected;
    };
    // A reader that told absence by comparing the result with a fallback text would fail on the
    // first two rows, whose values look like such texts.
    const Case cases[] = {
        {"fallback", "fallback"}, {"SENTINEL", "\x01missing"}, {"empty", ""}, {"quotedEmpty", ""},
        {"blanks", ""},           {"absent", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(corvane::readProfileValue("s", c.key, "CorvaEd.INI"), c.expected) << c.key;
    EXPECT_EQ(corvane::readProfileValue("Nowhere", "fallback", "CorvaEd.INI"), std::nullopt);
    // A null key asks GetPrivateProfileStringA for a list of keys; here it reads as absent.
    EXPECT_EQ(corvane::readProfileValue("S", nullptr, "CorvaEd.INI"), std::nullopt);
}

TEST(Profile, ListsAndCutTexts) {
    writeIni(kSample);
    char buffer[64];
    const DWORD sections =
        GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof buffer, "CorvaEd.INI");
    // Each name ends in a NUL and one more NUL ends the list. The count leaves out that last one:
    // 9 + 17 = 26, so 27 bytes are compared.
    EXPECT_EQ(std::string(buffer, sections + 1), std::string("Settings\0Recent File List\0", 27));
    const DWORD keys =
        GetPrivateProfileStringA("recent file list", nullptr, "", buffer, sizeof buffer, "CorvaEd.INI");
    EXPECT_EQ(std::string(buffer, keys + 1), std::string("File1\0", 7));

    char small[6];
    // Room for 3 bytes holds two characters and the NUL, so "abc" is cut to "ab" and the count is
    // size - 1.
    EXPECT_EQ(GetPrivateProfileStringA("Settings", "Word", "", small, 3, "CorvaEd.INI"), 2u);
    EXPECT_STREQ(small, "ab");
    // A cut list still needs its two closing NULs, so 6 bytes leave room for 4 characters and the
    // count is size - 2.
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "", small, sizeof small, "CorvaEd.INI"), 4u);
    EXPECT_EQ(std::string(small, 6), std::string("Sett\0\0", 6));
}

TEST(Profile, WritesKeepTheRestOfTheFile) {
    // A new file in the configuration folder.
    fs::remove(iniPath());
    ASSERT_TRUE(WritePrivateProfileStringA("Settings", "Width", "640", "CorvaEd.INI"));
    EXPECT_EQ(readIni(), "[Settings]\nWidth=640\n");

    // The file now has CRLF line ends, and the lines added below must use them too, whereas the
    // new file above got plain LF.
    writeIni("; keep me\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    ASSERT_TRUE(WritePrivateProfileStringA("a", "X", "10", "CorvaEd.INI"));    // replaced in place
    ASSERT_TRUE(WritePrivateProfileStringA("A", "new", "n", "CorvaEd.INI"));   // after the section's last key
    ASSERT_TRUE(WritePrivateProfileStringA("B", "y", nullptr, "CorvaEd.INI")); // key deleted
    ASSERT_TRUE(WritePrivateProfileStringA("C", "z", "3", "CorvaEd.INI"));     // new section at the end
    // The new key went in before the blank line that closes section A. Section B lost its only key
    // but keeps its header.
    EXPECT_EQ(readIni(), "; keep me\r\n[A]\r\nx=10\r\nnew=n\r\n\r\n[B]\r\n[C]\r\nz=3\r\n");
    ASSERT_TRUE(WritePrivateProfileStringA("b", nullptr, nullptr, "CorvaEd.INI")); // section deleted
    EXPECT_EQ(readIni(), "; keep me\r\n[A]\r\nx=10\r\nnew=n\r\n\r\n[C]\r\nz=3\r\n");
    EXPECT_EQ(getString("A", "x"), "10");

    // A line break would write a line of its own.
    EXPECT_FALSE(WritePrivateProfileStringA("A", "x", "1\n[Evil]\nk=v", "CorvaEd.INI"));
    // The whole write is refused, so no part of the text may reach the file.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(getString("Evil", "k"), "fallback");
    // No temporary file is left beside it, and the file is the user's alone.
    for (const auto& entry : fs::directory_iterator(corvane::configFolder()))
        EXPECT_EQ(entry.path().filename(), "CorvaEd.INI") << entry.path();
    EXPECT_EQ(fs::status(iniPath()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// Settings another user could have written (the file, or the configuration folder holding it) read as
// missing, with a line that says why, and are never replaced by a write that would drop their other lines.
TEST(Profile, AProfileAnotherUserCouldHaveWrittenReadsAsMissingAndIsLeftAsItIs) {
    const fs::path folder = corvane::configFolder();
    // Makes a step that sets the mode of the file or of the folder holding it. Both values are
    // captured by copy, since the parameters are gone when the step runs.
    const auto chmodding = [](bool inFolder, mode_t mode) {
        return [=](const fs::path& ini) {
            return ::chmod((inFolder ? ini.parent_path() : ini).c_str(), mode) == 0;
        };
    };
    struct Case {
        const char* what;
        // false when the case cannot be set up: giving a file away takes root, as the tests have in CI
        std::function<bool(const fs::path& ini)> loosen;
        // Reading and writing go together: a file that is used takes the new section, and a
        // refused one gives the fallback and makes the write fail.
        bool used;
        // Permission bits of the INI path itself afterwards; a symbolic link shows 0777 on Linux.
        int modeAfter;
        // Text expected right after the folder's path in the message, so it starts with the file
        // name or with a colon when the folder is at fault.
        const char* says;
    };
    // What decides is the write bits for group and others, 022: 0644 has neither, 0666 has both.
    // Rows that expect 0644 without setting it rely on a umask of 022.
    const Case cases[] = {
        {"the user's own, left 0644, is tightened", chmodding(false, 0644), true, 0600, ""},
        {"the user's own, left 0666, is refused", chmodding(false, 0666), false, 0666,
         "/CorvaEd.INI: is writable by group or others (mode 0666)"},
        {"another user's", corvane::testing::giveToAnotherUser, false, 0644,
         "/CorvaEd.INI: is owned by user 4242, neither this user nor root"},
        {"a link to a file elsewhere",
         [](const fs::path& ini) {
             fs::rename(ini, ini.string() + "-elsewhere");
             fs::create_symlink(ini.string() + "-elsewhere", ini);
             return true;
         },
         false, 0777, "/CorvaEd.INI: is a link"},
        {"in a configuration folder others can write", chmodding(true, 0777), false, 0644,
         ": is writable by group or others (mode 0777)"},
        {"in a configuration folder that is a link",
         [](const fs::path& ini) {
             const fs::path configuration = ini.parent_path();
             fs::rename(configuration, configuration.string() + "-real");
             fs::create_directory_symlink(configuration.string() + "-real", configuration);
             return true;
         },
         false, 0644, ": is a link"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        std::error_code ignored;
        // Removes a link, or fails quietly on a full folder, which remove_all then clears. Without
        // this a row would start with the modes and links of the one before.
        fs::remove(folder, ignored); // a link left by the row before
        fs::remove_all(folder.string() + "-real", ignored);
        fs::remove_all(folder, ignored);
        writeIni("[Planted]\nk=his\n");
        if (!row.loosen(iniPath()))
            continue;
        ::testing::internal::CaptureStderr();
        const std::string read = getString("Planted", "k");
        const BOOL written = WritePrivateProfileStringA("Other", "k", "mine", "CorvaEd.INI");
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(read, row.used ? "his" : "fallback");
        EXPECT_EQ(written, row.used ? TRUE : FALSE);
        // readIni follows links, so for the link rows this also shows that the real file was left
        // alone.
        EXPECT_EQ(readIni(), row.used ? "[Planted]\nk=his\n[Other]\nk=mine\n" : "[Planted]\nk=his\n");
        struct stat info {};
        // lstat and not stat, so that a link in the file's place is seen itself and not what it
        // points to.
        EXPECT_EQ(::lstat(iniPath().c_str(), &info) == 0 ? int(info.st_mode & 0777) : -1, row.modeAfter);
        if (row.used)
            EXPECT_EQ(said, "");
        else
            EXPECT_NE(said.find("corvane: not using " + folder.string() + row.says), std::string::npos)
                << said;
    }
}

TEST(Profile, AFileWithAFolderIsUsedWhereItIs) {
    // The backslash must be taken as a folder separator: the file is looked for below under its
    // path with a slash.
    const std::string path = std::string(std::getenv("TMPDIR")) + "\\own.ini";
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "v", path.c_str()));
    EXPECT_TRUE(fs::exists(std::string(std::getenv("TMPDIR")) + "/own.ini"));
    char buffer[8];
    GetPrivateProfileStringA("S", "k", "", buffer, sizeof buffer, path.c_str());
    EXPECT_STREQ(buffer, "v");
}

} // namespace
