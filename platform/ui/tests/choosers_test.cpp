// File, font and colour choosers through the modal runner; cursors.
#include "corvane/testing/scripted_runner.h"
#include "corvane/testing/test_fonts.h"
#include "corvane/ui/common_dialogs.h"
#include "corvane/ui/cursor.h"
#include "corvane/ui/dc.h"
#include "font_conversion.h"
#include "qt_bridge.h"

#include <QApplication>
#include <QCursor>
#include <QFontInfo>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using corvane::testing::ScriptedRunner;
using corvane::ui::FileRequest;
using corvane::ui::FontRequest;

namespace {

// Runs the file, font and colour dialogs without a user: a ScriptedRunner holds prepared answers,
// and DoModal has its request met by the next one. A callback answer checks the request, may
// change it, and returns true to accept or false to cancel, while a plain path stands for a user
// picking that name. Answers must be queued before DoModal, in the order the boxes will come. The
// file tests share one folder on disk. The font tests also call the QFont conversions directly,
// and the cursor test needs no script.
class Choosers : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::path(std::getenv("TMPDIR")) / "choosers";
        // Nothing here removes the folder, so a file written by one test is still there for the
        // next. No test may create other.txt or missing.txt in it: the first must raise no replace
        // question, and the second must be absent.
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "report.txt") << "old";
    }
    std::string at(const char* name) const { return (folder / name).string(); }
    std::filesystem::path folder;
};

// The first pick, report, becomes report.txt through the default extension. SetUp has written that
// file, so the replace question comes up, and IDNO sends the user back to pick again. The second
// pick becomes other.txt, which does not exist, so no further question is expected.
TEST_F(Choosers, SaveAddsTheDefaultExtensionAndAsksBeforeReplacing) {
    ScriptedRunner runner;
    runner.ExpectFile([&](FileRequest& request) {
        EXPECT_FALSE(request.open);
        EXPECT_EQ(request.filter, "TrueType Font(*.ttf)|*.ttf|Text (*.txt)|*.txt||");
        EXPECT_EQ(request.title, "Save TrueType Font...");
        request.chosenPath = at("report");
        request.filterIndex = 2;
        return true;
    });
    runner.ExpectMessageBox(at("report.txt") + " already exists.\nDo you want to replace it?", IDNO);
    runner.ExpectFile(at("other"));
    CFileDialog dialog(FALSE, "txt", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER,
                       "TrueType Font(*.ttf)|*.ttf|Text (*.txt)|*.txt||");
    dialog.m_ofn.lpstrTitle = "Save TrueType Font...";
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPathName(), at("other.txt"));
    EXPECT_EQ(dialog.GetFileName(), "other.txt");
    EXPECT_EQ(dialog.GetFileExt(), "txt");
    EXPECT_EQ(dialog.GetFileTitle(), "other");
    // The index set by the first pick is still 2, since the second answer gives a path and no
    // filter.
    EXPECT_EQ(dialog.m_ofn.nFilterIndex, 2u);
}

class RefusingDialog : public CFileDialog {
public:
    RefusingDialog() : CFileDialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST, "Text (*.txt)|*.txt||") {}

protected:
    // A nonzero return refuses the name. The first call makes checks 1 and returns TRUE, the
    // second makes it 2 and returns FALSE, so just the first name is turned down.
    BOOL OnFileNameOK() override { return ++checks == 1; }

public:
    int checks = 0;
};

// Both files exist, so OFN_FILEMUSTEXIST passes them and the refusal can come from the hook alone.
TEST_F(Choosers, HookRefusesANameAndTheUserPicksAgain) {
    std::ofstream(folder / "second.txt") << "x";
    ScriptedRunner runner;
    runner.ExpectFile(at("report.txt"));
    runner.ExpectFile(at("second.txt"));
    RefusingDialog dialog;
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.checks, 2);
    EXPECT_EQ(dialog.GetPathName(), at("second.txt"));
}

TEST_F(Choosers, OpeningAMissingFileIsRefusedWithItsMessage) {
    ScriptedRunner runner;
    runner.ExpectFile(at("missing.txt"));
    runner.ExpectMessageBox(at("missing.txt") + "\nFile not found.\nCheck the file name and try again.");
    // An empty path stands for the user cancelling, which ends the round of message and new pick
    // with IDCANCEL.
    runner.ExpectFile("");
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST, "Text (*.txt)|*.txt||");
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(Choosers, AHelpButtonShowsOnlyWhenAskedForWithItsTopic) {
    ScriptedRunner runner;
    std::vector<UINT> helpIds;
    for (int pick = 0; pick < 3; ++pick)
        runner.ExpectFile([&](FileRequest& request) {
            helpIds.push_back(request.helpId);
            return false;
        });
    CFileDialog withHelp(TRUE, nullptr, nullptr, OFN_SHOWHELP, "Text (*.txt)|*.txt||");
    withHelp.m_nIDHelp = 12330;
    CFileDialog flagOnly(TRUE, nullptr, nullptr, OFN_SHOWHELP, "Text (*.txt)|*.txt||");
    CFileDialog topicOnly(TRUE, nullptr, nullptr, 0, "Text (*.txt)|*.txt||");
    topicOnly.m_nIDHelp = 12330;
    for (CFileDialog* dialog : {&withHelp, &flagOnly, &topicOnly})
        EXPECT_EQ(dialog->DoModal(), IDCANCEL);
    // The topic gets through when both the flag and m_nIDHelp are set; either one without the
    // other gives 0.
    EXPECT_EQ(helpIds, (std::vector<UINT>{12330, 0, 0}));
}

LOGFONT captionFont() {
    // The zeroing matters: the tests compare the structure with memcmp, so the bytes of lfFaceName
    // after the name count too.
    LOGFONT lf{};
    lf.lfHeight = -15;
    lf.lfWidth = 0;
    lf.lfEscapement = 900;
    lf.lfOrientation = 900;
    lf.lfWeight = FW_BOLD;
    lf.lfItalic = 1;
    lf.lfCharSet = SYMBOL_CHARSET;
    lf.lfOutPrecision = OUT_TT_PRECIS;
    lf.lfQuality = 3;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    std::strcpy(lf.lfFaceName, "Arial");
    return lf;
}

TEST(FontChooser, LogFontRoundTripsUnchangedWhenTheUserKeepsIt) {
    const LOGFONT initial = captionFont();
    ScriptedRunner runner;
    runner.ExpectFont([](FontRequest& request) {
        EXPECT_EQ(request.color, RGB(255, 0, 0));
        EXPECT_TRUE(request.flags & CF_EFFECTS);
        return true;
    });
    CFontDialog dialog(&initial, CF_SCREENFONTS | CF_EFFECTS);
    dialog.m_cf.rgbColors = RGB(255, 0, 0);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    LOGFONT chosen;
    dialog.GetCurrentFont(&chosen);
    EXPECT_EQ(std::memcmp(&chosen, &initial, sizeof(LOGFONT)), 0);
    EXPECT_EQ(dialog.GetColor(), RGB(255, 0, 0));
    EXPECT_EQ(dialog.GetFaceName(), "Arial");
}

TEST(FontChooser, AChosenQtFontChangesOnlyWhatTheUserChanged) {
    corvane::ui::EnsureApplication();
    const LOGFONT initial = captionFont();
    LOGFONT merged = initial;
    QFont chosen = corvane::ui::toQFont(initial);
    // QFont has no place for an escapement or a charset, so these cannot be rebuilt from it. The
    // merge therefore works on the original LOGFONT and changes what differs.
    corvane::ui::mergeChosenFont(merged, chosen);
    EXPECT_EQ(std::memcmp(&merged, &initial, sizeof(LOGFONT)), 0) << "the same font back changes nothing";

    chosen.setWeight(QFont::Normal);
    chosen.setPixelSize(20);
    corvane::ui::mergeChosenFont(merged, chosen);
    EXPECT_EQ(merged.lfWeight, FW_NORMAL);
    // A negative lfHeight is an em height in pixels, so a pixel size of 20 becomes -20.
    EXPECT_EQ(merged.lfHeight, -20);
    LOGFONT rest = merged;
    rest.lfWeight = initial.lfWeight;
    rest.lfHeight = initial.lfHeight;
    EXPECT_EQ(std::memcmp(&rest, &initial, sizeof(LOGFONT)), 0) << "charset, escapement and face survive";
}

// A face the machine does not have is drawn in a fixed family chosen by the font's family and pitch, even
// when other fonts would come first in the matcher's order; a face the machine has is drawn as named. A font
// kept from memory (as an inkmark's is) is no face the machine has, even by its own family's name.
TEST(FontConversion, AFaceLeftToTheMapperIsDrawnInAFixedFamilyOfItsPitch) {
    corvane::ui::EnsureApplication();
    const std::vector<uint8_t> font = corvane::testing::MakeBlankGlyphFont("Aardvark Hand");
    const HANDLE handle = AddFontMemResourceEx(font.data(), DWORD(font.size()), nullptr, nullptr);
    ASSERT_NE(handle, nullptr);
    // DejaVu Serif is installed, so its name wins although FF_SWISS alone would give DejaVu Sans.
    // The other rows are settled by pitch and family: FIXED_PITCH or FF_MODERN gives the Mono
    // family, FF_ROMAN the Serif one. The last row names the font registered above and still gets
    // DejaVu Sans.
    const struct {
        const char* face;
        BYTE pitchAndFamily;
        const char* drawn;
    } cases[] = {
        {"", DEFAULT_PITCH | FF_DONTCARE, "DejaVu Sans"},
        {"", VARIABLE_PITCH | FF_SWISS, "DejaVu Sans"},
        {"", DEFAULT_PITCH | FF_ROMAN, "DejaVu Serif"},
        {"", FIXED_PITCH | FF_DONTCARE, "DejaVu Sans Mono"},
        {"", DEFAULT_PITCH | FF_MODERN, "DejaVu Sans Mono"},
        {"MS Shell Dlg", DEFAULT_PITCH | FF_DONTCARE, "DejaVu Sans"},
        {"Courier", FIXED_PITCH | FF_MODERN, "DejaVu Sans Mono"},
        {"DejaVu Serif", VARIABLE_PITCH | FF_SWISS, "DejaVu Serif"},
        {"Aardvark Hand", DEFAULT_PITCH | FF_DONTCARE, "DejaVu Sans"},
    };
    for (const auto& c : cases) {
        LOGFONT lf{};
        lf.lfHeight = -13;
        lf.lfPitchAndFamily = c.pitchAndFamily;
        std::strcpy(lf.lfFaceName, c.face);
        EXPECT_EQ(QFontInfo(corvane::ui::toQFont(lf)).family().toStdString(), c.drawn)
            << "'" << c.face << "' " << int(c.pitchAndFamily);
    }
    EXPECT_TRUE(RemoveFontMemResourceEx(handle));
}

TEST(ColourChooser, ReturnsThePickedColour) {
    ScriptedRunner runner;
    runner.ExpectColor([](corvane::ui::ColorRequest& request) {
        EXPECT_EQ(request.color, RGB(1, 2, 3));
        request.color = RGB(200, 100, 50);
        return true;
    });
    CColorDialog dialog(RGB(1, 2, 3));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetColor(), RGB(200, 100, 50));
}

TEST(Cursors, StandardCustomAndWaitCursors) {
    const HCURSOR cross = LoadCursor(nullptr, IDC_CROSS);
    ASSERT_NE(cross, nullptr);
    EXPECT_EQ(LoadCursor(nullptr, IDC_CROSS), cross);
    EXPECT_EQ(LoadCursor(nullptr, 999), nullptr);

    uint8_t andPlane[32 * 4], xorPlane[32 * 4];
    // An AND bit of 1 with an XOR bit of 0 leaves the screen as it is, so the cursor starts out
    // transparent. A row of 32 pixels takes 4 bytes, and clearing the top bit of the first byte
    // blackens the leftmost pixel of the top row.
    std::memset(andPlane, 0xFF, sizeof andPlane);
    std::memset(xorPlane, 0, sizeof xorPlane);
    andPlane[0] = 0x7F; // one black pixel at the hot spot
    const HCURSOR pen = CreateCursor(nullptr, 0, 0, 32, 32, andPlane, xorPlane);
    ASSERT_NE(pen, nullptr);
    corvane::ui::RegisterCursor(161, pen);
    EXPECT_EQ(LoadCursor(nullptr, 161), pen);
    SetCursor(pen);
    EXPECT_EQ(SetCursor(cross), pen);

    {
        // The override lasts as long as this object, so the end of the block is what takes it off
        // again.
        CWaitCursor wait;
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
