/*
 * Starts, awaits and closes child processes behind Win32-style calls, built on posix_spawn and
 * waitpid. CreateProcessA and startProgram first resolve a program name to a path, then spawn it
 * and store the resulting Child in one process-wide table, which hands out the numeric handles.
 * Waiting, reading the exit code and closing look the child up by handle again and learn of its
 * end through Child::reap, which keeps the result because waitpid delivers it only once. The table
 * has its own lock and each child another, so a long wait on one child does not hold up the table.
 */
#include "corvane/base/process.h"

#include "corvane/base/files.h"
#include "corvane/base/last_error.h"
#include "corvane/base/text.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// State shared by the handles of one process. The callers of reap hold `mutex`, since it reads and
// writes `ended` and `exitCode` without locking. `exitCode` stays STILL_ACTIVE until the end has
// been collected.
struct Child {
    pid_t pid = 0;
    std::mutex mutex;
    bool ended = false;
    DWORD exitCode = STILL_ACTIVE;

    // Collects the child's end when it has come; `block` waits for it.
    bool reap(bool block) {
        // Once collected, the pid is gone from the system and may be given to another process, so
        // waitpid must not be called for it again.
        if (ended)
            return true;
        int status = 0;
        pid_t result;
        do {
            result = waitpid(pid, &status, block ? 0 : WNOHANG);
        } while (result < 0 && errno == EINTR);
        // With WNOHANG a result of 0 means the child still runs; -1 means waitpid failed. Both
        // leave the state untouched.
        if (result != pid)
            return false;
        ended = true;
        // A normal exit keeps its status, so exit(3) gives 3. A child ended by a signal gives 128
        // plus the signal number, as shells report it: signal 9 gives 137.
        exitCode = WIFEXITED(status) ? DWORD(WEXITSTATUS(status)) : DWORD(128 + WTERMSIG(status));
        return true;
    }
};

// Process handles are small numbers behind a table; hProcess and hThread share one child.
class ChildTable {
public:
    HANDLE add(std::shared_ptr<Child> child) {
        std::lock_guard lock(mutex_);
        // Numbers only count up, so a closed handle's number is not handed out again: the first is
        // 0x2004, the next 0x2008.
        next_ += 4;
        children_[next_] = std::move(child);
        return reinterpret_cast<HANDLE>(next_);
    }
    // Returns a shared reference, so a child being waited on stays alive even if another thread
    // closes its handle meanwhile.
    std::shared_ptr<Child> find(HANDLE handle) {
        std::lock_guard lock(mutex_);
        const auto it = children_.find(reinterpret_cast<uintptr_t>(handle));
        return it == children_.end() ? nullptr : it->second;
    }
    std::shared_ptr<Child> remove(HANDLE handle) {
        std::lock_guard lock(mutex_);
        const auto it = children_.find(reinterpret_cast<uintptr_t>(handle));
        if (it == children_.end())
            return nullptr;
        auto child = std::move(it->second);
        children_.erase(it);
        return child;
    }

private:
    std::mutex mutex_;
    std::map<uintptr_t, std::shared_ptr<Child>> children_;
    uintptr_t next_ = 0x2000;
};

ChildTable& children() {
    static auto* table = new ChildTable; // outlives every other static
    return *table;
}

bool isProgram(const std::string& path) {
    return access(path.c_str(), X_OK) == 0;
}

bool hasExtension(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // The dot must come after the last slash: "/opt/v1.2/tool" has no extension, "/opt/tool.sh"
    // has one.
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

bool endsWithExe(const std::string& path) {
    // Case is ignored, and a bare ".exe" does not count because nothing would remain once the
    // ending is cut.
    return path.size() > 4 && strcasecmp(path.c_str() + path.size() - 4, ".exe") == 0;
}

// The name itself; else with ".exe" when it has no extension, or without its ".exe" (the suite's own tools
// are installed without one).
std::optional<std::string> programAt(const std::string& path) {
    if (isProgram(path))
        return path;
    if (!hasExtension(path) && isProgram(path + ".exe"))
        return path + ".exe";
    if (endsWithExe(path) && isProgram(path.substr(0, path.size() - 4)))
        return path.substr(0, path.size() - 4);
    return std::nullopt;
}

// The first folder of PATH in which `found` finds the program `name`.
template <class Find> std::optional<std::string> searchPath(const std::string& name, Find found) {
    const char* path = std::getenv("PATH");
    // An unset PATH falls back to the two usual folders; one that is set but empty searches
    // nothing.
    std::string_view rest(path ? path : "/usr/bin:/bin");
    while (!rest.empty()) {
        const size_t cut = rest.find(':');
        const std::string folder(rest.substr(0, cut));
        // Empty entries are skipped rather than read as the current folder: "/a::/b" tries only /a
        // and /b.
        if (!folder.empty()) {
            if (auto program = found(folder + "/" + name))
                return program;
        }
        rest.remove_prefix(cut == std::string_view::npos ? rest.size() : cut + 1);
    }
    return std::nullopt;
}

// A Windows program name: the program's folder first, then PATH, each with the ".exe" variants.
std::optional<std::string> findProgram(const std::string& name) {
    if (name.empty())
        return std::nullopt;
    // A name that contains a slash is a path already and is not searched for.
    if (name.find('/') != std::string::npos)
        return programAt(name);
    if (const auto folder = corvane::moduleFolder(nullptr)) {
        if (auto found = programAt(*folder + "/" + name))
            return found;
    }
    return searchPath(name, programAt);
}

DWORD spawnError(int error) {
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_INVALID_FUNCTION;
    }
}

BOOL failWith(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Starts `program` with `arguments` (its own name first) in `folder` when one is given; the child, or null
// with the last error set.
std::shared_ptr<Child> spawnChild(const std::string& program, std::vector<std::string> arguments,
                                  const std::string* folder) {
    // These pointers lead into the strings of `arguments`, which is taken by value so that it
    // outlives the spawn call and can be passed as writable char*. The list must end in a null
    // pointer.
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    if (folder)
        posix_spawn_file_actions_addchdir_np(&actions, folder->c_str());
    // A child inherits the signal mask of the thread that starts it. The empty mask keeps signals
    // blocked here from staying blocked in the new program.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (error != 0) {
        SetLastError(spawnError(error));
        return nullptr;
    }
    auto child = std::make_shared<Child>();
    child->pid = pid;
    return child;
}

} // namespace

BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                    BOOL, DWORD, LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA,
                    LPPROCESS_INFORMATION processInformation) {
    // A caller's own environment block is refused, since the child is always given this process's
    // environment.
    if (environment || !processInformation || (!applicationName && !commandLine))
        return failWith(ERROR_INVALID_PARAMETER);
    // Without a command line, the program's name alone is the first argument, blanks and all.
    std::vector<std::string> arguments;
    for (const auto& argument :
         commandLine ? corvane::splitCommandLine(commandLine) : std::vector<std::string>{applicationName})
        arguments.push_back(corvane::ansiToSystemName(argument));
    if (arguments.empty())
        return failWith(ERROR_INVALID_PARAMETER);
    // The program's name, its backslashes read as folder separators.
    std::string name = applicationName ? corvane::fileSystemPath(applicationName) : arguments[0];
    std::replace(name.begin(), name.end(), '\\', '/');
    const auto program = findProgram(name);
    if (!program)
        return failWith(ERROR_FILE_NOT_FOUND);
    std::optional<std::string> folder;
    if (currentDirectory)
        folder = corvane::fileSystemPath(currentDirectory);
    const auto child = spawnChild(*program, std::move(arguments), folder ? &*folder : nullptr);
    if (!child)
        return FALSE;
    // Two separate handles for one child: the caller closes both, and the child is let go with the
    // second.
    processInformation->hProcess = children().add(child);
    processInformation->hThread = children().add(child);
    processInformation->dwProcessId = DWORD(child->pid);
    processInformation->dwThreadId = DWORD(child->pid);
    return TRUE;
}

namespace corvane {

// Looks for the exact name only, without the ".exe" variants or the program's own folder that
// CreateProcessA also tries.
std::optional<std::string> findProgramOnPath(const std::string& program) {
    const auto exactly = [](const std::string& path) {
        return isProgram(path) ? std::optional(path) : std::nullopt;
    };
    if (program.empty())
        return std::nullopt;
    if (program.find('/') != std::string::npos)
        return exactly(program);
    return searchPath(program, exactly);
}

HANDLE startProgram(const std::string& program, const std::vector<std::string>& arguments) {
    const auto path = findProgramOnPath(program);
    if (!path) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    // The child sees the name as the caller gave it as its first argument, not the path that was
    // found.
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const auto child = spawnChild(*path, std::move(argv), nullptr);
    return child ? children().add(child) : nullptr;
}

std::optional<DWORD> runProgram(const std::string& program, const std::vector<std::string>& arguments) {
    HANDLE process = startProgram(program, arguments);
    if (!process)
        return std::nullopt;
    // The wait has already collected the end, so the code read here is the final one. The handle
    // is closed whether or not the wait succeeded.
    DWORD code = 0;
    const bool ended =
        WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(process, &code);
    CloseHandle(process);
    if (!ended)
        return std::nullopt;
    return code;
}

} // namespace corvane

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    const auto child = children().find(handle);
    if (!child) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    std::lock_guard lock(child->mutex);
    if (milliseconds == INFINITE)
        return child->reap(true) ? WAIT_OBJECT_0 : WAIT_FAILED;
    // Polls every 5 ms until the deadline. A timeout of 0 checks once and returns at once; 12 ms
    // checks at about 0, 5, 10 and 15 ms before giving up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!child->reap(false)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return WAIT_TIMEOUT;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WAIT_OBJECT_0;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
    const auto child = children().find(process);
    if (!child || !exitCode)
        return failWith(ERROR_INVALID_HANDLE);
    std::lock_guard lock(child->mutex);
    // Checks without waiting, so a caller may poll: a child that still runs yields STILL_ACTIVE.
    child->reap(false);
    *exitCode = child->exitCode;
    return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
    auto child = children().remove(handle);
    if (!child)
        return failWith(ERROR_INVALID_HANDLE);
    // The last handle of a child that still runs: collect its end in the background, so that it does not
    // linger as a zombie (closing the handle never stops the process).
    if (child.use_count() == 1) {
        // An end that can be collected now needs no thread. Otherwise the thread gets a copy of
        // the pid alone, because the Child is destroyed when this function returns.
        std::lock_guard lock(child->mutex);
        if (!child->reap(false))
            std::thread([pid = child->pid] { waitpid(pid, nullptr, 0); }).detach();
    }
    return TRUE;
}
