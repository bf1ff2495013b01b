// What the editor's user waits for at start-up with a good issuer: the key file read, the registered
// issuer certificate found and verified under the master, and the key proved against it by one signature
// and its verification. Beside it, OpenSSL's RSA-2048 signature and verification (SHA-1) of a text of the
// same kind, measured in the same run.
#include "corvane/base/process.h"
#include "corvane/com/memory.h"
#include "corvane/engine/cert_fields.h"
#include "corvane/engine/issuer_certificate.h"
#include "corvane/engine/private_key_file.h"
#include "corvane/engine/security_context.h"
#include "corvane/engine/service_objects.h"
#include "corvane/mfc/ctime.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Returns the file's bytes unchanged, since binary mode does no newline translation. A file that
// can't be opened gives an empty vector, not an error, because the iterator of a failed stream
// equals the end iterator at once.
std::vector<BYTE> FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A registered issuer certificate signed by the masters of the run, and its key file.
struct GoodIssuer {
    // Kept as long as the issuer, since every later load asks this same context for its Security
    // object.
    CSecurityContext context;
    std::string keyPath;

    // Builds the issuer once, outside the timed loops, and aborts on any failed step, so no
    // benchmark runs on a half-made issuer. HOME must be set and writable.
    GoodIssuer() {
        const fs::path home = std::getenv("HOME");
        const fs::path keys = home / "master-keys";
        fs::create_directories(keys);
        const std::string masters = (home / "bench.masters").string();
        if (corvane::runProgram(CORVANE_MAKE_MASTERS, {masters, keys.string()}) != 0u)
            std::abort();
        // Set only once the masters file exists, and before the context and the certificate list
        // are first used below.
        setenv("CORVANE_MASTERS", masters.c_str(), 1);
        std::vector<BYTE> masterKey = FileBytes(keys / "Corvane.privatekey");

        ISecurity* security = nullptr;
        IEnumCertificate* list = nullptr;
        ICertificate* master = nullptr;
        ICertificate* issuer = nullptr;
        // The order matters: each call needs the pointer that an earlier one filled in, and the
        // chain stops at the first failure. The master is in the list before its child is created.
        if (!context.GetSecurity(&security) || FAILED(CreateCertificateList(&list)) ||
            FAILED(list->GetMemMaster(&master)) || FAILED(list->AddCertificate(master)) ||
            FAILED(list->CreateChild(master, &issuer)))
            std::abort();
        CCertInfo info;
        info.displayName = "Bench Issuer";
        info.ownerName = "Bench Owner";
        info.organization = "Example Ltd";
        info.certificateRole = "Issuer's Corvane certificate";
        // The validity runs from an hour ago to 365 days ahead (31,536,000 seconds), so the
        // current time lies well inside it for the whole run.
        const time_t now = CTime::GetCurrentTime().GetTime();
        info.validFrom = CTime(now - 3600);
        info.validTo = CTime(now + 365 * 86400);
        // One id goes into both the certificate and the key file, so the two name the same issuer.
        const CString id = "Corvane creator1";
        BYTE *privateKey = nullptr, *publicKey = nullptr;
        ULONG privateLength = 0, publicLength = 0;
        keyPath = (home / "issuer.prk").string();
        // Evaluated left to right: the key pair must exist before its public half and length
        // become fields, and all fields are set before Sign so that the signed certificate is
        // complete. Registration comes last, with the signature already in place.
        if (!SetCertificateFields(issuer, info, id, "Corvane") ||
            FAILED(security->GenerateKeyPair(&privateKey, &privateLength, &publicKey, &publicLength)) ||
            !SetCertFieldDword(issuer, "Public key length", publicLength) ||
            !SetCertFieldBytes(issuer, "Public Key", publicKey, publicLength) ||
            FAILED(issuer->Sign(security, masterKey.data(), ULONG(masterKey.size()))) ||
            !SavePrivateKeyFile(CString(keyPath.c_str()), id, privateKey, privateLength) ||
            !RegisterIssuerCertificate(list, issuer))
            std::abort();
        CoTaskMemFree(privateKey);
        CoTaskMemFree(publicKey);
        list->Release();
    }
};

// One start-up load into a new list, as the start-up check makes it.
bool LoadIssuer(GoodIssuer& issuer) {
    ISecurity* security = nullptr;
    IEnumCertificate* list = nullptr;
    // A new list per call means no certificate carries over from the previous iteration; only the
    // context is reused.
    if (!issuer.context.GetSecurity(&security) || FAILED(CreateCertificateList(&list)))
        return false;
    CString id;
    BYTE* key = nullptr;
    DWORD length = 0;
    // The result is held in a variable so that the key and the list are released on failure too.
    // The key starts as null, which CoTaskMemFree accepts.
    const BOOL loaded =
        LoadIssuerKeyAndCertificate(CString(issuer.keyPath.c_str()), list, security, &id, &key, &length);
    CoTaskMemFree(key);
    list->Release();
    return loaded;
}

// OpenSSL's RSA-2048 key and the bytes the key proof signs: the certificate's texts.
struct Reference {
    EVP_PKEY* key = EVP_RSA_gen(2048);
    std::string text = std::string(200, 'x');
    // Must stay the last member: members are initialised in declaration order, and Sign reads both
    // the key and the text.
    std::vector<unsigned char> signature = Sign();

    std::vector<unsigned char> Sign() const {
        // An RSA-2048 signature takes 2048 / 8 = 256 bytes. The length goes in as the buffer's
        // capacity and comes back as the size written, to which the vector is then cut.
        std::vector<unsigned char> out(256);
        size_t length = out.size();
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestSignInit(ctx, nullptr, EVP_sha1(), nullptr, key);
        EVP_DigestSign(ctx, out.data(), &length, reinterpret_cast<const unsigned char*>(text.data()),
                       text.size());
        EVP_MD_CTX_free(ctx);
        out.resize(length);
        return out;
    }
    bool Verify() const {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestVerifyInit(ctx, nullptr, EVP_sha1(), nullptr, key);
        const int ok = EVP_DigestVerify(ctx, signature.data(), signature.size(),
                                        reinterpret_cast<const unsigned char*>(text.data()), text.size());
        EVP_MD_CTX_free(ctx);
        // Compared with 1 because OpenSSL can return a negative value for an error, which a plain
        // conversion to bool would count as success.
        return ok == 1;
    }
};

GoodIssuer& Issuer() {
    // Built at the first call, not during static initialisation, so the constructor reads HOME
    // after main has started.
    static GoodIssuer made;
    return made;
}

Reference& OpenSsl() {
    static Reference made;
    return made;
}

void LoadIssuerKeyAndCertificateAtStartUp(benchmark::State& state) {
    // Fetched before the loop, so making the masters, keys and certificate is not timed.
    GoodIssuer& issuer = Issuer();
    for (auto _ : state) {
        if (!LoadIssuer(issuer))
            state.SkipWithError("the issuer did not load");
    }
}
BENCHMARK(LoadIssuerKeyAndCertificateAtStartUp)->Unit(benchmark::kMillisecond);

void OpenSslRsa2048Sign(benchmark::State& state) {
    const Reference& reference = OpenSsl();
    for (auto _ : state)
        benchmark::DoNotOptimize(reference.Sign());
}
BENCHMARK(OpenSslRsa2048Sign)->Unit(benchmark::kMillisecond);

void OpenSslRsa2048Verify(benchmark::State& state) {
    // The stored signature is made along with the reference, so the loop times verification alone.
    const Reference& reference = OpenSsl();
    for (auto _ : state) {
        if (!reference.Verify())
            state.SkipWithError("the signature did not verify");
    }
}
BENCHMARK(OpenSslRsa2048Verify)->Unit(benchmark::kMillisecond);

} // namespace
