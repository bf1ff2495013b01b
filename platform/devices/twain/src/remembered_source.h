// The source the user chose last, kept in the registry between runs.
#pragma once

#include <string>

namespace corvane::twain {

std::string ReadRememberedSource();
// FALSE when the registry cannot keep it.
bool RememberSource(const std::string& device);

} // namespace corvane::twain
