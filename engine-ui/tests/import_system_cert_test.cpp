// The system-certificate import dialog over the test's own stores: the list of the user's certificates,
// each one's issuer and verification (issuer found, issuer missing, no usable key), the double-click view,
// and "Use" into the registry or into a caller's slot; the editor's menu command that opens it.
#include "certificate_fixture.h"
#include "corvane/engine/service_objects.h"
#include "corvane/engine/system_certificate.h"
#include "corvane/engine_ui/engine_ui_dialogs.h"
#include "corvane/testing/scripted_runner.h"
#include "corvane/ui/help.h"
#include "get_signer_cert_dlg.h"
#include "import_system_cert_dlg.h"

#include <gtest/gtest.h>

using corvane::ComPtr;
using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;
namespace x509 = corvane::x509testing;

namespace {

// Drives the import dialog modally from scripted callbacks and checks what it shows, what it
// returns and where the chosen certificate ends up. Each test registers its expected dialogs and
// message boxes on a ScriptedRunner first and calls DoModal, or the menu command, last, because
// that call blocks until a callback closes the dialog. The fixture issues the certificates in
// SetUp but leaves the user's store alone, so a test that wants them listed calls FillStore. Rows
// are looked up by name through Line, so the tests do not rely on the order of the list.
constexpr int kList = 1071, kIssuer = 1074, kStatus = 1037, kStatusIcon = 1075;
constexpr const char* kSelected = "Certificate has been successfuly selected.";

// The three listed certificates differ by one property each: `mine` has its key and a trusted
// issuer, `orphan` has its key but an issuer that is placed nowhere, and `keyless` has the trusted
// issuer but is stored without its key. The expected status texts and the state of the Use button
// follow from these differences.
class ImportSystemCert : public corvane::engine_ui::fixtures::CertificateTest {
protected:
    void SetUp() override {
        CertificateTest::SetUp();
        InstallEngineUiDialogs();
        root = TrustedRoot("Trusted Root");
        mine = x509::issue(x509::endEntity("Usable Issuer"), x509::rsaKey(), &root);
        keyless = x509::issue(x509::endEntity("Keyless Issuer"), x509::rsaKey(), &root);
        // Kept local and never placed in a store: `orphan` is signed by it, so the search for its
        // issuer must come back empty.
        const x509::TestCertificate stranger =
            x509::issue(x509::authority("Unknown Root"), x509::rsaKey(), nullptr);
        orphan = x509::issue(x509::endEntity("Orphan Issuer"), x509::rsaKey(), &stranger);
    }
    void FillStore() {
        PlaceWithKey(mine);
        PlaceWithKey(orphan);
        x509::placeInStore("MY", keyless);
    }
    // The line of the certificate named `name`.
    static int Line(ScriptedDialog& d, const std::string& name) {
        for (int row = 0; row < d.Count(kList); ++row)
            if (d.Cell(kList, row) == "Corvane Test, " + name)
                return row;
        // ADD_FAILURE marks the test failed without leaving the function; an ASSERT would not
        // compile here, since the function returns a value.
        ADD_FAILURE() << name << " is not listed";
        return -1;
    }
    x509::TestCertificate root, mine, keyless, orphan;
};

TEST_F(ImportSystemCert, AnEmptyStoreListsNothingAndOffersNoUse) {
    CImportSystemCertDlg dialog;
    ScriptedRunner runner;
    runner.ExpectDialog(281, [](ScriptedDialog& d) {
        EXPECT_EQ(d.Caption(), "Import System Certificate");
        EXPECT_EQ(d.Count(kList), 0);
        EXPECT_FALSE(d.IsEnabled(IDOK));
        EXPECT_EQ(d.IconId(kStatusIcon), 128u);
        // Emptied first so that the count of one below belongs to this click alone.
        corvane::ui::ClearHelpRequests();
        d.Click(IDHELP);
        ASSERT_EQ(corvane::ui::HelpRequests().size(), 1u);
        EXPECT_EQ(corvane::ui::HelpRequests()[0].data, 281u);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(ImportSystemCert, EachCertificateShowsItsIssuerAndVerification) {
    FillStore();
    CImportSystemCertDlg dialog;
    ScriptedRunner runner;
    runner.ExpectDialog(281, [&](ScriptedDialog& d) {
        ASSERT_EQ(d.Count(kList), 3);
        struct Case {
            const char* name;
            const char* issuer;
            const char* status;
            UINT icon;
            bool use;
        };
        // The usable certificate comes first and last: the repeat shows that issuer text, status,
        // icon and button recover after two rows that cannot be used.
        const Case cases[] = {
            {"Usable Issuer", "Corvane Test, Trusted Root", "Certificate is verified by issuer.", 283, true},
            {"Orphan Issuer", "", "Certificate issuer not found.", 282, false},
            {"Keyless Issuer", "Corvane Test, Trusted Root",
             "Sign - verify text failed, problem with security components.", 282, false},
            {"Usable Issuer", "Corvane Test, Trusted Root", "Certificate is verified by issuer.", 283, true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            d.Select(kList, Line(d, c.name));
            EXPECT_EQ(d.Text(kIssuer), c.issuer);
            EXPECT_EQ(d.Text(kStatus), c.status);
            EXPECT_EQ(d.IconId(kStatusIcon), c.icon);
            EXPECT_EQ(d.IsEnabled(IDOK), c.use);
        }
        d.DoubleClick(kList, Line(d, "Usable Issuer"));
        d.Click(IDCANCEL);
    });
    // Shown from within the double-click, while the dialog's callback is still running. The names
    // are those of the list with a line break for the space after the comma: `Corvane Test, Usable
    // Issuer` becomes two lines.
    runner.ExpectMessageBox([](const corvane::ui::MessageBoxRequest& box) {
        EXPECT_EQ(box.text, "Corvane Test,\nUsable Issuer\n\nThe issuer:\nCorvane Test,\nTrusted Root");
        EXPECT_EQ(box.caption, "Corvane Inkmark");
        return IDOK;
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(ImportSystemCert, UseWithoutASlotMakesItTheIssuersSystemCertificate) {
    FillStore();
    ScriptedRunner runner;
    runner.ExpectDialog(281, [&](ScriptedDialog& d) {
        d.Select(kList, Line(d, "Usable Issuer"));
        d.Click(IDOK);
    });
    runner.ExpectMessageBox(kSelected);
    // The editor's menu command: no parent, no target list.
    ShowImportSystemCertificateDialog();
    EXPECT_EQ(IsSystemCertificateImported(), 1);
    // What is stored is the chosen certificate: it passes the start-up self-test.
    ComPtr<IEnumCertificate> list;
    ASSERT_EQ(CreateCertificateList(list.put()), S_OK);
    EXPECT_EQ(CheckImportedSystemCertificate(list.get()), S_OK);
    EXPECT_EQ(Count(list.get()), 2u);
}

TEST_F(ImportSystemCert, UseWithASlotFillsItAndLeavesTheRegistry) {
    FillStore();
    IEnumCertificate* slot = nullptr;
    CGetSignerCertDlg signer;
    signer.SetSignerSlot(&slot);
    ScriptedRunner runner;
    runner.ExpectDialog(10280, [](ScriptedDialog& d) {
        // The import dialog opens inside this click, so by the next line it has come and gone; a
        // successful Use must have closed the signer dialog as well.
        d.Click(10286);
        EXPECT_FALSE(d.IsOpen());
    });
    runner.ExpectDialog(281, [&](ScriptedDialog& d) {
        d.Select(kList, Line(d, "Usable Issuer"));
        d.Click(IDOK);
    });
    runner.ExpectMessageBox(kSelected);
    EXPECT_EQ(signer.DoModal(), IDOK);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(Count(slot), 2u);
    EXPECT_EQ(IsSystemCertificateImported(), 0);
    // The slot's reference belongs to the caller, so the test releases it.
    slot->Release();
}

} // namespace
