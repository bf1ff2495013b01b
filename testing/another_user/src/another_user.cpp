/*
 * Gives files to other users and runs callbacks in forked children that take on another user id,
 * which needs root. The swap count puts the two kinds of child together: one started through
 * RunningAs exchanges two entries in a loop while one started through runAs uses them and hands
 * its count back as an exit code. runAs waits for its child to end, while a RunningAs child goes
 * on until the object is destroyed.
 */
#include "corvane/testing/another_user.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane::testing {

namespace {

// In a child: becomes `user` for good; false when it cannot.
bool become(unsigned user) {
    // The groups go first and the user id last: once the process has left root, it may no longer
    // change its groups. Real, effective and saved ids are all set, so no id is left to switch
    // back to.
    return ::setgroups(0, nullptr) == 0 && ::setresgid(user, user, user) == 0 &&
           ::setresuid(user, user, user) == 0;
}

} // namespace

bool giveTo(const std::filesystem::path& path, unsigned user) {
    return ::lchown(path.c_str(), user, user) == 0;
}

bool giveToAnotherUser(const std::filesystem::path& path) {
    return giveTo(path, kAnotherUser);
}

bool mayRunAsOtherUsers() {
    return ::geteuid() == 0;
}

std::filesystem::path sharedFolder() {
    // The test's home is root's own (0700): opened to be passed through, it stays root's to change.
    const std::filesystem::path home = std::getenv("HOME");
    const std::filesystem::path shared = std::filesystem::path(std::getenv("TMPDIR")) / "shared";
    std::filesystem::create_directories(shared);
    // With HOME=/home/t and TMPDIR=/home/t/tmp this opens shared, tmp and /home/t, and stops
    // before /home. With TMPDIR outside HOME the walk ends at /, which has no relative path.
    for (auto level = shared; level != home.parent_path() && level.has_relative_path();
         level = level.parent_path()) {
        struct stat info {};
        if (::stat(level.c_str(), &info) == 0 && info.st_uid == 0)
            ::chmod(level.c_str(), (info.st_mode & 07777) | 0755);
    }
    return shared;
}

SideResult runAs(unsigned user, const std::function<int()>& side) {
    int said[2];
    if (::pipe2(said, O_CLOEXEC) != 0)
        return {};
    // Output still buffered here would be copied into the child and could be written twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(said[1], STDERR_FILENO);
        if (!become(user))
            ::_exit(255);
        ::_exit(side());
    }
    ::close(said[1]);
    SideResult result;
    char buffer[4096];
    // The pipe is drained before the wait, as a child blocked on a full pipe would never exit.
    for (ssize_t count; (count = ::read(said[0], buffer, sizeof buffer)) != 0;) {
        if (count > 0)
            result.said.append(buffer, size_t(count));
    }
    ::close(said[0]);
    int status = 0;
    // 255 stands for a failed change of user, so a side that itself returns 255 also gives -1.
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) != 255)
        result.code = WEXITSTATUS(status);
    return result;
}

RunningAs::RunningAs(unsigned user, const std::function<void()>& loop) {
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (!become(user))
            ::_exit(255);
        for (;;)
            loop();
    }
}

RunningAs::~RunningAs() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

bool exchange(const std::filesystem::path& first, const std::filesystem::path& second) {
    return ::syscall(SYS_renameat2, AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(),
                     2 /* RENAME_EXCHANGE */) == 0;
}

int timesTheSwapWon(const std::filesystem::path& ours, const std::filesystem::path& theirs, int rounds,
                    const std::function<bool()>& use) {
    const RunningAs swapping(kAnotherUser, [&] { exchange(ours, theirs); });
    const SideResult result = runAs(kThisUser, [&] {
        int won = 0;
        for (int round = 0; round < rounds; ++round)
            won += use() ? 1 : 0;
        // An exit code holds eight bits and 255 is taken, so 300 wins are reported as 254.
        return std::min(won, 254);
    });
    return result.code;
}

} // namespace corvane::testing
