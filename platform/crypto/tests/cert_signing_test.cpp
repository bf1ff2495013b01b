// Issuer checks, the walk to a trust anchor, personal imports, and signatures with a certificate's key
// checked by `openssl` both ways.
#include "corvane/crypto/cert_chain.h"
#include "corvane/crypto/cert_keys.h"
#include "corvane/crypto/containers.h"
#include "corvane/crypto/personal_import.h"
#include "corvane/x509testing/test_certificates.h"
#include "openssl_tool.h"

#include <gtest/gtest.h>

using namespace corvane::crypto;
using namespace corvane::x509testing;
using corvane::crypto::testing::reversed;
using corvane::crypto::testing::runOpenssl;

namespace {

PCCERT_CONTEXT contextOf(const TestCertificate& certificate) {
    const auto der = certificate.der();
    return CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), DWORD(der.size()));
}

HCERTSTORE storeOf(const std::vector<TestCertificate>& certificates) {
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
    for (const auto& certificate : certificates) {
        PCCERT_CONTEXT context = contextOf(certificate);
        EXPECT_TRUE(CertAddCertificateContextToStore(store, context, CERT_STORE_ADD_USE_EXISTING, nullptr));
        CertFreeCertificateContext(context);
    }
    return store;
}

std::vector<std::filesystem::path> keyFiles() {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(keyFolder(), error))
        files.push_back(entry.path());
    return files;
}

// The outcome of a walk: its verdict and the thumbprints of the issuers it found.
struct Walk {
    ChainVerdict verdict;
    std::vector<std::string> issuers;
};

Walk walk(const TestCertificate& subject, const std::vector<TestCertificate>& authorities,
          const std::vector<TestCertificate>& roots) {
    HCERTSTORE ca = storeOf(authorities);
    HCERTSTORE root = storeOf(roots);
    PCCERT_CONTEXT context = contextOf(subject);
    const HCERTSTORE untrusted[] = {nullptr, ca};
    const IssuerChain chain = verifyChain(context, untrusted, root);
    Walk result{chain.verdict, {}};
    for (PCCERT_CONTEXT issuer : chain.issuers) {
        result.issuers.push_back(thumbprintText(certificateFacts(issuer)->thumbprint));
        CertFreeCertificateContext(issuer);
    }
    CertFreeCertificateContext(context);
    CertCloseStore(ca, 0);
    CertCloseStore(root, 0);
    return result;
}

TEST(CertIssuers, AWalkIsGoodOnlyWhenItEndsAtAnAnchorAndLoopsAndLongChainsEnd) {
    const auto keyA = rsaKey(), keyB = rsaKey(), leafKey = rsaKey();
    // A and B sign each other; A also has a self-signed certificate of its own name and key.
    TestCertificate selfA = issue(authority("A"), keyA, nullptr);
    TestCertificate placeholderB = issue(authority("B"), keyB, nullptr);
    const TestCertificate crossA = issue(authority("A"), keyA, &placeholderB);
    const TestCertificate crossB = issue(authority("B"), keyB, &selfA);
    const TestCertificate leaf = issue(endEntity("Leaf"), leafKey, &selfA);

    Walk loop = walk(leaf, {crossA, crossB}, {});
    EXPECT_EQ(loop.verdict, ChainVerdict::IssuerNotFound);
    EXPECT_EQ(loop.issuers, (std::vector{crossA.thumbprint(), crossB.thumbprint()}));

    // An anchor that names the issuer ends the chain at once, as the verifier tries anchors first.
    Walk anchored = walk(leaf, {crossA, crossB}, {selfA});
    EXPECT_EQ(anchored.verdict, ChainVerdict::Anchored);
    EXPECT_EQ(anchored.issuers, (std::vector{selfA.thumbprint()}));

    EXPECT_EQ(walk(leaf, {selfA}, {}).verdict, ChainVerdict::IssuerNotFound);
    EXPECT_EQ(walk(selfA, {}, {}).verdict, ChainVerdict::IssuerNotFound);
    EXPECT_EQ(walk(selfA, {}, {selfA}).verdict, ChainVerdict::Anchored);

    // One key for a long line of authorities: only the names lead from one to the next.
    const auto shared = rsaKey();
    std::vector<TestCertificate> line{issue(authority("Level 0"), shared, nullptr)};
    for (int level = 1; level < int(kMaxChainLinks); ++level)
        line.push_back(issue(authority("Level " + std::to_string(level)), shared, &line.back()));
    const std::vector<TestCertificate> authorities(line.begin() + 1, line.end());
    EXPECT_EQ(walk(line.back(), authorities, {line.front()}).verdict, ChainVerdict::Anchored);
    const TestCertificate tooDeep = issue(endEntity("Too deep"), shared, &line.back());
    EXPECT_EQ(walk(tooDeep, authorities, {line.front()}).verdict, ChainVerdict::IssuerNotFound);
}

class PersonalKeys : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SSL_CERT_FILE", tempPath("none.pem").c_str(), 1);
        root_ = issue(authority("Personal Root"), rsaKey(), nullptr);
        key_ = rsaKey();
        mine_ = issue(endEntity("Personal"), key_, &root_);
    }
    void TearDown() override { unsetenv("SSL_CERT_FILE"); }

    PersonalImport import(const std::string& pem, const std::string& password, int* asked = nullptr) {
        const std::vector<BYTE> bytes(pem.begin(), pem.end());
        return importPersonal(bytes, [&]() -> std::optional<std::string> {
            if (asked)
                ++*asked;
            return password;
        });
    }

    // The "MY" context of the imported certificate (null when it is not there).
    PCCERT_CONTEXT personal() {
        HCERTSTORE store = CertOpenSystemStoreA(0, "MY");
        PCCERT_CONTEXT context = CertEnumCertificatesInStore(store, nullptr);
        CertCloseStore(store, 0);
        return context;
    }

    TestCertificate root_, mine_;
    Key key_;
};

TEST_F(PersonalKeys, PemWithItsKeyImportsAndAnythingLessWritesNothing) {
    const auto ec = ecKey();
    const TestCertificate ecCertificate = issue(endEntity("EC"), ec, &root_);
    struct Case {
        const char* what;
        std::string pem;
        std::string password;
        PersonalImportStatus status;
        int asked;
    };
    for (const Case& c :
         {Case{"wrong password", mine_.pem() + keyPem(key_, "secret"), "Secret",
               PersonalImportStatus::WrongPassword, 1},
          Case{"EC key", ecCertificate.pem() + keyPem(ec), "", PersonalImportStatus::KeyNotRsa, 0},
          Case{"no key", mine_.pem() + root_.pem(), "", PersonalImportStatus::NoPrivateKey, 0},
          Case{"key of no certificate", root_.pem() + keyPem(key_), "",
               PersonalImportStatus::NoMatchingCertificate, 0},
          Case{"nothing", "garbage", "", PersonalImportStatus::NotReadable, 0}}) {
        SCOPED_TRACE(c.what);
        int asked = 0;
        EXPECT_EQ(import(c.pem, c.password, &asked).status, c.status);
        EXPECT_EQ(asked, c.asked);
        EXPECT_FALSE(std::filesystem::exists(storeFolder("MY")));
        EXPECT_FALSE(std::filesystem::exists(storeFolder("CA")));
        EXPECT_TRUE(keyFiles().empty());
    }

    int asked = 0;
    const PersonalImport imported =
        import(root_.pem() + keyPem(key_, "secret") + mine_.pem(), "secret", &asked);
    ASSERT_EQ(imported.status, PersonalImportStatus::Imported);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(thumbprintText(imported.thumbprint), mine_.thumbprint());
    EXPECT_EQ(imported.authorities, 1u);
    EXPECT_TRUE(std::filesystem::exists(storeFolder("MY") / (mine_.thumbprint() + ".pem")));
    EXPECT_TRUE(std::filesystem::exists(storeFolder("CA") / (root_.thumbprint() + ".pem")));
    EXPECT_FALSE(std::filesystem::exists(storeFolder("ROOT")));
    EXPECT_EQ(keyFiles().size(), 1u);
}

TEST_F(PersonalKeys, SignaturesWithTheCertificateKeyHoldForOpensslAndBack) {
    ASSERT_EQ(import(mine_.pem() + keyPem(key_), "").status, PersonalImportStatus::Imported);
    PCCERT_CONTEXT context = personal();
    ASSERT_NE(context, nullptr);
    const std::string text = "Text signed with a personal certificate";
    const std::vector<BYTE> data(text.begin(), text.end());
    std::vector<BYTE> signature;
    DWORD keySpec = 0;
    ASSERT_TRUE(signWithCertificateKey(context, data, signature, &keySpec)) << std::hex << GetLastError();
    EXPECT_EQ(keySpec, AT_KEYEXCHANGE);
    EXPECT_EQ(signature.size(), 256u);

    const auto dataFile = tempPath("data.txt"), signatureFile = tempPath("data.sig");
    const auto publicFile = tempPath("public.pem"), privateFile = tempPath("private.pem");
    writeFile(dataFile, data);
    writeFile(signatureFile, reversed(signature));
    writeFile(privateFile, keyPem(key_));
    runOpenssl({"pkey", "-in", privateFile.string(), "-pubout", "-out", publicFile.string()});
    EXPECT_NE(runOpenssl({"dgst", "-sha1", "-verify", publicFile.string(), "-signature",
                          signatureFile.string(), dataFile.string()})
                  .find("Verified OK"),
              std::string::npos);

    const auto before = keyFiles();
    runOpenssl(
        {"dgst", "-sha1", "-sign", privateFile.string(), "-out", signatureFile.string(), dataFile.string()});
    const std::vector<BYTE> theirs = reversed(readFile(signatureFile));
    EXPECT_EQ(verifyWithCertificate(context, data, theirs), S_OK);
    std::vector<BYTE> tampered = data;
    tampered[0] ^= 1;
    EXPECT_EQ(verifyWithCertificate(context, tampered, theirs), NTE_BAD_SIGNATURE);
    EXPECT_EQ(keyFiles(), before);

    // The same certificate from its bytes names no container, and a certificate of another key verifies
    // nothing.
    PCCERT_CONTEXT loose = contextOf(mine_);
    EXPECT_FALSE(signWithCertificateKey(loose, data, signature));
    EXPECT_EQ(HRESULT(GetLastError()), CRYPT_E_NO_KEY_PROPERTY);
    PCCERT_CONTEXT other = contextOf(root_);
    EXPECT_EQ(verifyWithCertificate(other, data, theirs), NTE_BAD_SIGNATURE);
    CertFreeCertificateContext(other);
    CertFreeCertificateContext(loose);

    HCRYPTPROV none = 0;
    ASSERT_TRUE(CryptAcquireContextA(&none,
                                     personalKeyContainerName(certificateFacts(context)->thumbprint).c_str(),
                                     nullptr, PROV_RSA_FULL, CRYPT_DELETEKEYSET));
    EXPECT_FALSE(signWithCertificateKey(context, data, signature));
    EXPECT_TRUE(keyFiles().empty());
    CertFreeCertificateContext(context);
}

} // namespace
