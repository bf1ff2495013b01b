// Calls between the same user's processes: the connections of this process, the objects it lends to each
// (by handle), and the loop that waits for an answer while serving the calls that come in meanwhile, so
// that a peer may call back into a caller that is waiting for it.
#pragma once

#include "corvane/com/moniker.h"
#include "remote_wire.h"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace corvane::remote {

using Clock = std::chrono::steady_clock;

// How long a call waits for its answer. A peer that runs at all answers questions about its table at once;
// a call on one of its objects may show the peer's dialog, so it waits longer, running the wait pump
// (corvane/com/remote.h) meanwhile.
inline constexpr std::chrono::milliseconds kLookupWait{500};
inline constexpr std::chrono::milliseconds kObjectCallWait{120000};
// A message begun that stops arriving for this long has its connection dropped; one sent that cannot go on
// leaving for this long has its connection closed (half a message cannot be taken back).
inline constexpr std::chrono::milliseconds kMessageWait{1000};
// Requests served inside one another's waits (peers calling back) go this deep; deeper ones are refused.
inline constexpr int kMaxNesting = 64;
// What may wait to leave on one connection beyond the message it is sending: a peer that reads nothing
// while more is due to it is dropped, with what it sent and what waited for it.
inline constexpr size_t kMaxQueuedBytes = 1u << 20;
// The connections other processes open to this one: so many at most from one process (each needs one),
// and from all together; past either, or when no descriptor is left for a new one, the least active of
// them makes way.
inline constexpr size_t kMaxConnectionsPerPeer = 4;
inline constexpr size_t kMaxConnections = 256;
// Connections taken from the listener in one round at most.
inline constexpr int kAcceptsPerRound = 16;
// How long the listener rests when no descriptor is left and no connection can make way.
inline constexpr std::chrono::milliseconds kAcceptRest{100};

// The object-call wait, shortened by tests that cannot wait two minutes.
void setObjectCallWaitForTesting(std::chrono::milliseconds wait);

class Connection : public ObjectCoder {
public:
    // `peer`: the process whose socket this connects to, 0 for a connection another process opened;
    // `origin`: the process at the other end.
    Connection(int socket, pid_t peer, pid_t origin);
    ~Connection();

    pid_t peer() const { return peer_; }
    pid_t origin() const { return origin_; }
    int socket() const { return socket_; }
    bool alive() const { return socket_ >= 0; }
    // Closes the socket, gives back every object lent through it and lets go of what it had taken in and
    // what waited to leave.
    void close();

    // Sends a message without waiting: what the socket does not take now waits to leave (flush). False,
    // and the connection closed, when the socket is broken or more than kMaxQueuedBytes would wait.
    bool send(MessageKind kind, DWORD call, std::span<const BYTE> payload);
    // Sends what waits to leave, as far as the socket takes it; false (and closed) when it is broken.
    bool flush();
    bool hasOutput() const { return sent_ < output_.size(); }
    // Whether something waits to leave and nothing of it has left since before `limit`.
    bool outputStalledSince(Clock::time_point limit) const { return hasOutput() && lastDeparture_ < limit; }
    // Takes in what the peer has sent, without waiting; false when the peer is gone.
    bool takeIn();
    // The next whole message taken in; nothing when none is whole yet. `malformed` when its length is.
    std::optional<std::vector<BYTE>> nextMessage(bool& malformed);
    // Whether a message is half-arrived and nothing more of it has come since before `limit`.
    bool stalledSince(Clock::time_point limit) const;
    // When the peer last sent anything (or the connection was made).
    Clock::time_point lastArrival() const { return lastArrival_; }

    // A lent object by handle (one reference), for the peer's calls on it.
    IUnknown* lent(DWORD handle) const;
    void giveBack(DWORD handle);

    // The calls waiting for an answer: only their replies are kept; any other reply is dropped.
    void await(DWORD call) { awaited_.insert(call); }
    void stopAwaiting(DWORD call);
    // A call given up on whose answer may lend an object: when that answer comes after all, the object is
    // given back at once instead of staying lent until the connection closes.
    void abandonObjectAnswer(DWORD call) { abandoned_.insert(call); }
    void keepReply(DWORD call, std::vector<BYTE> body);
    std::optional<std::vector<BYTE>> takeReply(DWORD call);
    // A peer that let a call's wait run out is skipped by later calls until it sends anything again.
    bool silent() const { return silent_; }
    void setSilent(bool silent) { silent_ = silent; }

    void write(WireWriter& out, IUnknown* object) override;
    HRESULT read(WireReader& in, IUnknown** object) override;

    std::weak_ptr<Connection> self;

private:
    int socket_;
    pid_t peer_;
    pid_t origin_;
    std::map<DWORD, IUnknown*> lent_;
    DWORD nextHandle_ = 1;
    std::map<DWORD, std::vector<BYTE>> replies_;
    std::set<DWORD> awaited_;
    std::set<DWORD> abandoned_;
    bool silent_ = false;
    std::vector<BYTE> input_;
    size_t consumed_ = 0;
    Clock::time_point lastArrival_;
    std::vector<BYTE> output_;
    size_t sent_ = 0;
    Clock::time_point lastDeparture_;
};

// A name in another process's running object table.
struct RunningName {
    DWORD kind;
    std::u16string displayName;
};

// Holds the calls of other threads off while this one lends objects, calls or reads an answer: one thread
// at a time talks to the other processes.
std::unique_lock<std::recursive_mutex> lockCalls();

// Makes this process reachable (once): every process that registers a running object or a class object.
HRESULT listen();

// Serves incoming calls for up to `milliseconds` (0: only what is waiting).
void serveFor(DWORD milliseconds);

// A call on an object of `connection`'s peer: sends the request, serves other calls until the answer
// comes, and hands over the answer's payload after its result code. RPC_E_DISCONNECTED when the peer goes,
// RPC_E_TIMEOUT when it does not answer within kObjectCallWait (kLookupWait while the thread asked for
// lookup waits only) or has not answered an earlier call yet.
HRESULT call(const std::shared_ptr<Connection>& connection, MessageKind kind, std::span<const BYTE> payload,
             std::vector<BYTE>& answer);

// The other live processes of this user: a connection to each that can be reached. `complete` is false
// when one could not be reached or the socket folder could not be used: what they run is not known.
std::vector<std::shared_ptr<Connection>> peers(bool& complete);

// What the other processes' tables hold, and their objects by moniker key. `complete` is false, and
// isRunningElsewhere answers RPC_E_TIMEOUT instead of S_FALSE, when a process that may be alive did not
// answer in time (or could not be asked): only one known to be gone counts as running nothing.
std::vector<RunningName> runningElsewhere(bool& complete);
HRESULT isRunningElsewhere(const std::u16string& key);
HRESULT objectElsewhere(const std::u16string& key, IUnknown** object);
// A class object offered by another process; REGDB_E_CLASSNOTREG when none offers it.
HRESULT classObjectElsewhere(REFCLSID clsid, IUnknown** object);

// The proxy of `handle` lent by the peer of `connection`.
IUnknown* makeProxy(const std::shared_ptr<Connection>& connection, DWORD handle);
// The handle of `object` when it is a proxy of `connection`'s peer; 0 otherwise.
DWORD proxyHandleOn(IUnknown* object, const Connection& connection);

// Answers one request of the peer on `connection`.
void serveRequest(const std::shared_ptr<Connection>& connection, const Body& request);

} // namespace corvane::remote

namespace corvane {

// What this process's table and class registrations offer to other processes.
std::vector<remote::RunningName> localRunningNames();
HRESULT localRunningObject(const std::u16string& key, IUnknown** object);
HRESULT localServerClassObject(REFCLSID clsid, IUnknown** object);

} // namespace corvane
