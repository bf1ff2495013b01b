// Linked into a test program whose windows must meet a real X server: before any test, a private Xvfb is
// started on a free display and Qt is pointed at it; after the last test it is stopped by its pid. Focus and
// activation then travel through the server asynchronously, as they do on a user's display, where the
// offscreen platform hands them over at once. Built with CORVANE_XVFB_WINDOW_MANAGER, a window manager
// (openbox) runs on the display too, as on a desktop: it, not the program, then decides which window is
// active once another goes away.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// Starts `argv`; 0 when it cannot be started.
pid_t spawn(const char* const argv[], posix_spawn_file_actions_t* actions) {
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], actions, nullptr, const_cast<char**>(argv), environ) != 0)
        return 0;
    return pid;
}

void stop(pid_t& pid) {
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    pid = 0;
}

class XvfbDisplay : public ::testing::Environment {
public:
    void SetUp() override {
        int numberPipe[2];
        ASSERT_EQ(::pipe(numberPipe), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, numberPipe[0]);
        // Xvfb writes the display it chose to the descriptor it is given, once it accepts clients.
        const std::string numberFd = std::to_string(numberPipe[1]);
        const char* argv[] = {"/usr/bin/Xvfb", "-displayfd", numberFd.c_str(), "-screen", "0", "1600x1000x24",
                              "-nolisten",     "tcp",        nullptr};
        xvfb_ = spawn(argv, &actions);
        posix_spawn_file_actions_destroy(&actions);
        ::close(numberPipe[1]);
        if (!xvfb_) {
            ::close(numberPipe[0]);
            FAIL() << "cannot start /usr/bin/Xvfb: install xvfb (scripts/install-deps)";
        }
        char number[32] = {};
        FILE* reader = ::fdopen(numberPipe[0], "r");
        const bool read = std::fgets(number, sizeof number, reader) != nullptr;
        std::fclose(reader);
        ASSERT_TRUE(read) << "Xvfb ended without opening a display";
        setenv("DISPLAY", (":" + std::string(number, std::strcspn(number, "\n"))).c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
#ifdef CORVANE_XVFB_WINDOW_MANAGER
        StartWindowManager();
#endif
    }
    void TearDown() override {
        stop(windowManager_);
        stop(xvfb_);
        if (!managerFolder_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(managerFolder_, ignored);
        }
    }

private:
    // Openbox with its own settings folders (it keeps state there), started once the display is up; ready
    // when its start-up command has run.
    void StartWindowManager() {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-wm-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        managerFolder_ = pattern;
        setenv("XDG_CONFIG_HOME", (managerFolder_ / "config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (managerFolder_ / "cache").c_str(), 1);
        const std::filesystem::path ready = managerFolder_ / "ready";
        const std::string startup = "/usr/bin/touch " + ready.string();
        const char* argv[] = {"/usr/bin/openbox", "--sm-disable", "--startup", startup.c_str(), nullptr};
        windowManager_ = spawn(argv, nullptr);
        ASSERT_NE(windowManager_, 0)
            << "cannot start /usr/bin/openbox: install openbox (scripts/install-deps)";
        for (int wait = 0; wait < 200 && !std::filesystem::exists(ready); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(std::filesystem::exists(ready)) << "openbox did not start on the display";
    }

    pid_t xvfb_ = 0;
    pid_t windowManager_ = 0;
    std::filesystem::path managerFolder_;
};

// Registered before the test main's own environment, so that Qt meets the display when it first starts.
::testing::Environment* const display = ::testing::AddGlobalTestEnvironment(new XvfbDisplay);

} // namespace
