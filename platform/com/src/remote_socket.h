// The sockets through which the same user's processes reach each other's running objects: one listening
// socket per process, "<pid>.sock", in a private folder; both ends check the peer's user.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace corvane::remote {

// $XDG_RUNTIME_DIR/corvane, else "corvane-<uid>" in the temp folder: the suite's own folder, made or
// tightened to 0700 (corvane/base/owner_only.h). Nothing when it cannot be made or is refused.
std::optional<std::string> socketFolder();

// A listening socket at "<folder>/<pid>.sock", readable and writable by the user alone; -1 on failure.
int listenAt(const std::string& folder, pid_t pid, std::string& path);

// The processes with a socket in the folder, this one left out.
std::vector<pid_t> socketOwners(const std::string& folder);

enum class ConnectResult { Connected, Stale, Refused };
// Connects to `pid`'s socket without waiting: the socket handed back does not block. A socket nobody
// listens on is Stale and its file is removed; a peer of another user, or one whose queue of connections is
// full (a process that is stopped or hung accepts none), is Refused.
ConnectResult connectTo(const std::string& folder, pid_t pid, int& socket);

// Whether the process at the other end of `socket` runs as the user this process expects (its own).
bool peerIsTrusted(int socket);
// Which user counts as trusted: the credential check's seam for tests, which cannot run a second user.
void setTrustedUserForTesting(uid_t user);

// Accepts a connection on `listener` as a socket that does not block; -1 when none is waiting.
int acceptFrom(int listener);

} // namespace corvane::remote
