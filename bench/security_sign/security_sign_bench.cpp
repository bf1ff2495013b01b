// Signing and verifying a 32000-character piece through the Security object, beside OpenSSL's own
// RSA-2048 signature and SHA-1 over the same bytes: the sign code followed by the text's UTF-16LE
// characters, as SignText hashes them.
#include "corvane/com/memory.h"
#include "security_object.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <string>
#include <vector>

using namespace corvane;

namespace {

struct Piece {
    std::u16string text;
    std::vector<BYTE> signCode;
    std::vector<BYTE> hashed; // sign code, then the text's UTF-16LE characters
};

const Piece& piece() {
    static const Piece made = [] {
        Piece p;
        const std::u16string words = u"Lorem ipsum dolor sit amet, consectetur adipiscing elit. ";
        while (p.text.size() < 32000)
            p.text += words;
        p.text.resize(32000);
        p.signCode.assign(20, 0x5A);
        p.hashed = p.signCode;
        for (char16_t c : p.text) {
            p.hashed.push_back(BYTE(c));
            p.hashed.push_back(BYTE(c >> 8));
        }
        return p;
    }();
    return made;
}

struct Fixture {
    ModuleLock module;
    ComPtr<ISecurity> security;
    std::vector<BYTE> privateKey, publicKey, signature;
    EVP_PKEY* key = nullptr;

    Fixture() {
        makeObject<ISecurity, services::CSecurity>(security, &module);
        BYTE *priv = nullptr, *pub = nullptr;
        ULONG privLength = 0, pubLength = 0;
        security->GenerateKeyPair(&priv, &privLength, &pub, &pubLength);
        privateKey.assign(priv, priv + privLength);
        publicKey.assign(pub, pub + pubLength);
        CoTaskMemFree(priv);
        CoTaskMemFree(pub);
        key = EVP_RSA_gen(2048);
    }
};

Fixture& fixture() {
    static Fixture made;
    return made;
}

void SignText(benchmark::State& state) {
    auto& f = fixture();
    auto text = piece().text;
    auto code = piece().signCode;
    for (auto _ : state) {
        BYTE* signature = nullptr;
        ULONG length = 0;
        f.security->SignText(nullptr, text.data(), f.privateKey.data(), ULONG(f.privateKey.size()),
                             code.data(), ULONG(code.size()), &signature, &length);
        f.signature.assign(signature, signature + length);
        CoTaskMemFree(signature);
    }
}

void VerifyText(benchmark::State& state) {
    auto& f = fixture();
    auto text = piece().text;
    auto code = piece().signCode;
    for (auto _ : state) {
        const HRESULT hr =
            f.security->VerifyText(text.data(), f.publicKey.data(), ULONG(f.publicKey.size()), code.data(),
                                   ULONG(code.size()), f.signature.data(), ULONG(f.signature.size()));
        if (hr != S_OK)
            state.SkipWithError("signature did not verify");
    }
}

void OpensslSignRsa2048Sha1(benchmark::State& state) {
    auto& f = fixture();
    const auto& bytes = piece().hashed;
    std::vector<unsigned char> signature(256);
    for (auto _ : state) {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        size_t length = signature.size();
        EVP_DigestSignInit(ctx, nullptr, EVP_sha1(), nullptr, f.key);
        EVP_DigestSign(ctx, signature.data(), &length, bytes.data(), bytes.size());
        EVP_MD_CTX_free(ctx);
        benchmark::DoNotOptimize(signature.data());
    }
}

void OpensslSha1(benchmark::State& state) {
    const auto& bytes = piece().hashed;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    for (auto _ : state) {
        EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha1(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

} // namespace

BENCHMARK(SignText)->Unit(benchmark::kMicrosecond);
BENCHMARK(VerifyText)->Unit(benchmark::kMicrosecond);
BENCHMARK(OpensslSignRsa2048Sha1)->Unit(benchmark::kMicrosecond);
BENCHMARK(OpensslSha1)->Unit(benchmark::kMicrosecond);

// The Security object reads and writes its provider settings: the run gets a registry of its own.
int main(int argc, char** argv) {
    std::string home = (std::filesystem::temp_directory_path() / "corvane-bench-XXXXXX").string();
    if (!mkdtemp(home.data()))
        return 1;
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("CORVANE_REGISTRY", (home + "/registry.db").c_str(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(home);
    return 0;
}
