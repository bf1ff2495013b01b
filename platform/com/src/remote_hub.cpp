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
    int nesting = 0;       // requests being served inside one another
    size_t servedNext = 0; // where the next look for a request to serve starts, so that each has its turn
    Clock::time_point listenerRestsUntil;
    std::chrono::milliseconds objectCallWait = kObjectCallWait;
    std::atomic<RemoteWaitPump> pump{nullptr};
};

Hub& hub() {
    static Hub* instance = new Hub; // outlives the static objects that may still release proxies
    return *instance;
}

thread_local bool lookupWaitsOnly = false;
// While a wait serves the requests that come in, the calls they make end by its deadline too: a request
// served inside a lookup must not hold the lookup for a call's two minutes.
thread_local Clock::time_point servingUntil = Clock::time_point::max();

Clock::time_point deadlineAfter(std::chrono::milliseconds wait) {
    return std::min(Clock::now() + wait, servingUntil);
}

void removeSocketFile() {
    if (!hub().path.empty())
        ::unlink(hub().path.c_str());
}

std::shared_ptr<Connection> adopt(int socket, pid_t peer, pid_t origin) {
    auto connection = std::make_shared<Connection>(socket, peer, origin);
    connection->self = connection;
    hub().connections.push_back(connection);
    return connection;
}

void forget(const std::shared_ptr<Connection>& connection) {
    auto& all = hub().connections;
    all.erase(std::remove(all.begin(), all.end(), connection), all.end());
    connection->close();
}

// The least active of the connections other processes opened to this one, of `origin` only unless it is 0.
std::shared_ptr<Connection> leastActiveIncoming(pid_t origin, size_t& count) {
    std::shared_ptr<Connection> least;
    count = 0;
    for (const auto& connection : hub().connections) {
        if (connection->peer() != 0 || (origin != 0 && connection->origin() != origin))
            continue;
        ++count;
        if (!least || connection->lastArrival() < least->lastArrival())
            least = connection;
    }
    return least;
}

// Takes one connection that waits on the listener.
void acceptOne() {
    const int socket = acceptFrom(hub().listener);
    if (socket < 0) {
        // With no descriptor left the connection stays queued and the listener ready. The least active
        // connection another process opened makes way for it; with none to close the listener rests
        // rather than spin, and the connections there are go on being served.
        if (errno != EMFILE && errno != ENFILE && errno != ENOBUFS && errno != ENOMEM)
            return;
        size_t count = 0;
        if (auto least = leastActiveIncoming(0, count))
            forget(least);
        else
            hub().listenerRestsUntil = Clock::now() + kAcceptRest;
        return;
    }
    pid_t origin = 0;
    if (!peerIsTrusted(socket, &origin)) {
        ::close(socket);
        return;
    }
    // A process that opens connection after connection gets no more than its share: its least active
    // one makes way, as does the least active of all when every place is taken.
    size_t count = 0;
    if (auto least = leastActiveIncoming(origin, count); count >= kMaxConnectionsPerPeer)
        forget(least);
    if (auto least = leastActiveIncoming(0, count); count >= kMaxConnections)
        forget(least);
    adopt(socket, 0, origin);
}

// Takes the connections that wait, a few at a time, so that one behind many is not kept waiting long.
void accept() {
    for (int i = 0; i < kAcceptsPerRound && hub().listener >= 0; ++i) {
        pollfd waiting{hub().listener, POLLIN, 0};
        if (::poll(&waiting, 1, 0) <= 0 || Clock::now() < hub().listenerRestsUntil)
            return;
        acceptOne();
    }
}

void refuse(Connection& connection, DWORD call, HRESULT code) {
    WireWriter out;
    out.dword(DWORD(code));
    connection.send(MessageKind::Reply, call, out.bytes());
}

// Handles the whole messages taken in: keeps the replies awaited, drops the others, and serves at most one
// request (which may wait for answers itself and so handle messages of its own). True when it served one.
// The connections take turns: one that sends requests without end does not keep the others waiting.
bool handleTakenIn() {
    const auto connections = hub().connections;
    for (size_t turn = 0; turn < connections.size(); ++turn) {
        const size_t at = (hub().servedNext + turn) % connections.size();
        const auto& connection = connections[at];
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
            hub().servedNext = at + 1;
            ++hub().nesting;
            serveRequest(connection, *body);
            --hub().nesting;
            return true;
        }
    }
    return false;
}

// Forgets the connections that were closed, and drops those whose message has stalled half-sent either
// way.
void dropStalled() {
    const auto limit = Clock::now() - kMessageWait;
    const auto connections = hub().connections;
    for (const auto& connection : connections) {
        // What waits in the socket is taken in, and what waits to leave is sent, first: a process that was
        // busy itself is not a stall.
        const bool stalled =
            (connection->stalledSince(limit) && (!connection->takeIn() || connection->stalledSince(limit))) ||
            (connection->outputStalledSince(limit) &&
             (!connection->flush() || connection->outputStalledSince(limit)));
        if (stalled || !connection->alive())
            forget(connection);
    }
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
    const auto resting =
        std::chrono::ceil<std::chrono::milliseconds>(hub().listenerRestsUntil - Clock::now());
    const bool listening = hub().listener >= 0 && resting.count() <= 0;
    if (listening)
        fds.push_back({hub().listener, POLLIN, 0});
    bool partial = false;
    for (const auto& connection : hub().connections)
        if (connection->alive()) {
            watched.push_back(connection);
            fds.push_back({connection->socket(), short(POLLIN | (connection->hasOutput() ? POLLOUT : 0)), 0});
            partial =
                partial || connection->stalledSince(Clock::time_point::max()) || connection->hasOutput();
        }
    // A half-arrived message, or one that waits to leave, is looked at again in time to drop it when it
    // stalls; a resting listener in time to listen again.
    const auto atMost = [&](int limit) {
        if (milliseconds < 0 || milliseconds > limit)
            milliseconds = limit;
    };
    if (partial)
        atMost(int(kMessageWait.count()));
    if (hub().listener >= 0 && !listening)
        atMost(int(resting.count()));
    // With nothing to watch this only waits, as a caller's loop expects.
    if (::poll(fds.data(), fds.size(), milliseconds) <= 0) {
        dropStalled();
        return;
    }
    size_t at = 0;
    if (listening && fds[at++].revents)
        accept();
    for (size_t i = 0; i < watched.size(); ++i) {
        const short events = fds[at + i].revents;
        if (((events & POLLOUT) && !watched[i]->flush()) ||
            ((events & (POLLIN | POLLHUP | POLLERR)) && !watched[i]->takeIn()))
            forget(watched[i]);
    }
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
        const auto outer = std::exchange(servingUntil, std::min(servingUntil, deadline));
        round(int(left.count()) + 1);
        servingUntil = outer;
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

// Whether `pid`'s process may still run: its socket still listens (or cannot be told from one that does).
bool mayRun(pid_t pid) {
    const auto folder = socketFolder();
    int socket = -1;
    const ConnectResult result = folder ? connectTo(*folder, pid, socket) : ConnectResult::Unreachable;
    if (result == ConnectResult::Connected)
        adopt(socket, pid, pid);
    return result == ConnectResult::Connected || result == ConnectResult::Unreachable;
}

// Asks every peer the same question at once and waits one lookup wait at most for all the answers: a
// stopped or hung peer costs that wait once, however many there are. A process that could not be asked,
// or that closed its connection while it still runs, counts as one that did not answer (RPC_E_TIMEOUT).
std::vector<Pending> askEveryPeer(MessageKind kind, std::span<const BYTE> payload) {
    std::vector<Pending> all;
    bool complete = true;
    for (auto& peer : peers(complete))
        all.push_back({std::move(peer)});
    const auto deadline = deadlineAfter(kLookupWait);
    for (Pending& pending : all)
        start(pending, kind, payload);
    awaitAll(all, deadline, nullptr);
    for (Pending& pending : all)
        if (pending.code == RPC_E_DISCONNECTED && pending.connection->peer() != 0 &&
            mayRun(pending.connection->peer()))
            pending.code = RPC_E_TIMEOUT;
    if (!complete)
        all.push_back({nullptr, kind, 0, true, RPC_E_TIMEOUT});
    return all;
}

// The object in the first answer that has one; the objects of other answers are given back.
HRESULT firstObject(std::vector<Pending>& answers, IUnknown** object) {
    *object = nullptr;
    HRESULT found = E_FAIL;
    for (Pending& pending : answers) {
        if (pending.code != S_OK || !pending.connection)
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

Connection::Connection(int socket, pid_t peer, pid_t origin)
    : socket_(socket), peer_(peer), origin_(origin), lastArrival_(Clock::now()) {}

Connection::~Connection() {
    close();
}

void Connection::close() {
    if (socket_ >= 0)
        ::close(std::exchange(socket_, -1));
    input_ = {};
    consumed_ = 0;
    output_ = {};
    sent_ = 0;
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
    const size_t waiting = output_.size() - sent_;
    if (waiting > 0 && waiting + bytes.size() > kMaxQueuedBytes) {
        close();
        return false;
    }
    if (waiting == 0) {
        output_.clear();
        sent_ = 0;
        lastDeparture_ = Clock::now();
    }
    output_.insert(output_.end(), bytes.begin(), bytes.end());
    return flush();
}

bool Connection::flush() {
    std::lock_guard lock(hub().mutex);
    if (socket_ < 0)
        return false;
    while (sent_ < output_.size()) {
        const ssize_t n = ::send(socket_, output_.data() + sent_, output_.size() - sent_, MSG_NOSIGNAL);
        if (n > 0) {
            sent_ += size_t(n);
            lastDeparture_ = Clock::now();
        } else if (n < 0 && errno == EAGAIN) {
            break;
        } else if (n == 0 || errno != EINTR) {
            close();
            return false;
        }
    }
    if (sent_ == output_.size()) {
        output_ = {}; // a large message's buffer is not kept
        sent_ = 0;
    } else if (sent_ >= output_.size() / 2) {
        output_.erase(output_.begin(), output_.begin() + std::ptrdiff_t(sent_));
        sent_ = 0;
    }
    return true;
}

bool Connection::takeIn() {
    if (socket_ < 0)
        return false;
    input_.erase(input_.begin(), input_.begin() + std::ptrdiff_t(consumed_));
    consumed_ = 0;
    // One message at a time: the rest waits in the socket, so that a peer that sends without end costs
    // this process no more than the message it is reading, and every connection has its turn.
    for (;;) {
        size_t wanted = kHeaderLength;
        if (input_.size() >= kHeaderLength) {
            const DWORD length = loadDword(input_.data());
            // A length no message has is told at once, by nextMessage.
            if (length < kBodyPrefixLength || length > kMaxBodyLength)
                return true;
            wanted += length;
        }
        if (input_.size() >= wanted && wanted > kHeaderLength)
            return true;
        const size_t at = input_.size();
        const size_t chunk = std::min<size_t>(wanted - at, 65536);
        input_.resize(at + chunk);
        const ssize_t n = ::recv(socket_, input_.data() + at, chunk, 0);
        input_.resize(at + size_t(std::max<ssize_t>(n, 0)));
        if (n > 0) {
            lastArrival_ = Clock::now();
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return true;
        return false; // closed by the peer, or broken
    }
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
    const auto deadline = deadlineAfter(lookupWaitsOnly ? kLookupWait : hub().objectCallWait);
    Pending pending{connection};
    start(pending, kind, payload);
    awaitAll(std::span(&pending, 1), deadline, lookupWaitsOnly ? nullptr : hub().pump.load());
    answer = std::move(pending.answer);
    return pending.code;
}

std::vector<std::shared_ptr<Connection>> peers(bool& complete) {
    std::lock_guard lock(hub().mutex);
    std::vector<std::shared_ptr<Connection>> found;
    const auto folder = socketFolder();
    complete = folder.has_value();
    if (!folder)
        return found;
    for (const pid_t pid : socketOwners(*folder)) {
        const auto known =
            std::find_if(hub().connections.begin(), hub().connections.end(), [&](const auto& connection) {
                return connection->peer() == pid && connection->alive();
            });
        if (known != hub().connections.end()) {
            found.push_back(*known);
            continue;
        }
        int socket = -1;
        switch (connectTo(*folder, pid, socket)) {
        case ConnectResult::Connected:
            found.push_back(adopt(socket, pid, pid));
            break;
        case ConnectResult::Unreachable:
            complete = false;
            break;
        case ConnectResult::Gone:
        case ConnectResult::Foreign: // no process of this user's runs there
            break;
        }
    }
    return found;
}

std::vector<RunningName> runningElsewhere(bool& complete) {
    std::lock_guard lock(hub().mutex);
    std::vector<RunningName> names;
    complete = true;
    for (const Pending& pending : askEveryPeer(MessageKind::Enumerate, {})) {
        complete = complete && pending.code != RPC_E_TIMEOUT;
        if (pending.code != S_OK || !pending.connection)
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
