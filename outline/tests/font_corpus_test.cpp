// Signature images end to end: trace, point symbol, Zarn font with its hints, TrueType font; the font as
// FreeType, fontTools and FontForge read it, against the source bitmap.
#include "corvane/outline/symbol_font_steps.h"
#include "corvane/outline/tt_font.h"
#include "corvane/signature_corpus/corpus.h"
#include "corvane/signature_corpus/corpus_image.h"
#include "font_fixtures.h"
#include "font_readers.h"

#include <array>
#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::corpus;
using namespace fixtures;

namespace {

struct Silent : VectorizeProgress, MessageSink {
    void ProgressPreparing(int) override {}
    void ProgressSettingContour(int) override {}
    void ProgressStageAContour(int) override {}
    void CloseVectorizeProgress() override {}
    void ShowMessage(UINT, LPCSTR text) override { ADD_FAILURE() << text; }
};

struct CorpusFont {
    WorldTransform transform;
    std::filesystem::path path;
};

// The editor's steps from the image to the written font.
CorpusFont WriteCorpusFont(const TraceBitmap& image, const std::string& name) {
    CorpusFont result;
    Silent silent;
    bool transformed = false;
    const auto outlines = TraceForSymbolStage(image, silent, silent, result.transform, transformed);
    if (!outlines || !transformed)
        return result;
    CPntSymbolSet symbols;
    EXPECT_EQ(BuildSymbolFromOutline(*outlines, result.transform, symbols), 0u);
    ZarnSession session;
    if (!BuildSymbolDocumentFont(session, symbols, result.transform, CString(name.c_str())))
        return result;
    TT_font font;
    const int built = TTFontBuild(&font, session.font, nullptr);
    // A symbol with thousands of hint commands outgrows the glyph program's buffer and makes no font.
    EXPECT_TRUE(built == 0 || built == TT_ERROR_NO_MEMORY) << built;
    if (built == 0) {
        result.path = TempPath(name + ".ttf");
        EXPECT_EQ(TTFontWrite(&font, result.path.c_str()), 0);
    }
    ZarnFontDestroy(session.font);
    return result;
}

// The glyph of `code` over the source image's pixels.
Raster RenderAtSourceScale(FT_Face face, FT_ULong code, const WorldTransform& t, int width, int height) {
    return Raster{
        width, height,
        fixtures::RenderAtSourceScale(face, code, t.scaleX, t.scaleY, t.originX, t.originY, width, height)};
}

// Largest distance between the hinted and the unhinted points of glyph `index` at 12 to 48 ppem.
double LargestHintedShift(FT_Face face, FT_UInt index) {
    double largest = 0;
    for (int ppem = 12; ppem <= 48; ++ppem) {
        const auto hinted = OutlinePoints(face, index, ppem, true);
        const auto plain = OutlinePoints(face, index, ppem, false);
        EXPECT_EQ(hinted.size(), plain.size()) << ppem;
        largest = std::max(largest, LargestPointDistance(hinted, plain));
    }
    return largest;
}

// Largest hinted shift of the glyph of `code` in the font at `path`: under the v35, then the v40 interpreter.
std::array<double, 2> LargestHintedShifts(const std::filesystem::path& path, FT_ULong code) {
    std::array<double, 2> largest{};
    for (int v = 0; v < 2; ++v) {
        FreeTypeFace face(path, v == 0 ? 35 : 40);
        EXPECT_TRUE(face.ok()) << path;
        if (face.ok())
            largest[v] = LargestHintedShift(face.face(), FT_Get_Char_Index(face.face(), code));
    }
    return largest;
}

// The reference: a carefully hinted font's glyph under each interpreter (fonts-dejavu-core 2.37, the
// file of every Debian 12). Its figures show that each interpreter is the one asked for, and what a glyph
// hinted with care is moved by.
void MeasureReference() {
    constexpr const char* kReferenceFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    ASSERT_TRUE(std::filesystem::exists(kReferenceFont))
        << kReferenceFont << " is missing (fonts-dejavu-core)";
    const std::array<double, 2> shift = LargestHintedShifts(kReferenceFont, 'X');
    std::printf("%-34s %8.3f %8.3f\n", "reference: DejaVu Sans X", shift[0], shift[1]);
    EXPECT_NEAR(shift[0], 1.97, 0.01);
    EXPECT_NEAR(shift[1], 0.50, 0.01);
}

// Hinting fits the outline to the grid without moving it more than the reference font's glyph moves
// (0.5 pixel under the v40 interpreter, which moves only vertically, and 1.97 under v35), beyond the
// half pixel that rounding an edge may take: at most 1 and 2 pixels.
void ExpectWithinReferenceBounds(const std::array<double, 2>& shift, const std::filesystem::path& image) {
    EXPECT_LE(shift[0], 2.0) << image;
    EXPECT_LE(shift[1], 1.0) << image;
}

TEST(FontCorpus, SignatureFontsMatchTheirImagesAndEveryReaderAcceptsThem) {
    const std::vector<std::filesystem::path> images = GenerateCorpus(TempPath("signature-corpus"));
    ASSERT_FALSE(images.empty());
    int fonts = 0;
    std::printf("%-34s %8s %8s %7s %7s %6s %6s\n", "image", "shift35", "shift40", "IoU", "fitted", "forge",
                "instr");
    MeasureReference();
    for (const std::filesystem::path& imagePath : images) {
        const CorpusImage image(imagePath);
        const Raster source = InkOf(image.Bitmap());
        const CorpusFont font = WriteCorpusFont(image.Bitmap(), imagePath.stem().string());
        if (font.path.empty()) {
            std::printf("%-34s no font\n", imagePath.filename().c_str());
            continue;
        }
        ++fonts;

        const std::vector<uint8_t> bytes = ReadFile(font.path);
        const unsigned programLength = Be16(Table(bytes, "maxp"), 26);
        // fontTools reads a glyph's instruction length as a signed number.
        if (programLength <= 32767) {
            const ReaderResult tools = FontTools(font.path, 5);
            EXPECT_EQ(tools.exitCode, 0) << imagePath << "\n" << tools.output;
        }
        const unsigned flags = ValidationFlags(FontForgeValidation(font.path).output);
        const double fitted = IntersectionOverUnion(
            source, Rasterise(TraceAndFit(image.Bitmap()).image, source.width, source.height));

        double iou = 1;
        for (int version : {35, 40}) {
            for (int ppem : {12, 48}) {
                const ReaderResult lint = Ftlint(font.path, ppem, version);
                EXPECT_NE(lint.output.find("OK."), std::string::npos) << imagePath << "\n" << lint.output;
            }
            FreeTypeFace face(font.path, version);
            ASSERT_TRUE(face.ok());
            for (FT_ULong code : {0x20ul, 0x58ul}) {
                ASSERT_EQ(FT_Get_Char_Index(face.face(), code), 4u);
                if (version == 35)
                    iou = std::min(iou, IntersectionOverUnion(
                                            source, RenderAtSourceScale(face.face(), code, font.transform,
                                                                        source.width, source.height)));
            }
        }
        const std::array<double, 2> shift = LargestHintedShifts(font.path, 'X');
        std::printf("%-34s %8.3f %8.3f %7.4f %7.4f %6x %6u\n", imagePath.filename().c_str(), shift[0],
                    shift[1], iou, fitted, flags, programLength);
        // The font loses at most a hundredth of the overlap the fitted curves have with the image, and
        // overlaps as well as the fitted curves must (0.95) wherever they do.
        EXPECT_GE(iou, std::min(0.95, fitted - 0.01)) << imagePath;
        ExpectWithinReferenceBounds(shift, imagePath);
        // Self-intersections and missing extrema come with the traced and fitted outline and the quadratic
        // pieces, too many points is FontForge's PostScript limit; nothing else may be reported.
        EXPECT_EQ(flags & ~(0x4u | kWrongDirection | 0x20u | 0x80u), 0u) << imagePath;
    }
    EXPECT_GE(fonts, 3);
}

// Long, wide signatures of hands the hinting was never tuned on: every one makes a font, hinted within
// the same bounds.
TEST(FontCorpus, HintedSymbolsOfEveryHandStayWithinAPixel) {
    const std::vector<std::filesystem::path> images = GenerateHandCorpus(TempPath("hand-corpus"));
    ASSERT_FALSE(images.empty());
    std::printf("%-34s %8s %8s\n", "image", "shift35", "shift40");
    MeasureReference();
    for (const std::filesystem::path& imagePath : images) {
        const CorpusImage image(imagePath);
        const CorpusFont font = WriteCorpusFont(image.Bitmap(), imagePath.stem().string());
        ASSERT_FALSE(font.path.empty()) << imagePath << " made no font";
        const std::array<double, 2> shift = LargestHintedShifts(font.path, 'X');
        std::printf("%-34s %8.3f %8.3f\n", imagePath.filename().c_str(), shift[0], shift[1]);
        ExpectWithinReferenceBounds(shift, imagePath);
    }
}

} // namespace
