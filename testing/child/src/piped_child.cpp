/*
 * Spawns a program with a pipe on its standard input and another on its standard output, and wraps
 * the parent's ends in stdio streams for the line calls. Waiting and killing both reap the child
 * and set the pid to 0, so the destructor does not signal a process that is already reaped.
 */
#include "corvane/testing/piped_child.h"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace corvane::testing {

PipedChild::PipedChild(const std::vector<std::string>& arguments) {
    int input[2], output[2];
    // A return from here or from the next check leaves the members at their defaults: pid() is 0,
    // writing does nothing and reading gives an empty string.
    if (arguments.empty() || ::pipe(input) != 0)
        return;
    if (::pipe(output) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    // The child must not hold its own input open: closing it is how it is told to end.
    posix_spawn_file_actions_addclose(&actions, input[1]);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // posix_spawn returns its error number and does not search PATH, so the first argument must be
    // a path to the program.
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    input_ = ::fdopen(input[1], "w");
    output_ = ::fdopen(output[0], "r");
}

PipedChild::~PipedChild() {
    if (pid_ > 0)
        kill();
    if (input_)
        std::fclose(input_);
    if (output_)
        std::fclose(output_);
}

void PipedChild::writeLine(const std::string& line) {
    if (!input_)
        return;
    std::fprintf(input_, "%s\n", line.c_str());
    // Without the flush the line could stay in this process's buffer while both sides wait for
    // each other.
    std::fflush(input_);
}

std::string PipedChild::readLine() {
    char buffer[1024] = {};
    if (!output_ || !std::fgets(buffer, sizeof buffer, output_))
        return {};
    std::string text(buffer);
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

int PipedChild::closeAndWait() {
    // Closing comes before the wait, since a child that reads to the end of its input would
    // otherwise not finish. The null left behind keeps the destructor from closing the stream
    // again.
    if (input_)
        std::fclose(std::exchange(input_, nullptr));
    int status = -1;
    if (pid_ <= 0 || ::waitpid(std::exchange(pid_, 0), &status, 0) <= 0)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void PipedChild::kill() {
    ::kill(pid_, SIGKILL);
    ::waitpid(std::exchange(pid_, 0), nullptr, 0);
}

} // namespace corvane::testing
