// The cannot-save dialog and the checking file dialog behind its Private Key button: the texts by the
// state of the security component, each way out, keys that are refused and one that is taken, and the
// start-up check that ends the editor only on Exit.
#include "cannot_save_dlg.h"
#include "certificate_fixture.h"
#include "corvane/engine/issuer_certificate.h"
#include "corvane/engine/security_context.h"
#include "corvane/engine/settings.h"
#include "corvane/engine/system_certificate.h"
#include "corvane/engine_ui/engine_ui_dialogs.h"
#include "corvane/testing/scripted_runner.h"
#include "corvane/ui/help.h"
#include "corvane/ui/stock_icons.h"

#include <fstream>
#include <gtest/gtest.h>

using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;
using corvane::ui::HelpRequests;

namespace {

constexpr int kFirst = 10179, kSecond = 10178, kCreate = 10148, kPrivateKey = 10152, kImport = 3;
constexpr const char* kCaption = "Cannot save Inkmark";
constexpr const char* kChoices =
    " To create Issuer's Corvane certificate, press \"Create\"\n To select your private key file, press "
    "\"Private Key\"\n To continue the application without being able to save Inkmark, press \"Continue\"\n "
    "To import system certificate from registry press \"Import certificate\"\n To exit the application press "
    "\"Exit\"";
constexpr const char* kOnlyContinue =
    " To continue the application without being able to save Inkmark, press "
    "\"Continue\"\n To exit the application press \"Exit\"";
constexpr const char* kCantGetPrivateKey = "There is a problem with the security component.\n (Can't Get "
                                           "Private Key)";

// Opens the dialog under a script and returns the result that closed it. The script drives the
// main dialog, while `within` queues the choosers, message boxes and further dialogs that its
// clicks will open, in the order they will appear. They are queued before DoModal because that
// call blocks until the dialog ends.
INT_PTR RunDialog(CSecurityContext* context, std::function<void(ScriptedDialog&)> script,
                  std::function<void(ScriptedRunner&)> within = {}) {
    CCannotSaveDlg dialog;
    dialog.SetSecuritySession(context);
    ScriptedRunner runner;
    runner.ExpectDialog(kCaption, std::move(script));
    // Calling an empty std::function throws, so tests that expect nothing further simply leave
    // `within` out.
    if (within)
        within(runner);
    return dialog.DoModal();
}

// No security servers are registered here: the context cannot make its Security object.
class CannotSaveWithoutSecurity : public corvane::engine::testing::ComTest {};

// The two failures differ in their first text only: a context that cannot make its Security
// object, and no context at all. In both the three ways to obtain a key are disabled, and just
// Continue (IDOK) and Exit (IDCANCEL) remain.
TEST_F(CannotSaveWithoutSecurity, OnlyContinueAndExitAreOffered) {
    CSecurityContext context;
    struct Case {
        CSecurityContext* context;
        const char* first;
    };
    const Case cases[] = {
        {&context, " You can not save your Inkmark: There is a problem with the security component. Please "
                   "contact your system administrator.\n (Can't create security interface instance)"},
        {nullptr, " You can not save your DMK file: There is a problem with the security component. Please "
                  "contact your system administrator.\n (Can't Access CSP)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunDialog(c.context,
                            [&](ScriptedDialog& d) {
                                EXPECT_EQ(d.Text(kFirst), c.first);
                                EXPECT_EQ(d.Text(kSecond), kOnlyContinue);
                                for (int id : {kCreate, kPrivateKey, kImport})
                                    EXPECT_FALSE(d.IsEnabled(id)) << id;
                                EXPECT_TRUE(d.IsEnabled(IDOK));
                                EXPECT_TRUE(d.IsEnabled(IDCANCEL));
                                d.Click(IDOK);
                            }),
                  IDOK);
    }
    // Only the first case hands this context to the dialog, so the check shows that a whole run
    // left its error in place.
    EXPECT_EQ(context.GetError(), 61746) << "the dialog leaves the context's error as it found it";
}

class CannotSave : public corvane::engine_ui::fixtures::CertificateTest {
protected:
    void SetUp() override {
        CertificateTest::SetUp();
        InstallEngineUiDialogs();
        context = std::make_unique<CSecurityContext>();
    }
    // The context is made after the base fixture is set up and released before it is torn down, so
    // it does not outlive what the base provides.
    void TearDown() override {
        context.reset();
        CertificateTest::TearDown();
    }
    std::unique_ptr<CSecurityContext> context;
};

TEST_F(CannotSave, AWorkingSecurityComponentOffersEveryWayOut) {
    EXPECT_EQ(RunDialog(context.get(),
                        [](ScriptedDialog& d) {
                            EXPECT_EQ(
                                d.Text(kFirst),
                                " You can not save your DMK file: either your Issuer's Corvane certificate "
                                "was not found or it has expired or your private key was not found.");
                            EXPECT_EQ(d.Text(kSecond), kChoices);
                            for (int id : {kCreate, kPrivateKey, kImport, IDOK, IDCANCEL})
                                EXPECT_TRUE(d.IsEnabled(id)) << id;
                            EXPECT_EQ(d.IconId(IDC_STATIC), 14700u);
                            // The list of help requests is shared, so it is emptied before
                            // counting. Three requests follow, but only two are recorded: F1
                            // (0x70) with the focus on Create, and the one for Private Key. The
                            // one for IDOK leaves no entry.
                            corvane::ui::ClearHelpRequests();
                            d.Focus(kCreate);
                            d.Key(0x70);
                            d.Help(IDOK);
                            d.Help(kPrivateKey);
                            ASSERT_EQ(HelpRequests().size(), 2u);
                            EXPECT_EQ(HelpRequests()[0].data, DWORD_PTR(kCreate));
                            EXPECT_EQ(HelpRequests()[1].data, DWORD_PTR(kPrivateKey));
                            // Escape (0x1B) must end the dialog just as the Exit button does,
                            // which the next run clicks directly.
                            d.Key(0x1B);
                        }),
              IDCANCEL);
    EXPECT_EQ(RunDialog(context.get(), [](ScriptedDialog& d) { d.Click(IDCANCEL); }), IDCANCEL);
    EXPECT_EQ(RunDialog(context.get(), [](ScriptedDialog& d) { d.Click(IDOK); }), IDOK);
}

TEST_F(CannotSave, ARejectedKeyKeepsBothOpenAndAnAcceptedOneIsStored) {
    // Alice is registered with her key; Bob made a key file but never registered his certificate.
    const std::string alice = Temp("Alice.prk"), bob = Temp("Bob.prk"), junk = Temp("junk.prk");
    ASSERT_TRUE(CreateIssuer(Temp("Alice.crf"), alice, TRUE, "Alice"));
    ASSERT_TRUE(CreateIssuer(Temp("Bob.crf"), bob, FALSE, "Bob"));
    // The path is reset after both issuers are made, so whatever is stored later can only come
    // from the dialog.
    ASSERT_TRUE(SetIssuerPrivateKeyPath(""));
    std::ofstream(junk) << "no key";

    // One click on Private Key leads through three choosers. Bob's key is refused with a message
    // and the chooser returns, the junk file fares the same, and the empty path stands for a
    // cancel, which leads back to the main dialog. That dialog then still has to be closed by the
    // script.
    EXPECT_EQ(RunDialog(
                  context.get(),
                  [](ScriptedDialog& d) {
                      d.Click(kPrivateKey);
                      EXPECT_TRUE(d.IsOpen()) << "a cancelled chooser leaves the dialog open";
                      d.Click(IDCANCEL);
                  },
                  [&](ScriptedRunner& r) {
                      // Only the first chooser is inspected in full; returning true means that a
                      // file was picked. The later ones just give a path.
                      r.ExpectFile([&](corvane::ui::FileRequest& request) {
                          EXPECT_TRUE(request.open);
                          EXPECT_EQ(request.title, "Open Private Key File");
                          EXPECT_EQ(request.helpId, 12330u);
                          request.chosenPath = bob;
                          return true;
                      });
                      // A real key without a registered certificate gets the same message as a
                      // file that holds no key at all.
                      r.ExpectMessageBox(kCantGetPrivateKey);
                      r.ExpectFile(junk);
                      r.ExpectMessageBox(kCantGetPrivateKey);
                      r.ExpectFile("");
                  }),
              IDCANCEL);
    CString stored;
    GetIssuerPrivateKeyPath(&stored);
    EXPECT_TRUE(stored.IsEmpty());

    // The script never clicks Continue here. Bob's key is refused once more, then Alice's is
    // taken, and the accepted key alone closes the main dialog with IDOK.
    EXPECT_EQ(RunDialog(
                  context.get(), [](ScriptedDialog& d) { d.Click(kPrivateKey); },
                  [&](ScriptedRunner& r) {
                      r.ExpectFile(bob);
                      r.ExpectMessageBox(kCantGetPrivateKey);
                      r.ExpectFile(alice);
                  }),
              IDOK);
    ASSERT_TRUE(GetIssuerPrivateKeyPath(&stored));
    EXPECT_EQ(stored.str(), alice);
}

// A cancelled import returns to the main dialog, so the same run can go on to Create. Its dialog
// is filled in and confirmed, then two choosers ask for the certificate file and the key file, in
// that order. Success closes the main dialog with IDOK, though the script does not click it.
TEST_F(CannotSave, CreateRunsTheIssuerCommandAndImportTheSystemCertificateDialog) {
    EXPECT_EQ(RunDialog(
                  context.get(),
                  [](ScriptedDialog& d) {
                      d.Click(kImport);
                      EXPECT_TRUE(d.IsOpen()) << "a cancelled import leaves the dialog open";
                      d.Click(kCreate);
                  },
                  [&](ScriptedRunner& r) {
                      r.ExpectDialog(281, [](ScriptedDialog& import) { import.Click(IDCANCEL); });
                      r.ExpectDialog(61554, [](ScriptedDialog& sheet) {
                          sheet.SetText(10030, "Carol");
                          sheet.SetText(10036, "Carol Owner");
                          sheet.Click(IDOK);
                      });
                      r.ExpectFile(Temp("Carol.crf"));
                      r.ExpectFile(Temp("Carol.prk"));
                  }),
              IDOK);
    EXPECT_TRUE(HasTrustedEditorCertificates());
}

TEST_F(CannotSave, TheStartUpCheckEndsTheEditorOnlyOnExit) {
    // Each pair holds the button that is clicked and the answer expected from
    // CheckIssuerCredentials: Exit gives FALSE, Continue gives TRUE.
    for (auto [button, goesOn] : {std::pair{IDCANCEL, FALSE}, std::pair{IDOK, TRUE}}) {
        ScriptedRunner runner;
        // The capture copies `button` under its own name because C++17 does not let a lambda
        // capture a structured binding directly.
        runner.ExpectDialog(kCaption, [button = button](ScriptedDialog& d) { d.Click(button); });
        EXPECT_EQ(CheckIssuerCredentials(), goesOn);
    }
}

} // namespace
