// What the X509 list tests share: certificate lists over the test's own system stores (an empty root
// bundle unless a test fills it), chains made at run time, and `openssl verify` as the independent judge.
#pragma once

#include "certificate_fixture.h"
#include "corvane/crypto/certstore.h"
#include "corvane/x509testing/test_certificates.h"

#include <filesystem>

namespace corvane::services::testing {

using x509testing::TestCertificate;

// A root, an intermediate signed with SHA-1, and a leaf (RSA-2048 each).
struct TestChain {
    TestCertificate root, intermediate, leaf;
};

// What `openssl verify` said: 0 for a good chain, else the number of its error.
struct OpensslVerdict {
    bool ok = false;
    int error = 0;
};

class X509Test : public CertificateTest {
protected:
    void SetUp() override;
    void TearDown() override;

    static TestChain makeChain();

    HRESULT importDer(IEnumCertificate* list, const TestCertificate& certificate);
    // The certificate, with `key`, taken into "MY" with its key container (and its issuers into "CA").
    void importPersonal(const TestCertificate& certificate, const std::vector<TestCertificate>& issuers = {});
    // The first context of "MY", handed out by `list`.
    BYTE* personalContext(IEnumCertificate* list, ULONG index = 0);

    static std::vector<std::u16string> textsOf(IEnumCertificate* list, const WCHAR* field);
    static BYTE* contextOf(ICertificate* certificate);

    OpensslVerdict opensslVerify(const TestCertificate& leaf, const std::vector<TestCertificate>& untrusted,
                                 const std::vector<TestCertificate>& trusted);

    std::filesystem::path bundle_;
};

std::u16string wide(const std::string& utf8);

} // namespace corvane::services::testing
