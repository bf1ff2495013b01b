// Starts the pcscd sandbox program, talks to it over its control socket, and stops pcscd by its pid.
#include "corvane/vcard/private_pcscd.h"

#include <PCSC/winscard.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace corvane::vcard {

namespace {

// Slot n is reached at this port plus n, so slot 0 is at 35963 and slot 1 at 35964.
constexpr int kFirstVpcdPort = 35963;

// Every failure (a timeout, an error, or the other end closed) comes back as a text starting with
// "error". That matches neither the "pid " nor the "ok" the callers look for, so they need no
// separate failure path and can hand the text on as their message.
std::string Receive(int control, int* attached, std::chrono::milliseconds timeout) {
    // SO_RCVTIMEO takes seconds and microseconds: 1500 ms becomes 1 s and 500000 µs.
    timeval limit{static_cast<time_t>(timeout.count() / 1000),
                  static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
    setsockopt(control, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    char text[512] = {};
    iovec part{text, sizeof text - 1};
    alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = space;
    message.msg_controllen = sizeof space;
    // The flag sets close-on-exec on a descriptor as it arrives, so that programs spawned later do
    // not inherit it.
    const ssize_t got = recvmsg(control, &message, MSG_CMSG_CLOEXEC);
    if (got <= 0)
        return "error the pcscd sandbox did not answer";
    // A caller that passes a pointer gets -1 when the answer carries no descriptor, so an "ok"
    // text alone is not taken for a connection.
    if (attached) {
        *attached = -1;
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS)
                std::memcpy(attached, CMSG_DATA(header), sizeof(int));
        }
    }
    return std::string(text, static_cast<size_t>(got));
}

// An empty TMPDIR counts as unset.
std::string TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

} // namespace

// The text must equal the reader name pcscd reports, since WaitForCard looks the reader up by it.
// The fixed "0" leaves room for one digit: slot 1 gives "Virtual PCD 00 01".
std::string PrivatePcscd::SlotName(int slot) {
    return "Virtual PCD 00 0" + std::to_string(slot);
}

// Each failure returns null with the reason in `*error`, which is written without a check and so
// must not be null.
std::unique_ptr<PrivatePcscd> PrivatePcscd::Start(bool virtualReader, std::string* error) {
    // libpcsclite keeps the first socket name it sees, so every daemon of this process uses the same folder.
    // (The sandbox answers with the socket it ends up using.)
    const std::string workdir = TempFolder() + "/pcscd-" + std::to_string(getpid());
    // A failed removal needs no handling of its own: if the folder is still there, the mkdir below
    // fails and reports it.
    std::error_code ignored;
    std::filesystem::remove_all(workdir, ignored);
    if (mkdir(workdir.c_str(), 0700) != 0) {
        *error = "cannot create " + workdir + ": " + std::strerror(errno);
        return nullptr;
    }

    int pair[2];
    // SOCK_SEQPACKET keeps message boundaries, so one recvmsg in Receive takes exactly one answer.
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        *error = std::string("socketpair: ") + std::strerror(errno);
        return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The sandbox gets its end of the pair as descriptor 3, its only link to this process besides
    // the arguments and the environment.
    posix_spawn_file_actions_adddup2(&actions, pair[1], 3);
    const std::string program = CORVANE_PCSCD_SANDBOX;
    std::string mode = virtualReader ? "vpcd" : "none";
    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(workdir.c_str()), mode.data(),
                          nullptr};
    pid_t sandbox = -1;
    const int spawned = posix_spawn(&sandbox, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // With this copy left open, the death of the sandbox would not show as a closed connection,
    // and Receive would sit out its whole timeout.
    close(pair[1]);
    // posix_spawn returns the error number itself, so the message uses that and not errno.
    if (spawned != 0) {
        close(pair[0]);
        *error = "cannot start " + program + ": " + std::strerror(spawned);
        return nullptr;
    }

    const std::string first = Receive(pair[0], nullptr, std::chrono::seconds(10));
    if (first.rfind("pid ", 0) != 0) {
        close(pair[0]);
        waitpid(sandbox, nullptr, 0);
        *error = first;
        return nullptr;
    }
    // In "pid 4321 socket /tmp/a", atol starts at offset 4 and stops at the blank, giving 4321; "
    // socket " is found at 8, and the path starts 8 characters later, at 16.
    const size_t socketAt = first.find(" socket ");
    if (socketAt == std::string::npos) {
        close(pair[0]);
        waitpid(sandbox, nullptr, 0);
        *error = "unexpected answer from the pcscd sandbox: " + first;
        return nullptr;
    }
    // From here on the object owns the control socket and the sandbox's pid, so the failure return
    // at the end cleans up through the destructor.
    std::unique_ptr<PrivatePcscd> daemon(
        new PrivatePcscd(sandbox, static_cast<pid_t>(std::atol(first.c_str() + 4)), pair[0], workdir));

    const std::string socketName = first.substr(socketAt + 8);
    // This is set before the wait and before any daemon is handed out, so that libpcsclite's first
    // call already finds the right socket.
    setenv("PCSCLITE_CSOCK_NAME", socketName.c_str(), 1);
    // 200 rounds of 50 ms give pcscd about 10 seconds to create its socket.
    for (int waited = 0; waited < 200; ++waited) {
        if (access(socketName.c_str(), F_OK) == 0)
            return daemon;
        if (waitpid(sandbox, nullptr, WNOHANG) == sandbox) {
            // waitpid has just reaped the sandbox, so its pid may be reused; -1 keeps the
            // destructor from signalling or waiting for it.
            daemon->m_sandbox = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    *error = "pcscd did not open its socket; see " + workdir + "/pcscd.log";
    return nullptr;
}

PrivatePcscd::PrivatePcscd(pid_t sandbox, pid_t pcscd, int control, std::string workdir)
    : m_sandbox(sandbox), m_pcscd(pcscd), m_control(control), m_workdir(std::move(workdir)) {}

// A result of 0 from the first waitpid means that the sandbox still runs, and only then is pcscd
// signalled. The last waitpid blocks until the sandbox has ended; if the first call already reaped
// it, the last one just fails.
PrivatePcscd::~PrivatePcscd() {
    // pcscd is the sandbox's child and stays unreaped while the sandbox runs, so its pid is still its own.
    if (m_sandbox > 0 && waitpid(m_sandbox, nullptr, WNOHANG) == 0)
        kill(m_pcscd, SIGTERM);
    close(m_control);
    if (m_sandbox > 0)
        waitpid(m_sandbox, nullptr, 0);
}

// Returns a connected descriptor that the caller must close, or -1. `*error` is overwritten by
// each refused attempt, so it may hold text even after success; only the return value tells.
int PrivatePcscd::ConnectSlot(int slot, std::string* error) {
    const std::string request = "connect " + std::to_string(kFirstVpcdPort + slot);
    // The virtual reader opens its port once pcscd has loaded it, which may be a moment after start.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // MSG_NOSIGNAL turns a vanished sandbox into an error return instead of a SIGPIPE that
        // would end the process.
        if (send(m_control, request.data(), request.size(), MSG_NOSIGNAL) < 0) {
            *error = std::string("the pcscd sandbox is gone: ") + std::strerror(errno);
            return -1;
        }
        int connected = -1;
        const std::string answer = Receive(m_control, &connected, std::chrono::seconds(5));
        if (answer == "ok" && connected >= 0)
            return connected;
        *error = answer;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

// Returns true once the reader's state matches `present`, and false when the time runs out or no
// PC/SC context can be had.
bool PrivatePcscd::WaitForCard(int slot, bool present, std::chrono::milliseconds timeout) {
    SCARDCONTEXT context = 0;
    if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) != SCARD_S_SUCCESS)
        return false;
    const std::string name = SlotName(slot);
    SCARD_READERSTATE state{};
    state.szReader = name.c_str();
    // With SCARD_STATE_UNAWARE the first call reports the present state at once instead of waiting
    // for a change.
    state.dwCurrentState = SCARD_STATE_UNAWARE;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool reached = false;
    while (!reached && std::chrono::steady_clock::now() < deadline) {
        // Waiting in slices of 200 ms lets the loop look at the deadline between calls; the total
        // may overrun it by about one slice.
        const LONG result = SCardGetStatusChange(context, 200, &state, 1);
        if (result == SCARD_S_SUCCESS || result == SCARD_E_TIMEOUT) {
            const bool hasCard = (state.dwEventState & SCARD_STATE_PRESENT) != 0;
            // A card that is present but mute does not count yet, unless it is in use. Waiting for
            // an empty reader needs no such test.
            const bool ready = !present || (state.dwEventState & SCARD_STATE_INUSE) != 0 ||
                               (state.dwEventState & SCARD_STATE_MUTE) == 0;
            reached = hasCard == present && ready;
            // Handing the seen state back makes the next call block until something differs from
            // it.
            state.dwCurrentState = state.dwEventState;
        } else {
            // Other errors, such as a reader name not known yet, can return at once; the pause
            // keeps the loop from spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            state.dwCurrentState = SCARD_STATE_UNAWARE;
        }
    }
    SCardReleaseContext(context);
    return reached;
}

} // namespace corvane::vcard
