// Calls from the user's other processes. A process that registers a running object or a local-server class
// object listens on a private socket; it answers the calls while it waits in its loop here, and while any
// cross-process call of its own waits for an answer (so a peer may call back into it).
#pragma once

#include "corvane/base/types.h"

#include <vector>

namespace corvane {

// Serves what comes in within `milliseconds` (0: only what is already waiting), then returns.
void serveRemoteCalls(DWORD milliseconds);

// The sockets calls come in on (the listener and each live connection), for a program's own event loop to
// watch: when one is readable, serveRemoteCalls(0). The set changes as peers come and go.
std::vector<int> remoteCallSockets();

} // namespace corvane
