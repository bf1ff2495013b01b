// Taking a request file back into use: a certificate the administration signed is registered, one that
// nobody signed only when the user trusts it, anything else is refused; then the issuer's key file must
// prove itself against it.
#include "corvane/engine/cert_fields.h"
#include "corvane/engine/issuer_certificate.h"
#include "corvane/engine/private_key_file.h"
#include "corvane/engine/service_objects.h"
#include "corvane/engine/settings.h"
#include "issuer_fixture.h"

#include <optional>

namespace corvane::engine::testing {
namespace {

using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;
using corvane::ui::MessageBoxRequest;

constexpr const char* kRegistryUpdated = "Registry has been updated successfully";
// Compared as a whole with the box's text, so the blank at the end counts.
constexpr const char* kIssuerInvalid = "Issuer's Corvane certifcate is invalid. ";
constexpr const char* kCantGetPrivateKey =
    "There is a problem with the security component.\n (Can't Get Private Key)";

// The helpers look up what a run left behind, in the registry and in the stored key path, because
// the result of UseIssuerCertificate alone does not tell a refused certificate from a registered
// one whose key was not chosen.
class IssuerUse : public IssuerTest {
protected:
    // The issuer's id as its key file names it.
    static CString KeyFileId(const std::string& prk) {
        CString id;
        void* key = nullptr;
        DWORD length = 0;
        EXPECT_TRUE(LoadPrivateKeyFile(CString(prk.c_str()), &id, &key, &length));
        // Just the id is wanted; the key comes along as task memory and is the caller's to free.
        CoTaskMemFree(key);
        return id;
    }
    // The registered editor certificate of `id`, signed or not; nothing when none is registered.
    std::optional<bool> RegisteredSigned(const CString& id) {
        // A new list for each question, so the answer does not depend on certificates another list
        // has gathered.
        ComPtr<IEnumCertificate> list;
        EXPECT_EQ(CreateCertificateList(list.put()), S_OK);
        // The lookup takes a writable char pointer, so the id is copied into a string of its own.
        std::string name = id.str();
        ComPtr<ICertificate> cert;
        if (FAILED(list->GetRegEditorCertById(name.data(), cert.put())))
            return std::nullopt;
        return IsCertificateSigned(cert.get()) != FALSE;
    }
    static void ExpectUpdated(ScriptedRunner& runner) {
        runner.ExpectMessageBox([](const MessageBoxRequest& request) {
            EXPECT_EQ(request.text, kRegistryUpdated);
            // The mask leaves out the button bits; the icon alone tells success from failure.
            EXPECT_EQ(request.type & MB_ICONMASK, MB_ICONINFORMATION);
            return IDOK;
        });
    }
    // The path stays empty until a key file has been accepted, which lets the tests see whether a
    // run got that far.
    static CString KeyPath() {
        CString path;
        GetIssuerPrivateKeyPath(&path);
        return path;
    }
};

TEST_F(IssuerUse, ACertificateTheAdministrationSignedIsRegisteredWithItsKeyFile) {
    const std::string crf = Temp("Alice.crf");
    const std::string prk = Temp("Alice.prk");
    ASSERT_TRUE(CreateIssuer(crf, prk, FALSE));
    const CString id = KeyFileId(prk);
    // CreateIssuer ran with registerIt FALSE, so a registration found later comes from the command
    // under test.
    EXPECT_EQ(RegisteredSigned(id), std::nullopt);
    SignAsAdministration(crf);
    // Set to 1 beforehand so that the 0 expected at the end shows that the run cleared it.
    SetSystemCertificateFlag(1);

    ScriptedRunner runner;
    runner.ExpectFile([&](corvane::ui::FileRequest& request) {
        EXPECT_TRUE(request.open);
        EXPECT_EQ(request.title, "Open certificate file");
        request.chosenPath = crf;
        return true;
    });
    // The choosers are answered in the order queued: the certificate first, then its key. The
    // titles checked in the handlers prove that the command asked in that order.
    runner.ExpectFile([&](corvane::ui::FileRequest& request) {
        EXPECT_EQ(request.title, "Open Private Key File");
        request.chosenPath = prk;
        return true;
    });
    ExpectUpdated(runner);
    EXPECT_TRUE(UseIssuerCertificate());
    EXPECT_EQ(RegisteredSigned(id), true);
    EXPECT_EQ(KeyPath(), prk.c_str());
    EXPECT_EQ(SystemCertificateFlag(), 0);
    // The administration's signature settles the matter, so the user must not be asked about
    // trust.
    EXPECT_TRUE(dialogs.certificateStates.empty());
}

// An unsigned certificate: the user is asked; only "To trust always" registers it.
TEST_F(IssuerUse, AnUnsignedCertificateIsRegisteredOnlyWhenTrustedAlways) {
    const std::string crf = Temp("Alice.crf");
    const std::string prk = Temp("Alice.prk");
    ASSERT_TRUE(CreateIssuer(crf, prk, FALSE));
    const CString id = KeyFileId(prk);
    struct Case {
        int button;
        bool registered;
    };
    // The order matters, as the three runs share one registry: the button that registers comes
    // last, or the refusals before it would find a certificate already there.
    for (const Case c : {Case{10039, false}, Case{IDCANCEL, false}, Case{10038, true}}) {
        SCOPED_TRACE(c.button);
        ScriptedRunner runner;
        runner.ExpectFile(crf);
        runner.ExpectDialog(13700, [&](ScriptedDialog& dialog) {
            EXPECT_EQ(dialog.Text(1040), "The certificate is unknown. Do you trust to this certificate ?");
            EXPECT_EQ(dialog.Text(10910), "Alice Issuer");
            dialog.Click(c.button);
        });
        if (c.registered) {
            runner.ExpectFile(prk);
            ExpectUpdated(runner);
        }
        // Button 10039 ends like a cancel here: FALSE, no key chooser, no message and nothing
        // registered.
        EXPECT_EQ(UseIssuerCertificate(), BOOL(c.registered));
        EXPECT_TRUE(runner.MessageBoxes().size() == (c.registered ? 1u : 0u));
        // Registered but unsigned is optional(false), which differs from nullopt, the answer for
        // not registered at all.
        EXPECT_EQ(RegisteredSigned(id), c.registered ? std::optional(false) : std::nullopt);
        EXPECT_EQ(KeyPath().IsEmpty(), !c.registered);
    }
}

// An unsigned certificate counts for thirty days from its start, whatever its role; after them it is
// invalid and nobody is asked.
TEST_F(IssuerUse, AnUnsignedCertificateCountsForThirtyDays) {
    // The two ages lie on either side of the limit. Both runs return FALSE, the younger one
    // because its dialog is cancelled, so the difference shows in which window comes up: the trust
    // question at 29 days, the error message at 31.
    for (const int days : {29, 31}) {
        SCOPED_TRACE(days);
        const std::string crf = Temp("aged" + std::to_string(days) + ".crf");
        const std::string prk = Temp("aged" + std::to_string(days) + ".prk");
        ASSERT_TRUE(CreateIssuer(crf, prk, FALSE));
        Backdate(crf, days);
        ScriptedRunner runner;
        runner.ExpectFile(crf);
        if (days < 30)
            runner.ExpectDialog(13700, [](ScriptedDialog& dialog) { dialog.Click(IDCANCEL); });
        else
            runner.ExpectMessageBox(kIssuerInvalid);
        EXPECT_FALSE(UseIssuerCertificate());
        EXPECT_FALSE(HasTrustedEditorCertificates());
    }
}

// The three files fail at different stages: the garbage cannot be read, the tampered certificate
// fails its check, and the one with the separator is signed but cannot be written to the registry.
// No key chooser is queued, since each run must stop before it.
TEST_F(IssuerUse, RefusedFilesAreReportedAndRegisterNothing) {
    const std::string crf = Temp("Alice.crf");
    const std::string prk = Temp("Alice.prk");
    ASSERT_TRUE(CreateIssuer(crf, prk, FALSE));
    SignAsAdministration(crf);
    // A signed certificate changed afterwards.
    const std::string tampered = Temp("tampered.crf");
    {
        ICertificate* cert = nullptr;
        const ComPtr<IEnumCertificate> list = LoadRequest(crf, &cert);
        // The field changes after signing while the old signature stays, so the two no longer
        // match.
        ASSERT_TRUE(SetCertFieldString(cert, "Owner name", "Mallory"));
        SaveRequest(list.get(), cert, tampered);
    }
    const std::string garbage = Temp("garbage.crf");
    WriteFileBytes(garbage, Bytes(300, 0x5A));
    // A certificate whose id would reach a second registry level.
    dialogs.certificateId = CString("Corvane\\creator");
    const std::string separator = Temp("separator.crf");
    ASSERT_TRUE(CreateIssuer(separator, Temp("separator.prk"), FALSE));
    // Signed so that it passes the certificate check; otherwise the trust question would come up
    // before the registry is reached.
    SignAsAdministration(separator);

    struct Case {
        std::string path;
        const char* message;
    };
    const Case cases[] = {
        {tampered, kIssuerInvalid},
        {garbage,
         "Problem reading of Inkmark data.\nPlease contact your system administrator.\n (File is not "
         "readable)"},
        {separator,
         "There is a problem with a system.\nPlease contact your system administrator.\n (Registry "
         "Operation Error)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ScriptedRunner runner;
        runner.ExpectFile(c.path);
        runner.ExpectMessageBox([&](const MessageBoxRequest& request) {
            EXPECT_EQ(request.text, c.message);
            EXPECT_EQ(request.type & MB_ICONMASK, MB_ICONHAND);
            return IDOK;
        });
        EXPECT_FALSE(UseIssuerCertificate());
        EXPECT_FALSE(HasTrustedEditorCertificates());
    }
    // Nothing chosen, nothing done.
    ScriptedRunner runner;
    // An empty path stands for a cancelled chooser. No message is queued either, as cancelling is
    // not an error.
    runner.ExpectFile("");
    EXPECT_FALSE(UseIssuerCertificate());
}

TEST_F(IssuerUse, TheKeyFileMustBelongToTheCertificate) {
    const std::string crf = Temp("Alice.crf");
    const std::string prk = Temp("Alice.prk");
    ASSERT_TRUE(CreateIssuer(crf, prk, FALSE));
    IssuerAnswers bob;
    bob.displayName = "Bob Issuer";
    bob.ownerName = "Bob";
    const std::string otherPrk = Temp("Bob.prk");
    ASSERT_TRUE(CreateIssuer(Temp("Bob.crf"), otherPrk, FALSE, bob));
    // With the signature in place no trust dialog comes up, so the script holds just choosers and
    // messages.
    SignAsAdministration(crf);

    // Another issuer's key keeps the chooser open; then the right one is taken.
    ScriptedRunner runner;
    runner.ExpectFile(crf);
    // Bob's file is sound in itself and fails only because it does not belong to Alice's
    // certificate.
    runner.ExpectFile(otherPrk);
    runner.ExpectMessageBox(kCantGetPrivateKey);
    runner.ExpectFile(prk);
    ExpectUpdated(runner);
    EXPECT_TRUE(UseIssuerCertificate());
    // The rejected file must not have been stored as the issuer's key path.
    EXPECT_EQ(KeyPath(), prk.c_str());
}

// Registration comes before the key chooser and is not undone by cancelling it. The command
// therefore returns FALSE although the signed certificate is registered, and only the key path is
// left empty.
TEST_F(IssuerUse, ACancelledKeyChooserKeepsTheRegistration) {
    const std::string crf = Temp("Alice.crf");
    const std::string prk = Temp("Alice.prk");
    ASSERT_TRUE(CreateIssuer(crf, prk, FALSE));
    SignAsAdministration(crf);
    ScriptedRunner runner;
    runner.ExpectFile(crf);
    runner.ExpectFile("");
    EXPECT_FALSE(UseIssuerCertificate());
    EXPECT_TRUE(runner.MessageBoxes().empty());
    EXPECT_EQ(RegisteredSigned(KeyFileId(prk)), true);
    EXPECT_TRUE(KeyPath().IsEmpty());
}

} // namespace
} // namespace corvane::engine::testing
