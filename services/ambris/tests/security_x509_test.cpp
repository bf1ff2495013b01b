// The Security object's X509 operations: signing with a "MY" certificate's key and verifying with a
// certificate's public key, each checked by `openssl` the other way, and the walk of a certificate to
// its trust anchor. Contexts are handles: forged and released ones are refused.
#include "corvane/com/memory.h"
#include "corvane/crypto/certstore.h"
#include "corvane/crypto/containers.h"
#include "corvane/crypto/personal_import.h"
#include "corvane/services/results.h"
#include "corvane/x509testing/command.h"
#include "corvane/x509testing/test_certificates.h"
#include "security_object.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::services;
using namespace corvane::x509testing;

namespace {

using Bytes = std::vector<BYTE>;

// CryptoAPI gives RSA signatures with the least significant byte first, openssl with the most
// significant first, so a signature is turned round whenever it passes from one to the other.
Bytes reversed(Bytes bytes) {
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

// Lists the files in the key folder. The error_code overload makes a folder that can't be opened
// give an empty list instead of an exception.
std::vector<std::filesystem::path> keyFiles() {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(crypto::keyFolder(), error))
        files.push_back(entry.path());
    return files;
}

// Gives each test a three-link chain, root to intermediate to signer, of which only the signer and
// its key are imported. The issuers are in no store, so a test that needs them places them itself.
class SecurityX509 : public ::testing::Test {
protected:
    void SetUp() override {
        // The bundle path names a file that SetUp doesn't write, so no root counts as trusted
        // through it until a test creates that file.
        setenv("SSL_CERT_FILE", tempPath("no-bundle.pem").c_str(), 1);
        ASSERT_EQ((makeObject<ISecurity, CSecurity>(security_, &module_)), S_OK);
        root_ = issue(authority("Security Root"), rsaKey(), nullptr);
        intermediate_ = issue(authority("Security Intermediate"), rsaKey(), &root_);
        mine_ = issue(endEntity("Security Signer"), rsaKey(), &intermediate_);
        const std::string pem = mine_.pem() + keyPem(mine_.key());
        ASSERT_EQ(crypto::importPersonal(Bytes(pem.begin(), pem.end()), {}).status,
                  crypto::PersonalImportStatus::Imported);
        // Enumerating from a null context gives the first certificate in "MY". Closing the store
        // with flag 0 leaves that context usable; it is held until TearDown frees it.
        HCERTSTORE personal = CertOpenSystemStoreA(0, "MY");
        context_ = CertEnumCertificatesInStore(personal, nullptr);
        CertCloseStore(personal, 0);
        ASSERT_NE(context_, nullptr);
    }
    void TearDown() override {
        // The context and the object go first, because the module count checked next reaches 0
        // only once no object holds the lock.
        CertFreeCertificateContext(context_);
        security_.reset();
        EXPECT_EQ(module_.count(), 0);
        unsetenv("SSL_CERT_FILE");
    }

    BYTE* context() const { return crypto::contextAsBytes(context_); }

    // Copies the signature out and frees the callee's buffer. When no buffer came back the length
    // is ignored, so a refused call leaves `signature` empty rather than holding an earlier
    // result.
    HRESULT sign(BYTE* certificate, std::u16string text, Bytes& signature) {
        BYTE* bytes = nullptr;
        ULONG length = 0;
        const HRESULT hr = security_->SignTextX509(certificate, text.data(), &bytes, &length);
        signature.assign(bytes, bytes + (bytes ? length : 0));
        CoTaskMemFree(bytes);
        return hr;
    }
    HRESULT verify(BYTE* certificate, std::u16string text, Bytes signature) {
        return security_->VerifyX509(text.data(), certificate, signature.data(), ULONG(signature.size()));
    }

    // Declared before security_, so it is destroyed after the object that was made with its
    // address.
    ModuleLock module_;
    ComPtr<ISecurity> security_;
    TestCertificate root_, intermediate_, mine_;
    PCCERT_CONTEXT context_ = nullptr;
};

TEST_F(SecurityX509, SignaturesOfTheAnsiTextHoldForOpensslBothWays) {
    const std::u16string text = u"Zahlung über 100 € an Müller";
    // The literal is split because a hex escape swallows every hex digit after it: "\xFCbe" would
    // be read as one escape, not as ü followed by "be".
    const std::string ansi = "Zahlung \xFC"
                             "ber 100 \x80 an M\xFC"
                             "ller";
    Bytes signature;
    ASSERT_EQ(sign(context(), text, signature), S_OK);
    // 256 bytes is the size of a 2048-bit RSA modulus.
    EXPECT_EQ(signature.size(), 256u);

    const auto data = tempPath("text.bin"), sig = tempPath("text.sig"), key = tempPath("key.pem"),
               pub = tempPath("pub.pem");
    writeFile(data, ansi);
    writeFile(sig, reversed(signature));
    writeFile(key, keyPem(mine_.key()));
    ASSERT_EQ(runCommand({"openssl", "pkey", "-in", key.string(), "-pubout", "-out", pub.string()}).exitCode,
              0);
    // openssl hashes the file's single-byte text, ü as 0xFC and € as 0x80, so its agreement shows
    // that the object signed those bytes and not the UTF-16 ones.
    const CommandResult checked = runCommand(
        {"openssl", "dgst", "-sha1", "-verify", pub.string(), "-signature", sig.string(), data.string()});
    EXPECT_EQ(checked.exitCode, 0) << checked.output;

    // Taken after the signing above, so that only the verify calls that follow can change the
    // list.
    const auto before = keyFiles();
    ASSERT_EQ(
        runCommand({"openssl", "dgst", "-sha1", "-sign", key.string(), "-out", sig.string(), data.string()})
            .exitCode,
        0);
    const Bytes theirs = reversed(readFile(sig));
    EXPECT_EQ(verify(context(), text, theirs), S_OK);
    EXPECT_EQ(verify(context(), text + u".", theirs), AMBR_E_BAD_SIGNATURE);
    Bytes tampered = theirs;
    tampered[10] ^= 0x40;
    EXPECT_EQ(verify(context(), text, tampered), AMBR_E_BAD_SIGNATURE);
    // Verifying makes no container and writes no key file.
    EXPECT_EQ(keyFiles(), before);
}

TEST_F(SecurityX509, TextsTheCodePageLacksAndBadContextsAreRefused) {
    // A character the code page lacks would otherwise stand for "?": a signature of "?" would hold for it.
    Bytes question, signature;
    // The one text that a lossy conversion of U+0416 would also produce, so its signature is the
    // one that could wrongly match below.
    ASSERT_EQ(sign(context(), u"?", question), S_OK);
    EXPECT_EQ(verify(context(), u"?", question), S_OK);
    // The answer is a bad argument and not a bad signature: the text itself is refused.
    EXPECT_EQ(verify(context(), u"\u0416", question), AMBR_SEC_E_BAD_ARGUMENT);
    EXPECT_EQ(sign(context(), u"\u0416", signature), AMBR_SEC_E_BAD_ARGUMENT);

    // The duplicate is a handle of its own. Releasing it spoils only that handle, and context_
    // goes on signing further down.
    PCCERT_CONTEXT released = CertDuplicateCertificateContext(context_);
    CertFreeCertificateContext(released);
    for (BYTE* bad :
         {crypto::contextAsBytes(released), crypto::contextAsBytes(crypto::contextFromHandle(0x7FFFFFFF)),
          static_cast<BYTE*>(nullptr)}) {
        EXPECT_EQ(sign(bad, u"text", signature), E_FAIL);
        // 256 bytes is the length of a real signature, so the refusal can't be put down to the
        // length.
        EXPECT_EQ(verify(bad, u"text", Bytes(256, 1)), E_FAIL);
        EXPECT_EQ(security_->VerifyX509ByIssuer(bad), E_FAIL);
    }

    // A certificate with the same issuer, serial number and name but its own key has no container: it
    // cannot sign, and it verifies only what its own key signed.
    Bytes good;
    ASSERT_EQ(sign(context(), u"text", good), S_OK);
    Spec spec = endEntity("Security Signer");
    const TestCertificate lookAlike = issue(spec, rsaKey(), &intermediate_);
    const Bytes der = lookAlike.der();
    PCCERT_CONTEXT alike = CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), DWORD(der.size()));
    EXPECT_EQ(sign(crypto::contextAsBytes(alike), u"text", signature), E_FAIL);
    // The context is a valid one, so verification runs and fails on the key, unlike the E_FAIL
    // that a bad handle gives.
    EXPECT_EQ(verify(crypto::contextAsBytes(alike), u"text", good), AMBR_E_BAD_SIGNATURE);
    CertFreeCertificateContext(alike);

    // Without its container the certificate cannot sign; none is made on the side.
    HCRYPTPROV none = 0;
    // CRYPT_DELETEKEYSET deletes the container and opens no provider, so there is nothing to
    // release. The container's name comes from the certificate's thumbprint.
    ASSERT_TRUE(CryptAcquireContextA(
        &none, crypto::personalKeyContainerName(crypto::certificateFacts(context_)->thumbprint).c_str(),
        nullptr, PROV_RSA_FULL, CRYPT_DELETEKEYSET));
    EXPECT_EQ(sign(context(), u"text", signature), E_FAIL);
    EXPECT_TRUE(keyFiles().empty());
    // Verifying needs only the public key in the certificate, so it still works with the container
    // gone.
    EXPECT_EQ(verify(context(), u"text", good), S_OK);
}

// Adds one link at a time: no issuer at all, the intermediate only, then the whole chain with its
// root in "CA". That last step still fails, since a root found there completes the chain but is no
// trust anchor.
TEST_F(SecurityX509, IssuerWalkEndsAtARootOfTheUsersStores) {
    EXPECT_EQ(security_->VerifyX509ByIssuer(context()), AMBR_E_ISSUER_NOT_FOUND);
    placeInStore("CA", intermediate_);
    EXPECT_EQ(security_->VerifyX509ByIssuer(context()), AMBR_E_ISSUER_NOT_FOUND);
    placeInStore("CA", root_);
    EXPECT_EQ(security_->VerifyX509ByIssuer(context()), AMBR_E_ISSUER_NOT_FOUND);
    // SSL_CERT_FILE already names this path, so writing the root here makes it an anchor without
    // touching a store.
    writeFile(tempPath("no-bundle.pem"), root_.pem());
    EXPECT_EQ(security_->VerifyX509ByIssuer(context()), S_OK);
    // The bundle has to go first, or the next success could come from it and not from the "ROOT"
    // store.
    std::filesystem::remove(tempPath("no-bundle.pem"));
    placeInStore("ROOT", root_);
    EXPECT_EQ(security_->VerifyX509ByIssuer(context()), S_OK);
}

} // namespace
