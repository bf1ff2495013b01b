// What a signer waits for when an inkmark's token bindings are checked at log-in: the bindings'
// values are deciphered under the signer's password by a Security object that has just loaded the
// inkmark's key set, so the check contains one password derivation. Each figure stands beside one bare
// PBKDF2 derivation by OpenSSL, measured in the same run, and the derivation's share is shown.
#include "corvane/com/memory.h"
#include "corvane/crypto/password_iterations.h"
#include "corvane/engine/token_list.h"
#include "corvane/engine/token_readers.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <openssl/evp.h>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kPassword = "right";
constexpr DWORD kTypes[] = {TOKEN_PRODUCT_ID, TOKEN_PROCESSOR_SERIAL, TOKEN_SMARTCARD, TOKEN_ETOKEN,
                            TOKEN_PSN_DEMO};

double SecondsOf(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One derivation as the Security object makes it: PBKDF2-HMAC-SHA256, the default iteration count.
double BareDerivationSeconds() {
    constexpr int kRuns = 5;
    const std::string input = "0123456789abcdef" + std::string(kPassword);
    const BYTE salt[32] = {};
    BYTE key[16];
    const auto start = Clock::now();
    for (int i = 0; i < kRuns; ++i) {
        PKCS5_PBKDF2_HMAC(input.data(), int(input.size()), salt, sizeof salt,
                          corvane::crypto::kPasswordIterations, EVP_sha256(), sizeof key, key);
        benchmark::DoNotOptimize(key);
    }
    return SecondsOf(start) / kRuns;
}

// This computer's token of every type: eight bytes that name the type.
template <class Length> BOOL Token(DWORD type, BYTE** value, Length* length) {
    *value = static_cast<BYTE*>(CoTaskMemAlloc(8));
    std::memset(*value, int(type), 8);
    *length = 8;
    return TRUE;
}

template <DWORD kType> BOOL TokenWithReason(BYTE** value, int* length, int* reasonId) {
    *reasonId = 0;
    return Token(kType, value, length);
}

constexpr corvane::engine::TokenReaders kReaders = {
    [](BYTE** value, DWORD* length) { return Token(TOKEN_PRODUCT_ID, value, length); },
    [](BYTE** value, DWORD* length) { return Token(TOKEN_PSN_DEMO, value, length); },
    [](BYTE** value, int* length, int* reasonId, BOOL) {
        return TokenWithReason<TOKEN_PROCESSOR_SERIAL>(value, length, reasonId);
    },
    TokenWithReason<TOKEN_SMARTCARD>,
    TokenWithReason<TOKEN_ETOKEN>,
};

// An inkmark's key set and its bindings of the first `count` types, enciphered under the password;
// every binding must be found.
struct Inkmark {
    CSecurityContext context;
    RAW_SIGNDATA keySet{};
    CCardNumberList tokens;

    explicit Inkmark(int count) {
        ISecurity* security = nullptr;
        context.GetSecurity(&security);
        if (!security || FAILED(security->CreateData(ALL_SECURITY_DATA)) ||
            FAILED(security->GetData(ALL_SECURITY_DATA, &keySet)))
            std::abort();
        CCardNumberList plain;
        for (int i = 0; i < count; ++i) {
            auto* binding = new CCardNumber;
            BYTE* value = nullptr;
            DWORD length = 0;
            Token(kTypes[i], &value, &length);
            binding->Set(value, int(length), "", kTypes[i], 0);
            plain.Add(binding);
        }
        plain.SetMatchMode(CCardNumberList::kFindEveryType);
        tokens.SetSecurityContext(&context);
        if (!tokens.EncryptTo(&plain, kPassword))
            std::abort();
    }
    ~Inkmark() { CoTaskMemFree(keySet.lpData); }
};

void CheckTokensAtLogIn(benchmark::State& state) {
    corvane::engine::CurrentTokenSources().readers = kReaders;
    Inkmark inkmark(int(state.range(0)));
    const double derivation = BareDerivationSeconds();
    double total = 0;
    for (auto _ : state) {
        CSecurityContext fresh;
        ISecurity* security = nullptr;
        fresh.GetSecurity(&security);
        if (!security || FAILED(security->SetData(ALL_SECURITY_DATA, &inkmark.keySet)))
            state.SkipWithError("the key set did not load");
        CCardNumberList tokens;
        tokens.Copy(inkmark.tokens);
        tokens.SetSecurityContext(&fresh);
        DWORD found = 0;
        int message = 0;
        const auto begin = Clock::now();
        const BOOL passed = tokens.CheckTokens(&found, &message, kPassword, TRUE);
        const double seconds = SecondsOf(begin);
        if (!passed)
            state.SkipWithError("the check did not pass");
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["bare_derivation_ms"] = derivation * 1e3;
    state.counters["derivation_share"] = derivation / (total / double(state.iterations()));
}

BENCHMARK(CheckTokensAtLogIn)
    ->Arg(1)
    ->Arg(5)
    ->ArgName("bindings")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace
