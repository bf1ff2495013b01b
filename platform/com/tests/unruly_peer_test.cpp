// Peers that misbehave at the socket level: a stopped process, a socket that accepts and never answers, a
// half-sent message, requests nested without end and replies nobody asked for. No lookup waits past its
// deadline, and the process they talk to stays alive and small.
#include "corvane/com/dispatch.h"
#include "corvane/com/remote.h"
#include "corvane/com/runtime.h"
#include "moniker_base.h"
#include "peer_host.h"
#include "peer_object.h"
#include "remote_hub.h"
#include "remote_socket.h"
#include "remote_wire.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using corvane::ComPtr;
using namespace corvane::testing;
using namespace std::chrono_literals;
using corvane::remote::Clock;
using corvane::remote::MessageKind;

std::chrono::milliseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// A lookup answers within its wait and the little it takes to ask the peers that do answer.
constexpr auto kLookupLimit = corvane::remote::kLookupWait + 400ms;

// Whether EnumRunning lists `name`, answering `expected`.
bool lists(const std::u16string& name, HRESULT expected = S_OK) {
    HRESULT listed = E_FAIL;
    const auto names = runningNames(listed);
    EXPECT_EQ(listed, expected);
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A socket listening in the folder as the process `pid` would, found by every lookup.
int listenAs(pid_t pid, std::string& path) {
    path = *corvane::remote::socketFolder() + "/" + std::to_string(pid) + ".sock";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::unlink(path.c_str());
    EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(listener, 16), 0);
    return listener;
}

// A socket in the folder that accepts every connection and never answers.
class MuteListener {
public:
    MuteListener() {
        listener_ = listenAs(999999, path_);
        thread_ = std::thread([this] {
            while (!done_) {
                pollfd ready{listener_, POLLIN, 0};
                if (::poll(&ready, 1, 20) > 0)
                    accepted_.push_back(::accept(listener_, nullptr, nullptr));
            }
        });
    }
    ~MuteListener() {
        done_ = true;
        thread_.join();
        for (int socket : accepted_)
            ::close(socket);
        ::close(listener_);
        ::unlink(path_.c_str());
    }

private:
    int listener_ = -1;
    std::string path_;
    std::atomic<bool> done_{false};
    std::vector<int> accepted_;
    std::thread thread_;
};

class UnrulyPeerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CoInitialize(nullptr), S_OK); }
    void TearDown() override {
        corvane::remote::setObjectCallWaitForTesting(corvane::remote::kObjectCallWait);
        corvane::setRemoteWaitPump(nullptr);
        CoUninitialize();
    }
};

TEST_F(UnrulyPeerTest, StoppedPeersAndMuteSocketsAreSkippedWithinTheLookupWait) {
    PeerHost alive, frozen;
    ASSERT_EQ(alive.command("register Alive"), "ok");
    ASSERT_EQ(alive.command("active"), "ok");
    ASSERT_EQ(frozen.command("register Frozen"), "ok");
    ASSERT_TRUE(lists(u"!Frozen"));
    ASSERT_EQ(::kill(frozen.pid(), SIGSTOP), 0);
    MuteListener mute;

    // Each lookup, the first one too, answers in time with what the answering peer holds, and tells that
    // a peer did not answer where that leaves the answer open.
    struct Lookup {
        const char* name;
        std::function<bool()> answers;
    };
    const Lookup lookups[] = {
        {"EnumRunning", [] { return lists(u"!Alive", S_FALSE) && !lists(u"!Frozen", S_FALSE); }},
        {"IsRunning", [] { return runningObjects()->IsRunning(itemMoniker(u"Alive").get()) == S_OK; }},
        {"IsRunning of a missing name",
         [] { return runningObjects()->IsRunning(itemMoniker(u"Missing").get()) == RPC_E_TIMEOUT; }},
        {"GetObject",
         [] {
             ComPtr<IUnknown> object;
             return runningObjects()->GetObject(itemMoniker(u"Alive").get(), object.put()) == S_OK;
         }},
        {"GetActiveObject",
         [] {
             ComPtr<IUnknown> object;
             return GetActiveObject(CLSID_TestPeer, nullptr, object.put()) == S_OK;
         }},
    };
    for (int pass = 0; pass < 2; ++pass)
        for (const Lookup& lookup : lookups) {
            const auto start = Clock::now();
            EXPECT_TRUE(lookup.answers()) << lookup.name;
            EXPECT_LT(since(start), kLookupLimit) << lookup.name << ", pass " << pass;
        }

    // Woken, the stopped peer answers again: the answers it owed are dropped, and its names are back.
    ASSERT_EQ(::kill(frozen.pid(), SIGCONT), 0);
    bool back = false;
    for (int i = 0; i < 50 && !back; ++i)
        back = runningObjects()->IsRunning(itemMoniker(u"Frozen").get()) == S_OK;
    EXPECT_TRUE(back);
    EXPECT_EQ(runningObjects()->IsRunning(itemMoniker(u"Missing").get()), RPC_E_TIMEOUT) << "the mute socket";
}

TEST_F(UnrulyPeerTest, ObjectCallsWaitBoundedPumpingAndScansWaitOnlyAsLookups) {
    PeerHost host;
    ASSERT_EQ(host.command("register Slow"), "ok");
    ComPtr<IUnknown> object;
    ASSERT_EQ(runningObjects()->GetObject(itemMoniker(u"Slow").get(), object.put()), S_OK);
    ComPtr<IDispatch> peer;
    ASSERT_TRUE(SUCCEEDED(object.as(peer)));
    static std::atomic<int> pumped{0};
    corvane::setRemoteWaitPump(+[] { ++pumped; });
    const auto callLive = [&] {
        VARIANT result;
        VariantInit(&result);
        const HRESULT hr = corvane::invokeDispatch(peer.get(), kLive, DISPATCH_METHOD, {}, &result);
        VariantClear(&result);
        return hr;
    };
    ASSERT_EQ(callLive(), S_OK);
    ASSERT_EQ(::kill(host.pid(), SIGSTOP), 0);
    pumped = 0;

    // Under lookup waits only, a call on an object gives up after the lookup wait, without pumping.
    corvane::remote::setObjectCallWaitForTesting(5s);
    auto start = Clock::now();
    {
        corvane::LookupWaitsOnly scan;
        EXPECT_EQ(callLive(), RPC_E_TIMEOUT);
    }
    EXPECT_LT(since(start), kLookupLimit);
    EXPECT_GE(since(start), corvane::remote::kLookupWait);
    EXPECT_EQ(pumped, 0);
    // While the peer still owes that answer, further calls are skipped at once.
    start = Clock::now();
    EXPECT_EQ(callLive(), RPC_E_TIMEOUT);
    EXPECT_LT(since(start), 100ms);

    // Answering again, then stopped again: a call on an object waits its whole (shortened) wait, pumping.
    ASSERT_EQ(::kill(host.pid(), SIGCONT), 0);
    HRESULT hr = RPC_E_TIMEOUT;
    for (int i = 0; i < 50 && hr == RPC_E_TIMEOUT; ++i) {
        corvane::serveRemoteCalls(10);
        hr = callLive();
    }
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(::kill(host.pid(), SIGSTOP), 0);
    corvane::remote::setObjectCallWaitForTesting(300ms);
    start = Clock::now();
    EXPECT_EQ(callLive(), RPC_E_TIMEOUT);
    EXPECT_GE(since(start), 300ms);
    EXPECT_LT(since(start), 700ms);
    EXPECT_GE(pumped, 5) << "the wait pumps every 20 ms";
    ::kill(host.pid(), SIGCONT);
}

// A connection accepted on a socket of the test's own.
struct Accepted {
    int socket;
};

// A connection to a host's socket that this test writes to byte by byte.
class RawConnection {
public:
    explicit RawConnection(pid_t host) {
        EXPECT_EQ(corvane::remote::connectTo(*corvane::remote::socketFolder(), host, socket_),
                  corvane::remote::ConnectResult::Connected);
    }
    explicit RawConnection(Accepted accepted) : socket_(accepted.socket) {}
    ~RawConnection() { ::close(socket_); }

    void write(std::span<const BYTE> bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += size_t(n);
                continue;
            }
            pollfd ready{socket_, POLLOUT, 0};
            if (n == 0 || errno != EAGAIN || ::poll(&ready, 1, 2000) <= 0) {
                ADD_FAILURE() << "the host takes nothing more: " << (n == 0 ? "none" : std::strerror(errno));
                return;
            }
        }
    }
    void send(MessageKind kind, DWORD call, std::span<const BYTE> payload) {
        write(corvane::remote::frame(kind, call, payload));
    }
    // The next message's body; nothing when the host closed the connection or said nothing in time.
    std::optional<std::vector<BYTE>> receive(int milliseconds = 2000) {
        BYTE header[4];
        if (!readFully(header, 4, milliseconds))
            return std::nullopt;
        std::vector<BYTE> body(corvane::loadDword(header));
        if (!readFully(body.data(), body.size(), milliseconds))
            return std::nullopt;
        return body;
    }
    // Whether the host closed the connection within `milliseconds`.
    bool closedWithin(int milliseconds) {
        BYTE byte;
        pollfd ready{socket_, POLLIN, 0};
        return ::poll(&ready, 1, milliseconds) > 0 && ::recv(socket_, &byte, 1, 0) == 0;
    }

private:
    bool readFully(BYTE* at, size_t length, int milliseconds) {
        while (length > 0) {
            pollfd ready{socket_, POLLIN, 0};
            if (::poll(&ready, 1, milliseconds) <= 0)
                return false;
            const ssize_t n = ::recv(socket_, at, length, 0);
            if (n <= 0)
                return false;
            at += n;
            length -= size_t(n);
        }
        return true;
    }

    int socket_ = -1;
};

TEST_F(UnrulyPeerTest, HalfSentMessageNeitherFreezesTheReceiverNorStaysForEver) {
    PeerHost host;
    ASSERT_EQ(host.command("register Steady"), "ok");
    RawConnection half(host.pid());
    const auto whole = corvane::remote::frame(MessageKind::Enumerate, 1, {});
    half.write(std::span(whole).first(whole.size() - 2));

    // The host still answers others at once...
    const auto start = Clock::now();
    EXPECT_EQ(runningObjects()->IsRunning(itemMoniker(u"Steady").get()), S_OK);
    EXPECT_LT(since(start), 200ms);
    // ... and drops the stalled connection after the message wait.
    EXPECT_TRUE(half.closedWithin(3000));
    EXPECT_GE(since(start), corvane::remote::kMessageWait - 100ms);
}

// Writes this process's object as handle 1 of the sender's; reads nothing.
struct SendersObject final : corvane::remote::ObjectCoder {
    void write(corvane::remote::WireWriter& out, IUnknown*) override {
        out.byte(BYTE(corvane::remote::ObjectTag::Senders));
        out.dword(1);
    }
    HRESULT read(corvane::remote::WireReader&, IUnknown** object) override {
        *object = nullptr;
        return S_OK;
    }
};

// The handle the host lends for the object running under "!name".
DWORD lentHandle(RawConnection& raw, const char16_t* name) {
    std::u16string key;
    EXPECT_EQ(corvane::monikerKey(itemMoniker(name).get(), key), S_OK);
    corvane::remote::WireWriter request;
    request.text(key);
    raw.send(MessageKind::GetObject, 1, request.bytes());
    const auto body = raw.receive();
    // kind, call, result code, tag, handle
    if (!body || body->size() < 14 || corvane::loadDword(body->data() + 5) != DWORD(S_OK))
        return 0;
    return corvane::loadDword(body->data() + 10);
}

bool alive(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(status, text);
    const auto close = text.rfind(')');
    return close != std::string::npos && text.substr(close + 2, 1) != "Z";
}

TEST_F(UnrulyPeerTest, RequestsNestedWithoutEndAreRefusedPastTheLimit) {
    PeerHost host;
    ASSERT_EQ(host.command("register Nested"), "ok");
    RawConnection raw(host.pid());
    const DWORD handle = lentHandle(raw, u"Nested");
    ASSERT_NE(handle, 0u);

    SendersObject objects;
    VARIANT arguments[2]; // last first: the member, then this side's object
    arguments[0].vt = VT_I4;
    arguments[0].lVal = kLive;
    arguments[1].vt = VT_DISPATCH;
    arguments[1].pdispVal = nullptr;
    const DISPPARAMS params{arguments, nullptr, 2, 0};

    // An Invoke on a handle the host never lent is refused before its arguments are read: no proxy of
    // this side's object is made (and released) for it.
    corvane::remote::WireWriter unknown;
    corvane::remote::writeInvokeRequest(unknown, handle + 0x7777, kCallBack, DISPATCH_METHOD, params,
                                        objects);
    raw.send(MessageKind::Invoke, 1, unknown.bytes());
    const auto first = raw.receive();
    ASSERT_TRUE(first);
    EXPECT_EQ(MessageKind((*first)[0]), MessageKind::Reply);
    EXPECT_EQ(HRESULT(corvane::loadDword(first->data() + 5)), E_NOINTERFACE);

    // Each request has the host call back this side's object; instead of answering, this side sends the
    // next request, so the host serves each inside the wait of the one before.
    std::optional<HRESULT> refused;
    int depth = 0;
    for (; depth < 20000 && !refused; ++depth) {
        corvane::remote::WireWriter request;
        corvane::remote::writeInvokeRequest(request, handle, kCallBack, DISPATCH_METHOD, params, objects);
        raw.send(MessageKind::Invoke, DWORD(100 + depth), request.bytes());
        const auto body = raw.receive();
        if (!body)
            break;
        if (MessageKind((*body)[0]) == MessageKind::Reply)
            refused = HRESULT(corvane::loadDword(body->data() + 5));
    }
    EXPECT_EQ(refused, RPC_E_CALL_REJECTED) << "after " << depth << " nested requests";
    EXPECT_LE(depth, corvane::remote::kMaxNesting + 1);
    EXPECT_TRUE(alive(host.pid()));
}

long residentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

TEST_F(UnrulyPeerTest, RepliesNobodyAskedForAreDropped) {
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer sets freed memory aside for a while (its quarantine), which would count here as
    // memory the host keeps: the host runs without it, so that its growth is what it really holds.
    const char* options = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(options ? options : "") + ":quarantine_size_mb=0").c_str(), 1);
#endif
    PeerHost host;
    ASSERT_EQ(host.command("register Lean"), "ok");
    const long before = residentKilobytes(host.pid());
    RawConnection raw(host.pid());
    const std::vector<BYTE> large(corvane::remote::kMaxBodyLength - corvane::remote::kBodyPrefixLength);
    for (DWORD call = 1; call <= 5; ++call)
        raw.send(MessageKind::Reply, 5000 + call, large);
    // Once the host answers this, it has taken in every reply before.
    raw.send(MessageKind::Enumerate, 1, {});
    ASSERT_TRUE(raw.receive(5000));
    EXPECT_LT(residentKilobytes(host.pid()) - before, 64 * 1024) << "kilobytes grown";
}

// A peer whose answer to GetObject, lending an object, comes after the lookup wait: the asker no longer
// wants it and gives the object back at once, so the lender does not keep it until the connection closes.
TEST_F(UnrulyPeerTest, AnObjectLentInAnAnswerThatCameTooLateIsGivenBack) {
    std::string path;
    const int listener = listenAs(999998, path);
    constexpr DWORD kLentHandle = 7;
    std::atomic<bool> answered{false}, givenBack{false};
    std::thread lender([&] {
        pollfd ready{listener, POLLIN, 0};
        if (::poll(&ready, 1, 5000) <= 0)
            return;
        RawConnection raw(Accepted{::accept(listener, nullptr, nullptr)});
        const auto request = raw.receive(5000);
        if (!request || (*request)[0] != BYTE(MessageKind::GetObject))
            return;
        std::this_thread::sleep_for(corvane::remote::kLookupWait + 300ms);
        corvane::remote::WireWriter answer;
        answer.dword(DWORD(S_OK));
        answer.byte(BYTE(corvane::remote::ObjectTag::Senders));
        answer.dword(kLentHandle);
        raw.send(MessageKind::Reply, corvane::loadDword(request->data() + 1), answer.bytes());
        answered = true;
        while (const auto body = raw.receive(3000))
            if ((*body)[0] == BYTE(MessageKind::Release) &&
                corvane::loadDword(body->data() + 5) == kLentHandle)
                givenBack = true;
    });
    ComPtr<IUnknown> object;
    EXPECT_EQ(runningObjects()->GetObject(itemMoniker(u"Late").get(), object.put()), MK_E_UNAVAILABLE);
    for (int i = 0; i < 200 && !givenBack; ++i)
        corvane::serveRemoteCalls(20);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(givenBack);
    lender.join();
    ::close(listener);
    ::unlink(path.c_str());
}

} // namespace
