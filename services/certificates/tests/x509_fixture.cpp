/*
 * Runs the X509 tests against trust settings they control: setup points OpenSSL's default
 * certificate file at an empty bundle, and teardown removes that setting again. Chains are issued
 * from the root downwards, because each certificate is signed by the one made before it. The
 * import helpers feed certificates to a list or to the personal store, and the readers take fields
 * and contexts back out of a list. The verdict of `openssl verify` rests on temporary files and
 * arguments of its own, so it does not depend on the list.
 */
#include "x509_fixture.h"

#include "corvane/base/text.h"
#include "corvane/crypto/personal_import.h"
#include "corvane/x509testing/command.h"

#include <regex>

namespace corvane::services::testing {

using namespace x509testing;

std::u16string wide(const std::string& utf8) {
    return utf8ToWide(utf8);
}

void X509Test::SetUp() {
    CertificateTest::SetUp();
    bundle_ = tempPath("bundle.pem");
    writeFile(bundle_, std::string());
    setenv("SSL_CERT_FILE", bundle_.c_str(), 1);
}

void X509Test::TearDown() {
    unsetenv("SSL_CERT_FILE");
    CertificateTest::TearDown();
}

TestChain X509Test::makeChain() {
    TestChain chain;
    chain.root = issue(authority("Test Root"), rsaKey(), nullptr);
    Spec intermediate = authority("Test Intermediate");
    intermediate.digest = "SHA1";
    chain.intermediate = issue(intermediate, rsaKey(), &chain.root);
    chain.leaf = issue(endEntity("Test Leaf"), rsaKey(), &chain.intermediate);
    return chain;
}

HRESULT X509Test::importDer(IEnumCertificate* list, const TestCertificate& certificate) {
    std::vector<BYTE> der = certificate.der();
    return list->ImportX509(der.data(), ULONG(der.size()));
}

void X509Test::importPersonal(const TestCertificate& certificate,
                              const std::vector<TestCertificate>& issuers) {
    const std::string pem = certificate.pem() + pemOf(issuers) + keyPem(certificate.key());
    const std::vector<BYTE> bytes(pem.begin(), pem.end());
    // The key is written without a passphrase, so the callback has none to offer.
    const auto imported = crypto::importPersonal(bytes, [] { return std::optional<std::string>(); });
    // A failed ASSERT_EQ returns from this helper only; the calling test carries on.
    ASSERT_EQ(imported.status, crypto::PersonalImportStatus::Imported);
}

BYTE* X509Test::personalContext(IEnumCertificate* list, ULONG index) {
    BYTE* context = nullptr;
    EXPECT_EQ(list->GetSysCertByIndex(index, &context), S_OK);
    return context;
}

std::vector<std::u16string> X509Test::textsOf(IEnumCertificate* list, const WCHAR* field) {
    ULONG count = 0;
    list->GetCertificatesCount(&count);
    std::vector<std::u16string> texts;
    for (ULONG i = 0; i < count; ++i) {
        ICertificate* certificate = nullptr;
        EXPECT_EQ(list->GetCertificateByIndex(i, &certificate), S_OK);
        texts.push_back(textOf(certificate, field));
    }
    return texts;
}

BYTE* X509Test::contextOf(ICertificate* certificate) {
    return crypto::contextAsBytes(crypto::contextFromHandle(numberOf(certificate, u"X509 pointer")));
}

OpensslVerdict X509Test::opensslVerify(const TestCertificate& leaf,
                                       const std::vector<TestCertificate>& untrusted,
                                       const std::vector<TestCertificate>& trusted) {
    const auto leafFile = tempPath("verify-leaf.pem"), untrustedFile = tempPath("verify-untrusted.pem"),
               trustedFile = tempPath("verify-trusted.pem");
    writeFile(leafFile, leaf.pem());
    // The machine's certificate directory and store are shut out. With nothing trusted, -no-CAfile
    // also shuts out the default file, which SSL_CERT_FILE would otherwise name.
    std::vector<std::string> command = {"openssl", "verify", "-no-CApath", "-no-CAstore"};
    if (trusted.empty()) {
        command.push_back("-no-CAfile");
    } else {
        writeFile(trustedFile, pemOf(trusted));
        command.insert(command.end(), {"-CAfile", trustedFile.string()});
    }
    if (!untrusted.empty()) {
        writeFile(untrustedFile, pemOf(untrusted));
        command.insert(command.end(), {"-untrusted", untrustedFile.string()});
    }
    command.push_back(leafFile.string());
    const CommandResult result = runCommand(command);
    // Output such as "error 20 at 0 depth lookup" gives 20, the first number found. A run with
    // neither exit code 0 nor an error number fails the test instead of passing for a verdict.
    OpensslVerdict verdict{result.exitCode == 0, 0};
    std::smatch error;
    if (std::regex_search(result.output, error, std::regex("error (\\d+) at")))
        verdict.error = std::stoi(error[1]);
    EXPECT_TRUE(verdict.ok || verdict.error) << result.output;
    return verdict;
}

} // namespace corvane::services::testing
