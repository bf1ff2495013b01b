// SoftHSM2 as the eToken: a private configuration whose token folder lies in the test's temp folder,
// tokens made by softhsm2-util (started with an argument vector). The module itself is the one
// registered with p11-kit under the name "softhsm2".
#pragma once

#include <memory>
#include <string>

namespace corvane::engine::testing {

class SoftHsm {
public:
    static constexpr const char* kModuleName = "softhsm2";

    // Null with *error when SoftHSM2 is not installed. Points this process's SoftHSM2 at the new folder.
    static std::unique_ptr<SoftHsm> Start(std::string* error);

    // Initialises the free token with this label; its serial number as softhsm2-util shows it (empty on
    // failure, with the tool's output in *error).
    std::string InitToken(const std::string& label, std::string* error);
};

} // namespace corvane::engine::testing
