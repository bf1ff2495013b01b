// Test support for the certificate dialogs: the three signature servers registered, and certificate lists
// made by the certificate services themselves, root first, each child with the fields a test gives.
#pragma once

#include "corvane/com/unknown.h"
#include "corvane/services/certificates.h"
#include "corvane/x509testing/test_certificates.h"
#include "service_modules.h"

#include <cstdint>
#include <map>
#include <string>

namespace corvane::engine_ui::fixtures {

// Texts and times of one certificate; times are seconds since 1970 (0: not set).
struct CertificateFields {
    std::map<std::string, std::string> texts;
    uint32_t validFrom = 0;
    uint32_t validTo = 0;
};

class CertificateTest : public corvane::engine::testing::ComTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new list holding the built-in master.
    ComPtr<IEnumCertificate> NewChain();
    // A child of the chain's last certificate, with `fields`; the list keeps it.
    ICertificate* AddChild(IEnumCertificate* chain, const CertificateFields& fields);
    static ULONG Count(IEnumCertificate* chain);

    // X509: the stores hold only what a test puts there ("ROOT" reads no system bundle).
    // A root placed in "ROOT", and a certificate it issued with `spec`.
    corvane::x509testing::TestCertificate TrustedRoot(const std::string& name);
    // A list holding the X509 chain of `certificate` (root first), as an import from bytes makes it.
    ComPtr<IEnumCertificate> X509Chain(const corvane::x509testing::TestCertificate& certificate);
    // `certificate` with its key in the user's "MY" store.
    static void PlaceWithKey(const corvane::x509testing::TestCertificate& certificate);
    // A file of the test's temporary folder.
    static std::string Temp(const std::string& name);

    // The editor's "Create Issuer's certificate" command run by a user through the real sheet: the names
    // typed, the request saved to `crfPath` and the key file to `prkPath`.
    static BOOL CreateIssuer(const std::string& crfPath, const std::string& prkPath, BOOL registerIt,
                             const std::string& name = "Alice Issuer");
};

} // namespace corvane::engine_ui::fixtures
