// The registration program over stand-ins: regsvr32 and CorvaSRV in the program folder (which is also the
// system folder) log what they were given; the exit code says whether everything registered.
#include "setup_fixture.h"

#include <cstdlib>

namespace {

using namespace corvane::setup::testing;

const char* const kModules[] = {"AmbrCertificates.dll", "AmbrFields.dll",    "AmbrIS.dll", "Tovek.ocx",
                                "VexelShellCorva.dll",  "VexelExchCorva.dll"};

class RegistrationProgram : public ::testing::Test {
protected:
    void SetUp() override {
        Make("program");
        SetMailClient(true);
    }
    void TearDown() override {
        unsetenv("CORVANE_SYSTEM_DIR");
        unsetenv("CORVANE_FAIL_ON");
    }
    void Make(const fs::path& folderName) {
        program_ = TempFolder() / folderName;
        log_ = TempFolder() / "started.log";
        fs::remove(log_);
        fs::create_directories(program_);
        CopyProgram(REGISTER_PROGRAM, program_ / "RegisterCorvaDLL.exe");
        WriteStandIn(program_ / "regsvr32", "regsvr32", log_);
        WriteStandIn(program_ / "CorvaSRV.exe", "CorvaSRV.exe", log_);
    }
    // Whether the mail client's extensions key, which the mail extension joins, is there.
    static void SetMailClient(bool installed) {
        if (!installed) {
            RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Exchange");
            return;
        }
        HKEY key = nullptr;
        ASSERT_EQ(
            RegCreateKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Exchange\\Client\\Extensions", &key),
            ERROR_SUCCESS);
        RegCloseKey(key);
    }
    // The log lines a whole run writes, registering or unregistering, with the mail extension or without.
    std::vector<std::string> Expected(bool unregister, bool mailExtension = true) const {
        std::vector<std::string> lines;
        for (const char* module : kModules)
            if (mailExtension || std::string(module) != "VexelExchCorva.dll")
                lines.push_back(std::string("regsvr32|") + (unregister ? "/u/s" : "/s") + "|" +
                                (program_ / module).string() + "|");
        lines.push_back(std::string("CorvaSRV.exe|") + (unregister ? "/Unregister|" : ""));
        return lines;
    }
    Outcome Register(const std::vector<std::string>& arguments = {}) {
        return RunProgram(program_ / "RegisterCorvaDLL.exe", arguments);
    }

    fs::path program_, log_;
};

TEST_F(RegistrationProgram, RegistersEveryModuleInOrderThenTheServerAndRecordsItsFolder) {
    // The folder is recorded as ANSI text: a name the code page can write in its bytes, any other name
    // in the form that carries it unchanged.
    for (const std::string folderName :
         {"program", "a folder with \"quotes\" and blanks", "caf\u00e9", "\u041f\u0451\u0442\u0440",
          "\u039b\u03ad\u03be\u03b7 \u6587\u6863 \U0001F600"}) {
        SCOPED_TRACE(folderName);
        Make(folderName);
        EXPECT_EQ(Register().exitCode, 0);
        EXPECT_EQ(ReadLines(log_), Expected(false));
        EXPECT_EQ(RecordedFolder(), corvane::ansiPath(program_.string()));
    }
}

TEST_F(RegistrationProgram, AnyArgumentUnregistersAndLeavesTheRecordAlone) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{""}, std::vector<std::string>{" "}, std::vector<std::string>{"/u"}}) {
        SCOPED_TRACE("\"" + arguments[0] + "\"");
        fs::remove(log_);
        EXPECT_EQ(Register(arguments).exitCode, 0);
        EXPECT_EQ(ReadLines(log_), Expected(true));
        EXPECT_EQ(RecordedFolder(), std::nullopt);
    }
}

TEST_F(RegistrationProgram, AFailedRegistrationIsNamedAndTheChainGoesOn) {
    setenv("CORVANE_FAIL_ON", "AmbrIS.dll", 1);
    const Outcome outcome = Register();
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(ReadLines(log_), Expected(false));
    EXPECT_NE(
        outcome.errors.find((program_ / "AmbrIS.dll").string() +
                            " failed: the module does not load (a file or a library it needs is missing or "
                            "unreadable) (exit code 3)"),
        std::string::npos)
        << outcome.errors;
    EXPECT_EQ(outcome.errors.find("AmbrFields.dll"), std::string::npos);

    fs::remove(log_);
    setenv("CORVANE_FAIL_ON", "/Unregister", 1);
    EXPECT_EQ(Register({"x"}).exitCode, 1); // the server's own unregistration failed
    EXPECT_EQ(ReadLines(log_), Expected(true));
}

TEST_F(RegistrationProgram, AProgramThatCannotStartEndsTheChain) {
    fs::remove(program_ / "regsvr32");
    Outcome outcome = Register();
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_TRUE(ReadLines(log_).empty()); // one attempt, and no server
    EXPECT_NE(outcome.errors.find("regsvr32 could not be started"), std::string::npos) << outcome.errors;

    WriteStandIn(program_ / "regsvr32", "regsvr32", log_);
    fs::remove(program_ / "CorvaSRV.exe");
    EXPECT_EQ(Register().exitCode, 2);
    EXPECT_EQ(ReadLines(log_).size(), 6u);
}

// A program folder deeper than Windows' 260 bytes registers all the same, and is recorded whole.
TEST_F(RegistrationProgram, AFolderOfAnyLengthRegisters) {
    Make(fs::path(std::string(200, 'x')) / std::string(100, 'y'));
    const Outcome outcome = Register();
    EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
    EXPECT_EQ(ReadLines(log_), Expected(false));
    EXPECT_EQ(RecordedFolder(), corvane::ansiPath(program_.string()));
}

// A module whose host program is not installed is left out with one line, registering and unregistering; it
// is no failure.
TEST_F(RegistrationProgram, AModuleWhoseHostIsMissingIsLeftOutWithOneLine) {
    SetMailClient(false);
    for (const bool unregister : {false, true}) {
        SCOPED_TRACE(unregister ? "unregistering" : "registering");
        fs::remove(log_);
        const Outcome outcome =
            Register(unregister ? std::vector<std::string>{"/u"} : std::vector<std::string>{});
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(ReadLines(log_), Expected(unregister, false));
        EXPECT_EQ(outcome.output,
                  "RegisterCorvaDLL: VexelExchCorva.dll left out: no mail client is installed "
                  "(HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Exchange\\Client\\Extensions does not "
                  "exist)\n");
        EXPECT_EQ(outcome.errors, "");
    }
}

// The environment cannot point the program at another regsvr32.
TEST_F(RegistrationProgram, TheSystemFolderIsNotTakenFromTheEnvironment) {
    const fs::path foreign = TempFolder() / "foreign";
    fs::create_directories(foreign);
    WriteStandIn(foreign / "regsvr32", "foreign regsvr32", log_);
    setenv("CORVANE_SYSTEM_DIR", foreign.c_str(), 1);
    EXPECT_EQ(Register().exitCode, 0);
    EXPECT_EQ(ReadLines(log_), Expected(false));
}

} // namespace
