// Test support: texts compared with golden files kept beside the tests.
#pragma once

#include <string>

namespace corvane::services::testing {

// Compares `text` with the golden file `name` in `folder`; with CORVANE_UPDATE_GOLDEN=1 writes it instead.
void expectGolden(const std::string& text, const std::string& folder, const std::string& name);

} // namespace corvane::services::testing
