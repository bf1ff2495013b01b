// A program a test starts and talks to: lines to its standard input, lines from its standard output.
#pragma once

#include <cstdio>
#include <string>
#include <sys/types.h>
#include <vector>

namespace corvane::testing {

class PipedChild {
public:
    // Starts `arguments[0]` with the others (no shell); pid() is 0 when it could not start.
    explicit PipedChild(const std::vector<std::string>& arguments);
    ~PipedChild(); // kills the child when it still runs
    PipedChild(const PipedChild&) = delete;
    PipedChild& operator=(const PipedChild&) = delete;

    pid_t pid() const { return pid_; }
    void writeLine(const std::string& line);
    // The next line without its end; empty at the end of the output.
    std::string readLine();
    // Ends the child's input and waits for it: its exit status, or -1.
    int closeAndWait();
    void kill();

private:
    pid_t pid_ = 0;
    FILE* input_ = nullptr;
    FILE* output_ = nullptr;
};

} // namespace corvane::testing
