// Linked into a test program whose windows must meet a real X server: before any test, a private Xvfb is
// started on a free display and Qt is pointed at it; after the last test it is stopped by its pid. Focus and
// activation then travel through the server asynchronously, as they do on a user's display, where the
// offscreen platform hands them over at once.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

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
        const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(numberPipe[1]);
        if (spawned != 0) {
            ::close(numberPipe[0]);
            pid_ = 0;
            FAIL() << "cannot start /usr/bin/Xvfb: install xvfb (scripts/install-deps)";
        }
        char number[32] = {};
        FILE* reader = ::fdopen(numberPipe[0], "r");
        const bool read = std::fgets(number, sizeof number, reader) != nullptr;
        std::fclose(reader);
        ASSERT_TRUE(read) << "Xvfb ended without opening a display";
        setenv("DISPLAY", (":" + std::string(number, std::strcspn(number, "\n"))).c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    void TearDown() override {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }

private:
    pid_t pid_ = 0;
};

// Registered before the test main's own environment, so that Qt meets the display when it first starts.
::testing::Environment* const display = ::testing::AddGlobalTestEnvironment(new XvfbDisplay);

} // namespace
