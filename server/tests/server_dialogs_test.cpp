// The server's small dialogs as the verbs and the sign flow open them: the signing mode with its
// descriptions, the message box whose texts the caller sets, and the control's display options under the
// server's template.
#include "corvane/testing/scripted_runner.h"
#include "message_box_dlg.h"
#include "server_resources.h"
#include "sign_mode_dlg.h"
#include "srv_display_options_dlg.h"

#include <gtest/gtest.h>

namespace {

using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;

// The tests share one pattern. A script for the expected dialog is queued with the runner first,
// then the real dialog runs through DoModal, and the script's callback stands in for the user by
// reading texts and clicking buttons. Values set before DoModal must show up in the callback, and
// whatever the callback clicks must come back from the dialog afterwards. Done is asked last, so
// that a dialog that was never opened also fails the test.
class ServerDialogsTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterServerResources(); }
};

TEST_F(ServerDialogsTest, SigningModeShowsTheOptionAndReturnsTheOneChosen) {
    struct Case {
        WORD option;
        int checked;
        const char* description;
        int click; // 0: none
        WORD returned;
    };
    // The options 0 and 7 lie outside 1 to 3 and fall back to the cell's value: the value button
    // is checked and 1 comes back, even though nobody clicked. The last two rows start from one
    // option and click another, so the answer has to come from the click and not from SetOption.
    const Case cases[] = {
        {0, CSignModeDlg::IDC_CELL_VALUE, "Sign only the value of each cell", 0, 1},
        {1, CSignModeDlg::IDC_CELL_VALUE, "Sign only the value of each cell", 0, 1},
        {2, CSignModeDlg::IDC_CELL_FORMULA, "Sign only the formula of each cell", 0, 2},
        {3, CSignModeDlg::IDC_CELL_BOTH, "Sign both value and formula of each cell", 0, 3},
        {7, CSignModeDlg::IDC_CELL_VALUE, "Sign only the value of each cell", 0, 1},
        {1, CSignModeDlg::IDC_CELL_VALUE, "Sign only the value of each cell", CSignModeDlg::IDC_CELL_BOTH, 3},
        {3, CSignModeDlg::IDC_CELL_BOTH, "Sign both value and formula of each cell",
         CSignModeDlg::IDC_CELL_FORMULA, 2},
    };
    for (const Case& c : cases) {
        // A new runner for each case keeps Done about this case's dialog alone.
        ScriptedRunner runner;
        runner.ExpectDialog(CSignModeDlg::IDD, [&](ScriptedDialog& dialog) {
            EXPECT_EQ(dialog.Caption(), "Signing Mode Options");
            EXPECT_TRUE(dialog.IsChecked(c.checked)) << c.option;
            EXPECT_EQ(dialog.Text(CSignModeDlg::IDC_DESCRIPTION), c.description) << c.option;
            // The description must follow the click at once, before OK. The clicking rows end in 2
            // or 3 only, so two texts are enough here; a row that clicks the value button would
            // need a third.
            if (c.click) {
                dialog.Click(c.click);
                EXPECT_EQ(dialog.Text(CSignModeDlg::IDC_DESCRIPTION),
                          c.returned == 2 ? "Sign only the formula of each cell"
                                          : "Sign both value and formula of each cell");
            }
            dialog.Click(IDOK);
        });
        CSignModeDlg dialog;
        dialog.SetOption(c.option);
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.GetOption(), c.returned) << c.option << " clicked " << c.click;
        EXPECT_TRUE(runner.Done());
    }
}

TEST_F(ServerDialogsTest, MessageBoxKeepsItsOwnTextsWhereTheCallerSetNone) {
    struct Case {
        const char* message;
        const char* ok;
        const char* cancel;
        const char* title;
        const char* shownMessage;
        const char* shownOk;
        const char* shownCancel;
        const char* shownTitle;
    };
    // The first row mixes set and empty texts, which shows that each text falls back by itself. In
    // the second row all four are empty and the template's own words remain, down to the
    // placeholder "Static".
    const Case cases[] = {
        {"Sign now?", "Sign as is", "", "", "Sign now?", "Sign as is", "Cancel", "Dialog"},
        {"", "", "", "", "Static", "OK", "Cancel", "Dialog"},
        {"m", "Yes", "No", "Asked", "m", "Yes", "No", "Asked"},
    };
    for (const Case& c : cases) {
        // Both answers run with the same texts, because a new label must not change a button's
        // result: "Yes" still ends the dialog with IDOK and "No" with IDCANCEL.
        for (int answer : {IDOK, IDCANCEL}) {
            ScriptedRunner runner;
            runner.ExpectDialog(CMessageBoxDlg::IDD, [&](ScriptedDialog& dialog) {
                EXPECT_EQ(dialog.Caption(), c.shownTitle);
                EXPECT_EQ(dialog.Text(CMessageBoxDlg::IDC_MESSAGE), c.shownMessage);
                EXPECT_EQ(dialog.Text(IDOK), c.shownOk);
                EXPECT_EQ(dialog.Text(IDCANCEL), c.shownCancel);
                dialog.Click(answer);
            });
            CMessageBoxDlg dialog;
            // The setters are called with empty strings too, so an empty text counts as one that
            // was not set.
            dialog.SetMessage(c.message);
            dialog.SetOkText(c.ok);
            dialog.SetCancelText(c.cancel);
            dialog.SetTitle(c.title);
            EXPECT_EQ(dialog.DoModal(), answer) << c.message;
            EXPECT_TRUE(runner.Done());
        }
    }
}

TEST_F(ServerDialogsTest, DisplayOptionsRunUnderTheServersTemplateWithItsTexts) {
    ScriptedRunner runner;
    // The template's number is the server's own, while the controls inside keep the identifiers of
    // CDisplayOptionsDlg.
    runner.ExpectDialog(CSrvDisplayOptionsDlg::IDD, [](ScriptedDialog& dialog) {
        EXPECT_EQ(dialog.Caption(), "Display Options");
        EXPECT_TRUE(dialog.IsChecked(CDisplayOptionsDlg::IDC_FONT_ONLY));
        EXPECT_EQ(dialog.Text(CDisplayOptionsDlg::IDC_DESCRIPTION),
                  "Display font only. Inkmark is hidden until verifying.");
        dialog.Click(CDisplayOptionsDlg::IDC_PREVIEW_ONLY);
        EXPECT_EQ(dialog.Text(CDisplayOptionsDlg::IDC_DESCRIPTION),
                  "Display only a graphic preview, try this option in case of double image.");
        dialog.Click(IDOK);
    });
    CSrvDisplayOptionsDlg dialog;
    dialog.m_mode = kDisplayFontOnly;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // OK writes the clicked choice back to m_mode, replacing the font-only mode it was opened
    // with.
    EXPECT_EQ(dialog.m_mode, kDisplayPreviewOnly);
    EXPECT_TRUE(runner.Done());
}

} // namespace
