// The file commands: File New with its blank bitmap, File Open, the recent files, the scanned image, and
// what each leaves behind: no temporary file, no stray recent entry, no pointer to a document that is gone.
#include "bitmap_stage/bmp_doc.h"
#include "corvane/base/files.h"
#include "corvane/base/profile.h"
#include "corvane/com/memory.h"
#include "corvane/testing/scripted_runner.h"
#include "corvane/ui/document.h"
#include "corvane/ui/frame.h"
#include "corvane/ui/view.h"
#include "deep_temp_folder.h"
#include "editor_fixture.h"
#include "frame/resource_ids.h"

#include <QWidget>
#include <cstring>
#include <fstream>

namespace corvane::testing {
namespace {

// The tests look at three places that must agree after each command: the app's current document
// and bitmap, the recent list in memory and in the profile, and the files left on disk.
class FileCommands : public EditorTest {
protected:
    std::filesystem::path Profile() const {
        return std::filesystem::path(std::getenv("CORVANE_CONFIG_DIR")) / "CorvaEd.INI";
    }
    // This counts the live list; tests that care about what was stored read a second list from the
    // profile.
    int RecentCount() const { return app->m_pRecentFileList->GetCount(); }
    // Opens `path` through File Open.
    void Open(const std::filesystem::path& path, ScriptedRunner& runner) {
        // The chooser's answer has to be waiting before the command runs. A failed ASSERT leaves
        // only this helper, so callers still check the document themselves.
        runner.ExpectFile(path.string());
        ASSERT_TRUE(frame->RouteCommand(ID_FILE_OPEN));
    }
};

// A packed DIB: the 40-byte header, `colors` table entries and the rows of an image of `bits` per pixel.
HGLOBAL PackedDib(int width, int height, int bits, int colors) {
    // Rows are padded to 32 bits: 64 pixels at 1 bit and 16 pixels at 4 bits both take 8 bytes.
    const int rowBytes = (width * bits + 31) / 32 * 4;
    // A 64 x 16 image with two colours takes 40 + 8 + 8 * 16 = 176 bytes. Unlike a BMP file, a
    // packed DIB has no 14-byte file header in front.
    const SIZE_T size = 40 + 4 * SIZE_T(colors) + SIZE_T(rowBytes) * height;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    auto* bytes = static_cast<BYTE*>(GlobalLock(block));
    // Zeroing first matters because only the fields that differ from zero are written below; it
    // also makes table entry 0 black.
    std::memset(bytes, 0, size);
    const auto put32 = [&](int at, DWORD value) { std::memcpy(bytes + at, &value, 4); };
    put32(0, 40);
    put32(4, DWORD(width));
    put32(8, DWORD(height));
    // Planes and bits per pixel are 16-bit fields; writing the low byte is enough, since the high
    // one is already zero.
    bytes[12] = 1;
    bytes[14] = BYTE(bits);
    put32(32, DWORD(colors));
    // Only entry 1 becomes white, so `colors` must be at least 2, or the entry would lie in the
    // pixel rows and be overwritten by the fill that follows.
    put32(40 + 4, 0x00FFFFFF); // ink black, background white
    // A stripe of ink in the middle row.
    std::memset(bytes + 40 + 4 * colors, 0xFF, SIZE_T(rowBytes) * height);
    // Zero bits select entry 0, black. With a height of 16 this is stored row 8, which is image
    // row 16 - 1 - 8 = 7 because rows are stored bottom-up.
    std::memset(bytes + 40 + 4 * colors + SIZE_T(rowBytes) * (height / 2), 0x00, SIZE_T(rowBytes));
    GlobalUnlock(block);
    // The block passes to the caller unlocked; the tests give it to OpenScannedImage, which frees
    // it.
    return block;
}

TEST_F(FileCommands, FileNewOpensABlankBitmapAndLeavesNoTemporaryFile) {
    ScriptedRunner runner;
    // The handler is registered first and runs inside RouteCommand, while the dialog is up. The
    // size is changed from the proposed one so that the checks below cannot pass on the defaults.
    runner.ExpectDialog(IDD_NEW_BITMAP, [](ScriptedDialog& d) {
        EXPECT_EQ(d.Caption(), "New bitmap");
        EXPECT_EQ(d.Text(IDC_NEW_HEIGHT), "200");
        EXPECT_EQ(d.Text(IDC_NEW_WIDTH), "300");
        d.SetText(IDC_NEW_HEIGHT, "250");
        d.SetText(IDC_NEW_WIDTH, "400");
        d.Click(IDOK);
    });
    ASSERT_TRUE(frame->RouteCommand(ID_FILE_NEW));
    CBMPDoc* document = app->GetBitmapDocument();
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->IsTemporary());
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(document->GetTitle(), "untitled- Bitmap View");
    const CMonoDib* image = app->GetCurrentBitmap();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 400);
    EXPECT_EQ(image->GetHeight(), 250);
    EXPECT_FALSE(image->IsBlack(100, 100));
    EXPECT_EQ(app->GetBitmapSize(), CSize(400, 250));
    EXPECT_TRUE(TempFiles().empty());
    EXPECT_EQ(RecentCount(), 0) << "the temporary file never stays in the recent list";
    // A fresh list read from the profile shows that the temporary name was not stored either,
    // which the count in memory alone would not reveal.
    CRecentFileList stored(ID_FILE_MRU_FILE1, "Recent File List", "File%d", 4);
    stored.ReadList();
    EXPECT_EQ(stored.GetCount(), 0);
    // Opening a bitmap moves the frame from the start bar to the bar of the bitmap stage.
    EXPECT_FALSE(frame->m_startBar.IsWindowVisible());
    EXPECT_TRUE(frame->m_bitmapStageBar.IsWindowVisible());
    // The size chosen is proposed next time: the width under "NewBMPWidth", the height under
    // "Path_Parameter".
    EXPECT_EQ(GetPrivateProfileIntA("NewBMPWidth", "m_nWidth", 0, "CorvaEd.INI"), 400u);
    // The default of 0 makes a missing key fail instead of passing for a stored size.
    EXPECT_EQ(GetPrivateProfileIntA("Path_Parameter", "m_nHeight", 0, "CorvaEd.INI"), 250u);
    EXPECT_TRUE(runner.Done());
}

// A temporary folder whose name is longer than 260 bytes (as the registry and INI files carry it) still
// takes the blank bitmap's file: never the current folder.
TEST_F(FileCommands, FileNewWritesItsTemporaryFileIntoADeepTemporaryFolder) {
    // Declared first, so the deep folder outlives the runner and is still there for the checks at
    // the end.
    const DeepTempFolder deep;
    ScriptedRunner runner;
    runner.ExpectDialog(IDD_NEW_BITMAP, [&](ScriptedDialog& d) {
        // The app holds the path in its own narrow form, which must be converted before
        // std::filesystem can look it up.
        const std::string file = corvane::fileSystemPath(app->GetTempFilePath().str());
        EXPECT_EQ(std::filesystem::path(file).parent_path(), deep.path());
        // The file already exists while the dialog is open, so both OK and Cancel have to account
        // for removing it.
        EXPECT_TRUE(std::filesystem::exists(file));
        d.Click(IDOK);
    });
    ASSERT_TRUE(frame->RouteCommand(ID_FILE_NEW));
    EXPECT_TRUE(runner.Done());
    EXPECT_NE(app->GetBitmapDocument(), nullptr);
    EXPECT_TRUE(std::filesystem::is_empty(deep.path())) << "the temporary file is gone again";
    // A fallback to the current folder would leave a file with this prefix here.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::current_path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("yrv")) << entry.path();
}

TEST_F(FileCommands, NewBitmapProposesTheStoredSizeUntilTheProfileIsGone) {
    ScriptedRunner runner;
    // The values are written after SetUp has started the app, so the dialog must read them when
    // the command runs, not at start-up.
    WritePrivateProfileStringA("NewBMPWidth", "m_nWidth", "640", "CorvaEd.INI");
    WritePrivateProfileStringA("Path_Parameter", "m_nHeight", "480", "CorvaEd.INI");
    runner.ExpectDialog(IDD_NEW_BITMAP, [](ScriptedDialog& d) {
        EXPECT_EQ(d.Text(IDC_NEW_WIDTH), "640");
        EXPECT_EQ(d.Text(IDC_NEW_HEIGHT), "480");
        d.Click(IDCANCEL);
    });
    frame->RouteCommand(ID_FILE_NEW);
    EXPECT_EQ(app->GetBitmapDocument(), nullptr);
    EXPECT_TRUE(TempFiles().empty()) << "a cancelled New removes its temporary file";

    // Removing the file and seeing 300 and 200 again shows that the earlier sizes are not
    // remembered in memory.
    ASSERT_TRUE(std::filesystem::remove(Profile()));
    runner.ExpectDialog(IDD_NEW_BITMAP, [](ScriptedDialog& d) {
        EXPECT_EQ(d.Text(IDC_NEW_WIDTH), "300");
        EXPECT_EQ(d.Text(IDC_NEW_HEIGHT), "200");
        d.Click(IDCANCEL);
    });
    frame->RouteCommand(ID_FILE_NEW);
    EXPECT_TRUE(runner.Done());
}

TEST_F(FileCommands, OpenedFilesAreCheckedAndRefusalsLeaveNothingOpen) {
    const std::filesystem::path text = folder / "notes.bmp";
    // The stream is a temporary, so the text is flushed and the file closed before the command
    // reads it.
    std::ofstream(text) << "not a picture";
    const struct {
        std::filesystem::path path;
        std::string message;
    } cases[] = {
        {text, "Cannot load or file is not BMP type"},
        {folder / "empty.bmp", "Cannot load or file is not BMP type"},
    };
    // The table above holds only the path; the zero-length file has to exist before the loop, or
    // the case would test a missing file instead.
    std::ofstream(folder / "empty.bmp").close();
    for (const auto& c : cases) {
        ScriptedRunner runner;
        runner.ExpectFile(c.path.string());
        runner.ExpectMessageBox(c.message);
        ASSERT_TRUE(frame->RouteCommand(ID_FILE_OPEN));
        EXPECT_EQ(app->GetBitmapDocument(), nullptr) << c.message;
        EXPECT_EQ(app->GetCurrentBitmap(), nullptr) << c.message;
        // A refusal must also take away the child window, not just the document and its image.
        EXPECT_EQ(frame->MDIGetActive(), nullptr) << c.message;
        EXPECT_TRUE(runner.Done()) << c.message;
    }
}

// A picture named in any script opens through File Open and again from the recent files, which the profile
// keeps in the form the chooser handed the name over in; the window shows the name as it is.
TEST_F(FileCommands, NamesInAnyScriptOpenAndComeBackFromTheRecentFiles) {
    ScriptedRunner runner;
    // There are exactly four names because the recent list read below holds four entries; a fifth
    // would push out the first, which the last step reopens.
    const std::string names[] = {"\u041f\u0451\u0442\u0440", "\u039b\u03ad\u03be\u03b7", "\u6587\u6863",
                                 "\U0001F600"};
    std::vector<std::filesystem::path> opened;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        opened.push_back(Signature(name + ".bmp"));
        Open(opened.back(), runner);
        CBMPDoc* document = app->GetBitmapDocument();
        ASSERT_NE(document, nullptr);
        // The document keeps the converted form of the path, so the expected value goes through
        // the same conversion.
        EXPECT_EQ(document->GetPathName(), corvane::ansiPath(opened.back().string()));
        const QString shown = document->GetViews().front()->GetParentFrame()->GetSafeWidget()->windowTitle();
        EXPECT_TRUE(shown.contains(QString::fromStdString(name))) << shown.toStdString();
    }
    CRecentFileList stored(ID_FILE_MRU_FILE1, "Recent File List", "File%d", 4);
    stored.ReadList();
    ASSERT_EQ(stored.GetCount(), 4);
    // The newest file comes first: entry 0 is opened[3] and entry 3 is opened[0].
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(stored[i], corvane::ansiPath(opened[size_t(3 - i)].string()));
    // The oldest entry, chosen from the menu, opens its file.
    ASSERT_TRUE(frame->RouteCommand(ID_FILE_MRU_FILE1 + 3));
    ASSERT_NE(app->GetBitmapDocument(), nullptr);
    EXPECT_EQ(app->GetBitmapDocument()->GetPathName(), corvane::ansiPath(opened.front().string()));
    EXPECT_TRUE(runner.Done());
}

TEST_F(FileCommands, CancellingTheCloseKeepsTheDocumentAndStopsFileOpen) {
    ScriptedRunner runner;
    const auto first = Signature("first.bmp");
    Open(first, runner);
    CBMPDoc* document = app->GetBitmapDocument();
    ASSERT_NE(document, nullptr);
    // Setting the flag by hand brings up the save prompt without a real edit.
    document->SetModifiedFlag();
    runner.ExpectMessageBox("Save changes to first.bmp?", IDCANCEL);
    frame->RouteCommand(ID_FILE_OPEN); // no file chooser: the command stops
    // The same pointer shows that the document was kept, not closed and reopened.
    EXPECT_EQ(app->GetBitmapDocument(), document);
    EXPECT_TRUE(runner.Done());
    // The runner is gone by the time TearDown destroys the app, so nothing could answer another
    // save prompt then.
    document->SetModifiedFlag(FALSE);
}

TEST_F(FileCommands, ARecentFileOpensBesideADocumentWhoseCloseWasCancelled) {
    ScriptedRunner runner;
    const auto first = Signature("first.bmp");
    const auto second = Signature("second.bmp");
    // The order fixes the menu positions: first.bmp, opened last, is entry 0 and second.bmp is
    // entry 1.
    Open(second, runner);
    Open(first, runner);
    ASSERT_EQ(RecentCount(), 2);
    CBMPDoc* kept = app->GetBitmapDocument();
    ASSERT_NE(kept, nullptr);
    kept->SetModifiedFlag();
    // The same answer stops File Open, but a recent file goes on to open, which leaves two
    // documents at once.
    runner.ExpectMessageBox("Save changes to first.bmp?", IDCANCEL);
    ASSERT_TRUE(frame->RouteCommand(ID_FILE_MRU_FILE1 + 1)); // second.bmp
    CBMPDoc* opened = app->GetBitmapDocument();
    ASSERT_NE(opened, nullptr);
    ASSERT_NE(opened, kept) << "the recent file opens all the same";
    const CMonoDib* image = app->GetCurrentBitmap();
    EXPECT_EQ(image, opened->GetImage());

    // The kept document going later lets go only of what is its own.
    kept->SetModifiedFlag(FALSE);
    // The app now points at the other document, and closing this one must not clear those
    // pointers. `kept` is not used after this call, as closing may delete the document.
    kept->OnCloseDocument();
    EXPECT_EQ(app->GetBitmapDocument(), opened);
    EXPECT_EQ(app->GetCurrentBitmap(), image);
    EXPECT_TRUE(runner.Done());
}

TEST_F(FileCommands, AScannedImageOpensAsATemporaryDocumentAndItsBlockIsFreed) {
    HGLOBAL scan = PackedDib(64, 16, 1, 2);
    app->OpenScannedImage(scan);
    // The handle is used only to ask its size, and 0 means that it no longer names a block.
    EXPECT_EQ(GlobalSize(scan), 0u) << "the block is freed";
    CBMPDoc* document = app->GetBitmapDocument();
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->IsTemporary());
    EXPECT_TRUE(app->GetCurrentBitmap()->IsBlack(7, 10)); // stored rows run bottom-up
    // Image row 2 is stored row 13, outside the stripe, so the background is checked too.
    EXPECT_FALSE(app->GetCurrentBitmap()->IsBlack(2, 10));
    EXPECT_TRUE(TempFiles().empty());
    EXPECT_EQ(RecentCount(), 0);
}

TEST_F(FileCommands, AScanThatCannotBeOpenedStillFreesItsBlockAndRemovesItsFile) {
    ScriptedRunner runner;
    // One real entry is put in the recent list first, so that removing the failed scan's entry
    // could be caught taking the wrong one.
    const auto kept = Signature("kept.bmp");
    Open(kept, runner);
    ASSERT_EQ(RecentCount(), 1);

    // Sixteen colours: the document refuses it.
    HGLOBAL colours = PackedDib(16, 8, 4, 16);
    runner.ExpectMessageBox("Bitmap is not a black\\white file");
    app->OpenScannedImage(colours);
    EXPECT_EQ(GlobalSize(colours), 0u);
    EXPECT_TRUE(TempFiles().empty());
    // The document opened before is closed by now, so a refused scan leaves the app with none.
    EXPECT_EQ(app->GetBitmapDocument(), nullptr);
    ASSERT_EQ(RecentCount(), 1) << "a scan that did not open takes no recent entry away";
    EXPECT_EQ((*app->m_pRecentFileList)[0], kept.string());

    // A block that holds no DIB at all.
    HGLOBAL garbage = GlobalAlloc(GMEM_MOVEABLE, 12);
    // Twelve bytes are fewer than the 40-byte header, so this fails with the temp file message and
    // not with the document's refusal of its colours.
    runner.ExpectMessageBox("Temp File could not be opened\nPlease Contact your system manager.");
    app->OpenScannedImage(garbage);
    EXPECT_EQ(GlobalSize(garbage), 0u);
    EXPECT_TRUE(TempFiles().empty());
    EXPECT_TRUE(runner.Done());
}

} // namespace
} // namespace corvane::testing
