// Calls between the same user's processes: the connections of this process, the objects it lends to each
// (by handle), and the loop that waits for an answer while serving the calls that come in meanwhile, so
// that a peer may call back into a caller that is waiting for it.
#pragma once

#include "corvane/com/moniker.h"
#include "remote_wire.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace corvane::remote {

class Connection : public ObjectCoder {
public:
    Connection(int socket, pid_t peer) : socket_(socket), peer_(peer) {}
    ~Connection();

    pid_t peer() const { return peer_; }
    int socket() const { return socket_; }
    bool alive() const { return socket_ >= 0; }
    // Closes the socket and gives back every object lent through it.
    void close();

    bool send(MessageKind kind, DWORD call, std::span<const BYTE> payload);
    // The next whole message; nothing when the peer is gone or sent a malformed length.
    std::optional<std::vector<BYTE>> receive();

    // A lent object by handle (one reference), for the peer's calls on it.
    IUnknown* lent(DWORD handle) const;
    void giveBack(DWORD handle);

    void keepReply(DWORD call, std::vector<BYTE> body) { replies_[call] = std::move(body); }
    std::optional<std::vector<BYTE>> takeReply(DWORD call);

    void write(WireWriter& out, IUnknown* object) override;
    HRESULT read(WireReader& in, IUnknown** object) override;

    std::weak_ptr<Connection> self;

private:
    int socket_;
    pid_t peer_;
    std::map<DWORD, IUnknown*> lent_;
    DWORD nextHandle_ = 1;
    std::map<DWORD, std::vector<BYTE>> replies_;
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

// A call on `connection`: sends the request, serves other calls until the answer comes, and hands over the
// answer's payload after its result code. RPC_E_DISCONNECTED when the peer goes.
HRESULT call(const std::shared_ptr<Connection>& connection, MessageKind kind, std::span<const BYTE> payload,
             std::vector<BYTE>& answer);

// The other live processes of this user: a connection to each.
std::vector<std::shared_ptr<Connection>> peers();

// What the other processes' tables hold, and their objects by moniker key.
std::vector<RunningName> runningElsewhere();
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
