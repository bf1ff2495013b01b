// The bitmap document: which opened files are temporary, which images it refuses, and the names a save
// gives the bitmap and both stages' titles.
#include "bitmap_stage/bmp_doc.h"
#include "corvane/testing/scripted_runner.h"
#include "corvane/ui/view.h"
#include "editor_fixture.h"
#include "frame/resource_ids.h"
#include "symbol_stage/zarn_sym_edit_doc.h"

#include <cstring>
#include <fstream>
#include <vector>

namespace corvane::testing {
namespace {

// Every test here opens its file through the real File Open command, so the chooser, the checks in
// the document and the app's pointers are exercised together.
class BitmapDocument : public EditorTest {
protected:
    // The path is queued before the command is routed, because the runner answers the chooser
    // while the command runs. The result is whatever document the app then holds, so callers check
    // for null before using it.
    CBMPDoc* Open(const std::filesystem::path& path, ScriptedRunner& runner) {
        runner.ExpectFile(path.string());
        frame->RouteCommand(ID_FILE_OPEN);
        return app->GetBitmapDocument();
    }
};

// A BMP file of `bits` per pixel with `colors` table entries; a negative `height` stores the rows top-down.
void WriteBmp(const std::filesystem::path& path, int width, int height, int bits, int colors) {
    // Rows are padded to whole 32-bit words: 60 pixels at 1 bit give (60 + 31) / 32 * 4 = 8 bytes,
    // at 4 bits 32 bytes.
    const int rowBytes = (width * bits + 31) / 32 * 4;
    // The pixels follow the 14-byte file header, the 40-byte info header and the colour table, so
    // two colours put them at 62 and sixteen at 118.
    const int offset = 14 + 40 + 4 * colors;
    // The size takes the absolute height because a top-down image passes a negative one. The 0xFF
    // fill leaves each one-bit pixel at index 1, white.
    std::vector<BYTE> file(size_t(offset + rowBytes * std::abs(height)), 0xFF);
    // Fields such as the one at offset 2 are not aligned for a 32-bit store, hence memcpy.
    const auto put32 = [&](size_t at, int32_t value) { std::memcpy(&file[at], &value, 4); };
    const auto put16 = [&](size_t at, int16_t value) { std::memcpy(&file[at], &value, 2); };
    file[0] = 'B', file[1] = 'M';
    put32(2, int32_t(file.size()));
    put32(6, 0);
    put32(10, offset);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    put16(26, 1);
    put16(28, int16_t(bits));
    put32(30, 0);
    put32(34, 0);
    put32(38, 0);
    put32(42, 0);
    put32(46, colors);
    put32(50, 0);
    for (int i = 0; i < colors; ++i)
        put32(size_t(54 + 4 * i), i == 0 ? 0 : 0x00FFFFFF);
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the caller opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

TEST_F(BitmapDocument, NamesEndingInTmpOrTMPAreTemporaryAndModified) {
    const struct {
        const char* name;
        bool temporary;
    } cases[] = {{"SCAN.TMP", true}, {"abc.tmp", true}, {"x.Tmp", false}};
    for (const auto& c : cases) {
        ScriptedRunner runner;
        // Signature writes the same valid BMP under each name, so only the ending can make the
        // difference; mixed case does not count.
        CBMPDoc* document = Open(Signature(c.name), runner);
        ASSERT_NE(document, nullptr) << c.name;
        EXPECT_EQ(bool(document->IsTemporary()), c.temporary) << c.name;
        EXPECT_EQ(bool(document->IsModified()), c.temporary) << c.name;
        // The expected "x" is fixed for the one case that is not temporary; another such case
        // needs its own title here.
        EXPECT_EQ(document->GetTitle(), c.temporary ? "untitled- Bitmap View" : "x- Bitmap View") << c.name;
        document->SetModifiedFlag(FALSE); // the next open closes it without asking
        EXPECT_TRUE(runner.Done()) << c.name;
    }
}

TEST_F(BitmapDocument, ImagesThatAreNotTwoColourOrStoredTopDownAreRefused) {
    const struct {
        const char* name;
        int height, bits, colors;
        const char* message; // empty: opens
    } cases[] = {
        {"sixteen.bmp", 40, 4, 16, "Bitmap is not a black\\white file"},
        // Two colours at four bits a pixel are refused as well: the image is read as one bit a pixel.
        {"two-of-four-bits.bmp", 40, 4, 2, "Bitmap is not a black\\white file"},
        {"two-colours.bmp", 40, 1, 2, ""},
        {"top-down.bmp", -40, 1, 2, "F"},
    };
    for (const auto& c : cases) {
        ScriptedRunner runner;
        const auto path = folder / c.name;
        WriteBmp(path, 60, c.height, c.bits, c.colors);
        runner.ExpectFile(path.string());
        if (*c.message)
            runner.ExpectMessageBox(c.message);
        frame->RouteCommand(ID_FILE_OPEN);
        CBMPDoc* document = app->GetBitmapDocument();
        EXPECT_EQ(document != nullptr, !*c.message) << c.name;
        // The top-down case runs after the one that opens, so it also shows that a refusal leaves
        // neither the previous document nor its bitmap behind.
        EXPECT_EQ(app->GetCurrentBitmap() != nullptr, !*c.message) << c.name;
        if (document)
            document->SetModifiedFlag(FALSE);
        EXPECT_TRUE(runner.Done()) << c.name;
    }
}

TEST_F(BitmapDocument, SavingAsNamesTheBitmapAndBothTitles) {
    ScriptedRunner runner;
    CBMPDoc* document = Open(Signature("first.bmp"), runner);
    ASSERT_NE(document, nullptr);
    // The bitmap's frame is made active first, so that the stage command is routed with this
    // document in front.
    frame->MDIActivate(document->GetViews().front()->GetParentFrame());
    ASSERT_TRUE(frame->RouteCommand(ID_NEXT_STAGE));
    ASSERT_NE(app->GetSymbolDocument(), nullptr);
    // The path is passed in directly and no chooser is scripted for the save.
    ASSERT_TRUE(document->DoSave((folder / "sig.bmp").string().c_str()));
    EXPECT_EQ(app->GetBitmapName()->str(), "sig");
    EXPECT_EQ(document->GetTitle(), "sig- Bitmap View");
    EXPECT_EQ(app->GetSymbolDocument()->GetTitle(), "sig- Zarn Symbol View");
    EXPECT_TRUE(std::filesystem::exists(folder / "sig.bmp"));
    EXPECT_TRUE(runner.Done());
}

} // namespace
} // namespace corvane::testing
