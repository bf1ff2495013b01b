/*
 * Starts a child with both output streams tied to one pipe, drains the pipe and then collects the
 * exit status. TimedPythonScript builds on that and reads a number from the last line printed.
 */
#include "process_run.h"

#include "corvane/signature_corpus/corpus.h"

#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace corvane::corpus {

ProcessResult RunProgram(const std::vector<std::string>& argv) {
    ProcessResult result;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    // The argument array must end in a null pointer. The other entries point into argv's strings,
    // which outlive the call.
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed before reading, or read would never see the end of the
    // output.
    close(pipeEnds[1]);
    if (spawned == 0) {
        char buffer[4096];
        ssize_t got;
        // Drained before waitpid: a child that fills the pipe blocks until someone reads, and
        // waiting first would hang both.
        while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
            result.output.append(buffer, std::size_t(got));
    }
    close(pipeEnds[0]);
    if (spawned != 0)
        return result;
    int status = 0;
    // A child ended by a signal has no exit code and keeps the -1.
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

double TimedPythonScript(const std::string& script, const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/usr/bin/python3", "-c", script};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProcessResult run = RunProgram(argv);
    if (run.exitCode != 0)
        return -1;
    std::string output = run.output;
    // Trailing newlines go first so that the last line is not empty: "warm\n0.25\n" yields 0.25.
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    const size_t lastLine = output.find_last_of('\n');
    return std::atof(output.c_str() + (lastLine == std::string::npos ? 0 : lastLine + 1));
}

} // namespace corvane::corpus
