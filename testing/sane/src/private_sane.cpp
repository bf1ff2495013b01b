#include "corvane/testing/private_sane.h"

#include "corvane/base/process.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace corvane::testing {

PrivateSane::PrivateSane(const std::vector<std::string>& settings) {
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    const char* temp = std::getenv("TMPDIR");
    if (!source || !temp) {
        ADD_FAILURE() << "CORVANE_SOURCE_DIR and TMPDIR must be set";
        return;
    }
    std::string pattern = std::string(temp) + "/sane-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        ADD_FAILURE() << "cannot make a folder under " << temp;
        return;
    }
    m_folder = pattern;
    std::vector<std::string> arguments{m_folder};
    arguments.insert(arguments.end(), settings.begin(), settings.end());
    const std::string script = std::string(source) + "/scripts/sane-test-config";
    const std::optional<DWORD> status = corvane::runProgram(script, arguments);
    if (!status || *status != 0) {
        ADD_FAILURE() << script << " failed";
        return;
    }
    setenv("SANE_CONFIG_DIR", m_folder.c_str(), 1);
}

PrivateSane::~PrivateSane() {
    if (const char* current = std::getenv("SANE_CONFIG_DIR"); current && current == m_folder)
        unsetenv("SANE_CONFIG_DIR");
    std::error_code ignored;
    if (!m_folder.empty())
        std::filesystem::remove_all(m_folder, ignored);
}

} // namespace corvane::testing
