// The editor's start-up check as one table of what the user meets: the dialogs and boxes shown, the
// answers given, and whether the editor goes on.
#include "corvane/base/registry.h"
#include "corvane/com/memory.h"
#include "corvane/crypto/personal_import.h"
#include "corvane/engine/issuer_certificate.h"
#include "corvane/engine/service_objects.h"
#include "corvane/engine/settings.h"
#include "corvane/engine/system_certificate.h"
#include "corvane/services/identifiers.h"
#include "corvane/x509testing/test_certificates.h"
#include "issuer_fixture.h"

#include <filesystem>
#include <functional>

namespace corvane::engine::testing {
namespace {

using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;
using corvane::ui::MessageBoxRequest;
namespace x509 = corvane::x509testing;

// Puts the registry, the key files and the certificate stores into one state per table row, then
// lets CheckIssuerCredentials run against it while a ScriptedRunner answers what is shown. A row's
// prepare function runs first, its expect function then scripts the answers, and only after that
// is the check called. Two outcomes are compared: the BOOL it returns and the context flags
// gathered by the fixture's dialogs object. The fixture is shared by the whole table, so the loop
// itself resets the settings, files and recorded flags before each row.
constexpr const char* kSystemCertificateMissing =
    "Could not load, or could not find system certificate in registry. Loading Corvane certificates list "
    "instead.";

class StartUpCheck : public IssuerTest {
protected:
    // A good issuer of the user's own: registered, its key path stored.
    void GoodIssuer() { ASSERT_TRUE(CreateIssuer(Temp("Alice.crf"), Temp("Alice.prk"), TRUE)); }

    // A system certificate with its key in the user's "MY" store and its chain in "ROOT" and "CA", stored
    // and flagged as the import dialog does.
    void ImportedSystemCertificate() {
        // OpenSSL takes its default CA bundle from this variable; pointing it at a test path keeps
        // the machine's own bundle out of the chain decision.
        setenv("SSL_CERT_FILE", x509::tempPath("no-bundle.pem").c_str(), 1);
        const x509::TestCertificate root =
            x509::issue(x509::authority("System Root"), x509::rsaKey(), nullptr);
        const x509::TestCertificate mine =
            x509::issue(x509::endEntity("System Issuer"), x509::rsaKey(), &root);
        // The issuer is signed by the root directly, so the root in "ROOT" completes the chain and
        // no intermediate is needed.
        x509::placeInStore("ROOT", root);
        const std::string pem = mine.pem() + x509::keyPem(mine.key());
        ASSERT_EQ(crypto::importPersonal(std::vector<BYTE>(pem.begin(), pem.end()), {}).status,
                  crypto::PersonalImportStatus::Imported);
        ComPtr<IEnumCertificate> list;
        ASSERT_EQ(CreateCertificateList(list.put()), S_OK);
        BYTE* context = nullptr;
        ASSERT_EQ(list->GetSysCertByIndex(0, &context), S_OK);
        BYTE* bytes = nullptr;
        ULONG size = 0;
        ASSERT_EQ(list->GetX509BinaryData(context, &bytes, &size), S_OK);
        list->ReleaseSysCert(context);
        HKEY key = nullptr;
        ASSERT_TRUE(OpenProductRegistryKey(&key));
        ASSERT_TRUE(CreateSubkey(&key, "Imported System Certificate"));
        // EXPECT rather than ASSERT, so that a failed write still reaches the close and free calls
        // below.
        EXPECT_EQ(RegSetValueExA(key, "Imported System Certificate", 0, REG_BINARY, bytes, size),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        CoTaskMemFree(bytes);
        SetSystemCertificateFlag(1);
    }
};

TEST_F(StartUpCheck, WhatTheUserMeetsAndWhetherTheEditorGoesOn) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::function<void(ScriptedRunner&)> expect; // the dialogs and boxes, answered
        BOOL result;
        // One entry for each "Cannot save Inkmark" dialog the row expects, so an empty list also
        // asserts that none was recorded.
        std::vector<bool> cannotSaveWithContext;
    };
    // Builds the script for one dialog: the three controls must all be enabled or all disabled as
    // waysOut says, then button is clicked. Captures are by value because the returned functions
    // run after this call has ended.
    const auto cannotSave = [](int button, bool waysOut = true) {
        return [=](ScriptedRunner& runner) {
            runner.ExpectDialog("Cannot save Inkmark", [=](ScriptedDialog& dialog) {
                for (int id : {10148, 10152, 3})
                    EXPECT_EQ(dialog.IsEnabled(id), waysOut) << id;
                dialog.Click(button);
            });
        };
    };
    const auto nothing = [](ScriptedRunner&) {};
    const auto missingSystemCertificate = [](ScriptedRunner& runner) {
        runner.ExpectMessageBox([](const MessageBoxRequest& request) {
            EXPECT_EQ(request.text, kSystemCertificateMissing);
            EXPECT_EQ(request.caption, "Corvane Inkmark");
            EXPECT_EQ(request.type, UINT(MB_ICONEXCLAMATION | MB_SYSTEMMODAL));
            return IDOK;
        });
    };
    const std::vector<Case> cases = {
        {"nothing registered, Continue", [] {}, cannotSave(IDOK), TRUE, {true}},
        {"nothing registered, Exit", [] {}, cannotSave(IDCANCEL), FALSE, {true}},
        {"a good issuer", [this] { GoodIssuer(); }, nothing, TRUE, {}},
        {"no key path",
         [this] {
             GoodIssuer();
             RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Ostrel\\Corvane\\DMK editor private key");
         },
         cannotSave(IDCANCEL),
         FALSE,
         {true}},
        {"the key path names another issuer's key",
         [this] {
             // The stored path ends up at Bob's key, which does not belong to Alice's certificate;
             // a key that exists but does not match is met with the same dialog as no path at all.
             GoodIssuer();
             IssuerAnswers bob;
             bob.displayName = "Bob Issuer";
             ASSERT_TRUE(CreateIssuer(Temp("Bob.crf"), Temp("Bob.prk"), FALSE, bob));
             ASSERT_TRUE(SetIssuerPrivateKeyPath(CString(Temp("Bob.prk").c_str())));
         },
         cannotSave(IDOK),
         TRUE,
         {true}},
        {"no key path, then the Private Key way out",
         [this] {
             GoodIssuer();
             RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Ostrel\\Corvane\\DMK editor private key");
         },
         [](ScriptedRunner& runner) {
             // The key chosen here is Alice's own, so the check ends TRUE without showing the
             // dialog a second time.
             runner.ExpectDialog("Cannot save Inkmark", [](ScriptedDialog& dialog) { dialog.Click(10152); });
             runner.ExpectFile(Temp("Alice.prk"));
         },
         TRUE,
         {true}},
        {"a flagged system certificate that passes",
         [this] { ImportedSystemCertificate(); },
         nothing,
         TRUE,
         {}},
        {"a flagged system certificate that is missing, a good issuer",
         [this] {
             // The flag is set with no certificate stored, so the warning box comes up; the good
             // issuer behind it then lets the check pass without the dialog.
             GoodIssuer();
             SetSystemCertificateFlag(1);
         },
         missingSystemCertificate,
         TRUE,
         {}},
        {"a flagged system certificate that is missing, nothing else",
         [this] { SetSystemCertificateFlag(1); },
         [&](ScriptedRunner& runner) {
             // Here the fallback finds no issuer either, so the warning is followed by the dialog,
             // and the Exit answer decides the result.
             missingSystemCertificate(runner);
             cannotSave(IDCANCEL)(runner);
         },
         FALSE,
         {true}},
        {"no security component, Exit",
         [] { RegDeleteTreeA(HKEY_CLASSES_ROOT, ("CLSID\\" + GuidToString(CLSID_Security).str()).c_str()); },
         cannotSave(IDCANCEL, false),
         FALSE,
         {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a registry without the user's settings.
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Ostrel");
        // Done again for each row, because a row may delete class registrations under
        // HKEY_CLASSES_ROOT, which the reset of the user's settings does not bring back.
        RegisterServiceModule("AmbrIS.dll");
        dialogs.cannotSaveWithContext.clear();
        for (const char* name : {"Alice.crf", "Alice.prk", "Bob.crf", "Bob.prk"})
            std::filesystem::remove(Temp(name));
        c.prepare();
        ScriptedRunner runner;
        c.expect(runner);
        EXPECT_EQ(CheckIssuerCredentials(), c.result);
        EXPECT_EQ(dialogs.cannotSaveWithContext, c.cannotSaveWithContext);
    }
}

} // namespace
} // namespace corvane::engine::testing
