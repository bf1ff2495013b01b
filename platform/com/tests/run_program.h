// Runs a program with an argument vector (no shell) and gives back what it wrote to its standard output.
#pragma once

#include <string>
#include <vector>

namespace corvane::testing {

struct ProgramResult {
    int exitCode = -1;
    std::string output;
};

ProgramResult runProgram(const std::vector<std::string>& arguments);

} // namespace corvane::testing
