/*
 * Forks and execs a program with its standard output on a pipe, drains that pipe to end of file,
 * then reaps the child and reads its exit code.
 */
#include "run_program.h"

#include <sys/wait.h>
#include <unistd.h>

namespace corvane::testing {

ProgramResult runProgram(const std::vector<std::string>& arguments) {
    ProgramResult result;
    int pipeFds[2];
    if (arguments.empty() || ::pipe(pipeFds) != 0)
        return result;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        std::vector<char*> argv;
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    char buffer[65536];
    ssize_t n;
    // Reading comes before waitpid, since a child that fills the pipe blocks until someone reads.
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    // A child ended by a signal leaves exitCode at -1.
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

} // namespace corvane::testing
