// What a document's signer and reader wait for: CCryptData::SignText and VerifyInkmark of 1 MB and 10 MB
// texts (UTF-16 units) with an inkmark whose font is 24 KB. Beside them, the limit: OpenSSL's RSA-2048
// PKCS#1 v1.5 SHA-1 signing and verification of the same bytes per piece (the font, the piece's index and
// the piece count, then the piece's UTF-16LE units). SignText also checks the chain and derives the
// signer's password once per signing; both are shown apart.
#include "corvane/com/memory.h"
#include "corvane/crypto/password_iterations.h"
#include "corvane/engine/crypt_data.h"
#include "corvane/engine/keys_part.h"
#include "corvane/engine/security_context.h"
#include "corvane/services/common/text_pieces.h"
#include "corvane/testing/signing_world.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kPassword = "Secret 1";
constexpr size_t kFontBytes = 24 * 1024;
constexpr size_t kMegabyte = 1000 * 1000;

using Bytes = std::vector<unsigned char>;

std::u16string TextOf(size_t units) {
    const std::u16string words =
        u"Lorem ipsum dolor sit amet, consectetur adipiscing elit. \u00E9\u00FC\u20AC ";
    std::u16string text;
    text.reserve(units);
    while (text.size() < units)
        text.append(words, 0, std::min(words.size(), units - text.size()));
    return text;
}

// A signer's inkmark file in the run's home, opened, with a reader of the same inkmark beside it.
std::unique_ptr<corvane::testing::SigningWorld> WorldAtHome() {
    setenv("TMPDIR", std::getenv("HOME"), 1);
    return std::make_unique<corvane::testing::SigningWorld>();
}

// The world comes first: its masters are the ones the inkmark objects' lists load.
struct Signer {
    std::unique_ptr<corvane::testing::SigningWorld> world = WorldAtHome();
    fs::path path = fs::path(std::getenv("HOME")) / "bench.dmk";
    CCryptData ink;
    std::unique_ptr<CCryptData> reader;
    Bytes font;

    Signer() {
        corvane::testing::SignerSpec spec;
        spec.fontBytes = kFontBytes;
        world->MakeInkmark(spec, path);
        CFontInfo info;
        if (!ink.Open(path.c_str(), TRUE, nullptr) || !ink.GetFontData(&info))
            std::abort();
        font.assign(info.fontBytes, info.fontBytes + info.fontLength);
    }

    // The embedded state of a signing of `text` read into a new reader.
    void Carry(const std::u16string& text) {
        reader = std::make_unique<CCryptData>();
        if (!ink.SignText(text, kPassword, path.c_str(), nullptr) ||
            FAILED(corvane::testing::LoadEmbeddedState(*reader, corvane::testing::SaveEmbeddedState(ink))))
            std::abort();
    }
};

Signer& TheSigner() {
    static Signer signer;
    return signer;
}

const std::u16string& Text(size_t megabytes) {
    static std::u16string one = TextOf(kMegabyte);
    static std::u16string ten = TextOf(10 * kMegabyte);
    return megabytes == 1 ? one : ten;
}

// The bytes hashed for each piece of `text`, as the own key signs them.
std::vector<Bytes> HashedPieces(const Bytes& font, const std::u16string& text) {
    const auto pieces = corvane::services::CutTextPieces(text);
    const corvane::services::TextDigest whole = corvane::services::WholeTextDigest(text);
    const corvane::services::RecordsDigest shown = TheSigner().ink.GetShownDigest();
    std::vector<Bytes> hashed;
    for (DWORD index = 0; index < pieces.size(); ++index) {
        Bytes bytes = corvane::services::PieceSignCode(font, index, DWORD(pieces.size()), whole, &shown);
        const auto* units = reinterpret_cast<const unsigned char*>(text.data() + pieces[index].offset);
        bytes.insert(bytes.end(), units, units + pieces[index].length * sizeof(char16_t));
        hashed.push_back(std::move(bytes));
    }
    return hashed;
}

struct Limit {
    EVP_PKEY* key = EVP_RSA_gen(2048);

    Bytes Sign(const Bytes& bytes) const {
        Bytes out(256);
        size_t length = out.size();
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestSignInit(ctx, nullptr, EVP_sha1(), nullptr, key);
        EVP_DigestSign(ctx, out.data(), &length, bytes.data(), bytes.size());
        EVP_MD_CTX_free(ctx);
        out.resize(length);
        return out;
    }
    bool Verify(const Bytes& bytes, const Bytes& signature) const {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestVerifyInit(ctx, nullptr, EVP_sha1(), nullptr, key);
        const int ok = EVP_DigestVerify(ctx, signature.data(), signature.size(), bytes.data(), bytes.size());
        EVP_MD_CTX_free(ctx);
        return ok == 1;
    }
};

const Limit& TheLimit() {
    static Limit limit;
    return limit;
}

void SignText(benchmark::State& state) {
    Signer& signer = TheSigner();
    const std::u16string& text = Text(size_t(state.range(0)));
    for (auto _ : state) {
        if (!signer.ink.SignText(text, kPassword, signer.path.c_str(), nullptr))
            state.SkipWithError("not signed");
    }
}

void VerifyInkmark(benchmark::State& state) {
    Signer& signer = TheSigner();
    const std::u16string& text = Text(size_t(state.range(0)));
    signer.Carry(text);
    for (auto _ : state) {
        if (!signer.reader->VerifyInkmark(text, TRUE, nullptr))
            state.SkipWithError("not verified");
    }
}

void OpenSslSignPieces(benchmark::State& state) {
    const std::vector<Bytes> pieces = HashedPieces(TheSigner().font, Text(size_t(state.range(0))));
    for (auto _ : state)
        for (const Bytes& piece : pieces)
            benchmark::DoNotOptimize(TheLimit().Sign(piece));
}

void OpenSslVerifyPieces(benchmark::State& state) {
    const std::vector<Bytes> pieces = HashedPieces(TheSigner().font, Text(size_t(state.range(0))));
    std::vector<Bytes> signatures;
    for (const Bytes& piece : pieces)
        signatures.push_back(TheLimit().Sign(piece));
    for (auto _ : state)
        for (size_t i = 0; i < pieces.size(); ++i)
            if (!TheLimit().Verify(pieces[i], signatures[i]))
                state.SkipWithError("not verified");
}

// SignText's chain check of the inkmark's certificates under its master.
void ChainCheck(benchmark::State& state) {
    Signer& signer = TheSigner();
    ISecurity* security = nullptr;
    if (!signer.ink.GetContext()->GetSecurity(&security))
        std::abort();
    for (auto _ : state) {
        ICertificate* invalid = nullptr;
        if (FAILED(signer.ink.GetCertificateList()->Verify(security, TRUE, &invalid)))
            state.SkipWithError("chain refused");
    }
}

// SignText's one password derivation the first time a password is met: PBKDF2-HMAC-SHA256 at the stored
// format's count over the session secret and the password.
void PasswordDerivation(benchmark::State& state) {
    const std::string input = std::string(16, 'k') + kPassword;
    const unsigned char salt[32] = {};
    unsigned char key[16];
    for (auto _ : state) {
        PKCS5_PBKDF2_HMAC(input.data(), int(input.size()), salt, sizeof salt,
                          corvane::crypto::kPasswordIterations, EVP_sha256(), sizeof key, key);
        benchmark::DoNotOptimize(key);
    }
}

// The signer's private key deciphered under the password once more: the Security object keeps the key
// derived the first time.
void KeptPasswordKey(benchmark::State& state) {
    Signer& signer = TheSigner();
    if (!signer.ink.LoadPrivateKey(signer.path.c_str()))
        std::abort();
    for (auto _ : state) {
        BYTE* key = nullptr;
        DWORD length = 0;
        if (!signer.ink.GetSign()->DecryptPrivateKey(&key, &length, kPassword))
            state.SkipWithError("not deciphered");
        OPENSSL_cleanse(key, length);
        CoTaskMemFree(key);
    }
    signer.ink.GetSign()->FreeKeyBuffers();
}

} // namespace

BENCHMARK(SignText)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenSslSignPieces)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(VerifyInkmark)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenSslVerifyPieces)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(ChainCheck)->Unit(benchmark::kMillisecond);
BENCHMARK(PasswordDerivation)->Unit(benchmark::kMillisecond);
BENCHMARK(KeptPasswordKey)->Unit(benchmark::kMillisecond);
