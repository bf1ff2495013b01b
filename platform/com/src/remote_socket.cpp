// Private socket folder, listening and connecting sockets, and the peer's credentials.
#include "remote_socket.h"

#include "corvane/base/owner_only.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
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
        const char* temp = std::getenv("TMPDIR");
        folder = std::string(temp && *temp ? temp : "/tmp") + "/corvane-" + std::to_string(::getuid());
    }
    if (ownFolder(folder, true) != Trust::Trusted)
        return std::nullopt;
    return folder;
}

int listenAt(const std::string& folder, pid_t pid, std::string& path) {
    path = socketPath(folder, pid);
    // Bound under a name no one looks for, and put in place once it listens: a socket that is there but
    // refuses connections is taken for a dead process's and removed.
    const std::string unready = path + ".new";
    sockaddr_un address;
    if (!fillAddress(unready, address))
        return -1;
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return -1;
    ::unlink(unready.c_str());
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(unready.c_str(), 0600) != 0 || ::listen(socket, 16) != 0 ||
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
        return ConnectResult::Refused;
    const int candidate = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (candidate < 0)
        return ConnectResult::Refused;
    int result;
    do {
        result = ::connect(candidate, reinterpret_cast<sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        // EAGAIN: the listener's queue is full, as a stopped process leaves it; it is alive, so not stale.
        const bool stale = errno == ECONNREFUSED || errno == ENOENT;
        ::close(candidate);
        if (stale)
            ::unlink(path.c_str());
        return stale ? ConnectResult::Stale : ConnectResult::Refused;
    }
    if (!peerIsTrusted(candidate)) {
        ::close(candidate);
        return ConnectResult::Refused;
    }
    socket = candidate;
    return ConnectResult::Connected;
}

bool peerIsTrusted(int socket) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return length == sizeof credentials && credentials.uid == trustedUser;
}

void setTrustedUserForTesting(uid_t user) {
    trustedUser = user;
}

int acceptFrom(int listener) {
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
}

} // namespace corvane::remote
