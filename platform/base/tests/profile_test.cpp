#include "corvane/base/folders.h"
#include "corvane/base/last_error.h"
#include "corvane/base/profile.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>

namespace fs = std::filesystem;

namespace {

std::string iniPath() {
    return corvane::configFolder() + "/CorvaEd.INI";
}

void writeIni(const std::string& text) {
    fs::create_directories(corvane::configFolder());
    std::ofstream(iniPath(), std::ios::binary) << text;
}

std::string readIni() {
    std::ifstream in(iniPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string getString(const char* section, const char* key, const char* fallback = "fallback") {
    char buffer[64];
    GetPrivateProfileStringA(section, key, fallback, buffer, sizeof buffer, "CorvaEd.INI");
    return buffer;
}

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
    for (const auto& c : cases)
        EXPECT_EQ(getString(c.section, c.key), c.expected) << c.section << "/" << c.key;
    EXPECT_EQ(getString("Settings", "Missing", "trailing   "), "trailing");

    struct IntCase {
        const char* key;
        INT expected;
    };
    const IntCase ints[] = {{"Number", 42}, {"Negative", -7}, {"Hex", 31},
                            {"Word", 0},    {"Empty", 0},     {"Missing", 99}};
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
    const Case cases[] = {
        {"fallback", "fallback"}, {"SENTINEL", "\x01missing"}, {"empty", ""}, {"quotedEmpty", ""},
        {"blanks", ""},           {"absent", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(corvane::readProfileValue("s", c.key, "CorvaEd.INI"), c.expected) << c.key;
    EXPECT_EQ(corvane::readProfileValue("Nowhere", "fallback", "CorvaEd.INI"), std::nullopt);
    EXPECT_EQ(corvane::readProfileValue("S", nullptr, "CorvaEd.INI"), std::nullopt);
}

TEST(Profile, ListsAndCutTexts) {
    writeIni(kSample);
    char buffer[64];
    const DWORD sections =
        GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof buffer, "CorvaEd.INI");
    EXPECT_EQ(std::string(buffer, sections + 1), std::string("Settings\0Recent File List\0", 27));
    const DWORD keys =
        GetPrivateProfileStringA("recent file list", nullptr, "", buffer, sizeof buffer, "CorvaEd.INI");
    EXPECT_EQ(std::string(buffer, keys + 1), std::string("File1\0", 7));

    char small[6];
    EXPECT_EQ(GetPrivateProfileStringA("Settings", "Word", "", small, 3, "CorvaEd.INI"), 2u);
    EXPECT_STREQ(small, "ab");
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "", small, sizeof small, "CorvaEd.INI"), 4u);
    EXPECT_EQ(std::string(small, 6), std::string("Sett\0\0", 6));
}

TEST(Profile, WritesKeepTheRestOfTheFile) {
    // A new file in the configuration folder.
    fs::remove(iniPath());
    ASSERT_TRUE(WritePrivateProfileStringA("Settings", "Width", "640", "CorvaEd.INI"));
    EXPECT_EQ(readIni(), "[Settings]\nWidth=640\n");

    writeIni("; keep me\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    ASSERT_TRUE(WritePrivateProfileStringA("a", "X", "10", "CorvaEd.INI"));    // replaced in place
    ASSERT_TRUE(WritePrivateProfileStringA("A", "new", "n", "CorvaEd.INI"));   // after the section's last key
    ASSERT_TRUE(WritePrivateProfileStringA("B", "y", nullptr, "CorvaEd.INI")); // key deleted
    ASSERT_TRUE(WritePrivateProfileStringA("C", "z", "3", "CorvaEd.INI"));     // new section at the end
    EXPECT_EQ(readIni(), "; keep me\r\n[A]\r\nx=10\r\nnew=n\r\n\r\n[B]\r\n[C]\r\nz=3\r\n");
    ASSERT_TRUE(WritePrivateProfileStringA("b", nullptr, nullptr, "CorvaEd.INI")); // section deleted
    EXPECT_EQ(readIni(), "; keep me\r\n[A]\r\nx=10\r\nnew=n\r\n\r\n[C]\r\nz=3\r\n");
    EXPECT_EQ(getString("A", "x"), "10");

    // A line break would write a line of its own.
    EXPECT_FALSE(WritePrivateProfileStringA("A", "x", "1\n[Evil]\nk=v", "CorvaEd.INI"));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(getString("Evil", "k"), "fallback");
    // No temporary file is left beside it.
    for (const auto& entry : fs::directory_iterator(corvane::configFolder()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("CorvaEd.INI.")) << entry.path();
}

TEST(Profile, AFileWithAFolderIsUsedWhereItIs) {
    const std::string path = std::string(std::getenv("TMPDIR")) + "\\own.ini";
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "v", path.c_str()));
    EXPECT_TRUE(fs::exists(std::string(std::getenv("TMPDIR")) + "/own.ini"));
    char buffer[8];
    GetPrivateProfileStringA("S", "k", "", buffer, sizeof buffer, path.c_str());
    EXPECT_STREQ(buffer, "v");
}

} // namespace
