// Test support: a module registered in the test's own registry, as its installer registers it.
#pragma once

#include <string>

namespace corvane::services::testing {

// Loads the module at `path` and runs its DllRegisterServer; the test fails unless it answers S_OK.
void registerModule(const std::string& path);

} // namespace corvane::services::testing
