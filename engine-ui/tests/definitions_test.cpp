// The definitions sheet as the engine runs it when it creates an inkmark: what the engine hands in is what
// the pages hold, the certificate page's edits become the signer certificate, and Save refuses a sheet
// without a signer name and keeps it open.
#include "corvane/engine/cert_fields.h"
#include "corvane/engine/service_objects.h"
#include "corvane/engine_ui/definitions.h"
#include "corvane/engine_ui/engine_ui_dialogs.h"
#include "create_fixture.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace corvane::engine::testing {
namespace {

using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;

constexpr int kDisplayNameEdit = 10030;
constexpr int kOwnerNameEdit = 10036;
constexpr int kEMailEdit = 10034;

// Runs each test with the real engine dialogs installed in place of whatever the engine used
// before.
class DefinitionsSheet : public CreateTest {
protected:
    void SetUp() override {
        CreateTest::SetUp();
        // SetEngineDialogs hands back the dialogs it replaces, and they are kept so that TearDown
        // can put them back.
        previous_ = SetEngineDialogs(&shown);
    }
    void TearDown() override {
        // Undone in reverse order of SetUp, while the fixture still exists: shown dies with it,
        // and the engine must not be left holding a pointer to it.
        SetEngineDialogs(previous_);
        CreateTest::TearDown();
    }

    CEngineUiDialogs shown;

private:
    CEngineDialogs* previous_ = nullptr;
};

CString Field(ICertificate* certificate, const char* name) {
    CString text;
    GetCertFieldString(certificate, name, &text);
    return text;
}

TEST_F(DefinitionsSheet, ANewInkmarkIsMadeFromWhatThePagesHold) {
    // The same path is the scripted answer to the file prompt and the file read back at the end.
    const std::string dmk = Temp("dana.dmk");
    CCryptData ink;
    {
        ScriptedRunner runner;
        // The script is queued before Create, which runs this lambda while the sheet is up.
        runner.ExpectDialog(61522, [&](ScriptedDialog& dialog) {
            EXPECT_EQ(dialog.Caption(), "   Inkmark");
            auto& sheet = dynamic_cast<CDefinitions&>(dialog.Dialog());
            EXPECT_EQ(sheet.GetMode(), 0);
            EXPECT_EQ(sheet.GetOwner(), &ink);
            EXPECT_TRUE(sheet.IsUnlocked());
            EXPECT_EQ(sheet.previewPage.GetFaceName(), kFaceName);
            EXPECT_EQ(sheet.previewPage.GetFontPath(), fontPath.c_str());
            EXPECT_FALSE(sheet.GetIssuerCertificateId().IsEmpty());
            EXPECT_TRUE(sheet.signerPage.AreTokensEditable());
            EXPECT_TRUE(sheet.signerPage.IsDefaultPolicy());
            // The user page's signer name is separate from the certificate page's edits below:
            // Save insists on this one, while the edits fill the certificate.
            sheet.userPage.SetSignerName("Dana Signer");
            sheet.userPage.SetDescription("Dana's inkmark");
            sheet.signerPage.SetPassword(kPassword);
            dialog.SelectPage(1);
            dialog.SetText(kDisplayNameEdit, "Dana Signer");
            dialog.SetText(kOwnerNameEdit, "Dana Signer");
            dialog.SetText(kEMailEdit, "dana@example.org");
            dialog.Click(IDOK);
        });
        runner.ExpectFile(dmk);
        runner.ExpectMessageBox(kCreated);
        ASSERT_TRUE(ink.Create(kFaceName, fontPath.c_str(), Drawing(), nullptr)) << ink.GetLastError();
    }
    // A second object reads the file, so the checks see what was written and not what ink still
    // holds in memory.
    CCryptData opened;
    OpenFile(opened, dmk);
    EXPECT_EQ(ChainResult(opened), S_OK);
    ICertificate* signer = CertificateAt(opened.GetCertificateList(), 2);
    EXPECT_EQ(Field(signer, "Display name"), "Dana Signer");
    EXPECT_EQ(Field(signer, "E-Mail"), "dana@example.org");
    EXPECT_EQ(Field(signer, "Certificate role"), "Signer's Corvane certificate");
    // Only the start of the ID is compared.
    EXPECT_TRUE(Field(signer, "Certificate ID").str().starts_with("Sign"));
    EXPECT_TRUE(opened.CheckPassword(kPassword));
    CUserInfo user;
    ASSERT_TRUE(opened.GetUserData(&user));
    EXPECT_EQ(user.description, "Dana's inkmark");
}

TEST_F(DefinitionsSheet, SaveWithoutASignerNameKeepsTheSheetOpen) {
    const std::string dmk = Temp("dana.dmk");
    CCryptData ink;
    ScriptedRunner runner;
    runner.ExpectDialog(61522, [&](ScriptedDialog& dialog) {
        auto& sheet = dynamic_cast<CDefinitions&>(dialog.Dialog());
        sheet.signerPage.SetPassword(kPassword);
        // The click is refused with the message box expected below, and control comes back here
        // with the sheet still up.
        dialog.Click(IDOK);
        EXPECT_TRUE(dialog.IsOpen());
        EXPECT_FALSE(sheet.IsSaved());
        // The refused sheet has to be closed by the script, or Create would go on waiting for it.
        dialog.Click(IDCANCEL);
    });
    runner.ExpectMessageBox("Please input the user's name.");
    EXPECT_FALSE(ink.Create(kFaceName, fontPath.c_str(), Drawing(), nullptr));
    // Giving up is not an error: Create returns false, yet the last error stays 0.
    EXPECT_EQ(ink.GetLastError(), 0);
    EXPECT_FALSE(std::filesystem::exists(dmk));
}

} // namespace
} // namespace corvane::engine::testing
