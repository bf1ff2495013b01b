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

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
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

// A socket listening in the folder as the process `pid` would, found by every lookup; it queues up to
// `backlog` connections before it is accepting them.
int listenAs(pid_t pid, std::string& path, int backlog = 16) {
    path = *corvane::remote::socketFolder() + "/" + std::to_string(pid) + ".sock";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::unlink(path.c_str());
    EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(listener, backlog), 0);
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

// An Invoke of CallBack(this side's object, kLive) on the lent object `handle`: the lender is to call this
// side back.
std::vector<BYTE> callBackRequest(DWORD handle) {
    SendersObject objects;
    VARIANT arguments[2]; // last first: the member, then this side's object
    arguments[0].vt = VT_I4;
    arguments[0].lVal = kLive;
    arguments[1].vt = VT_DISPATCH;
    arguments[1].pdispVal = nullptr;
    const DISPPARAMS params{arguments, nullptr, 2, 0};
    corvane::remote::WireWriter request;
    corvane::remote::writeInvokeRequest(request, handle, kCallBack, DISPATCH_METHOD, params, objects);
    return std::move(request.bytes());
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

    // An Invoke on a handle the host never lent is refused before its arguments are read: no proxy of
    // this side's object is made (and released) for it.
    raw.send(MessageKind::Invoke, 1, callBackRequest(handle + 0x7777));
    const auto first = raw.receive();
    ASSERT_TRUE(first);
    EXPECT_EQ(MessageKind((*first)[0]), MessageKind::Reply);
    EXPECT_EQ(HRESULT(corvane::loadDword(first->data() + 5)), E_NOINTERFACE);

    // Each request has the host call back this side's object; instead of answering, this side sends the
    // next request, so the host serves each inside the wait of the one before.
    std::optional<HRESULT> refused;
    int depth = 0;
    for (; depth < 20000 && !refused; ++depth) {
        raw.send(MessageKind::Invoke, DWORD(100 + depth), callBackRequest(handle));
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

// Only a process known to be gone runs nothing: one that cannot be asked at all (its queue of connections
// full, or no socket folder to look in) leaves every lookup open, as one that does not answer does. A
// socket nobody listens on any more is a gone process's, and its file goes.
TEST_F(UnrulyPeerTest, APeerThatCannotBeAskedLeavesLookupsIncompleteAndOnlyAGoneOneCountsAsNothing) {
    namespace fs = std::filesystem;
    PeerHost alive;
    ASSERT_EQ(alive.command("register Alive"), "ok");
    const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
    const fs::path elsewhere = fs::path(std::getenv("TMPDIR")) / "elsewhere";
    const fs::path planted = fs::path(std::getenv("TMPDIR")) / "planted";
    fs::create_directories(elsewhere);
    fs::create_directories(planted);
    fs::create_directory_symlink(elsewhere, planted / "corvane");
    // A socket whose queue holds one connection at most, and holds one.
    std::string full;
    const int queue = listenAs(999997, full, 0);
    int queued = -1;
    ASSERT_EQ(corvane::remote::connectTo(*corvane::remote::socketFolder(), 999997, queued),
              corvane::remote::ConnectResult::Connected);

    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool aliveFound;
    };
    const Case cases[] = {
        {"a full queue", [] {}, true},
        {"a socket folder another planted", [&] { setenv("XDG_RUNTIME_DIR", planted.c_str(), 1); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        EXPECT_EQ(lists(u"!Alive", S_FALSE), c.aliveFound);
        EXPECT_EQ(runningObjects()->IsRunning(itemMoniker(u"Missing").get()), RPC_E_TIMEOUT);
        EXPECT_EQ(runningObjects()->IsRunning(itemMoniker(u"Alive").get()),
                  c.aliveFound ? S_OK : RPC_E_TIMEOUT);
    }
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

    ::close(queued);
    ::close(queue); // nobody listens there any more: a gone process
    EXPECT_TRUE(fs::exists(full));
    EXPECT_TRUE(lists(u"!Alive", S_OK));
    EXPECT_EQ(runningObjects()->IsRunning(itemMoniker(u"Missing").get()), S_FALSE);
    EXPECT_FALSE(fs::exists(full));
}

// Many processes that enumerate the table at the same moment, each connecting to all the others at once:
// each list is whole, or says it is not.
TEST_F(UnrulyPeerTest, ProcessesEnumeratingTogetherNeverCallAShortListWhole) {
    constexpr int kProcesses = 30;
    std::vector<std::unique_ptr<PeerHost>> hosts;
    for (int i = 0; i < kProcesses; ++i) {
        hosts.push_back(std::make_unique<PeerHost>());
        ASSERT_EQ(hosts.back()->command("register Name" + std::to_string(i)), "ok");
    }
    for (int round = 0; round < 3; ++round) {
        for (auto& host : hosts)
            host->send("enumerate");
        int whole = 0;
        for (int i = 0; i < kProcesses; ++i) {
            std::istringstream answer(hosts[size_t(i)]->readLine());
            std::string word, code;
            answer >> word >> code;
            ASSERT_EQ(word, "listed");
            int names = 0;
            while (answer >> word)
                ++names;
            if (code == "00000000") {
                EXPECT_EQ(names, kProcesses) << "process " << i << " called a short list whole";
                ++whole;
            } else {
                EXPECT_EQ(code, "00000001") << "process " << i; // S_FALSE: some process did not answer
            }
        }
        EXPECT_GT(whole, 0) << "round " << round;
    }
}

// A lookup that serves a request while it waits (a peer calling this process back) does not wait past its
// own deadline for what that request calls: here the caller itself, which never answers the call back.
TEST_F(UnrulyPeerTest, ALookupBoundsTheCallsOfTheRequestsItServesWhileItWaits) {
    PeerHost stopped; // makes the lookup wait its whole half second
    ASSERT_EQ(stopped.command("register Stopped"), "ok");
    ASSERT_EQ(::kill(stopped.pid(), SIGSTOP), 0);
    ComPtr<IDispatch> local = ComPtr<IDispatch>::attach(makePeerObject());
    DWORD cookie = 0;
    ASSERT_EQ(runningObjects()->Register(0, local.get(), itemMoniker(u"Local").get(), &cookie), S_OK);
    corvane::remote::setObjectCallWaitForTesting(5s);

    std::atomic<int> stage{0};
    std::thread caller([&] {
        RawConnection raw(::getpid());
        const DWORD handle = lentHandle(raw, u"Local");
        stage = 1;
        while (stage != 2)
            std::this_thread::sleep_for(5ms);
        std::this_thread::sleep_for(100ms);
        // The object's process is to call this side back, which never answers.
        raw.send(MessageKind::Invoke, 1, callBackRequest(handle));
        // The call back comes, and then the request's answer, once the call back was given up.
        while (const auto body = raw.receive(8000))
            if (MessageKind((*body)[0]) == MessageKind::Reply && corvane::loadDword(body->data() + 1) == 1)
                break;
        stage = 3;
    });
    while (stage != 1)
        corvane::serveRemoteCalls(10);
    stage = 2;
    const auto start = Clock::now();
    EXPECT_EQ(runningObjects()->IsRunning(itemMoniker(u"Missing").get()), RPC_E_TIMEOUT);
    EXPECT_LT(since(start), kLookupLimit);
    for (int i = 0; i < 500 && stage != 3; ++i)
        corvane::serveRemoteCalls(10);
    caller.join();
    runningObjects()->Revoke(cookie);
    ::kill(stopped.pid(), SIGCONT);
}

// Writes requests to a host as fast as it takes them and reads nothing, until the host drops it.
class Flood {
public:
    explicit Flood(pid_t host) {
        EXPECT_EQ(corvane::remote::connectTo(*corvane::remote::socketFolder(), host, socket_),
                  corvane::remote::ConnectResult::Connected);
        thread_ = std::thread([this] {
            std::vector<BYTE> requests;
            for (DWORD call = 1; call <= 1000; ++call) {
                const auto one = corvane::remote::frame(MessageKind::Enumerate, call, {});
                requests.insert(requests.end(), one.begin(), one.end());
            }
            size_t at = 0;
            while (!stop_) {
                const ssize_t n = ::send(socket_, requests.data() + at, requests.size() - at, MSG_NOSIGNAL);
                if (n > 0) {
                    at = (at + size_t(n)) % requests.size();
                    continue;
                }
                if (n < 0 && errno != EAGAIN)
                    break; // dropped
                pollfd room{socket_, POLLOUT, 0};
                ::poll(&room, 1, 20);
            }
            dropped_ = !stop_;
        });
    }
    ~Flood() {
        stop_ = true;
        thread_.join();
        ::close(socket_);
    }
    bool dropped() const { return dropped_; }

private:
    int socket_ = -1;
    std::atomic<bool> stop_{false}, dropped_{false};
    std::thread thread_;
};

// A peer that floods a host with requests and never reads the answers: the host goes on answering the
// others at once, drops the flooding connection, and keeps no memory of it.
TEST_F(UnrulyPeerTest, APeerThatFloodsRequestsAndReadsNothingIsDroppedWithItsMemory) {
    PeerHost host;
    ASSERT_EQ(host.command("register Steady"), "ok");
    const long before = residentKilobytes(host.pid());
    std::vector<std::unique_ptr<Flood>> floods;
    for (int i = 0; i < 3; ++i)
        floods.push_back(std::make_unique<Flood>(host.pid()));
    int answered = 0;
    for (int i = 0; i < 20; ++i) {
        const auto start = Clock::now();
        const HRESULT hr = runningObjects()->IsRunning(itemMoniker(u"Steady").get());
        answered += hr == S_OK;
        EXPECT_LT(since(start), kLookupLimit) << "lookup " << i;
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(answered, 20);
    for (int i = 0;
         i < 100 && !std::all_of(floods.begin(), floods.end(), [](auto& f) { return f->dropped(); }); ++i)
        std::this_thread::sleep_for(50ms);
    for (auto& flood : floods)
        EXPECT_TRUE(flood->dropped());
    EXPECT_EQ(runningObjects()->IsRunning(itemMoniker(u"Steady").get()), S_OK);
    EXPECT_LT(residentKilobytes(host.pid()) - before, 16 * 1024) << "kilobytes grown";
}

// Processor time a process has used, in clock ticks.
long cpuTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            user = std::stol(field);
        if (i == 15)
            system = std::stol(field);
    }
    return user + system;
}

// Processes that open connection after connection to a host whose descriptors then run out: the host
// neither spins nor turns the others away.
TEST_F(UnrulyPeerTest, AConnectionFloodNeitherSpinsTheHostNorTurnsOthersAway) {
    PeerHost host;
    ASSERT_EQ(host.command("register Steady"), "ok");
    // Room for a few connections beyond what the host has open now.
    const auto open =
        std::distance(std::filesystem::directory_iterator("/proc/" + std::to_string(host.pid()) + "/fd"),
                      std::filesystem::directory_iterator());
    const rlimit few{rlim_t(open + 8), rlim_t(open + 8)};
    ASSERT_EQ(::prlimit(host.pid(), RLIMIT_NOFILE, &few, nullptr), 0);
    // Flooding processes, each holding its connections open without a word.
    std::vector<pid_t> flooders;
    for (int i = 0; i < 4; ++i) {
        const pid_t child = ::fork();
        if (child == 0) {
            std::vector<int> held;
            for (int c = 0; c < 40; ++c) {
                int socket = -1;
                corvane::remote::connectTo(*corvane::remote::socketFolder(), host.pid(), socket);
                held.push_back(socket);
                ::usleep(2000);
            }
            ::pause();
            ::_exit(0);
        }
        flooders.push_back(child);
    }
    std::this_thread::sleep_for(500ms);
    const long ticks = cpuTicks(host.pid());
    int answered = 0;
    for (int i = 0; i < 10; ++i) {
        answered += runningObjects()->IsRunning(itemMoniker(u"Steady").get()) == S_OK;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(answered, 10);
    EXPECT_LT(cpuTicks(host.pid()) - ticks, ::sysconf(_SC_CLK_TCK) / 2) << "the host spent half its time";
    for (const pid_t child : flooders) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
}

} // namespace
