// SANE configured for one test: scripts/sane-test-config makes a folder under the test's temp folder in
// which only the "test" backend is named, or none at all for a machine without a scanner, and
// SANE_CONFIG_DIR points at it; the folder is the same for every object of a process, since SANE keeps the
// first folder it read.
#pragma once

#include <string>
#include <vector>

namespace corvane::testing {

class PrivateSane {
public:
    // With Backend::None SANE lists no device. (The test backend set to no devices cannot stand in: it
    // fails inside SANE's device list.)
    enum class Backend { Test, None };
    // `settings` are the test backend's OPTION=VALUE lines, e.g. test-picture=Grid. A script that fails
    // fails the test.
    explicit PrivateSane(const std::vector<std::string>& settings = {}, Backend backend = Backend::Test);
    ~PrivateSane();
    PrivateSane(const PrivateSane&) = delete;
    PrivateSane& operator=(const PrivateSane&) = delete;

    const std::string& Folder() const { return m_folder; }

private:
    std::string m_folder;
};

} // namespace corvane::testing
