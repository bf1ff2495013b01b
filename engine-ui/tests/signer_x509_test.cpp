// The signer's X509 dialog: without a slot only Cancel and Help work; a PKCS#7 file fills the slot, an
// expired or invalid one leaves it empty and the dialog open; the directory button opens the query.
#include "certificate_fixture.h"
#include "corvane/testing/scripted_runner.h"
#include "corvane/ui/help.h"
#include "get_signer_cert_dlg.h"

#include <gtest/gtest.h>

using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;
namespace x509 = corvane::x509testing;

namespace {

constexpr int kLocal = 10286, kLdap = 10287, kFromFile = 10288;

class SignerX509 : public corvane::engine_ui::fixtures::CertificateTest {
protected:
    // A filled slot holds a reference that belongs to the test. It is given back before the base
    // class takes down what it set up.
    void TearDown() override {
        if (slot)
            slot->Release();
        CertificateTest::TearDown();
    }
    // Runs the dialog once with the given slot, where null means no slot at all. The script plays
    // inside the dialog; within can queue the file and message boxes or further dialogs that the
    // script's clicks will open, and it has to do so before DoModal starts.
    INT_PTR Run(IEnumCertificate** target, std::function<void(ScriptedDialog&)> script,
                std::function<void(ScriptedRunner&)> within = {}) {
        CGetSignerCertDlg dialog;
        dialog.SetSignerSlot(target);
        ScriptedRunner runner;
        runner.ExpectDialog(10280, std::move(script));
        if (within)
            within(runner);
        return dialog.DoModal();
    }
    // Starts as null for each test, so a slot that is still null shows that no certificate was
    // taken.
    IEnumCertificate* slot = nullptr;
};

TEST_F(SignerX509, WithoutASlotOnlyCancelAndHelpWork) {
    EXPECT_EQ(Run(nullptr,
                  [](ScriptedDialog& d) {
                      EXPECT_EQ(d.Caption(), "Get X509 Certificate for Signer");
                      for (int id : {kLocal, kLdap, kFromFile})
                          EXPECT_FALSE(d.IsEnabled(id)) << id;
                      corvane::ui::ClearHelpRequests();
                      d.Click(IDHELP);
                      d.Help(10260);
                      // The button gives the one request. Asking for help on control 10260 adds
                      // none.
                      ASSERT_EQ(corvane::ui::HelpRequests().size(), 1u);
                      EXPECT_EQ(corvane::ui::HelpRequests()[0].data, 10280u);
                      d.Click(IDCANCEL);
                  }),
              IDCANCEL);
}

TEST_F(SignerX509, APkcs7FileFillsTheSlotUnlessItsCertificateIsExpiredOrInvalid) {
    const x509::TestCertificate root = TrustedRoot("File Root");
    // This one hangs below the trusted root and is valid now. The two that follow each break one
    // of these conditions.
    const x509::TestCertificate good = x509::issue(x509::endEntity("Good Signer"), x509::rsaKey(), &root);
    x509::Spec old = x509::endEntity("Old Signer");
    // The certificate was valid for 370 days and ended 30 days ago. Its issuer is the same trusted
    // root, so the dates are what must refuse it.
    old.notBefore = x509::now() - 400 * x509::kDay;
    old.notAfter = x509::now() - 30 * x509::kDay;
    const x509::TestCertificate expired = x509::issue(old, x509::rsaKey(), &root);
    // With no issuer given it signs itself, and it is not the trusted root. Its dates are left
    // alone, so it must be refused as invalid and not as expired.
    const x509::TestCertificate alone = x509::issue(x509::authority("Self Signed"), x509::rsaKey(), nullptr);
    const std::string goodFile = Temp("good.p7c"), expiredFile = Temp("expired.p7c"),
                      aloneFile = Temp("alone.p7c");
    x509::writeFile(goodFile, x509::pkcs7Of({root, good}));
    x509::writeFile(expiredFile, x509::pkcs7Of({root, expired}));
    x509::writeFile(aloneFile, x509::pkcs7Of({alone}));

    EXPECT_EQ(
        Run(
            &slot,
            [&](ScriptedDialog& d) {
                // The four clicks meet the four files queued below in that order: the file box
                // cancelled, the expired one, the self-signed one, the good one. Cancelling brings
                // no message and leaves the dialog open.
                d.Click(kFromFile);
                EXPECT_TRUE(d.IsOpen());
                d.Click(kFromFile);
                EXPECT_EQ(slot, nullptr);
                d.Click(kFromFile);
                EXPECT_EQ(slot, nullptr);
                // Success closes the dialog by itself with IDOK, so no click on OK follows and the
                // script must not touch the dialog after this.
                d.Click(kFromFile);
            },
            [&](ScriptedRunner& r) {
                // Returning false plays a user who cancels the file box. The filter is made of
                // pairs of name and pattern parted by "|" and ends with "||".
                r.ExpectFile([](corvane::ui::FileRequest& request) {
                    EXPECT_EQ(request.title, "Open certificate file");
                    EXPECT_EQ(request.filter, "X509 Certificate files (*.p7c)|*.p7c|All Files (*.*)|*.*||");
                    return false;
                });
                r.ExpectFile(expiredFile);
                r.ExpectMessageBox("You can not import certificate from this file.\nThe certificate in this "
                                   "file has expired.");
                r.ExpectFile(aloneFile);
                r.ExpectMessageBox([](const corvane::ui::MessageBoxRequest& box) {
                    EXPECT_EQ(box.text, "You can not import certificate from this file.\nThe certificate "
                                        "in this file is invalid.");
                    // The type also carries the button flags, so the mask leaves just the icon
                    // bits for the comparison.
                    EXPECT_EQ(box.type & MB_ICONMASK, MB_ICONSTOP);
                    return IDOK;
                });
                r.ExpectFile(goodFile);
                r.ExpectMessageBox([](const corvane::ui::MessageBoxRequest& box) {
                    EXPECT_EQ(box.text, "Certificate has been successfuly selected.");
                    EXPECT_EQ(box.type & MB_ICONMASK, MB_ICONINFORMATION);
                    return IDOK;
                });
            }),
        IDOK);
    ASSERT_NE(slot, nullptr);
    // The slot holds the whole chain from the file, the root and the signer, and not the signer
    // alone.
    EXPECT_EQ(Count(slot), 2u);
}

TEST_F(SignerX509, TheDirectoryButtonOpensTheQuery) {
    EXPECT_EQ(
        Run(
            &slot,
            [](ScriptedDialog& d) {
                // The query opens as a second modal dialog inside this click, and the click
                // returns once the query has been cancelled. The first dialog must then still be
                // open and the slot empty.
                d.Click(kLdap);
                EXPECT_TRUE(d.IsOpen());
                d.Click(IDCANCEL);
            },
            [](ScriptedRunner& r) { r.ExpectDialog(10291, [](ScriptedDialog& q) { q.Click(IDCANCEL); }); }),
        IDCANCEL);
    EXPECT_EQ(slot, nullptr);
}

} // namespace
