// Private socket folder, listening and connecting sockets, and the peer's credentials.
#include "remote_socket.h"

#include "corvane/base/folders.h"
#include "corvane/base/owner_only.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace corvane::remote {

namespace {

uid_t trustedUser = ::getuid();

std::string socketPath(const std::string& folder, pid_t pid) {
    return folder + "/" + std::to_string(pid) + ".sock";
}

// The name a socket is bound under until it listens.
std::string unreadyPath(const std::string& path) {
    return path + ".new";
}

// The longest name a socket of the folder may have: that of a process id of the most digits, not yet
// listening.
size_t longestSocketPath(const std::string& folder) {
    return unreadyPath(socketPath(folder, 4194304)).size(); // the kernel's process ids stay below 2^22
}

void sayOnce(const std::string& line) {
    static std::mutex mutex;
    static std::string said;
    std::lock_guard lock(mutex);
    if (said != line)
        std::fprintf(stderr, "%s\n", line.c_str());
    said = line;
}

bool fillAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

} // namespace

std::optional<std::string> socketFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder;
    if (runtime && *runtime) {
        folder = std::string(runtime) + "/corvane";
    } else {
        const std::string cache = cacheFolder();
        if (cache.empty()) {
            sayOnce("corvane: no folder for the sockets between processes: no runtime folder and no home");
            return std::nullopt;
        }
        folder = cache + "/sockets";
    }
    if (const size_t longest = longestSocketPath(folder); longest > kLongestSocketPath) {
        const std::string why = "a socket's path there takes up to " + std::to_string(longest) +
                                " bytes, and a socket address holds " + std::to_string(kLongestSocketPath);
        sayOnce("corvane: not using " + folder + " for the sockets between processes: " + why);
        return std::nullopt;
    }
    if (ownFolder(folder, true) != Trust::Trusted)
        return std::nullopt;
    return folder;
}

int listenAt(const std::string& folder, pid_t pid, std::string& path) {
    path = socketPath(folder, pid);
    // Bound under a name no one looks for, and put in place once it listens: a socket that is there but
    // refuses connections is taken for a dead process's and removed.
    const std::string unready = unreadyPath(path);
    sockaddr_un address;
    if (!fillAddress(unready, address))
        return -1;
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return -1;
    ::unlink(unready.c_str());
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(unready.c_str(), 0600) != 0 || ::listen(socket, SOMAXCONN) != 0 ||
        ::rename(unready.c_str(), path.c_str()) != 0) {
        ::close(socket);
        ::unlink(unready.c_str());
        return -1;
    }
    return socket;
}

std::vector<pid_t> socketOwners(const std::string& folder) {
    std::vector<pid_t> owners;
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return owners;
    while (const dirent* entry = ::readdir(listing)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid > 0 && end != entry->d_name && std::strcmp(end, ".sock") == 0 && pid != ::getpid())
            owners.push_back(pid_t(pid));
    }
    ::closedir(listing);
    return owners;
}

ConnectResult connectTo(const std::string& folder, pid_t pid, int& socket) {
    socket = -1;
    const std::string path = socketPath(folder, pid);
    sockaddr_un address;
    if (!fillAddress(path, address))
        return ConnectResult::Unreachable;
    const int candidate = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (candidate < 0)
        return ConnectResult::Unreachable;
    int result;
    do {
        result = ::connect(candidate, reinterpret_cast<sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        // Only a socket nobody listens on is a dead process's. EAGAIN (the queue of connections is full, as a
        // stopped process leaves it) and running out of descriptors say nothing of the process.
        const bool gone = errno == ECONNREFUSED || errno == ENOENT;
        ::close(candidate);
        if (gone)
            ::unlink(path.c_str());
        return gone ? ConnectResult::Gone : ConnectResult::Unreachable;
    }
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(candidate, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials) {
        ::close(candidate);
        return ConnectResult::Unreachable;
    }
    if (credentials.uid != trustedUser) {
        ::close(candidate);
        return ConnectResult::Foreign;
    }
    socket = candidate;
    return ConnectResult::Connected;
}

bool peerIsTrusted(int socket, pid_t* process) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    if (process)
        *process = credentials.pid;
    return length == sizeof credentials && credentials.uid == trustedUser;
}

void setTrustedUserForTesting(uid_t user) {
    trustedUser = user;
}

int acceptFrom(int listener) {
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
}

} // namespace corvane::remote
