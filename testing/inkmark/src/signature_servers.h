// The tool runs in homes no installer has seen (checks outside the test suite start from an empty
// registry), so it registers the built signature servers in the user's registry as their installer does.
// Registering again writes the same keys.
#pragma once

#include <string>

namespace corvane::inkmark {

// Empty when the three servers are registered; otherwise what failed.
std::string RegisterSignatureServers();

} // namespace corvane::inkmark
