// A program run for a test: an argument vector (never a shell), a standard input, and its standard output
// and error together.
#pragma once

#include <string>
#include <vector>

namespace corvane::x509testing {

struct CommandResult {
    int exitCode = -1;
    std::string output;
};

// `arguments[0]` is looked up on PATH when it has no '/'.
CommandResult runCommand(const std::vector<std::string>& arguments, const std::string& input = {});

} // namespace corvane::x509testing
