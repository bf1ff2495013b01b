// Runs the benchmarks in a private home whose registry has the three signature servers registered, and
// reports the ratios the program states.
#include "corvane/base/module.h"
#include "corvane/com/runtime.h"
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

void RegisterServerInPrivateHome() {
    const auto home = std::filesystem::temp_directory_path() / ("corvane-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(home / "config/corvane");
    // The home is the user's alone whatever the umask: masters and bundles in a folder others can write
    // are refused.
    std::filesystem::permissions(home, std::filesystem::perms::owner_all);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("CORVANE_CONFIG_DIR", (home / "config/corvane").c_str(), 1);
    setenv("CORVANE_REGISTRY", (home / "config/corvane/registry.db").c_str(), 1);
    for (const char* name : {"AmbrFields.dll", "AmbrCertificates.dll", "AmbrIS.dll"}) {
        const std::string path = std::string(CORVANE_SERVICES_DIR) + "/" + name;
        HMODULE module = LoadLibraryA(path.c_str());
        auto registerServer =
            module ? reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, "DllRegisterServer")) : nullptr;
        if (!registerServer || FAILED(registerServer()))
            std::abort();
    }
}

} // namespace

int main(int argc, char** argv) {
    RegisterServerInPrivateHome();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    benchmark::Initialize(&argc, argv);
    const std::unique_ptr<RatioReporter> reporter = StatedGoalsReporter();
    benchmark::RunSpecifiedBenchmarks(reporter.get());
    benchmark::Shutdown();
    CoUninitialize();
    std::error_code ignored;
    std::filesystem::remove_all(std::getenv("HOME"), ignored);
    return 0;
}
