// The main frame: its stage bars made on first use, the line-width box and the profile, the hit test of
// its bars, the outline bar's view modes, and its certificate commands.
#include "corvane/base/profile.h"
#include "corvane/base/registry.h"
#include "corvane/engine/settings.h"
#include "corvane/engine/system_certificate.h"
#include "corvane/testing/scripted_runner.h"
#include "corvane/ui/dialog.h"
#include "corvane/ui/help.h"
#include "editor_fixture.h"
#include "frame/resource_ids.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace corvane::testing {
namespace {

// The tests drive the main frame that EditorTest supplies as `frame`, by calling its bar methods
// or routing menu commands, and read the outcome back from the windows, the CorvaEd.INI profile or
// the registry. Boxes, dialogs and file choices are answered by a ScriptedRunner. Its answers are
// queued before the command is routed, and Done() afterwards shows that they were used. ShowFrame
// comes first where a test depends on visibility, screen positions or focus.
class MainFrame : public EditorTest {
protected:
    void ShowFrame() {
        frame->ShowWindow(SW_SHOWMAXIMIZED);
        QCoreApplication::processEvents();
    }
};

TEST_F(MainFrame, StageBarsAreMadeOnFirstUseAndTheStartBarHidesThem) {
    ShowFrame();
    ASSERT_TRUE(frame->ShowBitmapStageBar(FALSE));
    ASSERT_TRUE(frame->ShowLineWidthBar(FALSE));
    ASSERT_TRUE(frame->ShowSymbolStageBar(FALSE));
    ASSERT_TRUE(frame->ShowSymbolEditBar(FALSE));
    EXPECT_EQ(frame->m_bitmapStageBar.GetCount(), 5);
    EXPECT_EQ(frame->m_symbolStageBar.GetItemID(1), ID_PREVIOUS_STAGE);
    // The line-width bar's buttons 0, 3, 4 and 5 are room for its box and gaps; the box sits in button 4.
    UINT id = 0, style = 0;
    // For a separator, GetButtonInfo returns in its last argument the width in pixels of the room,
    // not an image index, so the box in button 4 has 100 pixels.
    int width = 0;
    frame->m_lineWidthBar.GetButtonInfo(4, id, style, width);
    EXPECT_EQ(id, ID_LINE_WIDTH_COMBO);
    EXPECT_EQ(style, TBBS_SEPARATOR);
    EXPECT_EQ(width, 100);
    EXPECT_EQ(frame->m_lineWidthBar.m_comboBox.GetCount(), 4);
    frame->m_symbolEditBar.GetButtonInfo(0, id, style, width);
    EXPECT_EQ(id, ID_SYMBOL_EDIT_ROOM);
    EXPECT_EQ(width, 72);

    frame->ShowStartBar();
    EXPECT_TRUE(frame->m_startBar.IsWindowVisible());
    // The braced list needs one element type, and the line-width bar is of a class derived from
    // CToolBar, hence the cast.
    for (CToolBar* bar : {&frame->m_bitmapStageBar, static_cast<CToolBar*>(&frame->m_lineWidthBar),
                          &frame->m_symbolStageBar, &frame->m_symbolEditBar})
        EXPECT_FALSE(bar->IsWindowVisible());
    // Shown again, a bar is the same bar.
    QWidget* made = frame->m_bitmapStageBar.GetSafeWidget();
    frame->ShowBitmapStageBar(TRUE);
    // Comparing the widget pointers shows that ShowStartBar only hid the bar: one destroyed and
    // made again could still have the right buttons.
    EXPECT_EQ(frame->m_bitmapStageBar.GetSafeWidget(), made);
    EXPECT_TRUE(frame->m_bitmapStageBar.IsWindowVisible());
}

TEST_F(MainFrame, TheLineWidthComesFromTheBoxAndGoesIntoTheProfile) {
    // The stored number is an index into the box's four entries, whose widths are 1, 3, 6 and 9.
    // An index outside 0 to 3, or none at all, selects entry 0: "7" gives width 1, and 0 is
    // written back.
    const struct {
        const char* stored; // "combo_sel" when the bar is shown
        SHORT width;
        UINT written;
    } cases[] = {{nullptr, 1, 0}, {"0", 1, 0}, {"1", 3, 1}, {"2", 6, 2},
                 {"3", 9, 3},     {"7", 1, 0}, {"-1", 1, 0}};
    for (const auto& c : cases) {
        // A null value deletes the entry, which makes the first case a profile without a stored
        // choice.
        WritePrivateProfileStringA("Line_Width", "combo_sel", c.stored, "CorvaEd.INI");
        // The bar is made in the first round only, yet each later call must read the profile
        // again, or the width would stay that of the first case.
        frame->ShowLineWidthBar(FALSE);
        EXPECT_EQ(frame->GetLineWidth(), c.width) << (c.stored ? c.stored : "none");
        // The default of 99 is no valid index, so a missing entry cannot pass for a written 0.
        EXPECT_EQ(GetPrivateProfileIntA("Line_Width", "combo_sel", 99, "CorvaEd.INI"), c.written)
            << (c.stored ? c.stored : "none");
    }
}

TEST_F(MainFrame, HitTestsSeeOnlyBarsThatAreMadeAndShown) {
    ShowFrame();
    RECT start;
    frame->m_startBar.GetWindowRect(&start);
    EXPECT_FALSE(frame->HitTestControlBars({start.left + 2, start.top + 2}))
        << "the start bar does not count";
    // FALSE does not ask for a hidden bar: the hit test below finds the bar after this call.
    ASSERT_TRUE(frame->ShowSymbolEditBar(FALSE));
    // Pending layout events have to run before the rectangle is read, so that it is the bar's
    // settled place on the screen.
    QCoreApplication::processEvents();
    RECT edit;
    frame->m_symbolEditBar.GetWindowRect(&edit);
    const POINT inside{edit.left + 2, edit.top + 2};
    EXPECT_TRUE(frame->HitTestControlBars(inside));
    EXPECT_FALSE(frame->HitTestControlBars({edit.right + 500, edit.bottom + 500}));
    frame->HideSymbolEditBar();
    // The point is the one that hit before, so only the hiding of the bar can have changed the
    // answer.
    EXPECT_FALSE(frame->HitTestControlBars(inside));
    ASSERT_TRUE(frame->ShowOutlineBar(FALSE));
    QCoreApplication::processEvents();
    RECT outline;
    frame->GetOutlineBar()->GetWindowRect(&outline);
    EXPECT_TRUE(frame->HitTestControlBars({outline.left + 2, outline.top + 2}));
}

TEST_F(MainFrame, TheOutlineBarNamesTheViewMode) {
    ASSERT_TRUE(frame->ShowOutlineBar(FALSE));
    COutlineBar* bar = frame->GetOutlineBar();
    EXPECT_EQ(bar->GetDlgItem(IDC_OUTLINE_VIEW_MODE)->GetWindowTextString(), "Outline view");
    const char* const names[] = {"Horizontal Hints", "Vertical Hints", "Horizontal Guides", "Vertical Guides",
                                 "Outline view"};
    for (SHORT mode = 0; mode < 5; ++mode) {
        bar->SetViewMode(mode);
        EXPECT_EQ(bar->GetDlgItem(IDC_OUTLINE_VIEW_MODE)->GetWindowTextString(), names[mode]);
    }
    // The loop ended in mode 4. Starting from 1 tells a rejected 5, which keeps mode 1 and its
    // caption, from one that falls back to the outline view.
    bar->SetViewMode(1);
    bar->SetViewMode(5);
    EXPECT_EQ(bar->GetViewMode(), 1);
    EXPECT_EQ(bar->GetDlgItem(IDC_OUTLINE_VIEW_MODE)->GetWindowTextString(), "Vertical Hints");
    bar->ShowOutlineViewCaption();
    EXPECT_EQ(bar->GetDlgItem(IDC_OUTLINE_VIEW_MODE)->GetWindowTextString(), "Outline view");
}

TEST_F(MainFrame, KeyTargetsOutsideZeroToTwoAreIgnored) {
    // The order puts refused values after accepted ones: 5 and -1 must leave 2 in place, and 3
    // must leave 1.
    for (const int mode : {2, 5, -1, 1, 3, 0}) {
        const int before = frame->GetKeyTarget();
        frame->SetKeyTarget(mode);
        EXPECT_EQ(frame->GetKeyTarget(), mode >= 0 && mode <= 2 ? mode : before) << mode;
    }
}

TEST_F(MainFrame, AnX509IssuerCannotUpdateTheCertificateInFiles) {
    ScriptedRunner runner;
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Ostrel\\Corvane\\Imported System Certificate", &key),
        ERROR_SUCCESS);
    const BYTE imported = 1;
    // This single byte of 1 marks the issuer as an imported system certificate. It must be stored
    // before the command runs, because the command then stops at the message box without asking
    // for a file.
    ASSERT_EQ(RegSetValueExA(key, "Is System Certificate", 0, REG_BINARY, &imported, 1), ERROR_SUCCESS);
    RegCloseKey(key);
    runner.ExpectMessageBox([](const corvane::ui::MessageBoxRequest& box) {
        EXPECT_EQ(box.text, "Your editor certificate is set to X509 system certificate,\nYou can not update "
                            "inkmark's editor certificate with it.");
        return IDOK;
    });
    EXPECT_TRUE(frame->RouteCommand(ID_UPDATE_CERTIFICATE_IN_FILES));
    EXPECT_TRUE(runner.Done());
}

TEST_F(MainFrame, ThePrivateKeyChoiceStartsAtTheStoredPathAndACancelKeepsIt) {
    ScriptedRunner runner;
    ASSERT_TRUE(SetIssuerPrivateKeyPath("/keys/issuer.prk"));
    runner.ExpectFile([](corvane::ui::FileRequest& request) {
        EXPECT_TRUE(request.open);
        EXPECT_EQ(request.initialPath, "/keys/issuer.prk");
        // Returning false cancels the file choice, after which the stored path must be unchanged.
        return false;
    });
    EXPECT_TRUE(frame->RouteCommand(ID_SELECT_PRIVATE_KEY_FILE));
    CString path;
    ASSERT_TRUE(GetIssuerPrivateKeyPath(&path));
    EXPECT_EQ(path.str(), "/keys/issuer.prk");
    EXPECT_TRUE(runner.Done());
}

TEST_F(MainFrame, AFirstPressOfF1AsksForHelpAndLeavesTheMouseFree) {
    ShowFrame();
    // Requests are recorded in a list shared by the program, so it is emptied first and the count
    // of one below belongs to this key press.
    corvane::ui::ClearHelpRequests();
    frame->SetFocus();
    // The key goes to the widget with the focus, as a real press would, or to the frame's own
    // widget when nothing has the focus.
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : frame->GetSafeWidget();
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(focus, &f1);
    ASSERT_EQ(corvane::ui::HelpRequests().size(), 1u);
    EXPECT_EQ(corvane::ui::HelpRequests()[0].command, HELP_FINDER);
    EXPECT_EQ(CWnd::GetCapture(), nullptr) << "help mode ended with its key";
}

TEST_F(MainFrame, TheAboutBoxIsADialogOfItsOwnWithASmallerFontForItsText) {
    ScriptedRunner runner;
    runner.ExpectDialog(IDD_ABOUTBOX, [](ScriptedDialog& d) {
        EXPECT_EQ(d.Caption(), "About DMK Editor");
        LOGFONT font{};
        ASSERT_TRUE(d.Dialog().GetDlgItem(IDC_ABOUT_TEXT)->GetFont()->GetLogFont(&font));
        // A negative lfHeight gives the height of the characters without internal leading, here 11
        // pixels.
        EXPECT_EQ(font.lfHeight, -11);
        d.Click(IDOK);
    });
    EXPECT_TRUE(frame->RouteCommand(ID_APP_ABOUT));
    EXPECT_TRUE(runner.Done());
}

} // namespace
} // namespace corvane::testing
