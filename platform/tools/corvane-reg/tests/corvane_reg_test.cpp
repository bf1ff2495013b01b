#include "corvane/base/registry_text.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <spawn.h>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Starts the tool with `args`, its standard input and error from and to the files named when given; its
// process id, or -1.
pid_t startTool(std::vector<std::string> args, const char* input = nullptr, const char* errors = nullptr) {
    args.insert(args.begin(), CORVANE_REG_TOOL);
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input)
        posix_spawn_file_actions_addopen(&actions, 0, input, O_RDONLY, 0);
    if (errors)
        posix_spawn_file_actions_addopen(&actions, 2, errors, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, CORVANE_REG_TOOL, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// Waits for a started tool and gives its exit status.
int exitStatus(pid_t pid) {
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the tool with `args` and gives its exit status.
int runTool(std::vector<std::string> args) {
    return exitStatus(startTool(std::move(args)));
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string tempPath(const char* name) {
    return std::string(std::getenv("TMPDIR")) + "/" + name;
}

// Each test starts from an empty registry, also when the tests share one process.
class CorvaneReg : public ::testing::Test {
protected:
    void SetUp() override {
        for (const HKEY hive : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
            ASSERT_EQ(RegDeleteTreeA(hive, nullptr), ERROR_SUCCESS);
    }
};

// Every kind of value and name the text form has to carry.
constexpr const char* kSample =
    "[HKEY_CLASSES_ROOT]\n"
    "[HKEY_CLASSES_ROOT\\CLSID]\n"
    "[HKEY_CLASSES_ROOT\\CLSID\\{E6C791C1-E1A0-11D0-A2B3-00A024CEEBC2}]\n"
    "@=\"Shell extension\"\n"
    "[HKEY_CLASSES_ROOT\\CLSID\\{E6C791C1-E1A0-11D0-A2B3-00A024CEEBC2}\\InprocServer32]\n"
    "@=\"/opt/corvane/VexelShellCorva.dll\"\n"
    "\"ThreadingModel\"=\"Apartment\"\n"
    "[HKEY_CURRENT_USER]\n"
    "[HKEY_CURRENT_USER\\Software]\n"
    "[HKEY_CURRENT_USER\\Software\\Ostrel]\n"
    "[HKEY_CURRENT_USER\\Software\\Ostrel\\Corvane]\n"
    "\"Provider Type\"=dword:00000001\n"
    "\"Provider Name\"=\"Base \\\"quoted\\\" C:\\\\path\"\n"
    "\"Sign Policy\"=hex:00,ff,10\n"
    "\"Empty\"=hex:\n"
    "\"Caf\u00e9 \u20ac\"=\"tab\\x09and newline\\x0a\"\n"
    "\"Path\"=expand:\"%HOME%\"\n"
    "\"No NUL\"=hex(1):41,42\n"
    "\"Short dword\"=hex(4):01,02\n"
    "[HKEY_CURRENT_USER\\Software\\Ostrel\\Corvane\\Empty key]\n"
    "[HKEY_LOCAL_MACHINE]\n";

TEST_F(CorvaneReg, DumpRoundTripsThroughTheTool) {
    const std::string source = tempPath("sample.txt");
    const std::string dumped = tempPath("dumped.txt");
    std::ofstream(source, std::ios::binary) << kSample;

    ASSERT_EQ(runTool({"import", source}), 0);
    ASSERT_EQ(runTool({"export", dumped}), 0);
    EXPECT_EQ(readFile(dumped), kSample);

    // Into a second database and out again: the same text.
    const std::string other = tempPath("other.db");
    const std::string again = tempPath("again.txt");
    ASSERT_EQ(runTool({"--db", other, "import", dumped}), 0);
    ASSERT_EQ(runTool({"--db", other, "export", again}), 0);
    EXPECT_EQ(readFile(again), kSample);

    // The values arrived with their bytes, as the registry calls see them.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Ostrel\\Corvane", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    char text[64] = {};
    DWORD size = sizeof text, type = 0;
    ASSERT_EQ(RegQueryValueExA(key, "Caf\xE9 \x80", nullptr, &type, reinterpret_cast<BYTE*>(text), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::string(text, size), std::string("tab\tand newline\n\0", 17));
    RegCloseKey(key);
}

TEST_F(CorvaneReg, EditsOneValueAtATime) {
    const std::string out = tempPath("edit.txt");
    ASSERT_EQ(runTool({"set", "HKCU\\Software\\Ostrel\\Corvane\\Show hint", "Value", "dword", "0x10"}), 0);
    ASSERT_EQ(runTool({"set", "HKCU\\Software\\Ostrel\\Corvane\\Show hint", "@", "sz", "caf\u00e9"}), 0);
    ASSERT_EQ(runTool({"set", "HKLM\\X", "Blob", "hex", "00,0a"}), 0);
    ASSERT_EQ(runTool({"get", "HKCU\\Software\\Ostrel\\Corvane\\Show hint", "Value"}), 0);
    EXPECT_EQ(runTool({"get", "HKCU\\Software\\Ostrel\\Corvane\\Show hint", "Missing"}), 1);
    EXPECT_EQ(runTool({"set", "HKLM\\X", "Bad", "dword", "12abc"}), 1);
    EXPECT_EQ(runTool({"set", "HKLM\\X", "Bad", "sz", "\u0100"}), 1); // outside the code page
    EXPECT_EQ(runTool({"set", "HKEY_USERS\\X", "Bad", "sz", "x"}), 1);
    ASSERT_EQ(runTool({"delete", "HKLM\\X", "Blob"}), 0);
    ASSERT_EQ(runTool({"export", out, "HKEY_CURRENT_USER\\SOFTWARE"}), 0); // printed as it is spelt
    EXPECT_EQ(readFile(out), "[HKEY_CURRENT_USER\\Software]\n"
                             "[HKEY_CURRENT_USER\\Software\\Ostrel]\n"
                             "[HKEY_CURRENT_USER\\Software\\Ostrel\\Corvane]\n"
                             "[HKEY_CURRENT_USER\\Software\\Ostrel\\Corvane\\Show hint]\n"
                             "\"Value\"=dword:00000010\n"
                             "@=\"caf\u00e9\"\n");
    ASSERT_EQ(runTool({"delete", "HKCU\\Software"}), 0);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

// What cannot be a registry text is refused, named with the reason, before it is read whole: a folder, a
// device that never ends, a file larger than any registry (sparse, so that it takes no room), and standard
// input that goes on past the limit.
TEST_F(CorvaneReg, ImportRefusesWhatCannotBeARegistryText) {
    const std::string folder = tempPath("a folder");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string sparse = tempPath("sparse.txt");
    std::ofstream(sparse) << "[HKCU\\A]\n";
    ASSERT_EQ(::truncate(sparse.c_str(), off_t(2) << 30), 0);
    const std::string errors = tempPath("errors.txt");
    const struct {
        std::string file;
        const char* input;
        std::string named;
        const char* why;
    } cases[] = {
        {folder, nullptr, folder, "it is a folder"},
        {"/dev/zero", nullptr, "/dev/zero", "it is not a regular file"},
        {sparse, nullptr, sparse, "it is larger than"},
        {"-", "/dev/zero", "standard input", "it holds more than"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        EXPECT_EQ(exitStatus(startTool({"import", c.file}, c.input, errors.c_str())), 1);
        const std::string said = readFile(errors);
        EXPECT_NE(said.find("cannot import " + c.named + ": " + c.why), std::string::npos) << said;
    }
    std::string dump;
    ASSERT_EQ(corvane::exportWholeRegistry(dump), ERROR_SUCCESS);
    EXPECT_EQ(dump.find("[HKEY_CURRENT_USER\\A]"), std::string::npos) << "nothing was imported";
}

TEST_F(CorvaneReg, MalformedImportNamesItsLine) {
    int line = 0;
    EXPECT_EQ(corvane::importRegistry("[HKCU\\A]\n\"ok\"=dword:00000001\n\"bad\"=dword:1\n", &line),
              LONG(ERROR_INVALID_DATA));
    EXPECT_EQ(line, 3);
    for (const char* text : {"\"value before any key\"=\"x\"\n", "[HKEY_NOWHERE\\A]\n", "[HKCU\\A\n",
                             "[HKCU\\A]\n\"unterminated=\"x\"\n", "[HKCU\\A]\n\"x\"=hex:0g\n",
                             "[HKCU\\A]\n\"x\"=\"bad escape \\q\"\n", "[HKCU\\A]\n\"x\"=expand:hex:00\n"}) {
        EXPECT_EQ(corvane::importRegistry(text), LONG(ERROR_INVALID_DATA)) << text;
    }
}

// Two processes writing at once, both creating the same keys and setting values in them: every key and
// every value of both arrives.
TEST_F(CorvaneReg, TwoWritersAtOnceLoseNothing) {
    constexpr int kValues = 1000;
    constexpr int kKeys = 20;
    std::vector<std::string> args[2];
    for (int writer = 0; writer < 2; ++writer) {
        std::string text;
        for (int i = 0; i < kValues; ++i) {
            text += "[HKEY_CURRENT_USER\\Software\\Shared\\K" + std::to_string(i % kKeys) + "]\n";
            text += "\"w" + std::to_string(writer) + "-" + std::to_string(i) + "\"=dword:00000001\n";
        }
        const std::string file = tempPath(writer ? "w1.txt" : "w0.txt");
        std::ofstream(file) << text;
        args[writer] = {"import", file};
    }
    pid_t pids[2];
    for (int writer = 0; writer < 2; ++writer)
        pids[writer] = startTool(args[writer]);
    for (const pid_t pid : pids)
        ASSERT_EQ(exitStatus(pid), 0);

    std::string dump;
    ASSERT_EQ(corvane::exportRegistry(HKEY_CURRENT_USER, "Software\\Shared", dump), ERROR_SUCCESS);
    int keys = 0, values = 0;
    for (size_t at = 0; (at = dump.find('\n', at)) != std::string::npos; ++at) {
        const char next = at + 1 < dump.size() ? dump[at + 1] : '\0';
        keys += next == '[';
        values += next == '"';
    }
    EXPECT_EQ(keys, kKeys);
    EXPECT_EQ(values, 2 * kValues);
}

// Writers meeting on a database that does not exist yet: each creates it, switches it to its journal and
// lays out its tables while the others do the same, and every value of every writer arrives.
TEST_F(CorvaneReg, WritersRacingOnANewDatabaseLoseNothing) {
    const std::string key = "HKCU\\Software\\Race";
    // A writer that meets the new file while another process holds it in the middle of its own set-up
    // waits for it, however briefly the switch of the journal would be refused.
    {
        const std::string database = tempPath("held.db");
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(database.c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        const pid_t writer = startTool({"--db", database, "set", key, "held", "dword", "1"});
        std::this_thread::sleep_for(std::chrono::seconds(1));
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        EXPECT_EQ(exitStatus(writer), 0);
        EXPECT_EQ(runTool({"--db", database, "get", key, "held"}), 0);
    }
    constexpr int kRounds = 20;
    constexpr int kWriters = 4;
    for (int round = 0; round < kRounds; ++round) {
        const std::string database = tempPath(("race-" + std::to_string(round) + ".db").c_str());
        pid_t pids[kWriters];
        for (int writer = 0; writer < kWriters; ++writer)
            pids[writer] = startTool({"--db", database, "set", key, "w" + std::to_string(writer), "dword",
                                      std::to_string(writer)});
        for (int writer = 0; writer < kWriters; ++writer)
            EXPECT_EQ(exitStatus(pids[writer]), 0) << "round " << round << ", writer " << writer;
        const std::string dumped = tempPath("race.txt");
        ASSERT_EQ(runTool({"--db", database, "export", dumped, key}), 0) << "round " << round;
        const std::string text = readFile(dumped);
        for (int writer = 0; writer < kWriters; ++writer) {
            const std::string line =
                "\"w" + std::to_string(writer) + "\"=dword:0000000" + std::to_string(writer);
            EXPECT_NE(text.find(line), std::string::npos) << "round " << round << ", writer " << writer;
        }
    }
}

} // namespace
