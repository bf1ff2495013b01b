// What a user waits for with system certificates: importing a certificate with its chain of three from
// the stores and verifying the list, and signing and verifying a 32000-character piece with a "MY"
// certificate's key. Beside each, OpenSSL's own work on the same things in the same run: X509_verify of
// the two links, and RSA-2048 with SHA-1 over the piece's bytes.
#include "corvane/com/memory.h"
#include "corvane/com/runtime.h"
#include "corvane/crypto/personal_import.h"
#include "corvane/x509testing/test_certificates.h"
#include "enum_certificate_object.h"
#include "fields_object.h"
#include "security_object.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <string>

using namespace corvane;
using namespace corvane::x509testing;

namespace {

// Creator function handed to the class factory in Fixture. The cast gives the null argument the
// ModuleLock pointer type, which a bare nullptr does not have.
HRESULT createFields(IUnknown* outer, REFIID riid, void** object) {
    return createObject<services::CFields>(outer, riid, object, static_cast<ModuleLock*>(nullptr));
}

// Certificates, stores, text and COM objects shared by the benchmarks, built once because key
// generation and store setup are not what is being measured.
struct Fixture {
    ModuleLock module;
    ComPtr<ISecurity> security;
    TestCertificate root, intermediate, leaf;
    std::vector<BYTE> leafDer;
    std::u16string text;
    std::string ansiText;
    // Written by SignTextX509 and read by VerifyX509, so it is empty until the signing benchmark
    // has run.
    std::vector<BYTE> signature;
    PCCERT_CONTEXT personal = nullptr;

    // The run's private home (the benchmarks' main) holds the stores; the root bundle is empty.
    Fixture() {
        // HOME must be set, since a std::string cannot be built from a null pointer. The last
        // argument replaces any inherited SSL_CERT_FILE.
        setenv("SSL_CERT_FILE", (std::string(std::getenv("HOME")) + "/no-bundle.pem").c_str(), 1);
        IClassFactory* factory = nullptr;
        DWORD cookie = 0;
        createObject<ClassFactory>(nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory),
                                   createFields, nullptr);
        // Lets code in this process create CLSID_Fields through COM; REGCLS_MULTIPLEUSE makes this
        // one registration serve repeated creations.
        CoRegisterClassObject(CLSID_Fields, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
        makeObject<ISecurity, services::CSecurity>(security, &module);

        // Issued from the top down, as each certificate needs its issuer's: the root has none, the
        // intermediate is signed by the root and the leaf by the intermediate.
        root = issue(authority("Bench Root"), rsaKey(), nullptr);
        intermediate = issue(authority("Bench Intermediate"), rsaKey(), &root);
        leaf = issue(endEntity("Bench Signer"), rsaKey(), &intermediate);
        // Only the leaf is passed to ImportX509 later; its two issuers have to be found in the
        // "ROOT" and "CA" stores filled here.
        leafDer = leaf.der();
        placeInStore("ROOT", root);
        placeInStore("CA", intermediate);
        // The certificate and its private key go into one PEM text, so that the "MY" entry can be
        // used for signing.
        const std::string pem = leaf.pem() + keyPem(leaf.key());
        crypto::importPersonal(std::vector<BYTE>(pem.begin(), pem.end()), {});
        HCERTSTORE store = CertOpenSystemStoreA(0, "MY");
        // A null previous context asks for the first certificate, which is the leaf as long as the
        // store held nothing before. Closing with flags 0 keeps the context usable after the store
        // handle is gone.
        personal = CertEnumCertificatesInStore(store, nullptr);
        CertCloseStore(store, 0);

        const std::u16string words = u"Lorem ipsum dolor sit amet, consectetur adipiscing elit. ";
        // The phrase has 57 characters, so 562 copies give 32034 and the resize cuts off the last
        // 34.
        while (text.size() < 32000)
            text += words;
        text.resize(32000);
        // The phrase is plain ASCII, so narrowing loses nothing and OpenSSL gets exactly 32000
        // bytes.
        ansiText.assign(text.begin(), text.end());
    }
};

Fixture& fixture() {
    static Fixture made;
    return made;
}

void ImportAndVerifyChainOfThree(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        // A fresh list each time, so every import starts from an empty one; creating and releasing
        // it is part of the measured time.
        ComPtr<IEnumCertificate> list;
        makeObject<IEnumCertificate, services::CEnumCertificate>(list, &f.module);
        ICertificate* invalid = nullptr;
        if (list->ImportX509(f.leafDer.data(), ULONG(f.leafDer.size())) != S_OK ||
            list->Verify(f.security.get(), TRUE, &invalid) != S_OK)
            state.SkipWithError("the chain did not import and verify");
    }
}

void OpensslX509VerifyTwoLinks(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        // Checks the two signatures with already parsed certificates and keys, without store
        // lookups; the root's own signature is not checked. X509_verify can return 0 or a negative
        // value on failure, hence the comparison with 1.
        const int leafHolds = X509_verify(f.leaf.x509(), X509_get0_pubkey(f.intermediate.x509()));
        const int intermediateHolds = X509_verify(f.intermediate.x509(), X509_get0_pubkey(f.root.x509()));
        if (leafHolds != 1 || intermediateHolds != 1)
            state.SkipWithError("OpenSSL did not verify the chain");
    }
}

void SignTextX509(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        BYTE* signature = nullptr;
        ULONG length = 0;
        // The text is passed without a length; data() guarantees a terminating zero after the
        // 32000th character.
        if (f.security->SignTextX509(crypto::contextAsBytes(f.personal), f.text.data(), &signature,
                                     &length) != S_OK)
            state.SkipWithError("signing failed");
        // Copied before the task memory is freed, so that VerifyX509 has a signature to check
        // afterwards.
        f.signature.assign(signature, signature + length);
        CoTaskMemFree(signature);
    }
}

void VerifyX509(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        if (f.security->VerifyX509(f.text.data(), crypto::contextAsBytes(f.personal), f.signature.data(),
                                   ULONG(f.signature.size())) != S_OK)
            state.SkipWithError("signature did not verify");
    }
}

void OpensslSignRsa2048Sha1(benchmark::State& state) {
    auto& f = fixture();
    // An RSA-2048 signature takes 2048 / 8 = 256 bytes.
    std::vector<unsigned char> signature(256);
    for (auto _ : state) {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        // EVP_DigestSign reads the buffer's capacity from length and writes the signature's size
        // back, so it is set anew for each call.
        size_t length = signature.size();
        EVP_DigestSignInit(ctx, nullptr, EVP_sha1(), nullptr, f.leaf.key().get());
        EVP_DigestSign(ctx, signature.data(), &length,
                       reinterpret_cast<const unsigned char*>(f.ansiText.data()), f.ansiText.size());
        EVP_MD_CTX_free(ctx);
        benchmark::DoNotOptimize(signature.data());
    }
}

void OpensslVerifyRsa2048Sha1(benchmark::State& state) {
    auto& f = fixture();
    std::vector<unsigned char> signature(256);
    size_t length = signature.size();
    // Signs once outside the timed loop, so that only verification is measured. The leaf's key
    // pair serves both, as it contains the public half.
    EVP_MD_CTX* signer = EVP_MD_CTX_new();
    EVP_DigestSignInit(signer, nullptr, EVP_sha1(), nullptr, f.leaf.key().get());
    EVP_DigestSign(signer, signature.data(), &length,
                   reinterpret_cast<const unsigned char*>(f.ansiText.data()), f.ansiText.size());
    EVP_MD_CTX_free(signer);
    for (auto _ : state) {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestVerifyInit(ctx, nullptr, EVP_sha1(), nullptr, f.leaf.key().get());
        if (EVP_DigestVerify(ctx, signature.data(), length,
                             reinterpret_cast<const unsigned char*>(f.ansiText.data()),
                             f.ansiText.size()) != 1)
            state.SkipWithError("OpenSSL did not verify");
        EVP_MD_CTX_free(ctx);
    }
}

} // namespace

BENCHMARK(ImportAndVerifyChainOfThree)->Unit(benchmark::kMicrosecond);
BENCHMARK(OpensslX509VerifyTwoLinks)->Unit(benchmark::kMicrosecond);
// Must stay registered before VerifyX509, which uses the signature left by this benchmark; a
// filter that selects only VerifyX509 leaves it without one.
BENCHMARK(SignTextX509)->Unit(benchmark::kMicrosecond);
BENCHMARK(OpensslSignRsa2048Sha1)->Unit(benchmark::kMicrosecond);
BENCHMARK(VerifyX509)->Unit(benchmark::kMicrosecond);
BENCHMARK(OpensslVerifyRsa2048Sha1)->Unit(benchmark::kMicrosecond);
