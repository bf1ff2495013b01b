// A program folder made in the test's temp folder: copies of the built setup programs, and stand-ins
// (shell scripts) that write their arguments to a log, so a test sees what was started, in which order.
#pragma once

#include "corvane/base/files.h"
#include "corvane/base/registry.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace corvane::setup::testing {

namespace fs = std::filesystem;

inline fs::path TempFolder() {
    return fs::path(std::getenv("TMPDIR"));
}

// A stand-in program: appends "<name>|arg|arg|...|" as one line to `log`, and exits with 3 when an
// argument contains the text of $CORVANE_FAIL_ON (when set and not empty), else 0.
inline void WriteStandIn(const fs::path& path, const std::string& name, const fs::path& log) {
    std::ofstream script(path);
    script << "#!/bin/sh\n"
           << "{ printf '%s|' '" << name << "' \"$@\"; echo; } >> '" << log.string() << "'\n"
           << "if [ -n \"$CORVANE_FAIL_ON\" ]; then\n"
           << "  for a in \"$@\"; do case \"$a\" in *\"$CORVANE_FAIL_ON\"*) exit 3;; esac; done\n"
           << "fi\n"
           << "exit 0\n";
    script.close();
    fs::permissions(path, fs::perms::owner_all);
}

inline void CopyProgram(const fs::path& from, const fs::path& to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::permissions(to, fs::perms::owner_all);
}

inline std::vector<std::string> ReadLines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

struct Outcome {
    int exitCode = -1;
    std::string output;
    std::string errors;
};

inline std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs `program` with `arguments`, its standard output and error kept.
inline Outcome RunProgram(const fs::path& program, const std::vector<std::string>& arguments) {
    const fs::path output = TempFolder() / "stdout.txt";
    const fs::path errors = TempFolder() / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    Outcome outcome;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    outcome.output = ReadText(output);
    outcome.errors = ReadText(errors);
    return outcome;
}

// The recorded program folder, or nothing.
inline std::optional<std::string> RecordedFolder() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Ostrel\\Corvane\\ProgDirectory", 0, KEY_QUERY_VALUE,
                      &key) != ERROR_SUCCESS)
        return std::nullopt;
    char value[1024] = {};
    DWORD size = sizeof value - 1;
    const LONG read =
        RegQueryValueExA(key, "ProgDirectory", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS)
        return std::nullopt;
    return std::string(value);
}

} // namespace corvane::setup::testing
