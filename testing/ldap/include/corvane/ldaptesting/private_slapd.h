// A slapd of the test's own: its configuration (the core, cosine and inetOrgPerson schemas, one mdb
// database), its data loaded with slapadd and its database in a new folder under the test's temp folder,
// listening on 127.0.0.1 only (ldap:// and, with a TLS identity, ldaps://). It runs in the foreground and is
// stopped by its pid (SIGTERM, then waited for).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

namespace corvane::ldaptesting {

// A certificate and its key, as PEM files.
struct TlsIdentity {
    std::string certificateFile;
    std::string keyFile;
};

// A self-signed certificate for 127.0.0.1 made by the `openssl` command in `folder`; nothing when the
// command fails (*error says why).
std::optional<TlsIdentity> makeServerIdentity(const std::string& folder, const std::string& name,
                                              std::string* error);

struct SlapdOptions {
    // Entries below the suffix, as LDIF; the suffix entry itself is made.
    std::string ldif;
    // With an identity slapd offers StartTLS and listens on ldaps:// too.
    std::optional<TlsIdentity> tls;
    // The database answers only over TLS.
    bool demandTls = false;
};

class PrivateSlapd {
public:
    static constexpr const char* kSuffix = "dc=corvane,dc=test";

    // Null with *error saying why (slapd or its module missing, the data refused, slapd not starting).
    static std::unique_ptr<PrivateSlapd> Start(const SlapdOptions& options, std::string* error);
    ~PrivateSlapd();
    PrivateSlapd(const PrivateSlapd&) = delete;
    PrivateSlapd& operator=(const PrivateSlapd&) = delete;

    pid_t Pid() const { return m_pid; }
    // "127.0.0.1:port" of ldap://, and "ldaps://127.0.0.1:port" (empty without TLS).
    std::string Server() const;
    std::string SecureServer() const;
    int Port() const { return m_port; }

private:
    PrivateSlapd(pid_t pid, int port, int securePort, std::string workdir);

    pid_t m_pid;
    int m_port;
    int m_securePort;
    std::string m_workdir;
};

// A loopback port on which nothing listens (at the moment it is asked for).
int unusedLoopbackPort();

} // namespace corvane::ldaptesting
