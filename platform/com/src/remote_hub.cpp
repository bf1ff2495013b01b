// The connections of this process and the loop that serves them.
#include "remote_hub.h"

#include "corvane/com/remote.h"
#include "remote_socket.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvane::remote {

namespace {

struct Hub {
    std::recursive_mutex mutex;
    int listener = -1;
    std::string path;
    std::vector<std::shared_ptr<Connection>> connections;
    DWORD nextCall = 1;
    int nesting = 0; // requests being served inside one another
    std::chrono::milliseconds objectCallWait = kObjectCallWait;
    std::atomic<RemoteWaitPump> pump{nullptr};
};

Hub& hub() {
    static Hub* instance = new Hub; // outlives the static objects that may still release proxies
    return *instance;
}

thread_local bool lookupWaitsOnly = false;

void removeSocketFile() {
    if (!hub().path.empty())
        ::unlink(hub().path.c_str());
}

std::shared_ptr<Connection> adopt(int socket, pid_t peer) {
    auto connection = std::make_shared<Connection>(socket, peer);
    connection->self = connection;
    hub().connections.push_back(connection);
    return connection;
}

void forget(const std::shared_ptr<Connection>& connection) {
    auto& all = hub().connections;
    all.erase(std::remove(all.begin(), all.end(), connection), all.end());
    connection->close();
}

void accept() {
    const int socket = acceptFrom(hub().listener);
    if (socket < 0)
        return;
    if (!peerIsTrusted(socket)) {
        ::close(socket);
        return;
    }
    adopt(socket, 0);
}

void refuse(Connection& connection, DWORD call, HRESULT code) {
    WireWriter out;
    out.dword(DWORD(code));
    connection.send(MessageKind::Reply, call, out.bytes());
}

// Handles the whole messages taken in: keeps the replies awaited, drops the others, and serves at most one
// request (which may wait for answers itself and so handle messages of its own). True when it served one.
bool handleTakenIn() {
    const auto connections = hub().connections;
    for (const auto& connection : connections) {
        for (;;) {
            bool malformed = false;
            const auto message = connection->alive() ? connection->nextMessage(malformed) : std::nullopt;
            const auto body = message ? parseBody(*message) : std::nullopt;
            if (malformed || (message && !body)) {
                forget(connection);
                break;
            }
            if (!body)
                break;
            connection->setSilent(false);
            if (body->kind == MessageKind::Reply) {
                connection->keepReply(body->call, std::move(*message));
                continue;
            }
            // A peer that nests requests without end (calling back with each answer it owes) would overflow
            // this process's stack: past the limit its requests are refused.
            if (hub().nesting >= kMaxNesting && body->kind != MessageKind::Release) {
                refuse(*connection, body->call, RPC_E_CALL_REJECTED);
                continue;
            }
            ++hub().nesting;
            serveRequest(connection, *body);
            --hub().nesting;
            return true;
        }
    }
    return false;
}

// Drops the connections whose message has stalled half-sent.
void dropStalled() {
    const auto limit = Clock::now() - kMessageWait;
    const auto connections = hub().connections;
    for (const auto& connection : connections)
        // What waits in the socket is taken in first: a process that was busy itself is not a stall.
        if (connection->stalledSince(limit) && (!connection->takeIn() || connection->stalledSince(limit)))
            forget(connection);
}

// One round: handles what was already taken in, else waits up to `milliseconds` (-1: until something comes)
// for the listener or a connection, takes in what came and handles it. A message may arrive in pieces: each
// is kept until the message is whole, and a connection that stalls mid-message is dropped.
void round(int milliseconds) {
    dropStalled();
    if (handleTakenIn())
        return;
    std::vector<std::shared_ptr<Connection>> watched;
    std::vector<pollfd> fds;
    if (hub().listener >= 0)
        fds.push_back({hub().listener, POLLIN, 0});
    bool partial = false;
    for (const auto& connection : hub().connections)
        if (connection->alive()) {
            watched.push_back(connection);
            fds.push_back({connection->socket(), POLLIN, 0});
            partial = partial || connection->stalledSince(Clock::time_point::max());
        }
    // A half-arrived message is looked at again in time to drop it when it stalls.
    if (partial && (milliseconds < 0 || milliseconds > int(kMessageWait.count())))
        milliseconds = int(kMessageWait.count());
    // With nothing to watch this only waits, as a caller's loop expects.
    if (::poll(fds.data(), fds.size(), milliseconds) <= 0) {
        dropStalled();
        return;
    }
    size_t at = 0;
    if (hub().listener >= 0 && fds[at++].revents)
        accept();
    for (size_t i = 0; i < watched.size(); ++i)
        if (fds[at + i].revents && !watched[i]->takeIn())
            forget(watched[i]);
    handleTakenIn();
}

HRESULT answerCode(std::vector<BYTE>& answer) {
    WireReader in(answer);
    const auto code = in.dword();
    if (!code)
        return RPC_E_INVALID_DATAPACKET;
    answer.erase(answer.begin(), answer.begin() + 4);
    return HRESULT(*code);
}

// A request sent, and what came back for it.
struct Pending {
    std::shared_ptr<Connection> connection;
    MessageKind kind = MessageKind::Enumerate;
    DWORD number = 0;
    bool done = false;
    HRESULT code = RPC_E_TIMEOUT;
    std::vector<BYTE> answer;
};

void start(Pending& pending, MessageKind kind, std::span<const BYTE> payload) {
    auto& connection = pending.connection;
    // A peer still owing an answer is skipped, unless what it sent since shows it answering again.
    if (connection->silent())
        round(0);
    if (connection->silent()) {
        pending.done = true;
        return;
    }
    pending.kind = kind;
    pending.number = hub().nextCall++;
    connection->await(pending.number);
    if (!connection->send(kind, pending.number, payload)) {
        forget(connection);
        pending.done = true;
        pending.code = RPC_E_DISCONNECTED;
    }
}

// Whether the answer is in (or the peer gone).
bool collect(Pending& pending) {
    if (pending.done)
        return true;
    if (auto body = pending.connection->takeReply(pending.number)) {
        pending.connection->stopAwaiting(pending.number);
        pending.answer.assign(body->begin() + kBodyPrefixLength, body->end());
        pending.code = answerCode(pending.answer);
        pending.done = true;
    } else if (!pending.connection->alive()) {
        pending.code = RPC_E_DISCONNECTED;
        pending.done = true;
    }
    return pending.done;
}

// Serves calls until every answer is in or the deadline passes; a peer that missed it is silent from then
// on. With a pump, it runs between short rounds.
void awaitAll(std::span<Pending> all, Clock::time_point deadline, RemoteWaitPump pump) {
    constexpr std::chrono::milliseconds kPumpEvery{20};
    for (;;) {
        bool allDone = true;
        for (Pending& pending : all)
            allDone = collect(pending) && allDone;
        if (allDone)
            return;
        // Rounded up: a wait never gives up while part of a millisecond of it is left.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            break;
        if (pump) {
            left = std::min(left, kPumpEvery);
            pump();
        }
        round(int(left.count()) + 1);
    }
    for (Pending& pending : all)
        if (!pending.done) {
            pending.connection->stopAwaiting(pending.number);
            if (pending.kind == MessageKind::GetObject || pending.kind == MessageKind::GetClassObject ||
                pending.kind == MessageKind::CreateInstance)
                pending.connection->abandonObjectAnswer(pending.number);
            pending.connection->setSilent(true);
            pending.done = true;
        }
}

// Asks every peer the same question at once and waits one lookup wait at most for all the answers: a
// stopped or hung peer costs that wait once, however many there are.
std::vector<Pending> askEveryPeer(MessageKind kind, std::span<const BYTE> payload) {
    std::vector<Pending> all;
    for (auto& peer : peers())
        all.push_back({std::move(peer)});
    const auto deadline = Clock::now() + kLookupWait;
    for (Pending& pending : all)
        start(pending, kind, payload);
    awaitAll(all, deadline, nullptr);
    return all;
}

// The object in the first answer that has one; the objects of other answers are given back.
HRESULT firstObject(std::vector<Pending>& answers, IUnknown** object) {
    *object = nullptr;
    HRESULT found = E_FAIL;
    for (Pending& pending : answers) {
        if (pending.code != S_OK)
            continue;
        WireReader in(pending.answer);
        IUnknown* read = nullptr;
        const HRESULT hr = pending.connection->read(in, &read);
        if (SUCCEEDED(hr) && !*object) {
            *object = read;
            found = hr;
        } else if (read) {
            read->Release();
        }
    }
    return found;
}

} // namespace

Connection::~Connection() {
    close();
}

void Connection::close() {
    if (socket_ >= 0)
        ::close(std::exchange(socket_, -1));
    auto lent = std::move(lent_);
    lent_.clear();
    for (auto& [handle, object] : lent)
        object->Release();
}

bool Connection::send(MessageKind kind, DWORD call, std::span<const BYTE> payload) {
    std::lock_guard lock(hub().mutex); // a proxy's release may come from any thread
    if (socket_ < 0)
        return false;
    const auto bytes = frame(kind, call, payload);
    auto deadline = Clock::now() + kMessageWait;
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += size_t(n);
            deadline = Clock::now() + kMessageWait;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if ((n < 0 && errno != EAGAIN) || left.count() <= 0)
            break;
        // The peer may be sending to this process at the same time: what it sends is taken in meanwhile,
        // so that neither waits on the other's full buffer.
        pollfd ready{socket_, POLLIN | POLLOUT, 0};
        if (::poll(&ready, 1, int(left.count())) < 0 && errno != EINTR)
            break;
        if ((ready.revents & (POLLIN | POLLHUP)) && !takeIn())
            break;
    }
    if (sent == bytes.size())
        return true;
    close();
    return false;
}

bool Connection::takeIn() {
    if (socket_ < 0)
        return false;
    // Never more than a whole message of the largest size ahead: the rest waits in the socket.
    constexpr size_t kMostAhead = kHeaderLength + kMaxBodyLength;
    input_.erase(input_.begin(), input_.begin() + std::ptrdiff_t(consumed_));
    consumed_ = 0;
    while (input_.size() < kMostAhead) {
        const size_t at = input_.size();
        input_.resize(at + 65536);
        const ssize_t n = ::recv(socket_, input_.data() + at, 65536, 0);
        input_.resize(at + size_t(std::max<ssize_t>(n, 0)));
        if (n > 0) {
            lastArrival_ = Clock::now();
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            break;
        return false; // closed by the peer, or broken
    }
    return true;
}

std::optional<std::vector<BYTE>> Connection::nextMessage(bool& malformed) {
    malformed = false;
    const size_t waiting = input_.size() - consumed_;
    if (waiting < kHeaderLength)
        return std::nullopt;
    const DWORD length = loadDword(input_.data() + consumed_);
    if (length < kBodyPrefixLength || length > kMaxBodyLength) {
        malformed = true;
        return std::nullopt;
    }
    if (waiting - kHeaderLength < length)
        return std::nullopt;
    const auto begin = input_.begin() + std::ptrdiff_t(consumed_ + kHeaderLength);
    std::vector<BYTE> body(begin, begin + length);
    consumed_ += kHeaderLength + length;
    if (consumed_ == input_.size()) {
        input_ = {}; // a large message's buffer is not kept
        consumed_ = 0;
    }
    return body;
}

bool Connection::stalledSince(Clock::time_point limit) const {
    const size_t waiting = input_.size() - consumed_;
    if (socket_ < 0 || waiting == 0 || lastArrival_ >= limit)
        return false;
    // A whole message waiting to be handled is not a stall.
    return waiting < kHeaderLength || waiting - kHeaderLength < loadDword(input_.data() + consumed_);
}

IUnknown* Connection::lent(DWORD handle) const {
    const auto found = lent_.find(handle);
    return found == lent_.end() ? nullptr : found->second;
}

void Connection::giveBack(DWORD handle) {
    const auto found = lent_.find(handle);
    if (found == lent_.end())
        return;
    IUnknown* object = found->second;
    lent_.erase(found);
    object->Release();
}

void Connection::stopAwaiting(DWORD call) {
    awaited_.erase(call);
    replies_.erase(call);
}

void Connection::keepReply(DWORD call, std::vector<BYTE> body) {
    if (awaited_.count(call)) {
        replies_[call] = std::move(body);
        return;
    }
    if (abandoned_.erase(call) == 0)
        return;
    // The late answer's object, read as a proxy and released: the lender hears that it may let go.
    WireReader in(std::span<const BYTE>(body).subspan(kBodyPrefixLength));
    const auto code = in.dword();
    IUnknown* object = nullptr;
    if (code && SUCCEEDED(HRESULT(*code)) && SUCCEEDED(read(in, &object)) && object)
        object->Release();
}

std::optional<std::vector<BYTE>> Connection::takeReply(DWORD call) {
    const auto found = replies_.find(call);
    if (found == replies_.end())
        return std::nullopt;
    auto body = std::move(found->second);
    replies_.erase(found);
    return body;
}

void Connection::write(WireWriter& out, IUnknown* object) {
    if (!object) {
        out.byte(BYTE(ObjectTag::Null));
        return;
    }
    if (const DWORD handle = proxyHandleOn(object, *this)) {
        out.byte(BYTE(ObjectTag::Receivers));
        out.dword(handle);
        return;
    }
    object->AddRef();
    const DWORD handle = nextHandle_++;
    lent_[handle] = object;
    out.byte(BYTE(ObjectTag::Senders));
    out.dword(handle);
}

HRESULT Connection::read(WireReader& in, IUnknown** object) {
    *object = nullptr;
    const auto tag = in.byte();
    if (tag && *tag == BYTE(ObjectTag::Null))
        return S_OK;
    const auto handle = tag ? in.dword() : std::nullopt;
    if (!handle)
        return RPC_E_INVALID_DATAPACKET;
    if (*tag == BYTE(ObjectTag::Senders)) {
        const auto connection = self.lock();
        if (!connection)
            return RPC_E_DISCONNECTED;
        *object = makeProxy(connection, *handle);
        return *object ? S_OK : E_OUTOFMEMORY;
    }
    if (*tag == BYTE(ObjectTag::Receivers)) {
        IUnknown* mine = lent(*handle);
        if (!mine)
            return RPC_E_INVALID_DATAPACKET;
        mine->AddRef();
        *object = mine;
        return S_OK;
    }
    return RPC_E_INVALID_DATAPACKET;
}

std::unique_lock<std::recursive_mutex> lockCalls() {
    return std::unique_lock(hub().mutex);
}

HRESULT listen() {
    std::lock_guard lock(hub().mutex);
    if (hub().listener >= 0)
        return S_OK;
    const auto folder = socketFolder();
    if (!folder)
        return E_ACCESSDENIED;
    hub().listener = listenAt(*folder, ::getpid(), hub().path);
    if (hub().listener < 0)
        return E_FAIL;
    std::atexit(removeSocketFile);
    return S_OK;
}

void serveFor(DWORD milliseconds) {
    std::lock_guard lock(hub().mutex);
    round(int(std::min<DWORD>(milliseconds, 0x7FFFFFFF)));
    // Messages that arrived together are all handled: their socket will not be readable again for them.
    while (handleTakenIn()) {
    }
}

void setObjectCallWaitForTesting(std::chrono::milliseconds wait) {
    hub().objectCallWait = wait;
}

HRESULT call(const std::shared_ptr<Connection>& connection, MessageKind kind, std::span<const BYTE> payload,
             std::vector<BYTE>& answer) {
    std::lock_guard lock(hub().mutex);
    const auto deadline = Clock::now() + (lookupWaitsOnly ? kLookupWait : hub().objectCallWait);
    Pending pending{connection};
    start(pending, kind, payload);
    awaitAll(std::span(&pending, 1), deadline, lookupWaitsOnly ? nullptr : hub().pump.load());
    answer = std::move(pending.answer);
    return pending.code;
}

std::vector<std::shared_ptr<Connection>> peers() {
    std::lock_guard lock(hub().mutex);
    std::vector<std::shared_ptr<Connection>> found;
    const auto folder = socketFolder();
    if (!folder)
        return found;
    for (const pid_t pid : socketOwners(*folder)) {
        const auto known = std::find_if(hub().connections.begin(), hub().connections.end(),
                                        [&](const auto& connection) { return connection->peer() == pid; });
        if (known != hub().connections.end() && (*known)->alive()) {
            found.push_back(*known);
            continue;
        }
        int socket = -1;
        if (connectTo(*folder, pid, socket) == ConnectResult::Connected)
            found.push_back(adopt(socket, pid));
    }
    return found;
}

std::vector<RunningName> runningElsewhere(bool& complete) {
    std::lock_guard lock(hub().mutex);
    std::vector<RunningName> names;
    complete = true;
    for (const Pending& pending : askEveryPeer(MessageKind::Enumerate, {})) {
        complete = complete && pending.code != RPC_E_TIMEOUT;
        if (pending.code != S_OK)
            continue;
        WireReader in(pending.answer);
        const auto count = in.dword();
        for (DWORD i = 0; count && i < *count; ++i) {
            const auto kind = in.dword();
            auto name = kind ? in.text() : std::nullopt;
            if (!name)
                break;
            names.push_back({*kind, std::move(*name)});
        }
    }
    return names;
}

HRESULT isRunningElsewhere(const std::u16string& key) {
    std::lock_guard lock(hub().mutex);
    WireWriter request;
    request.text(key);
    const auto answers = askEveryPeer(MessageKind::IsRunning, request.bytes());
    const auto answered = [&](HRESULT code) {
        return std::any_of(answers.begin(), answers.end(),
                           [code](const Pending& pending) { return pending.code == code; });
    };
    return answered(S_OK) ? S_OK : answered(RPC_E_TIMEOUT) ? RPC_E_TIMEOUT : S_FALSE;
}

HRESULT objectElsewhere(const std::u16string& key, IUnknown** object) {
    std::lock_guard lock(hub().mutex);
    WireWriter request;
    request.text(key);
    auto answers = askEveryPeer(MessageKind::GetObject, request.bytes());
    return FAILED(firstObject(answers, object)) ? MK_E_UNAVAILABLE : S_OK;
}

HRESULT classObjectElsewhere(REFCLSID clsid, IUnknown** object) {
    std::lock_guard lock(hub().mutex);
    WireWriter request;
    request.guid(clsid);
    auto answers = askEveryPeer(MessageKind::GetClassObject, request.bytes());
    return FAILED(firstObject(answers, object)) ? REGDB_E_CLASSNOTREG : S_OK;
}

} // namespace corvane::remote

corvane::LookupWaitsOnly::LookupWaitsOnly() : previous_(std::exchange(remote::lookupWaitsOnly, true)) {}

corvane::LookupWaitsOnly::~LookupWaitsOnly() {
    remote::lookupWaitsOnly = previous_;
}

void corvane::setRemoteWaitPump(RemoteWaitPump pump) {
    remote::hub().pump.store(pump);
}

void corvane::serveRemoteCalls(DWORD milliseconds) {
    remote::serveFor(milliseconds);
}

std::vector<int> corvane::remoteCallSockets() {
    auto lock = remote::lockCalls();
    std::vector<int> sockets;
    if (remote::hub().listener >= 0)
        sockets.push_back(remote::hub().listener);
    for (const auto& connection : remote::hub().connections)
        if (connection->alive())
            sockets.push_back(connection->socket());
    return sockets;
}
