// The sockets through which the same user's processes reach each other's running objects: one listening
// socket per process, "<pid>.sock", in a private folder; both ends check the peer's user.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace corvane::remote {

// $XDG_RUNTIME_DIR/corvane, else "sockets" in the suite's cache folder (corvane/base/folders.h): a folder
// of the user's own, never a guessable name in a shared one, made or tightened to 0700
// (corvane/base/owner_only.h). Nothing when it cannot be made or is refused, also when a socket's path in
// it would not fit a socket address (stderr names the folder and the limit).
std::optional<std::string> socketFolder();

// The longest path a socket address holds.
inline constexpr size_t kLongestSocketPath = 107;

// A listening socket at "<folder>/<pid>.sock", readable and writable by the user alone; -1 on failure.
int listenAt(const std::string& folder, pid_t pid, std::string& path);

// The processes with a socket in the folder, this one left out.
std::vector<pid_t> socketOwners(const std::string& folder);

enum class ConnectResult { Connected, Gone, Foreign, Unreachable };
// Connects to `pid`'s socket without waiting: the socket handed back does not block. A socket nobody
// listens on is Gone and its file is removed; a peer of another user is Foreign (no process of this user's
// is there). Any other failure is Unreachable: the process may be alive (one stopped or hung accepts none
// once its queue of connections is full), so what it runs is not known.
ConnectResult connectTo(const std::string& folder, pid_t pid, int& socket);

// Whether the process at the other end of `socket` runs as the user this process expects (its own); that
// process's id in `process` when given.
bool peerIsTrusted(int socket, pid_t* process = nullptr);
// Which user counts as trusted: the credential check's seam for tests, which cannot run a second user.
void setTrustedUserForTesting(uid_t user);

// Accepts a connection on `listener` as a socket that does not block; -1 when none is waiting or none can
// be taken (errno tells which).
int acceptFrom(int listener);

} // namespace corvane::remote
