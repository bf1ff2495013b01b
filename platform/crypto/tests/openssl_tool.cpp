/*
 * Starts the openssl program as a child process and moves bytes between it and the tests. A test
 * puts its input in the temp folder with writeFile, names the paths in the arguments of
 * runOpenssl, and takes the result from the returned output or from a file through readFile. The
 * remaining helpers convert between the byte orders and hex text of the two sides. Paths from
 * tempFile get nothing unique added, so a second write under one name replaces the first.
 */
#include "openssl_tool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace corvane::crypto::testing {

std::string runOpenssl(const std::vector<std::string>& args, bool* ok) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        ADD_FAILURE() << "pipe failed";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<std::string> argvText = {"openssl"};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of `argvText`, which must stay unchanged until the
    // spawn. The list has to end with a null pointer.
    for (auto& arg : argvText)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "openssl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must go before the reading starts; while it is open, read
    // would not report the end of the output and the loop would hang.
    close(pipeFds[1]);
    std::string out;
    char buffer[4096];
    ssize_t got;
    // The output is drained before waitpid, because a child that fills the pipe blocks until
    // someone reads and would not exit.
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, size_t(got));
    close(pipeFds[0]);
    int status = 0;
    // The order matters: `pid` is valid only if the spawn succeeded, and the status only if
    // waitpid returned that child.
    const bool succeeded =
        spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // A caller that passes `ok` judges the failure itself; otherwise it counts as a failure of the
    // running test.
    if (ok)
        *ok = succeeded;
    else
        EXPECT_TRUE(succeeded) << "openssl failed: " << argvText[1];
    return out;
}

std::filesystem::path tempFile(const std::string& name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::filesystem::path(tmp ? tmp : "/tmp") / name;
}

void writeFile(const std::filesystem::path& path, const std::vector<BYTE>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<BYTE> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// CryptoAPI stores RSA numbers with the lowest byte first, openssl with the highest first.
std::vector<BYTE> reversed(std::vector<BYTE> bytes) {
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

std::string hex(const std::vector<BYTE>& bytes) {
    std::string text;
    char pair[3];
    for (BYTE b : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", b);
        text += pair;
    }
    return text;
}

// Characters that are not hex digits are dropped first, so separators and line ends do no harm:
// "0A:1B" gives the bytes 0A and 1B. A digit left without a partner is ignored.
std::vector<BYTE> fromHex(const std::string& text) {
    std::vector<BYTE> bytes;
    std::string digits;
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(BYTE(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

} // namespace corvane::crypto::testing
