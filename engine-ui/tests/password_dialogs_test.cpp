// Changing an inkmark's password and showing the document data an inkmark signed.
#include "change_password_dlg.h"
#include "corvane/testing/scripted_runner.h"
#include "corvane/ui/help.h"
#include "corvane/ui/stock_icons.h"
#include "signed_data_dlg.h"

#include <QFontInfo>
#include <QWidget>
#include <gtest/gtest.h>
#include <optional>

using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;
using corvane::ui::HelpRequests;

namespace {

constexpr int kOld = CChangePasswordDlg::kOldPassword;
constexpr int kNew = CChangePasswordDlg::kNewPassword;
constexpr int kVerify = CChangePasswordDlg::kVerifyPassword;

// One row is one run of the dialog. An empty refusal means OK must close it, and then accepted is
// compared and focus is not read. With a refusal it is the other way round, so accepted can be
// null there.
struct ChangeCase {
    const char* what;
    const char* current;
    const char* old;
    const char* typed;
    const char* confirmed;
    std::optional<const char*> refusal; // the message, when OK is refused
    int focus;                          // refused: where the focus goes
    const char* accepted;               // accepted: the new password
};

TEST(ChangePassword, OkChecksTheOldPasswordTheLengthAndTheConfirmation) {
    // The length is counted after trimming: "  abcde  " is nine characters typed but five kept,
    // one short of six. The confirmation is compared as typed with the trimmed new password, so
    // "abcdef " twice fails ("abcdef" against "abcdef "), while " newpass " confirmed by "newpass"
    // passes and is stored without its blanks.
    const ChangeCase cases[] = {
        {"five letters in blanks", "", "", "  abcde  ", "  abcde  ",
         "The password must be at least six characters", kNew, nullptr},
        {"confirmed as typed with a blank", "", "", "abcdef ", "abcdef ",
         "The new and confirmed passwords are not match. Please type them again.", kVerify, nullptr},
        {"wrong old password", "secret1", "Secret1", "abcdef", "abcdef",
         "The Inkmark password you typed is incorrect", kOld, nullptr},
        {"no current password", "", "", "abcdef", "abcdef", std::nullopt, 0, "abcdef"},
        {"blanks around the new one", "secret1", "secret1", " newpass ", "newpass", std::nullopt, 0,
         "newpass"},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        CChangePasswordDlg dialog;
        dialog.SetCurrentPassword(c.current);
        ScriptedRunner runner;
        runner.ExpectDialog(CChangePasswordDlg::kTemplateId, [&](ScriptedDialog& d) {
            EXPECT_EQ(d.Caption(), "Change password");
            // The old password can be typed only when there is one to check, so the script fills
            // that edit in the same case only.
            EXPECT_EQ(d.IsEnabled(kOld), *c.current != 0);
            if (*c.current)
                d.SetText(kOld, c.old);
            d.SetText(kNew, c.typed);
            d.SetText(kVerify, c.confirmed);
            d.Click(IDOK);
            if (!c.refusal)
                return;
            // A refusal must leave the dialog open with the focus in the edit to correct. The
            // script then has to cancel, or DoModal would not return.
            EXPECT_TRUE(d.IsOpen());
            EXPECT_EQ(d.FocusId(), c.focus);
            d.Click(IDCANCEL);
        });
        // The box appears while DoModal runs, inside the click on OK, so its answer has to be
        // queued before that call.
        if (c.refusal)
            runner.ExpectMessageBox([&](const corvane::ui::MessageBoxRequest& box) {
                EXPECT_EQ(box.text, *c.refusal);
                EXPECT_EQ(box.caption, "Corvane Inkmark");
                EXPECT_TRUE(box.type & MB_ICONSTOP);
                return IDOK;
            });
        const INT_PTR result = dialog.DoModal();
        // A refused row ends with IDCANCEL whether or not a message came, so the result alone
        // would not show a missing box.
        EXPECT_TRUE(runner.Done());
        EXPECT_EQ(result, c.refusal ? IDCANCEL : IDOK);
        if (!c.refusal)
            EXPECT_EQ(std::string(dialog.GetNewPassword()), c.accepted);
    }
}

TEST(ChangePassword, EditsRefuseWhatTheCodePageLacksAndHelpOpensItsTopic) {
    CChangePasswordDlg dialog;
    ScriptedRunner runner;
    runner.ExpectDialog(CChangePasswordDlg::kTemplateId, [&](ScriptedDialog& d) {
        EXPECT_EQ(GetIconId(&d.Dialog()), 17000u);
        // The edit takes and returns single bytes: 0xE9 has to come back as that one byte and not
        // as the two bytes of its UTF-8 form.
        d.SetText(kNew, "abc\xE9"); // é, typed as ANSI text
        EXPECT_EQ(d.Text(kNew), "abc\xE9");
        // The requests are kept in a list outside the dialog, so it is emptied before the clicks
        // that are to be counted.
        corvane::ui::ClearHelpRequests();
        d.Click(IDHELP);
        d.Help(IDOK);
        d.Help(kNew);
        // Of the three requests for help the first and the last are checked: the Help button opens
        // the dialog's topic, the new-password edit a popup under its own control id. front and
        // back need a list that is not empty.
        ASSERT_FALSE(HelpRequests().empty());
        EXPECT_EQ(HelpRequests().front().command, HELP_CONTEXT);
        EXPECT_EQ(HelpRequests().front().data, 14100u);
        EXPECT_EQ(HelpRequests().back().command, HELP_CONTEXTPOPUP);
        EXPECT_EQ(HelpRequests().back().data, DWORD_PTR(kNew));
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST(SignedData, BreaksBecomeOneBlankAndLinesHoldThirtyNineCharacters) {
    const std::string line39(39, 'a');
    // A run of CR and LF turns into one blank, and one at the very start is dropped. The blank
    // does not count towards the 39 characters of a line: 38 letters, a break and "b" give 38
    // letters, a blank and "b", which is 39 counted characters in 40 places, and then the line
    // ends. A full line gets its CR LF even when no text follows.
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"\r\nabc", "abc"},
        {"ab\r\ncd", "ab cd"},
        {"ab\n\n\ncd", "ab cd"},
        {"ab\rcd\n", "ab cd "},
        {line39 + line39, line39 + "\r\n" + line39 + "\r\n"},
        {line39.substr(1) + "\r\n" + "b", line39.substr(1) + " b\r\n"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CSignedDataDlg::Wrapped(c.text), c.shown) << c.text;
}

TEST(SignedData, ShowsTheWrappedTextAndItsSizeWithBreaks) {
    CSignedDataDlg dialog;
    // 78 letters fill two lines of 39, and the final break leaves a blank on a third. The size
    // line counts the data as given, 78 + 2 = 80 bytes, not the wrapped text.
    dialog.SetText(CString(std::string(78, 'x') + "\r\n"));
    ScriptedRunner runner;
    runner.ExpectDialog(CSignedDataDlg::kTemplateId, [&](ScriptedDialog& d) {
        EXPECT_EQ(d.Caption(), "Document Inkmark data");
        EXPECT_EQ(d.Text(CSignedDataDlg::kTextEdit),
                  std::string(39, 'x') + "\r\n" + std::string(39, 'x') + "\r\n ");
        EXPECT_TRUE(d.IsReadOnly(CSignedDataDlg::kTextEdit));
        // QFontInfo tells about the font really found on this machine, where QFont would repeat
        // what was asked for. Ten points at 96 dots per inch are 10 * 96 / 72 = 13.3, hence 13
        // pixels.
        const QFontInfo font(d.Dialog().GetDlgItem(CSignedDataDlg::kTextEdit)->GetSafeWidget()->font());
        EXPECT_TRUE(font.fixedPitch()) << font.family().toStdString();
        EXPECT_EQ(font.pixelSize(), 13) << "ten points";
        EXPECT_EQ(d.Text(CSignedDataDlg::kSizeLine), "Signature data size is 80 bytes");
        EXPECT_EQ(d.ToolTip(IDOK), "");
        corvane::ui::ClearHelpRequests();
        d.Help(CSignedDataDlg::kSizeLine);
        d.Click(IDHELP);
        ASSERT_FALSE(HelpRequests().empty());
        EXPECT_EQ(HelpRequests().back().data, 10217u);
        d.Click(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

} // namespace
