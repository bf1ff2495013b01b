// Calls from the user's other processes. A process that registers a running object or a local-server class
// object listens on a private socket; it answers the calls while it waits in its loop here, and while any
// cross-process call of its own waits for an answer (so a peer may call back into it).
#pragma once

#include "corvane/base/types.h"

#include <vector>

namespace corvane {

// Serves what comes in within `milliseconds` (0: only what is already waiting), and whatever arrived with
// it, then returns. A call this process makes may take in others' requests along with its answer: a loop
// that watches the sockets also calls this now and then (every 50 ms serves well).
void serveRemoteCalls(DWORD milliseconds);

// The sockets calls come in on (the listener and each live connection), for a program's own event loop to
// watch: when one is readable, serveRemoteCalls(0). The set changes as peers come and go.
std::vector<int> remoteCallSockets();

// A program with windows sets the pump that a call on another process's object runs while it waits for the
// answer (the peer may be showing a dialog; the wait is bounded at two minutes): it repaints the windows
// and runs timers, but takes no input into the flow that waits. Null removes it. Lookups of the running
// object table wait half a second at most, without it.
using RemoteWaitPump = void (*)();
void setRemoteWaitPump(RemoteWaitPump pump);

// While one lives, the calls this thread makes on other processes wait no longer than a lookup of the
// running object table (half a second), calls on objects included: a scan of the peers must not stall on
// one.
class LookupWaitsOnly {
public:
    LookupWaitsOnly();
    ~LookupWaitsOnly();
    LookupWaitsOnly(const LookupWaitsOnly&) = delete;
    LookupWaitsOnly& operator=(const LookupWaitsOnly&) = delete;

private:
    bool previous_;
};

} // namespace corvane
