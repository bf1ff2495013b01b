/*
 * Starts real programs through CreateProcessA and through corvane::runProgram and checks what the
 * caller gets back: exit codes, wait results, last errors and the arguments as the program
 * received them. The helper run() takes a whole command line, waits without a limit and closes
 * both handles, while two tests hold the handles themselves to look at a single step. Programs are
 * copied into TMPDIR under new names, so the exit code tells which one ran. Since copy_file throws
 * when its target exists, that folder must hold no leftovers.
 */
#include "corvane/base/files.h"
#include "corvane/base/last_error.h"
#include "corvane/base/process.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;

namespace {

// TMPDIR must be set, since a std::string cannot be built from the null pointer getenv gives
// otherwise.
std::string tempFolder() {
    return std::getenv("TMPDIR");
}

// Starts `line`, waits for it and gives its exit code; -1 when it did not start.
long run(std::string line, const char* folder = nullptr) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // The line is taken by value because CreateProcessA wants a writable buffer. With a null
    // application name, the program is the first word of the line.
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE,
                        CREATE_DEFAULT_ERROR_MODE | NORMAL_PRIORITY_CLASS, nullptr, folder, &startup, &info))
        return -1;
    EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    // The exit code has to be read while the process handle is still open.
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_TRUE(CloseHandle(info.hThread));
    EXPECT_TRUE(CloseHandle(info.hProcess));
    return long(code);
}

TEST(Process, ExitCodesAndProgramLookup) {
    EXPECT_EQ(run("true"), 0); // found on PATH
    EXPECT_EQ(run("false"), 1);
    EXPECT_EQ(run("/bin/sh -c \"exit 7\""), 7);
    EXPECT_EQ(run("/no/such/program"), -1);
    // Read right after the failed start, before another call can set the last error.
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(run(""), -1);

    // ".exe" is tried for a name without an extension, as Windows does.
    const std::string tool = tempFolder() + "/tool.exe";
    fs::copy_file("/bin/true", tool);
    EXPECT_EQ(run(tempFolder() + "/tool"), 0);
    // A Windows program name finds a tool installed without the suffix.
    fs::copy_file("/bin/false", tempFolder() + "/regsvr32");
    // Exit code 1 shows that the copy of /bin/false ran: the backslash was taken as a folder
    // separator and the suffix was dropped.
    EXPECT_EQ(run(tempFolder() + "\\regsvr32.exe /s x.dll"), 1);
}

// The path is passed without quotes and with no command line, so a start that split at the blank
// would look for "/with". Exit code 1 shows that the copy of /bin/false was found.
TEST(Process, AnApplicationNameIsTakenWhole) {
    const std::string program = tempFolder() + "/with blank";
    fs::copy_file("/bin/false", program);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcessA(program.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &info));
    ASSERT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 1u);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
}

TEST(Process, ArgumentsArriveAsSplitWithoutAShell) {
    // Each argument reaches the program untouched: blanks, quotes and shell characters alike.
    const std::string folder = tempFolder();
    // Quotes keep a name with a blank together and \" stands for a plain quote, so touch gets
    // three names. A shell in between would expand $HOME and end the command at the semicolon.
    const std::string line =
        "touch \"" + folder + "/a b.txt\" " + folder + "/q\\\"uote " + folder + "/$HOME;x";
    ASSERT_EQ(run(line), 0);
    EXPECT_TRUE(fs::exists(folder + "/a b.txt"));
    EXPECT_TRUE(fs::exists(folder + "/q\"uote"));
    EXPECT_TRUE(fs::exists(folder + "/$HOME;x"));

    // The folder becomes the child's current directory, against which touch resolves the bare
    // name.
    ASSERT_EQ(run("touch relative.txt", folder.c_str()), 0);
    EXPECT_TRUE(fs::exists(folder + "/relative.txt"));
}

TEST(Process, NamesOutsideTheCodePageReachTheProgramAsTheSystemHasThem) {
    const std::string folder = tempFolder() + "/Пётр 文档";
    fs::create_directories(folder);
    for (const std::string name : {"Λέξη.dmk", "😀.dmk", "café.dmk"}) {
        SCOPED_TRACE(name);
        // The path goes in as ansiPath gives it, but the check below uses the original spelling,
        // so the start has to turn it back.
        ASSERT_EQ(run("touch \"" + corvane::ansiPath(folder + "/" + name) + "\""), 0);
        EXPECT_TRUE(fs::exists(folder + "/" + name));
        ASSERT_EQ(run("touch " + corvane::ansiPath("again-" + name), corvane::ansiPath(folder).c_str()), 0);
        EXPECT_TRUE(fs::exists(folder + "/again-" + name));
    }
}

TEST(Process, WaitWithTimeoutAndSignalledEnd) {
    std::string line = "sleep 30";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(
        CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 20), WAIT_TIMEOUT);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    // STILL_ACTIVE is 259, above the 0 to 255 that a POSIX program can exit with.
    EXPECT_EQ(code, STILL_ACTIVE);
    // dwProcessId is the system's own process number, so kill takes it as it is.
    kill(pid_t(info.dwProcessId), SIGKILL);
    EXPECT_EQ(WaitForSingleObject(info.hThread, INFINITE), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    // An end by signal reads as 128 plus its number, as in a shell: 128 + 9 = 137.
    EXPECT_EQ(code, DWORD(128 + SIGKILL));
    EXPECT_TRUE(CloseHandle(info.hProcess));
    EXPECT_TRUE(CloseHandle(info.hThread));
    EXPECT_FALSE(CloseHandle(info.hThread));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// A script that writes each argument it receives on a line of its own into `record`.
std::string recordingProgram(const std::string& folder, const std::string& record) {
    const std::string path = folder + "/record-arguments";
    // The path stands in single quotes, so it must not contain one. The unnamed stream closes at
    // the end of this statement, which puts the whole script on disk before it is started.
    std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record
                        << "'\n";
    // ofstream creates files without execute permission, and the script cannot be started without
    // it.
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Process, AnArgumentVectorReachesTheProgramElementByElement) {
    const std::string folder = tempFolder();
    const std::string record = folder + "/arguments.txt";
    const std::string program = recordingProgram(folder, record);
    // Blanks, quotes, shell characters, a leading '-' and backslashes stay inside their own element.
    const std::vector<std::string> arguments = {"--subject", "a \"quoted\" $HOME; `id` & x", "-rf",
                                                "C:\\no\\split", ""};
    ASSERT_EQ(corvane::runProgram(program, arguments), 0u);
    // Five elements give five lines. The last is blank and comes from the empty argument, so
    // losing that argument would show.
    EXPECT_EQ(fileText(record), "--subject\na \"quoted\" $HOME; `id` & x\n-rf\nC:\\no\\split\n\n");
}

TEST(Process, AProgramByArgumentVectorIsFoundOnPathOrByItsPath) {
    EXPECT_EQ(corvane::runProgram("false", {}), 1u); // a bare name is looked for on PATH
    EXPECT_EQ(corvane::runProgram("sh", {"-c", "exit 9"}), 9u);

    const std::string folder = tempFolder() + "/programs";
    fs::create_directories(folder);
    fs::copy_file("/bin/true", folder + "/only-here");
    EXPECT_EQ(corvane::runProgram(folder + "/only-here", {}), 0u);
    // Not on PATH, and no Windows suffix is tried.
    EXPECT_EQ(corvane::runProgram("only-here", {}), std::nullopt);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(corvane::runProgram(folder + "/only-here.exe", {}), std::nullopt);
    EXPECT_EQ(corvane::startProgram("", {}), nullptr);

    // A folder of PATH ahead of the others wins.
    const std::string path = std::getenv("PATH");
    fs::copy_file("/bin/false", folder + "/true");
    // The old PATH was copied into a string first, because setenv may invalidate what getenv
    // returned.
    setenv("PATH", (folder + ":" + path).c_str(), 1);
    EXPECT_EQ(corvane::runProgram("true", {}), 1u);
    // The environment belongs to the whole process, so later tests would otherwise run the wrong
    // "true".
    setenv("PATH", path.c_str(), 1);
}

} // namespace
