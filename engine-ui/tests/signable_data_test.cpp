// The signable-data dialog: the default policy in the registry, the options and what they take back, the
// organisation's policy of a signer's certificate and what the signer may change of it.
#include "certificate_fixture.h"
#include "corvane/base/registry.h"
#include "corvane/engine/cert_fields.h"
#include "corvane/engine/settings.h"
#include "corvane/engine_ui/signable_data_dlg.h"
#include "corvane/testing/scripted_runner.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

using corvane::ComPtr;
using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;

namespace {

constexpr int kSetAsDefault = 10202, kLetSigner = 10307, kRestore = 10211, kExplanation = 10208;
constexpr int kAllData = 10196, kDocSkip = 10204, kNormalOnly = 10194, kNormalWithProperties = 10195;
constexpr int kFootOnly = 10197, kFootWith = 10198, kHeaderWith = 10400, kFooterWith = 10214;
constexpr int kOptions[] = {10196, 10204, 10197, 10198, 10201, 10199, 10400, 10203, 10213, 10214, 10315};
// The policy is one text in two parts. The first, up to "~", is the organisation's and carries
// LetSigner; the second, up to "#", is the signer's and has the same rows without it. For a row
// such as Foot, 0 signs nothing, 1 the text only and 2 the text with its properties; Doc:1 stands
// for all document data.
constexpr const char* kDefaults = "Doc:0,Norm:1,Foot:0,Header:0,Footer:0,LetSigner:0,~"
                                  "Doc:0,Norm:1,Foot:0,Header:0,Footer:0,#";

// Gives "(none)" when no policy can be read, so a test can tell a missing policy from a stored one
// by comparing text.
std::string StoredPolicy() {
    BYTE* bytes = nullptr;
    DWORD size = 0;
    if (!ReadSignPolicy(&bytes, &size))
        return "(none)";
    // The buffer now belongs to this function and is released with delete[]. The text is built
    // from the size, so it needs no terminating zero.
    const std::unique_ptr<BYTE[]> owned(bytes);
    return std::string(reinterpret_cast<const char*>(bytes), size);
}

// Unlike the registry's buffer, this one is COM task memory: it is copied into the string first
// and then released with CoTaskMemFree. It can be called while the dialog is open as well as after
// it has closed.
std::string PolicyBytes(CSignableDataDlg& dialog) {
    void* bytes = nullptr;
    DWORD length = 0;
    EXPECT_TRUE(dialog.GetPolicyBytes(&bytes, &length));
    const std::string text(static_cast<const char*>(bytes), length);
    CoTaskMemFree(bytes);
    return text;
}

class SignableData : public corvane::engine_ui::fixtures::CertificateTest {
protected:
    // A chain of master, issuer and signer whose signer carries `policy`.
    ComPtr<IEnumCertificate> ChainWithPolicy(const std::string& policy) {
        ComPtr<IEnumCertificate> chain = NewChain();
        AddChild(chain.get(), {});
        ICertificate* signer = AddChild(chain.get(), {});
        // The field is built from writable pointers, so the name and the policy are put into local
        // strings that are not const.
        std::u16string name = u"Sign Policy";
        std::string bytes = policy;
        FIELD_MEDIUM field{};
        EXPECT_EQ(signer->AddField(name.data(), MakeBytesField(&field, reinterpret_cast<BYTE*>(bytes.data()),
                                                               DWORD(bytes.size()))),
                  S_OK);
        return chain;
    }
    // The Options page's set-up for an inkmark that is not new, by its owner.
    static void OwnersCertificateMode(CSignableDataDlg& dialog, IEnumCertificate* chain) {
        dialog.SetDefaultMode(FALSE);
        dialog.SetOwner(TRUE);
        // Attaching the chain reads the policy of the signer's certificate into the dialog, so
        // GetValues is already filled before DoModal. Zero means success.
        EXPECT_EQ(dialog.AttachCertificateList(chain), 0);
    }
};

TEST_F(SignableData, DefaultModeWritesTheDefaultsOnlyWithSetAsDefault) {
    for (const bool keepDefault : {true, false}) {
        SCOPED_TRACE(keepDefault);
        // Both rounds have to start without a stored policy. The first one writes the defaults,
        // and left in place they would make the "(none)" of the second round fail.
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Ostrel\\Corvane\\Sign Policy");
        CSignableDataDlg dialog;
        ScriptedRunner runner;
        runner.ExpectDialog(CSignableDataDlg::kTemplateId, [&](ScriptedDialog& d) {
            EXPECT_EQ(d.Caption(), "Signable Data");
            EXPECT_EQ(d.Text(kRestore), "Restore defaultes");
            EXPECT_TRUE(d.IsChecked(kSetAsDefault));
            EXPECT_TRUE(d.IsEnabled(kLetSigner));
            EXPECT_TRUE(d.IsChecked(kDocSkip));
            EXPECT_TRUE(d.IsChecked(kNormalOnly));
            // Normal text is ticked but cannot be changed by itself here. It follows the document
            // choice: all document data raises it to 2, and a row option brings it back to 1.
            EXPECT_FALSE(d.IsEnabled(kNormalOnly));
            if (!keepDefault)
                d.Click(kSetAsDefault);
            d.Click(IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_FALSE(dialog.IsCancelled());
        EXPECT_EQ(std::string(dialog.GetPolicyText()), kDefaults);
        // Both rounds end with OK and the same policy text. Only the registry shows whether the
        // tick was there.
        EXPECT_EQ(StoredPolicy(), keepDefault ? kDefaults : "(none)");
    }
}

TEST_F(SignableData, SignAllDocumentDataTakesEveryRowWithPropertiesAndARowOptionUndoesIt) {
    CSignableDataDlg dialog;
    ScriptedRunner runner;
    runner.ExpectDialog(CSignableDataDlg::kTemplateId, [&](ScriptedDialog& d) {
        d.Click(kAllData);
        for (int id : {kFootWith, kHeaderWith, kFooterWith, kNormalWithProperties})
            EXPECT_TRUE(d.IsChecked(id)) << id;
        EXPECT_EQ(d.Text(kExplanation), "Sign all document data, includes color, font, object, etc.");
        // The values are in the order Doc, Norm, Foot, Header, Footer, LetSigner, and they follow
        // the clicks at once, before OK.
        EXPECT_EQ(dialog.GetValues(), (SignPolicyValues{1, 2, 2, 2, 2, 0}));
        d.Click(kFootOnly);
        EXPECT_TRUE(d.IsChecked(kDocSkip));
        EXPECT_TRUE(d.IsChecked(kNormalOnly));
        // A click on one row ends "all document data": Doc goes to 0, Norm from 2 to 1 and Foot to
        // the clicked 1, while Header and Footer keep the 2 they were given.
        EXPECT_EQ(dialog.GetValues(), (SignPolicyValues{0, 1, 1, 2, 2, 0}));
        EXPECT_EQ(d.Text(kExplanation), "Sign footnote text without its properties.");
        d.Click(kLetSigner);
        d.Click(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // In default mode the chosen rows are written into both parts alike; LetSigner stands in the
    // first part only.
    EXPECT_EQ(StoredPolicy(), "Doc:0,Norm:1,Foot:1,Header:2,Footer:2,LetSigner:1,~"
                              "Doc:0,Norm:1,Foot:1,Header:2,Footer:2,#");
}

TEST(SignableDataRegistry, ARegistryThatRefusesTheWriteIsToldAndTheDialogStillEndsWithOk) {
    // A folder where the registry's database should be (before anything opened it): nothing can be read
    // or written.
    setenv("CORVANE_REGISTRY", std::getenv("TMPDIR"), 1);
    CSignableDataDlg dialog;
    ScriptedRunner runner;
    runner.ExpectDialog(CSignableDataDlg::kTemplateId, [&](ScriptedDialog& d) { d.Click(IDOK); });
    runner.ExpectMessageBox("Error while writing defaul signable data to registry !");
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // The dialog returns IDOK with or without the message, so this is what shows that the failed
    // write was told.
    EXPECT_TRUE(runner.Done());
    EXPECT_FALSE(dialog.IsCancelled());
}

TEST_F(SignableData, AnOrganisationThatLetsNoSignerLeavesOnlyCancel) {
    const ComPtr<IEnumCertificate> chain =
        ChainWithPolicy("Doc:0,Norm:1,Foot:1,Header:0,Footer:0,LetSigner:0,~"
                        "Doc:0,Norm:1,Foot:1,Header:0,Footer:0,#");
    CSignableDataDlg dialog;
    OwnersCertificateMode(dialog, chain.get());
    ScriptedRunner runner;
    runner.ExpectDialog(CSignableDataDlg::kTemplateId, [&](ScriptedDialog& d) {
        EXPECT_EQ(d.Text(kRestore), "Org. Policy");
        for (int id : kOptions)
            EXPECT_FALSE(d.IsEnabled(id)) << id;
        // The list in a range-for must have elements of one type, so IDOK is cast to int like the
        // other ids.
        for (int id : {kSetAsDefault, kLetSigner, kRestore, int(IDOK)})
            EXPECT_FALSE(d.IsEnabled(id)) << id;
        // The disabled options still show the policy of the certificate: Foot:1 ticks the footnote
        // text without its properties.
        EXPECT_TRUE(d.IsChecked(kFootOnly));
        EXPECT_TRUE(d.IsEnabled(IDCANCEL));
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(dialog.IsCancelled());
    EXPECT_EQ(StoredPolicy(), "(none)");
}

TEST_F(SignableData, ASignerLetChangesOnlyHisPartAndTheOrganisationsPolicyRestoresIt) {
    const std::string organisation = "Doc:0,Norm:1,Foot:1,Header:2,Footer:0,LetSigner:1,~";
    const ComPtr<IEnumCertificate> chain =
        ChainWithPolicy(organisation + "Doc:0,Norm:1,Foot:0,Header:0,Footer:0,#");
    CSignableDataDlg dialog;
    OwnersCertificateMode(dialog, chain.get());
    // This is false even though the signer's part holds the same rows as the built-in defaults.
    EXPECT_FALSE(dialog.IsDefaultPolicy());
    ScriptedRunner runner;
    runner.ExpectDialog(CSignableDataDlg::kTemplateId, [&](ScriptedDialog& d) {
        EXPECT_TRUE(d.IsEnabled(kFootWith));
        EXPECT_FALSE(d.IsEnabled(kLetSigner));
        EXPECT_TRUE(d.IsEnabled(kRestore));
        d.Click(kFooterWith);
        // The click changes Footer from 0 to 2 in the signer's part. The organisation's part in
        // front of it stays as it was, byte for byte.
        EXPECT_EQ(PolicyBytes(dialog), organisation + "Doc:0,Norm:1,Foot:0,Header:0,Footer:2,#");
        d.Click(kRestore);
        // Restoring copies the organisation's rows into the signer's part: Foot goes from 0 to 1,
        // Header from 0 to 2, and the Footer just clicked from 2 back to 0.
        EXPECT_EQ(PolicyBytes(dialog), organisation + "Doc:0,Norm:1,Foot:1,Header:2,Footer:0,#");
        d.Click(kAllData);
        d.Click(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(PolicyBytes(dialog), organisation + "Doc:1,Norm:2,Foot:2,Header:2,Footer:2,#");
}

TEST_F(SignableData, AMalformedOrganisationPolicyIsNeverBuiltIntoTheSignersPart) {
    const std::string organisation = "Doc:x,Norm:7,Foot:2,Header:,Footer:/,LetSigner:1,~";
    const ComPtr<IEnumCertificate> chain =
        ChainWithPolicy(organisation + "Doc:5,Norm:0,Foot:9,Header:1,Footer:");
    CSignableDataDlg dialog;
    OwnersCertificateMode(dialog, chain.get());
    // Values out of range fall back to the row's default: Doc:5 gives 0, Norm:0 gives 1, Foot:9
    // gives 0 and the empty Footer 0. Header:1 is valid and stays. The last 1 is LetSigner from
    // the first part, and the missing "#" does no harm.
    EXPECT_EQ(dialog.GetValues(), (SignPolicyValues{0, 1, 0, 1, 0, 1}));
    ScriptedRunner runner;
    runner.ExpectDialog(CSignableDataDlg::kTemplateId, [&](ScriptedDialog& d) {
        d.Click(kRestore);
        // Restoring applies the same rule to the organisation's rows: "x", the empty Header and
        // "/" give 0, 7 gives Norm 1, and the valid Foot:2 is kept. "/" is the character just
        // before "0", so it tests the lower edge of the digits.
        EXPECT_EQ(dialog.GetValues(), (SignPolicyValues{0, 1, 2, 0, 0, 1}));
        d.Click(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // The organisation's part is written back with its malformed values untouched, while the
    // signer's part is built anew from the cleaned ones and gets its closing "#".
    EXPECT_EQ(PolicyBytes(dialog), organisation + "Doc:0,Norm:1,Foot:2,Header:0,Footer:0,#");
}

} // namespace
