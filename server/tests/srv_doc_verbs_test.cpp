// The object's verbs and the automation members that verify, as a workbook's menu and macros use them: the
// flow each runs, the dialogs they open and what they keep.
#include "corvane/engine/messages.h"
#include "corvane/engine/settings.h"
#include "corvane/engine/string_ids.h"
#include "corvane/engine_ui/verify_password_dlg.h"
#include "display_options_dlg.h"
#include "macro_settings.h"
#include "server_resources.h"
#include "sign_mode_dlg.h"
#include "signing_sheet.h"
#include "srv_display_options_dlg.h"
#include "vexel_srv_app.h"
#include "vexel_srv_doc.h"

#include <gtest/gtest.h>

namespace {

using corvane::ComPtr;
using corvane::Variant;
using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;
using corvane::testing::writeMacroSetting;

constexpr const char* kSheet = "cell\tA1\ts:Pay 100 to Dana\ncell\tB1\tn:7\n";
constexpr DISPID kVerifyObject = 8, kSetUnsignedState = 9;

class SrvDocVerbsTest : public corvane::testing::SigningSheetTest {
protected:
    void SetUp() override {
        SigningSheetTest::SetUp();
        ShowWorkbook(kSheet);
        document_ = new CVexelSrvDoc;
        document_->m_bAutoDelete = TRUE;
        ASSERT_EQ(document_->ExternalQueryInterface(IID_IVexelSrv, automation_.putVoid()), S_OK);
    }
    void TearDown() override {
        automation_.reset();
        SigningSheetTest::TearDown();
    }

    CSignature& Holder() { return document_->GetHolder(); }
    // The object holds the signer's inkmark, opened from its file.
    void Load() { ASSERT_TRUE(Holder().LoadFromFile(InkmarkPath().c_str())); }
    // Opened from its file and signed by "Sign All".
    void SignAll() {
        Load();
        ScriptedRunner runner;
        ExpectLogIn(runner);
        EXPECT_TRUE(document_->OnSignAll(nullptr, nullptr, nullptr));
        EXPECT_TRUE(runner.Done());
        EXPECT_EQ(TakeSounds(), std::vector<std::string>{"sign"});
    }
    // A BOOL automation member's answer.
    bool Call(DISPID id, std::vector<VARIANT> arguments = {}) {
        DISPPARAMS params{arguments.data(), nullptr, UINT(arguments.size()), 0};
        Variant result;
        EXPECT_EQ(
            automation_->Invoke(id, GUID_NULL, 0, DISPATCH_METHOD, &params, result.get(), nullptr, nullptr),
            S_OK);
        return result->vt == VT_BOOL && result->boolVal == VARIANT_TRUE;
    }
    static VARIANT Long(LONG value) {
        VARIANT number{};
        number.vt = VT_I4;
        number.lVal = value;
        return number;
    }

    CVexelSrvDoc* document_ = nullptr;
    ComPtr<IDispatch> automation_;
};

// "Sign Selected" takes the range a macro just stored, else the one stored before: with neither complete
// it refuses; a macro's sign option comes with it.
TEST_F(SrvDocVerbsTest, SignSelectedNeedsACompleteRange) {
    Load();
    writeMacroSetting("AmbrSelection", "Range",
                      {{"FirstRow", "0"}, {"FirstColumn", "1"}, {"LastRow", "1"}, {"LastColumn", "2"}});
    runner_.ExpectMessageBox([](const corvane::ui::MessageBoxRequest& request) {
        EXPECT_EQ(request.text, "Can not sign : There is no selected area");
        EXPECT_EQ(request.caption, "Corvane Inkmark");
        return IDOK;
    });
    EXPECT_FALSE(document_->OnSignSelected(nullptr, nullptr, nullptr));
    EXPECT_TRUE(runner_.Done());
    EXPECT_EQ(Holder().GetState(), CSignature::kStateUnsigned);
    EXPECT_FALSE(Holder().m_rangeMode);

    writeMacroSetting("AmbrSelection", "Range",
                      {{"FirstRow", "1"}, {"FirstColumn", "1"}, {"LastRow", "1"}, {"LastColumn", "2"}});
    writeMacroSetting("SigningSetting", "Setting", {{"SignOption", "3"}});
    ExpectLogIn(runner_);
    EXPECT_TRUE(document_->OnSignSelected(nullptr, nullptr, nullptr));
    EXPECT_TRUE(runner_.Done());
    EXPECT_TRUE(Holder().m_rangeMode);
    EXPECT_EQ(Holder().GetSignOption(), 3);

    // The range stays stored: a verification needs no macro, and an incomplete selection signs it again.
    EXPECT_TRUE(document_->OnVerify(nullptr, nullptr, nullptr));
    EXPECT_EQ(TakeSounds(), (std::vector<std::string>{"sign", "verify"}));
    writeMacroSetting("AmbrSelection", "Range",
                      {{"FirstRow", "0"}, {"FirstColumn", "1"}, {"LastRow", "1"}, {"LastColumn", "2"}});
    ExpectLogIn(runner_);
    EXPECT_TRUE(document_->OnSignSelected(nullptr, nullptr, nullptr));
    EXPECT_TRUE(runner_.Done());
    EXPECT_EQ(std::vector<LONG>(
                  {Holder().m_firstRow, Holder().m_firstColumn, Holder().m_lastRow, Holder().m_lastColumn}),
              std::vector<LONG>({1, 1, 1, 2}));
}

// After a macro set the object unsigned, the next verification signs at once, without the question.
TEST_F(SrvDocVerbsTest, AMacrosUnsignedStateSignsWithoutAsking) {
    SignAll();
    Call(kSetUnsignedState);
    ExpectLogIn(runner_);
    EXPECT_TRUE(Call(kVerifyObject));
    EXPECT_TRUE(runner_.Done());
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"sign"});
    EXPECT_TRUE(Call(kVerifyObject));
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"verify"});
}

// Verifying the inkmark in itself shows so and answers FALSE; the verify verb answers TRUE. A peer's
// VerifyDoc(0) never offers signing; a macro's VerifyDoc(1) does.
TEST_F(SrvDocVerbsTest, VerifyVerbsAndVerifyDoc) {
    SignAll();
    EXPECT_FALSE(document_->OnVerifyOnly(nullptr, nullptr, nullptr));
    EXPECT_EQ(Holder().GetState(), CSignature::kStateVerifiedInItself);
    EXPECT_TRUE(Holder().Painter().GetStateText().str().ends_with(" in itself"))
        << Holder().Painter().GetStateText().str();
    EXPECT_TRUE(document_->OnVerify(nullptr, nullptr, nullptr));
    EXPECT_EQ(Holder().GetState(), CSignature::kStateVerified);
    EXPECT_TRUE(Call(dispidSrvVerifyDoc, {Long(0)}));

    Holder().SetState(CSignature::kStateUnsigned, FALSE);
    Holder().m_pendingSign = FALSE; // no longer the object just opened from its file
    EXPECT_FALSE(Call(dispidSrvVerifyDoc, {Long(0)}));
    runner_.ExpectMessageBox(
        "This document is unsigned so Corvane can't verify it.\nWould you like to sign it now ?", IDNO);
    EXPECT_FALSE(Call(dispidSrvVerifyDoc, {Long(1)}));
    EXPECT_TRUE(runner_.Done());
}

// The About verb and the About command of the program's menus show the same dialog.
TEST_F(SrvDocVerbsTest, AboutShowsTheControlsAboutDialog) {
    for (int i = 0; i < 2; ++i)
        runner_.ExpectDialog(207, [](ScriptedDialog& about) {
            EXPECT_EQ(about.Caption(), "About Corvane Inkmark");
            about.Click(IDOK);
        });
    EXPECT_TRUE(document_->OnAbout(nullptr, nullptr, nullptr));
    CVexelSrvApp app;
    EXPECT_TRUE(app.OnCmdMsg(ID_APP_ABOUT, 0, nullptr));
    EXPECT_TRUE(runner_.Done());
}

// The display options start from the user's last choice; OK keeps the new one for every object and
// verifies again, Cancel changes nothing.
TEST_F(SrvDocVerbsTest, DisplayOptionsAreKeptAndTheInkmarkVerifiedAgain) {
    SignAll();
    runner_.ExpectDialog(CSrvDisplayOptionsDlg::IDD, [](ScriptedDialog& dialog) {
        EXPECT_TRUE(dialog.IsChecked(CDisplayOptionsDlg::IDC_BOTH));
        dialog.Click(CDisplayOptionsDlg::IDC_FONT_ONLY);
        dialog.Click(IDCANCEL);
    });
    EXPECT_TRUE(document_->OnDisplayOptions(nullptr, nullptr, nullptr));
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{});

    runner_.ExpectDialog(CSrvDisplayOptionsDlg::IDD, [](ScriptedDialog& dialog) {
        EXPECT_TRUE(dialog.IsChecked(CDisplayOptionsDlg::IDC_BOTH)) << "a cancelled choice is not kept";
        dialog.Click(CDisplayOptionsDlg::IDC_FONT_ONLY);
        dialog.Click(IDOK);
    });
    EXPECT_TRUE(document_->OnDisplayOptions(nullptr, nullptr, nullptr));
    EXPECT_TRUE(runner_.Done());
    EXPECT_EQ(document_->GetDisplayMode(), kDisplayFontOnly);
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"verify"});
    std::unique_ptr<CVexelSrvDoc> next(new CVexelSrvDoc);
    EXPECT_EQ(next->GetDisplayMode(), kDisplayFontOnly);
}

// The signing mode dialog opens with the object's option; OK keeps the new one for the object and the
// product, and verifies with it.
TEST_F(SrvDocVerbsTest, SigningModeOptionsKeepTheChosenOption) {
    SignAll();
    runner_.ExpectDialog(CSignModeDlg::IDD, [](ScriptedDialog& dialog) {
        EXPECT_TRUE(dialog.IsChecked(CSignModeDlg::IDC_CELL_VALUE));
        dialog.Click(CSignModeDlg::IDC_CELL_BOTH);
        dialog.Click(IDOK);
    });
    runner_.ExpectMessageBox(corvane::testing::kNotVerifiedChanged);
    EXPECT_TRUE(document_->OnSigningModeOptions(nullptr, nullptr, nullptr));
    EXPECT_TRUE(runner_.Done());
    EXPECT_EQ(Holder().GetSignOption(), 3);
    short stored = 0;
    ASSERT_TRUE(GetExcelSignOption(&stored));
    EXPECT_EQ(stored, 3);
    // The cells now sign their formulas too: the signature over the values alone no longer holds.
    EXPECT_EQ(Holder().GetState(), CSignature::kStateInvalid);
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"invalid"});
}

} // namespace
