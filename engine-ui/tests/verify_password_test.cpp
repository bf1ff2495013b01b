// Signing through the signer log-in dialog, as the control and the server sign: the dialog set up for a
// signing log-in, its OK signing the text, the signed flag taken once, and Cancel signing nothing.
#include "corvane/engine_ui/engine_ui_dialogs.h"
#include "corvane/engine_ui/verify_password_dlg.h"
#include "corvane/testing/login_script.h"
#include "signing_fixture.h"

using namespace corvane::engine::testing;
using corvane::testing::LogInWithPassword;
using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;

namespace {

constexpr const char* kPasswordInvalid = "The password is invalid !";

// Each test queues what the scripted user will do, then makes the engine call that opens the
// dialog, so the lambda's checks run inside that call. The inkmark under test is already made and
// opened, and has signed nothing yet.
class LogInToSign : public SigningTest {
protected:
    void SetUp() override {
        SigningTest::SetUp();
        // The engine's dialogs are installed before any engine call that may need one; the earlier
        // pointer is kept so that TearDown can put it back.
        previous = SetEngineDialogs(&dialogs);
        inkmark = std::make_unique<CCryptData>();
        MakeAndOpen(*inkmark);
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the inkmark goes first, while the dialogs and the base fixture
        // it was made under are still in place.
        inkmark.reset();
        SetEngineDialogs(previous);
        SigningTest::TearDown();
    }

    CEngineUiDialogs dialogs;
    CEngineDialogs* previous = nullptr;
    std::unique_ptr<CCryptData> inkmark;
    CCryptData& ink() { return *inkmark; }
    // Long enough to be signed in more than one piece: 40000 characters give the two piece
    // signatures counted below.
    const std::u16string text = TextOfLength(40000);
};

} // namespace

TEST_F(LogInToSign, OkSignsAndTheSignedFlagIsTakenOnce) {
    ScriptedRunner runner;
    runner.ExpectDialog(CVerifyPasswordDlg::kTemplateId, [&](ScriptedDialog& dialog) {
        EXPECT_EQ(dialog.Caption(), "Signer's Log-in");
        EXPECT_EQ(dialog.Text(CVerifyPasswordDlg::kFileEdit), path.string());
        EXPECT_TRUE(LogInWithPassword(dialog, kPassword));
    });
    EXPECT_TRUE(ink().SignWithLoginDialog(text, nullptr));
    EXPECT_TRUE(runner.Done());
    EXPECT_EQ(ink().GetLastError(), 0);
    EXPECT_TRUE(ink().TakeSignedFlag());
    // Taking the flag clears it, so a second call answers 0 although the signatures remain.
    EXPECT_FALSE(ink().TakeSignedFlag());
    EXPECT_EQ(ink().GetPieceSignatures()->GetCount(), 2u);
    // The event is recorded before the pieces are signed and taken back if signing fails, so
    // finding it last shows that it was kept.
    EXPECT_EQ(LastEvent(ink()), DWORD(CSignEvent::kSigned));

    // A second object verifies from the carried state alone, not from what the signing object
    // holds in memory. The TRUE asks for a quiet check, which records no event.
    CCryptData reader;
    Carry(ink(), reader);
    EXPECT_TRUE(reader.VerifyInkmark(text, TRUE, nullptr));
}

TEST_F(LogInToSign, WrongPasswordThenCancelSignsNothing) {
    ScriptedRunner runner;
    runner.ExpectDialog(CVerifyPasswordDlg::kTemplateId, [&](ScriptedDialog& dialog) {
        // Queued before the log-in attempt, because the message appears while that attempt is
        // still running.
        runner.ExpectMessageBox(kPasswordInvalid);
        EXPECT_FALSE(LogInWithPassword(dialog, "Secret 2"));
        // Told once, the error is cleared for the next attempt.
        EXPECT_EQ(ink().GetLastError(), 0);
        dialog.Click(IDCANCEL);
    });
    EXPECT_FALSE(ink().SignWithLoginDialog(text, nullptr));
    EXPECT_TRUE(runner.Done());
    EXPECT_FALSE(ink().TakeSignedFlag());
    EXPECT_EQ(ink().GetPieceSignatures()->GetCount(), 0u);
}

TEST_F(LogInToSign, AnInkmarkNotYetOpenedIsOpenedFromTheTypedFile) {
    CCryptData fresh;
    ScriptedRunner runner;
    runner.ExpectDialog(CVerifyPasswordDlg::kTemplateId, [&](ScriptedDialog& dialog) {
        EXPECT_EQ(dialog.Text(CVerifyPasswordDlg::kFileEdit), "");
        dialog.SetText(CVerifyPasswordDlg::kFileEdit, path.string());
        EXPECT_TRUE(LogInWithPassword(dialog, kPassword));
    });
    EXPECT_TRUE(fresh.SignWithLoginDialog(text, nullptr));
    EXPECT_TRUE(fresh.TakeSignedFlag());
    // The path typed in the dialog has become the key location, which was empty before.
    EXPECT_EQ(fresh.GetKeyLocation(), CString(path.c_str()));
}

// The duplicate command's owner log-in: the password the log-in accepted comes back; Cancel leaves it.
TEST_F(LogInToSign, AskForInkmarkGivesTheAcceptedPassword) {
    CString file(path.string().c_str());
    CString password;
    ScriptedRunner runner;
    runner.ExpectDialog(CVerifyPasswordDlg::kTemplateId, [&](ScriptedDialog& dialog) {
        EXPECT_EQ(dialog.Text(CVerifyPasswordDlg::kFileEdit), path.string());
        EXPECT_TRUE(LogInWithPassword(dialog, kPassword));
    });
    // Both dialogs are queued up front and used in order: the first call gets the log-in, the
    // second the Cancel.
    runner.ExpectDialog(CVerifyPasswordDlg::kTemplateId,
                        [](ScriptedDialog& dialog) { dialog.Click(IDCANCEL); });
    EXPECT_TRUE(ink().AskForInkmark(&file, &password, nullptr));
    EXPECT_EQ(password, kPassword);
    CString untouched("unchanged");
    EXPECT_FALSE(ink().AskForInkmark(&file, &untouched, nullptr));
    EXPECT_EQ(untouched, "unchanged");
}
