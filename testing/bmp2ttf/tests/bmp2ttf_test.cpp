// corvane-bmp2ttf on every corpus image and on files it must refuse: its fonts pass FreeType's ftlint and
// fontTools reads every table of them; each refusal names its stage in the exit status and says why, naming
// the file that stopped it.
#include "corvane/bitmap/dib.h"
#include "corvane/bitmap/mono_dib.h"
#include "corvane/signature_corpus/corpus.h"
#include "font_fixtures.h"
#include "font_readers.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace {

// The program's exit status and everything it printed.
fixtures::ReaderResult RunProgram(const std::vector<std::string>& argv) {
    return fixtures::RunReader(argv);
}

std::filesystem::path Work() {
    const std::filesystem::path folder = std::filesystem::path(std::getenv("TMPDIR")) / "bmp2ttf";
    std::filesystem::create_directories(folder);
    return folder;
}

TEST(Bmp2ttf, EveryCorpusImageGivesAFontTheReadersAcceptOrStopsAtTheFont) {
    const auto images = corvane::corpus::GenerateCorpus(Work() / "corpus");
    ASSERT_FALSE(images.empty());
    int fonts = 0;
    for (const std::filesystem::path& image : images) {
        SCOPED_TRACE(image.filename().string());
        const std::filesystem::path font = Work() / (image.stem().string() + ".ttf");
        const auto made = RunProgram({CORVANE_BMP2TTF, image.string(), font.string()});
        if (made.exitCode == 5) {
            // A symbol with thousands of hint commands outgrows the glyph program's buffer.
            EXPECT_EQ(made.output, "Cannot Allocate Memory\nFailed to create True Type Font\n Please contact "
                                   "support service\n");
            EXPECT_FALSE(std::filesystem::exists(font));
            continue;
        }
        ASSERT_EQ(made.exitCode, 0) << made.output;
        EXPECT_EQ(made.output, "");
        ++fonts;
        for (const int version : {35, 40})
            for (const int ppem : {12, 48}) {
                const auto lint = fixtures::Ftlint(font, ppem, version);
                EXPECT_NE(lint.output.find("OK."), std::string::npos) << lint.output;
            }
        // fontTools reads a glyph's instruction length as a signed number.
        if (fixtures::Be16(fixtures::Table(fixtures::ReadFile(font), "maxp"), 26) <= 32767) {
            const auto tools = fixtures::FontTools(font, 5); // glyph 0, three empty glyphs and the symbol
            EXPECT_EQ(tools.exitCode, 0) << tools.output;
        }
    }
    EXPECT_GE(fonts, 9);
}

TEST(Bmp2ttf, RefusalsNameTheirStage) {
    const std::filesystem::path text = Work() / "notes.bmp";
    std::ofstream(text) << "not a picture";
    const std::filesystem::path blank = Work() / "blank.bmp";
    {
        std::ostringstream file;
        corvane::WriteBlankBmp(file, 40, 30);
        const std::string bytes = file.str();
        CMonoDib image;
        ASSERT_EQ(image.ReadBmp(std::span(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size())),
                  corvane::BmpStatus::Ok);
        image.Invert(); // no ink at all
        std::ofstream out(blank, std::ios::binary);
        ASSERT_TRUE(image.WriteBmp(out));
    }
    // A file larger than any image the editor opens, that takes no room.
    const std::string sparse = (Work() / "sparse.bmp").string();
    std::ofstream(sparse) << "BM";
    ASSERT_EQ(::truncate(sparse.c_str(), off_t(2) << 30), 0);
    const std::string missing = (Work() / "missing.bmp").string();
    const std::string folder = Work().string();
    const std::string font = (Work() / "x.ttf").string();
    const std::string nowhere = (Work() / "no such folder" / "x.ttf").string();
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string message;
    } cases[] = {
        {{}, 1, "usage: corvane-bmp2ttf IMAGE.bmp FONT.ttf\n"},
        {{missing, font}, 2, "Failed to open document.\n" + missing + ": No such file or directory\n"},
        {{folder, font}, 2, "Failed to open document.\n" + folder + ": it is a folder\n"},
        {{"/dev/zero", font}, 2, "Failed to open document.\n/dev/zero: it is not a regular file\n"},
        {{sparse, font}, 2, "Failed to open document.\n" + sparse + ": it is larger than 129048576 bytes\n"},
        {{text.string(), font}, 2, "Cannot load or file is not BMP type\n"},
        {{blank.string(), font}, 3, " Bitmap is empty; you can't move to the next stage\n"},
        {{blank.string(), folder}, 5, "Missing or bad TrueType Font\n" + folder + ": it is a folder\n"},
        {{blank.string(), nowhere},
         5,
         "Missing or bad TrueType Font\n" + nowhere + ": its folder " + (Work() / "no such folder").string() +
             " does not exist\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv{CORVANE_BMP2TTF};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const auto run = RunProgram(argv);
        EXPECT_EQ(run.exitCode, c.status) << c.message;
        EXPECT_EQ(run.output, c.message);
    }
}

} // namespace
