// What a signer waits for after pressing OK in the log-in dialog: an owner's log-in (mode 1: password
// check, log-in with its test signing, the private key deciphered) and a signing log-in (mode 2: the same
// and the signing of a 10,000-unit text). Both are made of password derivations by design (PBKDF2-HMAC-
// SHA256, 200,000 rounds); beside them the derivation as the `openssl kdf` command times it in the same
// run (its start-up, a run of one round, taken off), and the log-in's cost in derivations.
#include "corvane/base/process.h"
#include "corvane/crypto/password_iterations.h"
#include "corvane/engine/crypt_data.h"
#include "corvane/engine/engine_dialogs.h"
#include "corvane/engine_ui/verify_password_dlg.h"
#include "corvane/testing/scripted_runner.h"
#include "corvane/testing/signing_world.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;

constexpr const char* kPassword = "Secret 1";

double SecondsOf(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One `openssl kdf` PBKDF2-SHA256 run of `rounds`, in seconds.
double OpensslKdf(int rounds) {
    const auto start = Clock::now();
    const auto status = corvane::runProgram(
        "openssl", {"kdf", "-out", "/dev/null", "-keylen", "16", "-kdfopt", "digest:SHA256", "-kdfopt",
                    "pass:Secret 1", "-kdfopt", "salt:0123456789abcdef0123456789abcdef", "-kdfopt",
                    "iter:" + std::to_string(rounds), "PBKDF2"});
    if (!status || *status != 0)
        std::abort();
    return SecondsOf(start);
}

// One derivation as openssl makes it: the mean of a few runs, less the start-up of the program.
double OpensslDerivation() {
    constexpr int kRuns = 5;
    double full = 0, startUp = 0;
    for (int i = 0; i < kRuns; ++i) {
        full += OpensslKdf(corvane::crypto::kPasswordIterations);
        startUp += OpensslKdf(1);
    }
    return (full - startUp) / kRuns;
}

struct Signer {
    std::unique_ptr<corvane::testing::SigningWorld> world;
    fs::path path;

    Signer() {
        setenv("TMPDIR", std::getenv("HOME"), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        world = std::make_unique<corvane::testing::SigningWorld>();
        path = fs::path(std::getenv("HOME")) / "login.dmk";
        world->MakeInkmark({}, path);
    }
};

Signer& TheSigner() {
    static Signer signer;
    return signer;
}

// The time OK takes in a log-in of `mode` on a newly opened inkmark.
double TimeOk(int mode, const std::u16string& signText) {
    CCryptData ink;
    if (!ink.Open(TheSigner().path.c_str(), TRUE, nullptr))
        std::abort();
    CVerifyPasswordDlg dialog(nullptr);
    dialog.SetCryptData(&ink);
    dialog.SetPathName(TheSigner().path.c_str());
    dialog.SetMode(mode);
    dialog.SetSignText(signText);
    double seconds = 0;
    ScriptedRunner runner;
    runner.ExpectDialog(CVerifyPasswordDlg::kTemplateId, [&](ScriptedDialog& d) {
        d.SetText(CVerifyPasswordDlg::kPasswordEdit, kPassword);
        const auto start = Clock::now();
        d.Click(IDOK);
        seconds = SecondsOf(start);
    });
    if (dialog.DoModal() != IDOK)
        std::abort();
    return seconds;
}

void LogIn(benchmark::State& state, int mode, const std::u16string& signText) {
    TheSigner();
    const double derivation = OpensslDerivation();
    double total = 0;
    for (auto _ : state) {
        const double seconds = TimeOk(mode, signText);
        state.SetIterationTime(seconds);
        total += seconds;
    }
    const double perLogIn = total / double(state.iterations());
    state.counters["openssl_kdf_ms"] = derivation * 1e3;
    state.counters["derivations"] = perLogIn / derivation;
}

void OwnerLogIn(benchmark::State& state) {
    LogIn(state, LogInSetup::kEdit, u"");
}

void SigningLogIn(benchmark::State& state) {
    LogIn(state, LogInSetup::kSign, std::u16string(10000, u'x'));
}

BENCHMARK(OwnerLogIn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(SigningLogIn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
