#include "corvane/testing/private_sane.h"

#include "corvane/base/module.h"
#include "corvane/base/process.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace corvane::testing {

namespace {

// SANE unloads its backends in sane_exit. A sanitizer build keeps SANE's library and its test backend
// mapped for the whole process instead: what the backend still holds stays reachable through its globals,
// and what it leaks is reported under the backend's name.
void KeepSaneMapped() {
    static const bool kept = [] {
        const HMODULE sane = LoadLibraryA("libsane.so.1");
        const std::optional<std::string> folder = sane ? moduleFolder(sane) : std::nullopt;
        return folder && LoadLibraryA((*folder + "/sane/libsane-test.so.1").c_str()) != nullptr;
    }();
    EXPECT_TRUE(kept) << "SANE's test backend cannot be loaded";
}

} // namespace

PrivateSane::PrivateSane(const std::vector<std::string>& settings, Backend backend) {
    if (freedModulesStayMapped())
        KeepSaneMapped();
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    const char* temp = std::getenv("TMPDIR");
    if (!source || !temp) {
        ADD_FAILURE() << "CORVANE_SOURCE_DIR and TMPDIR must be set";
        return;
    }
    // SANE reads the folder's name once per process and keeps it: every configuration of a process goes
    // into the same folder, which stays while the process lives. A folder gone would let SANE fall back on
    // the system's backends, which probe the network and hardware.
    static std::string folder;
    if (folder.empty()) {
        std::string pattern = std::string(temp) + "/sane-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            ADD_FAILURE() << "cannot make a folder under " << temp;
            return;
        }
        folder = pattern;
    }
    m_folder = folder;
    std::vector<std::string> arguments{m_folder};
    arguments.insert(arguments.end(), settings.begin(), settings.end());
    const std::string script = std::string(source) + "/scripts/sane-test-config";
    const std::optional<DWORD> status = corvane::runProgram(script, arguments);
    if (!status || *status != 0) {
        ADD_FAILURE() << script << " failed";
        return;
    }
    if (backend == Backend::None && !std::ofstream(std::filesystem::path(m_folder) / "dll.conf")) {
        ADD_FAILURE() << "cannot empty " << m_folder << "/dll.conf";
        return;
    }
    setenv("SANE_CONFIG_DIR", m_folder.c_str(), 1);
}

PrivateSane::~PrivateSane() {
    // The test backend alone stays configured: nothing a later start of SANE reads may name another.
    std::error_code ignored;
    if (!m_folder.empty())
        std::filesystem::remove(std::filesystem::path(m_folder) / "test.conf", ignored);
}

} // namespace corvane::testing
