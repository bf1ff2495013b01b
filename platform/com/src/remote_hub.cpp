// The connections of this process and the loop that serves them.
#include "remote_hub.h"

#include "corvane/com/remote.h"
#include "remote_socket.h"

#include <algorithm>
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
};

Hub& hub() {
    static Hub* instance = new Hub; // outlives the static objects that may still release proxies
    return *instance;
}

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
    const int socket = ::accept4(hub().listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0)
        return;
    if (!peerIsTrusted(socket)) {
        ::close(socket);
        return;
    }
    adopt(socket, 0);
}

// One round: waits up to `milliseconds` for the listener or a connection, then handles one event. A
// request served may wait for answers itself and so run rounds of its own; the round ends after it,
// because what this round's poll saw may have been read meanwhile.
void round(int milliseconds) {
    std::vector<std::shared_ptr<Connection>> watched;
    std::vector<pollfd> fds;
    if (hub().listener >= 0)
        fds.push_back({hub().listener, POLLIN, 0});
    for (const auto& connection : hub().connections)
        if (connection->alive()) {
            watched.push_back(connection);
            fds.push_back({connection->socket(), POLLIN, 0});
        }
    // With nothing to watch this only waits, as a caller's loop expects.
    if (::poll(fds.data(), fds.size(), milliseconds) <= 0)
        return;
    size_t at = 0;
    if (hub().listener >= 0 && fds[at++].revents)
        accept();
    for (size_t i = 0; i < watched.size(); ++i) {
        if (!fds[at + i].revents)
            continue;
        const auto& connection = watched[i];
        const auto message = connection->receive();
        const auto body = message ? parseBody(*message) : std::nullopt;
        if (!body) {
            forget(connection);
            continue;
        }
        if (body->kind == MessageKind::Reply) {
            connection->keepReply(body->call, std::move(*message));
            continue;
        }
        serveRequest(connection, *body);
        return;
    }
}

HRESULT answerCode(std::vector<BYTE>& answer) {
    WireReader in(answer);
    const auto code = in.dword();
    if (!code)
        return RPC_E_INVALID_DATAPACKET;
    answer.erase(answer.begin(), answer.begin() + 4);
    return HRESULT(*code);
}

// Asks every peer the same question about one key; the first that has it answers.
HRESULT askPeers(MessageKind kind, const std::u16string& key, std::vector<BYTE>& answer,
                 std::shared_ptr<Connection>& from) {
    WireWriter request;
    request.text(key);
    for (const auto& peer : peers()) {
        if (call(peer, kind, request.bytes(), answer) == S_OK) {
            from = peer;
            return S_OK;
        }
    }
    return S_FALSE;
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
    return writeFully(socket_, bytes.data(), bytes.size());
}

std::optional<std::vector<BYTE>> Connection::receive() {
    BYTE header[kHeaderLength];
    if (socket_ < 0 || !readFully(socket_, header, sizeof header))
        return std::nullopt;
    const DWORD length = loadDword(header);
    if (length < kBodyPrefixLength || length > kMaxBodyLength)
        return std::nullopt;
    std::vector<BYTE> body(length);
    if (!readFully(socket_, body.data(), body.size()))
        return std::nullopt;
    return body;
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
}

HRESULT call(const std::shared_ptr<Connection>& connection, MessageKind kind, std::span<const BYTE> payload,
             std::vector<BYTE>& answer) {
    std::lock_guard lock(hub().mutex);
    const DWORD number = hub().nextCall++;
    if (!connection->send(kind, number, payload)) {
        forget(connection);
        return RPC_E_DISCONNECTED;
    }
    for (;;) {
        if (auto body = connection->takeReply(number)) {
            answer.assign(body->begin() + kBodyPrefixLength, body->end());
            return answerCode(answer);
        }
        if (!connection->alive())
            return RPC_E_DISCONNECTED;
        round(-1);
    }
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

std::vector<RunningName> runningElsewhere() {
    std::vector<RunningName> names;
    std::vector<BYTE> answer;
    for (const auto& peer : peers()) {
        if (call(peer, MessageKind::Enumerate, {}, answer) != S_OK)
            continue;
        WireReader in(answer);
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
    std::vector<BYTE> answer;
    std::shared_ptr<Connection> from;
    return askPeers(MessageKind::IsRunning, key, answer, from);
}

HRESULT objectElsewhere(const std::u16string& key, IUnknown** object) {
    *object = nullptr;
    std::vector<BYTE> answer;
    std::shared_ptr<Connection> from;
    if (askPeers(MessageKind::GetObject, key, answer, from) != S_OK)
        return MK_E_UNAVAILABLE;
    WireReader in(answer);
    std::lock_guard lock(hub().mutex);
    return from->read(in, object);
}

HRESULT classObjectElsewhere(REFCLSID clsid, IUnknown** object) {
    *object = nullptr;
    WireWriter request;
    request.guid(clsid);
    std::vector<BYTE> answer;
    for (const auto& peer : peers()) {
        if (call(peer, MessageKind::GetClassObject, request.bytes(), answer) != S_OK)
            continue;
        WireReader in(answer);
        std::lock_guard lock(hub().mutex);
        return peer->read(in, object);
    }
    return REGDB_E_CLASSNOTREG;
}

} // namespace corvane::remote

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
