// Files and folders of another user, as one who shares the machine would plant them, and processes run as
// two users at once: the user the suite works for, and another who plants and swaps files around it.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>

namespace corvane::testing {

// A user id that is neither this process's nor root's: the other user.
inline constexpr unsigned kAnotherUser = 4242;
// The user the suite works for in tests that must tell "this user" from root, who are one while the tests
// run as root (as they do in CI).
inline constexpr unsigned kThisUser = 4243;

// Hands `path` itself (a link stays a link) to `user`; false when this process may not, as only root may
// give a file away.
bool giveToAnotherUser(const std::filesystem::path& path);
bool giveTo(const std::filesystem::path& path, unsigned user);

// Whether sides can run as other users: this process is root.
bool mayRunAsOtherUsers();

// A folder that every user may reach but only root may change (0755 down from /), for a test's two users
// to keep their homes in.
std::filesystem::path sharedFolder();

struct SideResult {
    // The side's exit code; -1 when it could not become its user or did not exit.
    int code = -1;
    // What it wrote to standard error.
    std::string said;
};

// Runs `side` in a child process as `user` (its group the same number, no other groups): its result.
SideResult runAs(unsigned user, const std::function<int()>& side);

// Runs `loop` over and over in a child process as `user` until this object goes, when the child is
// stopped by its process id.
class RunningAs {
public:
    RunningAs(unsigned user, const std::function<void()>& loop);
    ~RunningAs();
    RunningAs(const RunningAs&) = delete;
    RunningAs& operator=(const RunningAs&) = delete;

private:
    pid_t pid_;
};

// Exchanges two entries of one folder in a single step (renameat2 with RENAME_EXCHANGE): at every moment
// one of the two stands under each name.
bool exchange(const std::filesystem::path& first, const std::filesystem::path& second);

// How often, out of `rounds` uses by kThisUser, `use` took what kAnotherUser swapped in while he exchanged
// `ours` and `theirs` (two entries of a folder he may write) as fast as he could. `use` answers whether
// it took his.
int timesTheSwapWon(const std::filesystem::path& ours, const std::filesystem::path& theirs, int rounds,
                    const std::function<bool()>& use);

} // namespace corvane::testing
