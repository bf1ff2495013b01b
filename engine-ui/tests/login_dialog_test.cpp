// The signer log-in dialog's own OK against inkmark files the engine makes: the card path, the file
// chooser for a missing path, three attempts, the token messages that keep it open or close it, the key
// of an owner's log-in and the refocus timer.
#include "corvane/engine/token_list.h"
#include "corvane/engine_ui/engine_ui_dialogs.h"
#include "corvane/engine_ui/verify_password_dlg.h"
#include "corvane/testing/fake_keyboard_layouts.h"
#include "corvane/testing/scripted_runner.h"
#include "signing_fixture.h"
#include "token_fixtures.h"

#include <gtest/gtest.h>

using namespace corvane::engine::testing;
using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;
using Dlg = CVerifyPasswordDlg;

namespace {

// Runs the log-in dialog on its own and answers it from scripted callbacks, checking which
// failures let the user try again and which end it. SetUpDialog prepares it for an engine object,
// path and mode; Attempt enters a password and presses OK. Message boxes and file choosers open
// inside that OK, so the callbacks register them just before each attempt, and `runner.Done()`
// afterwards confirms that none was left over. What a successful log-in yields, such as the key
// and the password, is asked from the dialog object after DoModal returns.
constexpr const char* kPasswordInvalid = "The password is invalid !";
constexpr const char* kNotFound =
    "Inkmark file name not found. Please verify that path and file name are correct.";

class LogInDialog : public SigningTest {
protected:
    void SetUp() override {
        SigningTest::SetUp();
        nothingShown.reset(); // each test lists what it expects
    }
    // A dialog set up as the engine sets it up.
    void SetUpDialog(Dlg& dialog, CCryptData& ink, int mode, const CString& at) {
        dialog.SetCryptData(&ink);
        dialog.SetPathName(at);
        dialog.SetMode(mode);
    }
    // Types the password and presses OK.
    static void Attempt(ScriptedDialog& d, const std::string& password) {
        // Replaces the whole text, so a second attempt does not append to the first.
        d.SetText(Dlg::kPasswordEdit, password);
        d.Click(IDOK);
    }
};

TEST_F(LogInDialog, TheCardPathIsShownReadOnlyAndStaysTheCard) {
    CCryptData ink;
    Dlg dialog(nullptr);
    SetUpDialog(dialog, ink, LogInSetup::kCheck, "PCSC");
    ScriptedRunner runner;
    runner.ExpectDialog(Dlg::kTemplateId, [&](ScriptedDialog& d) {
        EXPECT_EQ(d.Caption(), "Signer's Log-in");
        EXPECT_EQ(d.Text(Dlg::kFileEdit), "Loading Prk from ASE, please put your card in...");
        EXPECT_TRUE(d.IsReadOnly(Dlg::kFileEdit));
        EXPECT_FALSE(d.IsEnabled(Dlg::kBrowseButton));
        // Moving the focus into the field and out again must not turn the notice shown there into
        // the path; the path stays `PCSC`.
        d.Focus(Dlg::kFileEdit);
        d.Focus(Dlg::kPasswordEdit);
        EXPECT_EQ(std::string(dialog.GetPathName()), "PCSC");
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(LogInDialog, AnEmptyPathAsksForTheFileTwiceAndTheThirdAttemptCloses) {
    CCryptData ink;
    MakeAndOpen(ink);
    Dlg dialog(nullptr);
    SetUpDialog(dialog, ink, LogInSetup::kCheck, "");
    ScriptedRunner runner;
    runner.ExpectDialog(Dlg::kTemplateId, [&](ScriptedDialog& d) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            // The chooser is offered only in the first two attempts. The third goes straight to
            // the message and closes the dialog, so a third request registered here would stay
            // unanswered and fail the Done check below.
            if (attempt < 2)
                runner.ExpectFile([](corvane::ui::FileRequest& request) {
                    EXPECT_EQ(request.title, "Choose a Inkmark file");
                    EXPECT_EQ(request.defaultExt, "dmk");
                    return false;
                });
            runner.ExpectMessageBox(kNotFound);
            Attempt(d, kPassword);
        }
        EXPECT_FALSE(d.IsOpen());
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(runner.Done());
    // Running out of attempts over the path leaves no error in the engine object.
    EXPECT_EQ(ink.GetLastError(), 0);
}

TEST_F(LogInDialog, ThreeWrongPasswordsThenCancel) {
    CCryptData ink;
    MakeAndOpen(ink);
    Dlg dialog(nullptr);
    SetUpDialog(dialog, ink, LogInSetup::kCheck, path.c_str());
    ScriptedRunner runner;
    runner.ExpectDialog(Dlg::kTemplateId, [&](ScriptedDialog& d) {
        for (int attempt = 1; attempt <= 3; ++attempt) {
            runner.ExpectMessageBox([](const corvane::ui::MessageBoxRequest& box) {
                EXPECT_EQ(box.text, kPasswordInvalid);
                EXPECT_TRUE(box.type & MB_ICONSTOP);
                return IDOK;
            });
            // Gives Secret 2, Secret 3 and Secret 4, none of which is the right password, Secret
            // 1.
            Attempt(d, "Secret " + std::to_string(attempt + 1));
            // Open after attempts 1 and 2, closed by 3.
            EXPECT_EQ(d.IsOpen(), attempt < 3);
            if (attempt < 3)
                EXPECT_EQ(d.FocusId(), Dlg::kPasswordEdit);
        }
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(runner.Done());
}

struct TokenCase {
    const char* what;
    DWORD type;
    Bytes value;
    bool staysOpen;
    const char* message; // its first line
};

TEST_F(LogInDialog, AMissingTokenKeepsTheDialogOnlyWhenAnotherTokenMayHelp) {
    const TokenCase cases[] = {
        {"a smart card and no reader",
         TOKEN_SMARTCARD,
         {0xCA, 0xFE},
         true,
         "This inkmark is token-protected by smartcard which is not present in this computer."},
        {"another machine's product ID", TOKEN_PRODUCT_ID, WithNul("00000-000-0000000-00000"), false,
         "This inkmark is token-protected."},
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the inkmark is made, because the spec holds only a pointer to it.
        CCardNumberList tokens;
        tokens.Add(NewBinding(c.type, c.value, "bound"));
        corvane::testing::SignerSpec spec;
        spec.tokens = &tokens;
        CCryptData ink;
        MakeAndOpen(ink, spec);
        Dlg dialog(nullptr);
        SetUpDialog(dialog, ink, LogInSetup::kCheck, path.c_str());
        ScriptedRunner runner;
        runner.ExpectDialog(Dlg::kTemplateId, [&](ScriptedDialog& d) {
            runner.ExpectMessageBox([&](const corvane::ui::MessageBoxRequest& box) {
                EXPECT_EQ(box.caption, "Missing token");
                // Compares the text before the first line break; the closing line is checked next,
                // and what lies between is left open.
                EXPECT_EQ(box.text.substr(0, box.text.find('\n')), c.message);
                EXPECT_TRUE(box.text.ends_with("\nor have the security administrator modify the inkmark."));
                return IDOK;
            });
            Attempt(d, kPassword);
            EXPECT_EQ(d.IsOpen(), c.staysOpen);
            // Only the smart card case gets here: the focus is on the file field rather than the
            // password, and the dialog has to be cancelled. The product ID case has closed by
            // itself, also with IDCANCEL.
            if (c.staysOpen) {
                EXPECT_EQ(d.FocusId(), Dlg::kFileEdit);
                d.Click(IDCANCEL);
            }
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_TRUE(runner.Done());
    }
}

TEST_F(LogInDialog, AnOwnersLogInGivesTheSignersKeyAndSignsWithThePassword) {
    CCryptData ink;
    MakeAndOpen(ink);
    Dlg dialog(nullptr);
    SetUpDialog(dialog, ink, LogInSetup::kEdit, path.c_str());
    dialog.SetSkipTokenCheck(TRUE);
    BYTE* key = nullptr;
    int length = 0;
    // Before any log-in there is no key to give: the call fails and leaves the length at 0.
    EXPECT_FALSE(dialog.GetSignerPrivateKey(&key, &length));
    EXPECT_EQ(length, 0);
    ScriptedRunner runner;
    runner.ExpectDialog(Dlg::kTemplateId, [&](ScriptedDialog& d) { Attempt(d, kPassword); });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // An empty sign text: the log-in signed the password itself.
    EXPECT_EQ(dialog.GetSignText(), u"Secret 1");
    ASSERT_TRUE(dialog.GetSignerPrivateKey(&key, &length));
    EXPECT_EQ(std::vector<BYTE>(key, key + length), world->Signer().privateKey);
    ASSERT_TRUE(dialog.GetSignerPrivateKey(&key, &length)); // the old copy is freed first
    // The last copy belongs to the caller and is freed with the COM allocator.
    CoTaskMemFree(key);
    CString password;
    ASSERT_TRUE(dialog.GetPassword(&password));
    EXPECT_EQ(std::string(password), kPassword);
}

TEST_F(LogInDialog, TheTimerTakesTheFocusElevenTimesAndClosingEarlierIsHarmless) {
    CCryptData ink;
    // The first run waits long enough for the timer to use up its ticks, so the count is
    // kRefocusTicks; the second cancels at once and the count stays 0.
    for (const bool waits : {true, false}) {
        Dlg dialog(nullptr);
        SetUpDialog(dialog, ink, LogInSetup::kCheck, "");
        ScriptedRunner runner;
        runner.ExpectDialog(Dlg::kTemplateId, [&](ScriptedDialog& d) {
            if (waits)
                d.Wait(1600);
            d.Click(IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(dialog.GetTickCount(), waits ? Dlg::kRefocusTicks : 0);
    }
}

TEST_F(LogInDialog, TheDialogHoldsThePreloadedLayoutWhileItLives) {
    // Set before the dialog exists, since the constructor already acts on it.
    corvane::testing::SetPreloadLayout("00000407");
    corvane::testing::FakeKeyboardLayouts layouts;
    {
        // Construction alone switches the layout, without DoModal; leaving the block destroys the
        // dialog, which must put the first layout back.
        Dlg dialog(nullptr);
        EXPECT_EQ(layouts.active, corvane::testing::FakeKeyboardLayouts::kLoaded);
    }
    EXPECT_EQ(layouts.active, corvane::testing::FakeKeyboardLayouts::kFirst);
}

} // namespace
