// Every test process runs in a fresh, private home: its registry, configuration folder, data folder, temp
// folder and runtime folder are new, so tests never see each other's state or the developer's own settings.
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace {

class FreshHome : public ::testing::Environment {
public:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-test-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        home_ = pattern;
        // Files and folders are made as under Debian's default umask whatever the caller's: the suite
        // refuses settings, stores and masters that others could write, so a group-writable default
        // would make every test's own files untrusted.
        umask(022);
        const auto make = [&](const char* sub) {
            auto dir = home_ / sub;
            std::filesystem::create_directories(dir);
            return dir.string();
        };
        setenv("HOME", home_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", make("config").c_str(), 1);
        setenv("XDG_DATA_HOME", make("data").c_str(), 1);
        setenv("CORVANE_CONFIG_DIR", make("config/corvane").c_str(), 1);
        setenv("CORVANE_REGISTRY", (home_ / "config/corvane/registry.db").c_str(), 1);
        setenv("TMPDIR", make("tmp").c_str(), 1);
        // Processes meet through sockets in the runtime folder: a test sees only the processes it starts.
        const auto run = make("run");
        std::filesystem::permissions(run, std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    void TearDown() override {
        if (!std::getenv("CORVANE_KEEP_TEST_HOME")) {
            std::error_code ignored;
            std::filesystem::remove_all(home_, ignored);
        }
    }

private:
    std::filesystem::path home_;
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new FreshHome);
    return RUN_ALL_TESTS();
}
