// Signing and verifying text through the Security object, each beside OpenSSL doing the same with the same
// RSA-2048 key over the same bytes in the same run: PKCS#1 v1.5 over the SHA-1 of the sign code followed by
// the text's UTF-16LE characters, as SignText hashes them. A 32000-character piece is what the engine
// signs at a time; a 1 MB text is signed and verified piece by piece, as the engine cuts it. Those figures
// are warm: each key has been met once before the timing, as after a log-in. The cold log-in, a new Security
// object given the key set record and signing one piece with a private key stored under a password, is
// timed on its own beside the password derivation it is made of, as `openssl kdf` runs it (EVP_KDF
// PBKDF2-SHA256, the same count). The run ends with the Security object's figures as ratios of OpenSSL's.
#include "corvane/com/memory.h"
#include "corvane/crypto/password_iterations.h"
#include "ratio_reporter.h"
#include "security_object.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/pem.h>
#include <string>
#include <vector>

using namespace corvane;

namespace {

constexpr size_t kPieceCharacters = 32000;
constexpr size_t kLongTextCharacters = 1 << 20;

using Bytes = std::vector<BYTE>;

// A text of `characters` characters, and its pieces as the engine cuts them.
struct Text {
    std::vector<std::u16string> pieces;
    std::vector<Bytes> hashed; // per piece: the sign code, then the piece's UTF-16LE characters
};

const Bytes& signCode() {
    static const Bytes code(20, 0x5A);
    return code;
}

Text makeText(size_t characters) {
    const std::u16string words = u"Lorem ipsum dolor sit amet, consectetur adipiscing elit. ";
    std::u16string whole;
    while (whole.size() < characters)
        whole += words;
    whole.resize(characters);
    Text text;
    for (size_t at = 0; at < whole.size(); at += kPieceCharacters) {
        const std::u16string piece = whole.substr(at, kPieceCharacters);
        Bytes hashed = signCode();
        for (char16_t c : piece) {
            hashed.push_back(BYTE(c));
            hashed.push_back(BYTE(c >> 8));
        }
        text.pieces.push_back(piece);
        text.hashed.push_back(std::move(hashed));
    }
    return text;
}

const Text& onePiece() {
    static const Text text = makeText(kPieceCharacters);
    return text;
}

const Text& longText() {
    static const Text text = makeText(kLongTextCharacters);
    return text;
}

// A Security object, a signature key pair from it as blobs, and the same pair as OpenSSL keys.
struct Signer {
    ModuleLock module;
    ComPtr<ISecurity> security;
    Bytes privateKey, publicKey;
    EVP_PKEY* opensslPrivate = nullptr;
    EVP_PKEY* opensslPublic = nullptr;

    Signer() {
        makeObject<ISecurity, services::CSecurity>(security, &module);
        BYTE *priv = nullptr, *pub = nullptr;
        ULONG privLength = 0, pubLength = 0;
        if (FAILED(security->GenerateKeyPair(&priv, &privLength, &pub, &pubLength)))
            std::abort();
        privateKey.assign(priv, priv + privLength);
        publicKey.assign(pub, pub + pubLength);
        CoTaskMemFree(priv);
        CoTaskMemFree(pub);
        const unsigned char* at = privateKey.data();
        opensslPrivate = b2i_PrivateKey(&at, long(privateKey.size()));
        at = publicKey.data();
        opensslPublic = b2i_PublicKey(&at, long(publicKey.size()));
        if (!opensslPrivate || !opensslPublic)
            std::abort();
    }
};

Signer& signer() {
    static Signer made;
    return made;
}

// The Security object's signatures of every piece; false when one fails.
bool signPieces(const Text& text, std::vector<Bytes>& signatures) {
    Signer& s = signer();
    Bytes code = signCode();
    signatures.clear();
    for (const std::u16string& piece : text.pieces) {
        BYTE* signature = nullptr;
        ULONG length = 0;
        if (FAILED(s.security->SignText(nullptr, const_cast<char16_t*>(piece.c_str()), s.privateKey.data(),
                                        ULONG(s.privateKey.size()), code.data(), ULONG(code.size()),
                                        &signature, &length)))
            return false;
        signatures.emplace_back(signature, signature + length);
        CoTaskMemFree(signature);
    }
    return true;
}

bool verifyPieces(const Text& text, const std::vector<Bytes>& signatures) {
    Signer& s = signer();
    Bytes code = signCode();
    for (size_t i = 0; i < text.pieces.size(); ++i) {
        if (s.security->VerifyText(const_cast<char16_t*>(text.pieces[i].c_str()), s.publicKey.data(),
                                   ULONG(s.publicKey.size()), code.data(), ULONG(code.size()),
                                   const_cast<BYTE*>(signatures[i].data()),
                                   ULONG(signatures[i].size())) != S_OK)
            return false;
    }
    return true;
}

// OpenSSL's signatures of every piece's hashed bytes (big-endian, as OpenSSL keeps them).
bool opensslSignPieces(const Text& text, std::vector<Bytes>& signatures) {
    signatures.clear();
    for (const Bytes& bytes : text.hashed) {
        Bytes signature(EVP_PKEY_get_size(signer().opensslPrivate));
        size_t length = signature.size();
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        const bool ok = EVP_DigestSignInit(ctx, nullptr, EVP_sha1(), nullptr, signer().opensslPrivate) == 1 &&
                        EVP_DigestSign(ctx, signature.data(), &length, bytes.data(), bytes.size()) == 1;
        EVP_MD_CTX_free(ctx);
        if (!ok)
            return false;
        signatures.push_back(std::move(signature));
    }
    return true;
}

bool opensslVerifyPieces(const Text& text, const std::vector<Bytes>& signatures) {
    for (size_t i = 0; i < text.hashed.size(); ++i) {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        const bool ok =
            EVP_DigestVerifyInit(ctx, nullptr, EVP_sha1(), nullptr, signer().opensslPublic) == 1 &&
            EVP_DigestVerify(ctx, signatures[i].data(), signatures[i].size(), text.hashed[i].data(),
                             text.hashed[i].size()) == 1;
        EVP_MD_CTX_free(ctx);
        if (!ok)
            return false;
    }
    return true;
}

// Who signs and verifies: the Security object, or OpenSSL as the reference.
struct Scheme {
    const char* prefix;
    bool (*sign)(const Text&, std::vector<Bytes>&);
    bool (*verify)(const Text&, const std::vector<Bytes>&);
};
const Scheme kSecurity{"", signPieces, verifyPieces};
const Scheme kOpenssl{"Openssl", opensslSignPieces, opensslVerifyPieces};

// The benchmarks take the text they work on as a function, so each text is made only when it is run.
using TextOf = const Text& (*)();

// One signing and verifying before the timing, so that a first call's key imports are not in a warm figure.
bool warmedUp(benchmark::State& state, const Scheme* scheme, const Text& text,
              std::vector<Bytes>& signatures) {
    if (scheme->sign(text, signatures) && scheme->verify(text, signatures))
        return true;
    state.SkipWithError("the text was not signed and verified before the timing");
    return false;
}

void Sign(benchmark::State& state, const Scheme* scheme, TextOf textOf) {
    const Text& text = textOf();
    std::vector<Bytes> signatures;
    if (!warmedUp(state, scheme, text, signatures))
        return;
    for (auto _ : state)
        if (!scheme->sign(text, signatures))
            state.SkipWithError("a piece was not signed");
    if (!scheme->verify(text, signatures))
        state.SkipWithError("the signatures did not verify");
}

void Verify(benchmark::State& state, const Scheme* scheme, TextOf textOf) {
    const Text& text = textOf();
    std::vector<Bytes> signatures;
    if (!warmedUp(state, scheme, text, signatures))
        return;
    for (auto _ : state)
        if (!scheme->verify(text, signatures))
            state.SkipWithError("a signature did not verify");
}

// Sign/Piece, OpensslSign/Piece, ... each figure registered right before its reference.
void registerSigning() {
    struct Case {
        const char* name;
        TextOf text;
        benchmark::TimeUnit unit;
    };
    for (const Case& c : {Case{"Piece", onePiece, benchmark::kMicrosecond},
                          Case{"Text1MB", longText, benchmark::kMillisecond}}) {
        using Run = void (*)(benchmark::State&, const Scheme*, TextOf);
        for (const auto& [operation, run] : {std::pair<const char*, Run>{"Sign", Sign}, {"Verify", Verify}}) {
            for (const Scheme* scheme : {&kSecurity, &kOpenssl}) {
                const std::string name = std::string(scheme->prefix) + operation + "/" + c.name;
                benchmark::RegisterBenchmark(name.c_str(), run, scheme, c.text)->Unit(c.unit);
            }
        }
    }
}

// A key set record and the signature private key enciphered under a password with its session key, as an
// inkmark keeps them.
struct StoredKeys {
    Bytes record;
    Bytes privateKey;
    std::u16string password = u"Secret 1";

    StoredKeys() {
        ISecurity* security = signer().security.get();
        RAW_SIGNDATA data{};
        if (security->CreateData(ALL_SECURITY_DATA) != S_OK ||
            security->GetData(ALL_SECURITY_DATA, &data) != S_OK)
            std::abort();
        record.assign(data.lpData, data.lpData + data.dwSize);
        CoTaskMemFree(data.lpData);
        Bytes plain = signer().privateKey;
        BYTE* in = plain.data();
        ULONG inLength = ULONG(plain.size());
        BYTE* out = nullptr;
        ULONG outLength = 0;
        if (security->EncryptData(password.data(), nullptr, 0, 1, &in, &inLength, &out, &outLength) != S_OK)
            std::abort();
        privateKey.assign(out, out + outLength);
        CoTaskMemFree(out);
    }
};

// The first signing after a log-in: a new Security object is given the key set record (not timed), then
// signs one piece with the stored private key, deriving the password's key on the way.
void ColdLoginPiece(benchmark::State& state) {
    static const StoredKeys stored;
    const Text& text = onePiece();
    Bytes code = signCode();
    for (auto _ : state) {
        state.PauseTiming();
        ComPtr<ISecurity> security;
        Bytes record = stored.record;
        RAW_SIGNDATA data{ULONG(record.size()), record.data(), 0};
        if (FAILED((makeObject<ISecurity, services::CSecurity>(security, &signer().module))) ||
            security->SetData(ALL_SECURITY_DATA, &data) != S_OK) {
            state.SkipWithError("the key set was not restored");
            break;
        }
        std::u16string password = stored.password;
        Bytes privateKey = stored.privateKey;
        BYTE* signature = nullptr;
        ULONG length = 0;
        state.ResumeTiming();
        const HRESULT hr = security->SignText(password.data(), const_cast<char16_t*>(text.pieces[0].c_str()),
                                              privateKey.data(), ULONG(privateKey.size()), code.data(),
                                              ULONG(code.size()), &signature, &length);
        state.PauseTiming();
        CoTaskMemFree(signature);
        security = nullptr;
        state.ResumeTiming();
        if (FAILED(hr))
            state.SkipWithError("the piece was not signed");
    }
}

// The derivation alone as `openssl kdf PBKDF2` makes it, with the Security object's count and lengths.
void OpensslKdfPbkdf2(benchmark::State& state) {
    EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "PBKDF2", nullptr);
    EVP_KDF_CTX* ctx = kdf ? EVP_KDF_CTX_new(kdf) : nullptr;
    EVP_KDF_free(kdf);
    if (!ctx) {
        state.SkipWithError("no PBKDF2 in OpenSSL");
        return;
    }
    char digest[] = "SHA256";
    Bytes pass(16 + 8, 'p'); // a session key's secret, then the password
    Bytes salt(32, 's');     // a SHA-256 of the session key's blob
    int iterations = corvane::crypto::kPasswordIterations;
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_PASSWORD, pass.data(), pass.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, salt.data(), salt.size()),
        OSSL_PARAM_construct_int(OSSL_KDF_PARAM_ITER, &iterations), OSSL_PARAM_construct_end()};
    unsigned char key[16];
    for (auto _ : state) {
        if (EVP_KDF_derive(ctx, key, sizeof key, params) != 1)
            state.SkipWithError("the derivation failed");
        benchmark::DoNotOptimize(key);
    }
    EVP_KDF_CTX_free(ctx);
}

// The hashing alone, the part of every figure that no signature scheme saves.
void OpensslSha1Piece(benchmark::State& state) {
    const Bytes& bytes = onePiece().hashed[0];
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    for (auto _ : state) {
        EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha1(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

} // namespace

BENCHMARK(OpensslSha1Piece)->Unit(benchmark::kMicrosecond);
BENCHMARK(ColdLoginPiece)->Name("ColdLogin/Piece")->Unit(benchmark::kMillisecond);
BENCHMARK(OpensslKdfPbkdf2)->Name("OpensslKdf/PBKDF2")->Unit(benchmark::kMillisecond);

// The Security object reads and writes its provider settings: the run gets a registry of its own.
int main(int argc, char** argv) {
    std::string home = (std::filesystem::temp_directory_path() / "corvane-bench-XXXXXX").string();
    if (!mkdtemp(home.data()))
        return 1;
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("CORVANE_REGISTRY", (home + "/registry.db").c_str(), 1);
    registerSigning();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter({{"Sign/Piece", "OpensslSign/Piece", 1.15},
                            {"Verify/Piece", "OpensslVerify/Piece", 1.3},
                            {"Sign/Text1MB", "OpensslSign/Text1MB", 1.15},
                            {"Verify/Text1MB", "OpensslVerify/Text1MB", 1.3},
                            {"ColdLogin/Piece", "OpensslKdf/PBKDF2", 1.15}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::filesystem::remove_all(home);
    return 0;
}
