// What an owner's work leaves in freed memory: a log-in to edit the inkmark, a password change and a
// signing log-in, each typed key by key into the real dialogs, must free no block that still holds the
// old or the new password, or half of one, in ANSI or UTF-16. The search takes in the inkmark's and the
// dialogs' end; the password edits' own strings inside Qt are out of the suite's reach and are not searched
// (freed_blocks.h).
#include "change_password_dlg.h"
#include "corvane/engine_ui/engine_ui_dialogs.h"
#include "corvane/engine_ui/verify_password_dlg.h"
#include "freed_blocks.h"
#include "signing_fixture.h"

using namespace corvane::engine::testing;
using corvane::testing::FreedBlockSearch;
using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;
using corvane::testing::WholeAndHalves;

namespace {

// Longer than a string keeps inside itself, so that each copy is a heap block of its own.
constexpr const char* kOldPassword = "q7Zr-Kw2m-Tx9p-Lv4n";
constexpr const char* kNewPassword = "n4Hs-Yq8c-Wd3f-Bj6k";

class FreedSecrets : public SigningTest {
protected:
    void SetUp() override {
        SigningTest::SetUp();
        previous = SetEngineDialogs(&dialogs);
        corvane::testing::SignerSpec spec;
        spec.password = kOldPassword;
        world->MakeInkmark(spec, path);
    }
    void TearDown() override {
        SetEngineDialogs(previous);
        SigningTest::TearDown();
    }

    void LogIn(ScriptedRunner& runner) {
        runner.ExpectDialog(CVerifyPasswordDlg::kTemplateId, [](ScriptedDialog& dialog) {
            dialog.Type(CVerifyPasswordDlg::kPasswordEdit, kOldPassword);
            dialog.Click(IDOK);
        });
    }

    CEngineUiDialogs dialogs;
    CEngineDialogs* previous = nullptr;
};

TEST_F(FreedSecrets, NoFreedBlockHoldsAPasswordAfterALogInAPasswordChangeAndASigning) {
    std::vector<corvane::testing::Needle> needles = WholeAndHalves("old password", kOldPassword);
    for (auto& needle : WholeAndHalves("new password", kNewPassword))
        needles.push_back(needle);
    FreedBlockSearch search(needles);
    {
        CCryptData ink;
        ASSERT_TRUE(ink.Open(path.c_str(), TRUE, nullptr));
        ScriptedRunner runner;
        CString file(path.c_str());
        CString password;
        LogIn(runner);
        ASSERT_TRUE(ink.AskForInkmark(&file, &password, nullptr));

        runner.ExpectDialog(CChangePasswordDlg::kTemplateId, [](ScriptedDialog& dialog) {
            dialog.Type(CChangePasswordDlg::kOldPassword, kOldPassword);
            dialog.Type(CChangePasswordDlg::kNewPassword, kNewPassword);
            dialog.Type(CChangePasswordDlg::kVerifyPassword, kNewPassword);
            dialog.Click(IDOK);
        });
        CChangePasswordDlg change;
        change.SetCurrentPassword(password);
        ASSERT_EQ(change.DoModal(), IDOK);

        LogIn(runner);
        ASSERT_TRUE(ink.SignWithLoginDialog(TextOfLength(300), nullptr));
        EXPECT_TRUE(runner.Done());
    }
    const std::vector<std::string> finds = search.Finish();
    EXPECT_TRUE(finds.empty()) << finds.size() << " freed blocks hold a password:\n"
                               << [&] {
                                      std::string all;
                                      for (const std::string& find : finds)
                                          all += find + "\n";
                                      return all;
                                  }();
}

} // namespace
