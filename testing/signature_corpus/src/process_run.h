// Running a helper program with an argument vector (never a shell) and collecting what it prints.
#pragma once

#include <string>
#include <vector>

namespace corvane::corpus {

struct ProcessResult {
    int exitCode = -1;  // -1 when the program could not be started or did not exit normally
    std::string output; // standard output and standard error together
};

ProcessResult RunProgram(const std::vector<std::string>& argv);

} // namespace corvane::corpus
