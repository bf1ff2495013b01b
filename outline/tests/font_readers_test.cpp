// Written fonts as independent readers see them: FreeType (ftlint, both interpreters, and the hinted
// outline), fontTools and FontForge.
#include "font_fixtures.h"
#include "font_readers.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace fixtures;

namespace {

struct Case {
    const char* name;
    FontSource source;
};

// Each call builds both fonts anew, one with hints and one without, so a test that loops over this
// list covers both kinds. The name also becomes the file name and the label in failure messages.
std::vector<Case> Cases() {
    return {{"hinted", HintedSymbolFont()}, {"plain", PlainSymbolFont()}};
}

TEST(FontReaders, FtlintLoadsAndHintsEveryGlyphWithBothInterpreters) {
    for (const Case& c : Cases()) {
        const auto path = TempPath(std::string(c.name) + ".ttf");
        WriteFont(c.source, path);
        // These are versions of FreeType's TrueType interpreter: 35 carries out hinting moves in
        // both directions, while 40 ignores most horizontal ones, so a fault in the hinting may
        // show in one alone.
        for (int version : {35, 40}) {
            for (int ppem : {12, 24, 48}) {
                const ReaderResult r = Ftlint(path, ppem, version);
                EXPECT_EQ(r.exitCode, 0) << c.name << " v" << version << "\n" << r.output;
                // A zero exit code is not enough: the reader must also have printed its success
                // text.
                EXPECT_NE(r.output.find("OK."), std::string::npos) << c.name << " v" << version << "\n"
                                                                   << r.output;
            }
        }
    }
}

TEST(FontReaders, FontToolsDecompilesEveryTableAndChecksum) {
    for (const Case& c : Cases()) {
        const auto path = TempPath(std::string(c.name) + ".ttf");
        WriteFont(c.source, path);
        const ReaderResult r = FontTools(path, 5);
        EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.output;
        EXPECT_NE(r.output.find("OK"), std::string::npos) << c.name << "\n" << r.output;
    }
}

TEST(FontReaders, FontForgeValidation) {
    for (const Case& c : Cases()) {
        const auto path = TempPath(std::string(c.name) + ".ttf");
        WriteFont(c.source, path);
        const ReaderResult r = FontForgeValidation(path);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        // The direction flag is masked out and so tolerated; any other flag left in the word fails
        // the test.
        EXPECT_EQ(ValidationFlags(r.output) & ~kWrongDirection, 0u) << c.name << "\n" << r.output;
    }
}

TEST(FontReaders, HintedOutlinesStayWithinOnePixelOfTheUnhinted) {
    const auto path = TempPath("hinted.ttf");
    WriteFont(HintedSymbolFont(), path);
    for (int version : {35, 40}) {
        FreeTypeFace face(path, version);
        ASSERT_TRUE(face.ok());
        // Space and capital X must lead to the same glyph, number 4, so two entries of the
        // character map are checked against one outline.
        for (FT_ULong code : {0x20ul, 0x58ul}) {
            const FT_UInt index = FT_Get_Char_Index(face.face(), code);
            ASSERT_EQ(index, 4u);
            for (int ppem = 12; ppem <= 48; ++ppem) {
                const auto hinted = OutlinePoints(face.face(), index, ppem, true);
                const auto plain = OutlinePoints(face.face(), index, ppem, false);
                ASSERT_EQ(hinted.size(), plain.size());
                // The fixed count also rules out two empty outlines, which would agree in size and
                // leave no point to measure.
                ASSERT_EQ(hinted.size(), 15u);
                // An anchored edge moves by at most half a pixel and a stem linked from it by at most another
                // half, each on 26.6 positions that are themselves rounded to 1/64.
                EXPECT_LE(LargestPointDistance(hinted, plain), 1.0 + 1.0 / 64)
                    << "v" << version << " at " << ppem;
            }
        }
    }
}

} // namespace
