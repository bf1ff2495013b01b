// Runs pcscd for one test in private mount and network namespaces: its socket and pid file land in a folder
// of the test's own, it reads only the test's reader configuration, it sees no USB reader drivers, and the
// virtual reader's ports exist only on the namespace's own loopback. The program stays beside pcscd to
// connect to those ports for the test and to reap pcscd when the test is done.
//
// usage: pcscd-sandbox WORKDIR vpcd|none   (fd 3: a SOCK_SEQPACKET control socket)
// Where root may not create namespaces (a restricted container), pcscd runs in the machine's own, provided no
// other pcscd is running; the tests that use it take turns.
// It answers "pid N socket PATH" or "error TEXT" once; then each "connect PORT" request gets "ok" with the
// connected socket attached, or "error TEXT". When the control socket closes, pcscd is stopped and reaped.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kControl = 3;
constexpr const char* kPcscdCandidates[] = {"/usr/sbin/pcscd", "/usr/local/sbin/pcscd"};
constexpr const char* kVpcdDriverCandidates[] = {"/usr/lib/pcsc/drivers/serial/libifdvpcd.so",
                                                 "/usr/local/lib/pcsc/drivers/serial/libifdvpcd.so"};
constexpr const char* kDriverFolder = "/usr/lib/pcsc/drivers";
constexpr const char* kIpcFolder = "/run/pcscd";
// The virtual reader's channel as Debian configures it: slot n listens on 35963 + n.
constexpr const char* kVpcdChannel = "0x8C7B";

void Reply(const std::string& text) {
    send(kControl, text.data(), text.size(), MSG_NOSIGNAL);
}

[[noreturn]] void Fail(const std::string& text) {
    Reply("error " + text);
    _exit(1);
}

std::string Why(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

const char* FirstExisting(const char* const* candidates, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (access(candidates[i], R_OK) == 0)
            return candidates[i];
    }
    return nullptr;
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    if (!out)
        Fail("cannot write " + path);
}

// False when the system refuses new namespaces to root (a container without the right to mount): pcscd
// then runs in the machine's own namespaces.
bool EnterNamespaces() {
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    int flags = CLONE_NEWNS | CLONE_NEWNET;
    if (uid != 0)
        flags |= CLONE_NEWUSER;
    if (unshare(flags) != 0) {
        if (uid == 0 && errno == EPERM)
            return false;
        Fail(Why("cannot create private namespaces for pcscd (needs root or user namespaces)"));
    }
    if (uid != 0) {
        WriteText("/proc/self/setgroups", "deny");
        WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
        WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        Fail(Why("cannot make the mounts private"));
    return true;
}

void BringUpLoopback() {
    const int probe = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (probe < 0 || ioctl(probe, SIOCGIFFLAGS, &request) != 0)
        Fail(Why("cannot read the loopback interface"));
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
    if (ioctl(probe, SIOCSIFFLAGS, &request) != 0)
        Fail(Why("cannot bring up the loopback interface"));
    close(probe);
}

void BindOver(const std::string& source, const std::string& target) {
    if (mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
        Fail(Why("cannot bind " + source + " over " + target));
}

// pcscd keeps its socket and pid file in a fixed folder; the test's own folder takes its place.
void PrivateIpcFolder(const std::string& run) {
    if (mkdir(kIpcFolder, 0755) != 0 && errno != EEXIST) {
        if (mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0 || mkdir(kIpcFolder, 0755) != 0)
            Fail(Why(std::string("cannot provide ") + kIpcFolder));
    }
    BindOver(run, kIpcFolder);
}

void HideUsbDrivers() {
    struct stat info {};
    if (stat(kDriverFolder, &info) == 0 && mount("tmpfs", kDriverFolder, "tmpfs", MS_RDONLY, nullptr) != 0)
        Fail(Why("cannot hide the USB reader drivers"));
}

pid_t StartPcscd(const char* pcscd, const std::string& workdir, const std::string& config) {
    const std::string log = workdir + "/pcscd.log";
    const pid_t pid = fork();
    if (pid < 0)
        Fail(Why("fork"));
    if (pid == 0) {
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        close(kControl);
        execl(pcscd, "pcscd", "--foreground", "--info", "--config", config.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

void SendSocket(int connected) {
    char text[] = "ok";
    iovec part{text, sizeof text - 1};
    alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = space;
    message.msg_controllen = sizeof space;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &connected, sizeof connected);
    sendmsg(kControl, &message, MSG_NOSIGNAL);
}

void Connect(int port) {
    const int connected = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connected < 0 || connect(connected, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        Reply(Why("error cannot connect to port " + std::to_string(port)));
    } else {
        SendSocket(connected);
    }
    if (connected >= 0)
        close(connected);
}

void Stop(pid_t pcscd) {
    kill(pcscd, SIGTERM);
    for (int waited = 0; waited < 100; ++waited) {
        if (waitpid(pcscd, nullptr, WNOHANG) == pcscd)
            return;
        usleep(50'000);
    }
    kill(pcscd, SIGKILL);
    waitpid(pcscd, nullptr, 0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        Fail("usage: pcscd-sandbox WORKDIR vpcd|none");
    const std::string workdir = argv[1];
    const bool virtualReader = std::string(argv[2]) == "vpcd";

    const char* pcscd = FirstExisting(kPcscdCandidates, std::size(kPcscdCandidates));
    if (!pcscd)
        Fail("pcscd is not installed (Debian package pcscd)");
    const char* driver = FirstExisting(kVpcdDriverCandidates, std::size(kVpcdDriverCandidates));
    if (virtualReader && !driver)
        Fail("the virtual reader driver is not installed (Debian package vsmartcard-vpcd)");

    const std::string config = workdir + "/reader.conf.d";
    if (mkdir(config.c_str(), 0700) != 0 && errno != EEXIST)
        Fail(Why("cannot create " + config));
    const bool isolated = EnterNamespaces();
    std::string socketName = std::string(kIpcFolder) + "/pcscd.comm";
    std::string driverPath = virtualReader ? driver : "";
    if (isolated) {
        const std::string run = workdir + "/run";
        if (mkdir(run.c_str(), 0700) != 0 && errno != EEXIST)
            Fail(Why("cannot create " + run));
        BringUpLoopback();
        PrivateIpcFolder(run);
        socketName = run + "/pcscd.comm";
        if (virtualReader) {
            driverPath = workdir + "/libifdvpcd.so";
            WriteText(driverPath, "");
            BindOver(driver, driverPath);
        }
        HideUsbDrivers();
    } else {
        if (access(socketName.c_str(), F_OK) == 0)
            Fail("a pcscd is already running (" + socketName + ") and private namespaces are not available");
        if (mkdir(kIpcFolder, 0755) != 0 && errno != EEXIST)
            Fail(Why(std::string("cannot create ") + kIpcFolder));
    }
    if (virtualReader)
        WriteText(config + "/vpcd",
                  "FRIENDLYNAME \"Virtual PCD\"\nDEVICENAME /dev/null:" + std::string(kVpcdChannel) +
                      "\nLIBPATH " + driverPath + "\nCHANNELID " + kVpcdChannel + "\n");

    const pid_t pid = StartPcscd(pcscd, workdir, config);
    Reply("pid " + std::to_string(pid) + " socket " + socketName);

    for (;;) {
        pollfd control{kControl, POLLIN, 0};
        const int ready = poll(&control, 1, 200);
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            Reply("error pcscd ended early; see " + workdir + "/pcscd.log");
            return 1;
        }
        if (ready <= 0)
            continue;
        char request[64] = {};
        const ssize_t got = recv(kControl, request, sizeof request - 1, 0);
        if (got <= 0)
            break;
        int port = 0;
        if (std::sscanf(request, "connect %d", &port) == 1)
            Connect(port);
        else
            Reply("error unknown request");
    }
    Stop(pid);
    return 0;
}
