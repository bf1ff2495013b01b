// The uninstall library through the uninstaller's stand-in: it runs only the registration program of its
// own installation, and it removes the suite's settings and nothing of other products.
#include "setup_fixture.h"

#include <atomic>
#include <thread>

namespace {

using namespace corvane::setup::testing;

class Uninstall : public ::testing::Test {
protected:
    void SetUp() override {
        installed_ = TempFolder() / "installed";
        other_ = TempFolder() / "other";
        log_ = TempFolder() / "started.log";
        for (const fs::path& folder : {installed_, other_}) {
            fs::create_directories(folder);
            WriteStandIn(folder / "RegisterCorvaDLL.exe", folder.filename().string(), log_);
        }
        CopyProgram(UNINSTALL_TOOL, installed_ / "corvane-uninstall");
        CopyProgram(UNINSTALL_LIBRARY, installed_ / "uninstall");
    }
    static void Record(DWORD type, const std::string& value) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Ostrel\\Corvane\\ProgDirectory", &key),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(key, "ProgDirectory", 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                                 DWORD(value.size() + 1)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    Outcome Uninstaller() { return RunProgram(installed_ / "corvane-uninstall", {}); }

    fs::path installed_, other_, log_;
};

TEST_F(Uninstall, RunsOnlyThisInstallationsRegistrationProgram) {
    const struct {
        const char* name;
        DWORD type;
        std::string value;
        std::vector<std::string> started;
    } cases[] = {
        {"the recorded folder", REG_SZ, installed_.string(), {"installed|/u|"}},
        {"with a trailing separator", REG_SZ, installed_.string() + "/", {"installed|/u|"}},
        {"another folder holding the program", REG_SZ, other_.string(), {}},
        {"a relative path", REG_SZ, "installed", {}},
        // The registry's value is as long as its folder's name: there is no 260-byte limit to cut it.
        {"a path longer than 260 bytes",
         REG_SZ,
         installed_.string() + std::string(300, '/'),
         {"installed|/u|"}},
        {"a path longer than Linux allows", REG_SZ, installed_.string() + std::string(5000, '/'), {}},
        {"not text", REG_BINARY, installed_.string(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(log_);
        Record(c.type, c.value);
        const Outcome outcome = Uninstaller();
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(ReadLines(log_), c.started);
        EXPECT_EQ(outcome.errors.empty(), !c.started.empty()) << outcome.errors;
    }
}

// An installation in a folder named in any script is found by its recorded folder and unregistered.
TEST_F(Uninstall, AFolderNamedInAnyScriptIsThisInstallations) {
    for (const std::string name :
         {"\u041f\u0451\u0442\u0440", "\u039b\u03ad\u03be\u03b7 \u6587\u6863", "\U0001F600", "caf\u00e9"}) {
        SCOPED_TRACE(name);
        const fs::path folder = TempFolder() / name;
        fs::create_directories(folder);
        WriteStandIn(folder / "RegisterCorvaDLL.exe", name, log_);
        CopyProgram(UNINSTALL_TOOL, folder / "corvane-uninstall");
        CopyProgram(UNINSTALL_LIBRARY, folder / "uninstall");
        fs::remove(log_);
        Record(REG_SZ, corvane::ansiPath(folder.string()));
        const Outcome outcome = RunProgram(folder / "corvane-uninstall", {});
        EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
        EXPECT_EQ(ReadLines(log_), std::vector<std::string>{name + "|/u|"});
    }
}

// The recorded folder is a symlink that keeps being turned between this installation and a
// folder holding a foreign program: the check may see either, but what starts is always this installation's.
TEST_F(Uninstall, ASymlinkFlippedDuringTheCheckNeverStartsAForeignProgram) {
    const fs::path link = TempFolder() / "link";
    const fs::path next = TempFolder() / "link.next";
    fs::create_directory_symlink(installed_, link);
    std::atomic<bool> done{false};
    std::thread flipper([&] {
        for (bool toOther = true; !done; toOther = !toOther) {
            fs::remove(next);
            fs::create_directory_symlink(toOther ? other_ : installed_, next);
            fs::rename(next, link); // atomic: the link always names one of the two
        }
    });
    for (int run = 0; run < 200; ++run) {
        Record(REG_SZ, link.string()); // each run removes the suite's settings, the record with them
        Uninstaller();
    }
    done = true;
    flipper.join();
    const std::vector<std::string> started = ReadLines(log_);
    EXPECT_FALSE(started.empty()); // the check saw this installation at least once
    for (const std::string& line : started)
        EXPECT_EQ(line, "installed|/u|");
}

TEST_F(Uninstall, NothingRecordedStartsNothing) {
    const Outcome outcome = Uninstaller();
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(ReadLines(log_).empty());
    EXPECT_NE(outcome.errors.find("servers stay registered"), std::string::npos);
}

TEST_F(Uninstall, RemovesTheSuitesSettingsAndKeepsOtherProducts) {
    const char* const suiteKeys[] = {
        "Software\\Ostrel\\Corvane\\Editor\\Recent File List",
        "Software\\VB and VBA Program Settings\\Corvane Last Path\\Path",
        "Software\\VB and VBA Program Settings\\AmbrSelection\\Cells",
        "Software\\VB and VBA Program Settings\\SigningSetting\\Options",
        "Software\\VB and VBA Program Settings\\VerifySetting\\Options",
    };
    const char* const otherKeys[] = {
        "Software\\Ostrel\\Another Product",
        "Software\\VB and VBA Program Settings\\Someone Else",
    };
    const auto exists = [](const char* path) {
        HKEY key = nullptr;
        const bool found = RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) == ERROR_SUCCESS;
        if (found)
            RegCloseKey(key);
        return found;
    };
    for (const char* path : suiteKeys) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, path, &key), ERROR_SUCCESS);
        RegSetValueExA(key, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2);
        RegCloseKey(key);
    }
    for (const char* path : otherKeys) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, path, &key), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    for (int run = 0; run < 2; ++run) { // a second run finds nothing to remove
        SCOPED_TRACE(run);
        EXPECT_EQ(Uninstaller().exitCode, 0);
        EXPECT_FALSE(exists("Software\\Ostrel\\Corvane"));
        for (const char* path : {"Software\\VB and VBA Program Settings\\Corvane Last Path",
                                 "Software\\VB and VBA Program Settings\\AmbrSelection",
                                 "Software\\VB and VBA Program Settings\\SigningSetting",
                                 "Software\\VB and VBA Program Settings\\VerifySetting"})
            EXPECT_FALSE(exists(path)) << path;
        for (const char* path : otherKeys)
            EXPECT_TRUE(exists(path)) << path;
    }
    // The maker's key goes once the suite's was the last thing in it.
    ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Ostrel\\Another Product"), ERROR_SUCCESS);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Ostrel\\Corvane", &key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(Uninstaller().exitCode, 0);
    EXPECT_FALSE(exists("Software\\Ostrel"));
}

} // namespace
