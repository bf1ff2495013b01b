// Writing the font for a new inkmark and saving it as a file: names, titles, temporary files.
#include "corvane/base/files.h"
#include "corvane/outline/font_file.h"
#include "corvane/outline/symbol_font_steps.h"
#include "deep_temp_folder.h"
#include "font_fixtures.h"
#include "test_pictures.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <set>

using namespace corvane;
using namespace fixtures;

namespace {

TEST(FontFile, UniqueNamesAndTitles) {
    std::set<std::string> names;
    for (int i = 0; i < 50; ++i) {
        const std::string name = UniqueFontName();
        ASSERT_EQ(name.size(), 39u);
        EXPECT_EQ(name.find_first_not_of("0123456789"), std::string::npos) << name;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 50u) << "names made within one second differ";
    EXPECT_EQ(InkmarkTitle("12345"), "Ambrel of 12345");
    EXPECT_EQ(InkmarkTitle("sign"), "Ambrel of Sign");
    // The name is what stands before the extension; with nothing before it, or with no extension
    // at all, the result is empty.
    EXPECT_EQ(FontNameFromFileName("sign.ttf"), "sign");
    EXPECT_EQ(FontNameFromFileName(".ttf"), "");
    EXPECT_EQ(FontNameFromFileName("abc"), "");
}

// Lists the temporary folder's direct entries. The set gives two listings the same order, which
// directory iteration does not promise, so they compare with ==.
std::set<std::filesystem::path> TempFiles() {
    std::set<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(TempPath("")))
        files.insert(entry.path());
    return files;
}

TEST(FontFile, InkmarkFontIsWrittenToANewTemporaryFile) {
    const auto before = TempFiles();
    const InkmarkFontFile font = WriteInkmarkFont(PlainSymbolFont(), nullptr);
    ASSERT_EQ(font.failure, "");
    EXPECT_EQ(font.fontName.size(), 39u);
    EXPECT_EQ(std::filesystem::path(font.path).filename().string().substr(0, 3), "~~~");
    const std::vector<uint8_t> bytes = ReadFile(font.path);
    ASSERT_GT(bytes.size(), 12u);
    const std::vector<uint8_t> name = Table(bytes, "name");
    // The name table's header is 6 bytes, with the start of the string storage at offset 4, and
    // its records take 12 bytes each. Bytes 8 and 10 of the second record, at 6 + 12, are the
    // string's length and its offset within the storage. The bytes are compared unconverted, so
    // this record must hold one byte a character.
    const std::string family(name.begin() + Be16(name, 4) + Be16(name, 6 + 12 + 10),
                             name.begin() + Be16(name, 4) + Be16(name, 6 + 12 + 10) + Be16(name, 6 + 12 + 8));
    EXPECT_EQ(family, font.fontName);
    // The file has to go before the second listing, or it would count as a difference from
    // `before`.
    std::filesystem::remove(font.path);

    FontSource unbuildable = PlainSymbolFont();
    // 20000 Zarn units are 40000 font units, beyond the 32767 that a glyph's signed 16-bit
    // coordinate holds.
    unbuildable.symbols[0].contours = {Polygon({{0, 0}, {20000, 0}, {0, 10}})};
    const InkmarkFontFile failed = WriteInkmarkFont(unbuildable, nullptr);
    EXPECT_EQ(failed.failure, kFontBuildFailure);
    EXPECT_EQ(failed.path, "");
    EXPECT_EQ(TempFiles(), before) << "no temporary file is made when the build fails";
}

// Folders whose names are longer than 260 bytes (as the suite's ANSI names carry them): the inkmark's font
// goes into such a temporary folder, and a font is saved into such a folder.
TEST(FontFile, FontsAreWrittenIntoFoldersOfAnyLength) {
    // The optional lets the object end right after the write instead of at the end of the test;
    // the folder's path is copied first because the check and the save below still use it.
    std::optional<DeepTempFolder> deep(std::in_place);
    const std::filesystem::path folder = deep->path();
    const InkmarkFontFile font = WriteInkmarkFont(PlainSymbolFont(), nullptr);
    deep.reset();
    EXPECT_EQ(font.failure, "");
    // `font.path` is in ANSI form and is turned back into a file-system path for the comparison;
    // the save below converts the other way.
    EXPECT_EQ(std::filesystem::path(corvane::fileSystemPath(font.path)).parent_path(), folder);

    const std::filesystem::path path = folder / "saved.ttf";
    EXPECT_EQ(
        SaveTrueTypeFont(PlainSymbolFont(), "saved.ttf", corvane::ansiPath(path.string()).c_str(), nullptr),
        "");
    EXPECT_GT(ReadFile(path).size(), 12u);
}

TEST(FontFile, SavingReplacesTheFileOnlyWhenTheFontIsComplete) {
    const auto path = TempPath("saved.ttf");
    std::filesystem::remove(path);
    ASSERT_EQ(SaveTrueTypeFont(PlainSymbolFont(), "my sig.ttf", path.c_str(), nullptr), "");
    const std::vector<uint8_t> saved = ReadFile(path);
    const std::vector<uint8_t> name = Table(saved, "name");
    EXPECT_NE(std::string(name.begin(), name.end()).find("My Sig"), std::string::npos);

    FontSource unbuildable = PlainSymbolFont();
    unbuildable.symbols[0].contours = {Polygon({{0, 0}, {20000, 0}, {0, 10}})};
    EXPECT_EQ(SaveTrueTypeFont(unbuildable, "my sig.ttf", path.c_str(), nullptr), kFontBuildFailure);
    // Equal bytes show that the failed build neither emptied nor replaced the earlier font.
    EXPECT_EQ(ReadFile(path), saved);
    EXPECT_EQ(SaveTrueTypeFont(PlainSymbolFont(), "x.ttf", "/nonexistent-folder/x.ttf", nullptr),
              kFontMissing);
}

} // namespace

namespace {

// One object serves as both the progress display and the message sink of the trace; a message
// shown through it fails the test.
struct Silent : VectorizeProgress, MessageSink {
    void ProgressPreparing(int) override {}
    void ProgressSettingContour(int) override {}
    void ProgressStageAContour(int) override {}
    void CloseVectorizeProgress() override {}
    void ShowMessage(UINT, LPCSTR text) override { ADD_FAILURE() << text; }
};

// The working Zarn font of a small traced ring.
ZarnSession RingSession() {
    corvane::testing::Picture ring(40, std::string(40, '.'));
    // Ink covers 8 to 31 both ways in a band 6 pixels wide: (8, 20) is ink through x < 14, while
    // (14, 14) meets none of the four conditions and starts the 12 pixel hole.
    for (int y = 8; y < 32; ++y)
        for (int x = 8; x < 32; ++x)
            if (y < 14 || y >= 26 || x < 14 || x >= 26)
                ring[size_t(y)][size_t(x)] = '#';
    Silent silent;
    WorldTransform transform;
    bool transformed = false;
    // The trace also fills `transform`, which the symbol and the font are then both built with.
    const auto outlines = TraceForSymbolStage(corvane::testing::ImageFrom(ring).Bitmap(), silent, silent,
                                              transform, transformed);
    ZarnSession session;
    CPntSymbolSet symbols;
    EXPECT_TRUE(outlines && transformed);
    EXPECT_EQ(BuildSymbolFromOutline(*outlines, transform, symbols), 0u);
    EXPECT_TRUE(BuildSymbolDocumentFont(session, symbols, transform, "ring"));
    // The caller has to release the session's font with ZarnFontDestroy.
    return session;
}

TEST(FontFile, TheWorkingZarnFontTakesTheFontsName) {
    ZarnSession session = RingSession();
    ASSERT_NE(session.font, nullptr);

    const InkmarkFontFile inkmark = WriteInkmarkFont(session.font, nullptr);
    ASSERT_EQ(inkmark.failure, "");
    EXPECT_EQ(std::string(ZarnFontGetName(session.font)), inkmark.fontName)
        << "the session shows the new name";
    const std::vector<uint8_t> bytes = ReadFile(inkmark.path);
    std::filesystem::remove(inkmark.path);
    EXPECT_EQ(Be16(Table(bytes, "maxp"), 4), 5) << "glyph 0, three empty glyphs and the symbol";
    EXPECT_GT(Table(bytes, "glyf").size(), 100u);

    const auto path = TempPath("sign.ttf");
    ASSERT_EQ(SaveTrueTypeFont(session.font, "sign.ttf", path.c_str(), nullptr), "");
    // The second write renames the same session font again, from the digits to the file's name
    // without its extension.
    EXPECT_EQ(std::string(ZarnFontGetName(session.font)), "sign");
    EXPECT_EQ(Be16(Table(ReadFile(path), "maxp"), 4), 5);
    ZarnFontDestroy(session.font);
}

} // namespace
