// Writes slapd's configuration and data, loads the data with slapadd, starts slapd and waits until it
// accepts connections; stops it by its pid.
#include "corvane/ldaptesting/private_slapd.h"

#include "corvane/x509testing/command.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// POSIX leaves it to the program to declare this; it is handed to posix_spawn so that slapd gets
// the test's environment.
extern char** environ;

namespace corvane::ldaptesting {

using corvane::x509testing::runCommand;

namespace {

// An empty TMPDIR counts as unset; otherwise the work folder would be made at the root of the file
// system.
std::string TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// A completed connect is proof enough that someone listens on the port, so nothing is sent.
bool Accepts(int port) {
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    return connected;
}

// The module folder comes from a script's output, and its line end would otherwise break the
// modulepath line in the configuration.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The order of the lines matters to slapd: schemas, modules and TLS files are global and come
// before the database line, and what follows that line belongs to the database.
std::string Configuration(const std::string& workdir, const std::string& modules,
                          const SlapdOptions& options) {
    std::string conf;
    for (const char* schema : {"core", "cosine", "inetorgperson"})
        conf += std::string("include /etc/ldap/schema/") + schema + ".schema\n";
    conf += "modulepath " + modules + "\nmoduleload back_mdb\n";
    conf += "pidfile " + workdir + "/slapd.pid\nargsfile " + workdir + "/slapd.args\n";
    if (options.tls)
        conf += "TLSCertificateFile " + options.tls->certificateFile + "\nTLSCertificateKeyFile " +
                options.tls->keyFile + "\n";
    // The size limit is 10 MiB, 10 x 1024 x 1024 bytes, which bounds how much data a test can
    // load.
    conf += "database mdb\nmaxsize 10485760\n";
    conf += std::string("suffix \"") + PrivateSlapd::kSuffix + "\"\n";
    conf += "directory " + workdir + "/db\n";
    conf += "access to * by * read\n";
    if (options.demandTls)
        conf += "security tls=1\n";
    return conf;
}

// The suffix entry comes first because slapadd needs a parent before its children. The blank line
// after it ends the entry, so the caller's LDIF must start with a dn line of its own.
std::string Data(const SlapdOptions& options) {
    return std::string("dn: ") + PrivateSlapd::kSuffix +
           "\nobjectClass: dcObject\nobjectClass: organization\no: Corvane test\ndc: corvane\n\n" +
           options.ldif;
}

} // namespace

std::optional<TlsIdentity> makeServerIdentity(const std::string& folder, const std::string& name,
                                              std::string* error) {
    TlsIdentity identity{folder + "/" + name + ".pem", folder + "/" + name + ".key"};
    // -nodes leaves the key without a passphrase, so slapd can start unattended. The address is
    // also given as a subjectAltName, where TLS clients look when they connect to an IP address.
    const auto made = runCommand({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                                  identity.keyFile, "-out", identity.certificateFile, "-days", "2", "-subj",
                                  "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    if (made.exitCode != 0) {
        *error = "openssl could not make a certificate: " + made.output;
        return std::nullopt;
    }
    return identity;
}

// Binds to port 0, which makes the kernel pick a free port, reads the choice back with getsockname
// and closes the socket. The port is not reserved after that, and the result is 0 when either call
// fails.
int unusedLoopbackPort() {
    const int holder = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(holder);
    return port;
}

std::unique_ptr<PrivateSlapd> PrivateSlapd::Start(const SlapdOptions& options, std::string* error) {
    if (access(CORVANE_SLAPD, X_OK) != 0 || access(CORVANE_SLAPADD, X_OK) != 0) {
        *error = std::string("slapd or slapadd is missing (") + CORVANE_SLAPD + "): install slapd";
        return nullptr;
    }
    const auto modules = runCommand({CORVANE_SLAPD_MODULE_DIR_SCRIPT});
    if (modules.exitCode != 0) {
        *error = modules.output;
        return nullptr;
    }
    // mkdtemp replaces the six X characters in place, so `workdir` holds the real folder name from
    // here on.
    std::string workdir = TempFolder() + "/slapd-XXXXXX";
    if (!mkdtemp(workdir.data())) {
        *error = std::string("cannot make a folder for slapd: ") + std::strerror(errno);
        return nullptr;
    }
    // The mdb backend does not make its own directory, so it has to exist before slapadd runs.
    std::filesystem::create_directory(workdir + "/db");
    const std::string conf = workdir + "/slapd.conf";
    std::ofstream(conf) << Configuration(workdir, Trimmed(modules.output), options);
    std::ofstream(workdir + "/data.ldif") << Data(options);
    // The data is loaded before slapd starts, while no other process has the database open.
    const auto loaded = runCommand({CORVANE_SLAPADD, "-q", "-f", conf, "-l", workdir + "/data.ldif"});
    if (loaded.exitCode != 0) {
        *error = "slapadd refused the data: " + loaded.output;
        return nullptr;
    }

    // A port that is taken between asking and binding makes slapd end at once; then new ports are tried.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int port = unusedLoopbackPort();
        // Without TLS the port stays 0, which below means no ldaps address, no second probe and an
        // empty SecureServer.
        const int securePort = options.tls ? unusedLoopbackPort() : 0;
        std::string urls = "ldap://127.0.0.1:" + std::to_string(port) + "/";
        if (securePort)
            urls += " ldaps://127.0.0.1:" + std::to_string(securePort) + "/";
        // The -d option, even at level 0, keeps slapd in the foreground, so the pid from
        // posix_spawn remains that of the server.
        std::vector<std::string> arguments = {CORVANE_SLAPD, "-d", "0", "-f", conf, "-h", urls};
        std::vector<char*> argv;
        // The pointers lead into the strings of `arguments`, which must not change until the spawn
        // is done.
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string log = workdir + "/slapd.log";
        // Opened for appending, so the log keeps what earlier attempts wrote; stderr then joins
        // stdout in it.
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // posix_spawn returns the error number itself, so strerror gets that value and not errno.
        if (spawned != 0) {
            *error = std::string("cannot start slapd: ") + std::strerror(spawned);
            return nullptr;
        }
        // From here the object owns the process: when an attempt runs out of time, leaving the
        // loop body destroys it, and its destructor stops slapd before the next attempt.
        std::unique_ptr<PrivateSlapd> slapd(new PrivateSlapd(pid, port, securePort, workdir));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            // With TLS both ports must answer, since a caller may use either as soon as Start
            // returns.
            if (Accepts(port) && (!securePort || Accepts(securePort)))
                return slapd;
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                // waitpid has already collected the ended process, so its pid may be given to
                // another one. The -1 keeps the destructor from signalling it.
                slapd->m_pid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        *error = "slapd did not start; see " + log;
    }
    // Reached after five attempts of at most about ten seconds each. A later attempt that succeeds
    // leaves an earlier message in *error, so callers go by the pointer, not by the text.
    return nullptr;
}

PrivateSlapd::PrivateSlapd(pid_t pid, int port, int securePort, std::string workdir)
    : m_pid(pid), m_port(port), m_securePort(securePort), m_workdir(std::move(workdir)) {}

// Waiting after SIGTERM blocks until slapd has ended, so it leaves no zombie, and its ports and
// database are no longer in use afterwards.
PrivateSlapd::~PrivateSlapd() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}

std::string PrivateSlapd::Server() const {
    return "127.0.0.1:" + std::to_string(m_port);
}

std::string PrivateSlapd::SecureServer() const {
    return m_securePort ? "ldaps://127.0.0.1:" + std::to_string(m_securePort) : std::string();
}

} // namespace corvane::ldaptesting
