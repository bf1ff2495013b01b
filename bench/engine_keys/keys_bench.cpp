// What a signer waits for when the keys part checks a password and deciphers the private key at log-in.
// Both are dominated by a password derivation by design; each figure stands beside the derivation it
// contains, measured in the same run, and its share of the whole is shown.
#include "corvane/com/runtime.h"
#include "corvane/crypto/password_key.h"
#include "corvane/engine/keys_part.h"
#include "corvane/engine/password_check.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <openssl/evp.h>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<BYTE>;

double SecondsOf(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The mean of a few runs of `run`: the derivations are timed apart from the benchmarks that contain them.
template <class Run> double MeanSeconds(Run run) {
    constexpr int kRuns = 5;
    const auto start = Clock::now();
    for (int i = 0; i < kRuns; ++i)
        run();
    return SecondsOf(start) / kRuns;
}

// The Security object's cipher-key derivation: PBKDF2-HMAC-SHA256 with the stored format's count over
// a session secret and the password.
void CipherDerivation() {
    const std::string input = "0123456789abcdef"
                              "right";
    const BYTE salt[32] = {};
    BYTE key[16];
    PKCS5_PBKDF2_HMAC(input.data(), int(input.size()), salt, sizeof salt,
                      corvane::crypto::kPasswordIterations, EVP_sha256(), sizeof key, key);
    benchmark::DoNotOptimize(key);
}

// A keys part whose key and password signature stand under "right", written into five record slots
// and the private-key slot, as an inkmark file keeps them.
struct Signer {
    CSecurityContext context;
    CSign sign;
    std::vector<RAW_SIGNDATA> slots = std::vector<RAW_SIGNDATA>(6, RAW_SIGNDATA{});
    Bytes publicKey;

    Signer() {
        sign.SetErrorHolder(&context);
        ISecurity* security = nullptr;
        context.GetSecurity(&security);
        security->CreateData(ALL_SECURITY_DATA);
        BYTE *priv = nullptr, *pub = nullptr;
        ULONG privLength = 0, pubLength = 0;
        security->GenerateKeyPair(&priv, &privLength, &pub, &pubLength);
        publicKey.assign(pub, pub + pubLength);
        if (!sign.CreateKeys("right", priv, privLength, 0) ||
            !sign.GetUserData()->SetPassword("right", sign.GetEncipheredKey(), sign.GetEncipheredKeyLength(),
                                             pub, pubLength))
            std::abort();
        CoTaskMemFree(priv);
        CoTaskMemFree(pub);
        DWORD index = 0;
        if (FAILED(sign.SerializeToBlobs(slots.data(), &index, 6, FALSE)) ||
            FAILED(sign.SerializeSignerKeyToBlob(slots.data(), &index, 6, FALSE)))
            std::abort();
    }
    ~Signer() {
        for (RAW_SIGNDATA& slot : slots)
            CoTaskMemFree(slot.lpData);
    }
};

Signer& signer() {
    static Signer made;
    return made;
}

void ShowShare(benchmark::State& state, double total, double derivation) {
    const double perIteration = total / double(state.iterations());
    state.counters["derivation_ms"] = derivation * 1e3;
    state.counters["derivation_share"] = derivation / perIteration;
}

void CheckPassword(benchmark::State& state) {
    Signer& s = signer();
    const double derivation = MeanSeconds([&] { corvane::engine::PasswordCheckCode("right", s.publicKey); });
    double total = 0;
    for (auto _ : state) {
        const auto begin = Clock::now();
        if (!s.sign.GetUserData()->CheckPassword("right"))
            state.SkipWithError("the password did not check");
        const double seconds = SecondsOf(begin);
        state.SetIterationTime(seconds);
        total += seconds;
    }
    ShowShare(state, total, derivation);
}

// A log-in: the inkmark's records are read into a new Security object, whose first decipher under the
// password derives the cipher key.
void DecipherKeyAtLogIn(benchmark::State& state) {
    Signer& s = signer();
    const double derivation = MeanSeconds(CipherDerivation);
    double total = 0;
    for (auto _ : state) {
        CSecurityContext context;
        CSign sign;
        sign.SetErrorHolder(&context);
        DWORD index = 0;
        if (FAILED(sign.SerializeToBlobs(s.slots.data(), &index, 6, TRUE)) ||
            FAILED(sign.SerializeSignerKeyToBlob(s.slots.data(), &index, 6, TRUE)))
            state.SkipWithError("the records did not load");
        BYTE* key = nullptr;
        DWORD length = 0;
        const auto begin = Clock::now();
        const BOOL deciphered = sign.DecryptPrivateKey(&key, &length, "right");
        const double seconds = SecondsOf(begin);
        if (!deciphered)
            state.SkipWithError("the key did not decipher");
        CoTaskMemFree(key);
        state.SetIterationTime(seconds);
        total += seconds;
    }
    ShowShare(state, total, derivation);
}

BENCHMARK(CheckPassword)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(DecipherKeyAtLogIn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
