/*
 * Prepares the certificate servers and the X509 stores for the dialog tests and makes certificate
 * lists for them. SetUp has to run first, since the lists come from the registered servers. A list
 * either starts at the built-in master and grows one child at a time, through NewChain and
 * AddChild, or is imported whole from the bytes of an X509 certificate. Issuer certificates are
 * made by playing a scripted user through the editor's dialog.
 */
#include "certificate_fixture.h"

#include "corvane/crypto/personal_import.h"
#include "corvane/engine/cert_fields.h"
#include "corvane/engine/issuer_certificate.h"
#include "corvane/engine/service_objects.h"
#include "corvane/engine_ui/engine_ui_dialogs.h"
#include "corvane/testing/scripted_runner.h"

#include <cstdlib>

namespace corvane::engine_ui::fixtures {

using corvane::engine::testing::RegisterServiceModule;

namespace x509 = corvane::x509testing;

void CertificateTest::SetUp() {
    ComTest::SetUp();
    for (const char* module : {"AmbrFields.dll", "AmbrCertificates.dll", "AmbrIS.dll"})
        RegisterServiceModule(module);
    // Nothing here creates that file, so no system certificates come in through it. setenv copies
    // the string, so the temporary path may go afterwards.
    setenv("SSL_CERT_FILE", Temp("no-bundle.pem").c_str(), 1);
}

void CertificateTest::TearDown() {
    unsetenv("SSL_CERT_FILE");
    ComTest::TearDown();
}

x509::TestCertificate CertificateTest::TrustedRoot(const std::string& name) {
    x509::TestCertificate root = x509::issue(x509::authority(name), x509::rsaKey(), nullptr);
    x509::placeInStore("ROOT", root);
    return root;
}

ComPtr<IEnumCertificate> CertificateTest::X509Chain(const x509::TestCertificate& certificate) {
    ComPtr<IEnumCertificate> chain;
    EXPECT_EQ(CreateCertificateList(chain.put()), S_OK);
    std::vector<BYTE> der = certificate.der();
    EXPECT_EQ(chain->ImportX509(der.data(), ULONG(der.size())), S_OK);
    return chain;
}

void CertificateTest::PlaceWithKey(const x509::TestCertificate& certificate) {
    // The certificate and its key go into one PEM text, since importPersonal is given both in a
    // single call.
    const std::string pem = certificate.pem() + x509::keyPem(certificate.key());
    ASSERT_EQ(crypto::importPersonal(std::vector<BYTE>(pem.begin(), pem.end()), {}).status,
              crypto::PersonalImportStatus::Imported);
}

BOOL CertificateTest::CreateIssuer(const std::string& crfPath, const std::string& prkPath, BOOL registerIt,
                                   const std::string& name) {
    InstallEngineUiDialogs();
    corvane::testing::ScriptedRunner runner;
    runner.ExpectDialog(61554, [&](corvane::testing::ScriptedDialog& sheet) {
        sheet.SetText(10030, name);
        sheet.SetText(10036, name + " Owner");
        sheet.Click(IDOK);
    });
    // The answers are used in order: the request file is asked for first, then the key file.
    runner.ExpectFile(crfPath);
    runner.ExpectFile(prkPath);
    return CreateIssuerCertificate(registerIt, FALSE, nullptr);
}

std::string CertificateTest::Temp(const std::string& name) {
    return std::string(std::getenv("TMPDIR")) + "/" + name;
}

ComPtr<IEnumCertificate> CertificateTest::NewChain() {
    ComPtr<IEnumCertificate> chain;
    EXPECT_EQ(CreateCertificateList(chain.put()), S_OK);
    ICertificate* master = nullptr;
    EXPECT_EQ(chain->GetMemMaster(&master), S_OK);
    EXPECT_EQ(chain->AddCertificate(master), S_OK);
    return chain;
}

ICertificate* CertificateTest::AddChild(IEnumCertificate* chain, const CertificateFields& fields) {
    ICertificate* last = nullptr;
    // The index is unsigned, so the chain must not be empty. After NewChain the count is 1, and
    // index 0 is the master, from which the first child is made.
    EXPECT_EQ(chain->GetCertificateByIndex(Count(chain) - 1, &last), S_OK);
    ICertificate* child = nullptr;
    EXPECT_EQ(chain->CreateChild(last, &child), S_OK);
    for (const auto& [name, text] : fields.texts)
        EXPECT_TRUE(SetCertFieldString(child, name.c_str(), CString(text.c_str()))) << name;
    // A zero time leaves the field out altogether instead of writing 1970.
    if (fields.validFrom) {
        EXPECT_TRUE(SetCertFieldDword(child, "Valid From Date:", fields.validFrom));
    }
    if (fields.validTo) {
        EXPECT_TRUE(SetCertFieldDword(child, "Valid To Date:", fields.validTo));
    }
    return child;
}

ULONG CertificateTest::Count(IEnumCertificate* chain) {
    ULONG count = 0;
    chain->GetCertificatesCount(&count);
    return count;
}

} // namespace corvane::engine_ui::fixtures
