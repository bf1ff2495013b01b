// Test support of the services: programs started with an argument vector (never a shell).
#pragma once

#include <string>
#include <vector>

namespace corvane::services::testing {

struct ProgramResult {
    int exitCode = -1;
    std::string output;
};

// Runs `arguments[0]` (looked up on PATH when it has no '/') and collects its standard output.
ProgramResult runProgram(const std::vector<std::string>& arguments);

} // namespace corvane::services::testing
