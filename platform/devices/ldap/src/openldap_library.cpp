/*
 * Keeps one libldap connection and at most one search result, and answers the caller's questions
 * from that result. Connect builds a URI, sets the options, secures the link and binds; after that
 * each search goes through SearchOnce, which frees the old result before storing a new one.
 * FillSearchDN and CreateUser copy what they need out of the kept result, so what they return
 * outlives the next search and Disconnect. Without a connection, searches fail with
 * LDAP_SERVER_DOWN and the readers find nothing.
 */
#include "openldap_library.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kNetworkSeconds = 10;
constexpr const char* kSecurePrefix = "ldaps://";
constexpr int kSecurePort = 636;

// A colon inside brackets belongs to an IPv6 address: "[::1]" has no port, while "[::1]:389" has
// one because its last colon follows the bracket.
bool HasPort(const std::string& host) {
    const size_t bracket = host.rfind(']');
    const size_t colon = host.rfind(':');
    return colon != std::string::npos && (bracket == std::string::npos || colon > bracket);
}

// The URI of a server text, and whether TLS starts with the connection.
std::string ServerUri(std::string host, int port, bool* secure) {
    *secure = host.compare(0, std::strlen(kSecurePrefix), kSecurePrefix) == 0;
    if (*secure) {
        host.erase(0, std::strlen(kSecurePrefix));
        port = kSecurePort;
    }
    // Slashes go before the port is added; "host/" would otherwise become "host/:389".
    while (!host.empty() && host.back() == '/')
        host.pop_back();
    if (!HasPort(host))
        host += ":" + std::to_string(port);
    return (*secure ? kSecurePrefix : "ldap://") + host;
}

timeval Seconds(int seconds) {
    return timeval{seconds, 0};
}

} // namespace

OpenLdapLibrary::~OpenLdapLibrary() {
    Disconnect();
}

int OpenLdapLibrary::Connect(const char* host, int port, const char*, const char*) {
    Disconnect();
    if (!host || !*host)
        return LDAP_PARAM_ERROR;
    bool secure = false;
    const std::string uri = ServerUri(host, port, &secure);
    int rc = ldap_initialize(&m_ld, uri.c_str());
    if (rc != LDAP_SUCCESS)
        return rc;
    const int version = LDAP_VERSION3;
    const timeval network = Seconds(kNetworkSeconds);
    const int demand = LDAP_OPT_X_TLS_DEMAND;
    const int newContext = 0;
    ldap_set_option(m_ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    ldap_set_option(m_ld, LDAP_OPT_NETWORK_TIMEOUT, &network);
    ldap_set_option(m_ld, LDAP_OPT_TIMEOUT, &network);
    // Referrals stay off, so libldap does not go on to other servers that an answer names.
    ldap_set_option(m_ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    ldap_set_option(m_ld, LDAP_OPT_X_TLS_REQUIRE_CERT, &demand);
    // libldap reads its environment once per process; the authorities named now are the ones that count.
    if (const char* authorities = std::getenv("LDAPTLS_CACERT"); authorities && *authorities)
        ldap_set_option(m_ld, LDAP_OPT_X_TLS_CACERTFILE, authorities);
    // This comes after the other TLS options because the new context is built from the settings
    // made so far; options set later would not reach it. Zero asks for a client context.
    ldap_set_option(m_ld, LDAP_OPT_X_TLS_NEWCTX, &newContext);
    if (!secure) {
        // A refusal is the server's answer (a positive result) and leaves the connection usable in the
        // clear; a local failure (negative: no connection, a failed handshake) ends the attempt.
        rc = ldap_start_tls_s(m_ld, nullptr, nullptr);
        // Only negative codes stop here. A positive one falls through to the bind, whose result
        // then replaces it in rc.
        if (rc < 0) {
            Disconnect();
            return rc;
        }
    }
    // An empty name with empty credentials makes the simple bind anonymous; the user and password
    // parameters are ignored.
    berval anonymous{0, nullptr};
    rc = ldap_sasl_bind_s(m_ld, "", LDAP_SASL_SIMPLE, &anonymous, nullptr, nullptr, nullptr);
    // Dropping the handle after a failed bind keeps m_ld non-null only while a bound connection
    // exists.
    if (rc != LDAP_SUCCESS)
        Disconnect();
    return rc;
}

// Frees the result before the connection it came from, and both pointers end up null, so repeated
// calls, a call before Connect and the destructor's call do nothing more.
void OpenLdapLibrary::Disconnect() {
    DropResult();
    if (m_ld)
        ldap_unbind_ext_s(m_ld, nullptr, nullptr);
    m_ld = nullptr;
}

void OpenLdapLibrary::DropResult() {
    if (m_result)
        ldap_msgfree(m_result);
    m_result = nullptr;
}

int OpenLdapLibrary::SearchOnce(const char* base, int scope, const char* filter,
                                const char* const* attributes, int timeLimit) {
    DropResult();
    if (!m_ld)
        return LDAP_SERVER_DOWN;
    timeval limit = Seconds(timeLimit);
    const int rc = ldap_search_ext_s(m_ld, base, scope, filter, const_cast<char**>(attributes), 0, nullptr,
                                     nullptr, &limit, LDAP_NO_LIMIT, &m_result);
    // libldap may hand back a result along with an error code, so it is freed here. At the size
    // limit the entries received so far are kept and reported as success.
    if (rc != LDAP_SUCCESS && rc != LDAP_SIZELIMIT_EXCEEDED)
        DropResult();
    return rc == LDAP_SIZELIMIT_EXCEEDED && m_result ? LDAP_SUCCESS : rc;
}

// Reads the server's root entry through SearchOnce, which costs the kept result. The values are
// copied into strings before it is dropped; any failure gives an empty list.
std::vector<std::string> OpenLdapLibrary::NamingContexts(int timeLimit) {
    std::vector<std::string> contexts;
    const char* wanted[] = {"namingContexts", nullptr};
    if (SearchOnce("", LDAP_SCOPE_BASE, "(objectClass=*)", wanted, timeLimit) != LDAP_SUCCESS)
        return contexts;
    if (LDAPMessage* root = ldap_first_entry(m_ld, m_result)) {
        if (berval** values = ldap_get_values_len(m_ld, root, "namingContexts")) {
            for (berval** value = values; *value; ++value)
                contexts.emplace_back((*value)->bv_val, (*value)->bv_len);
            ldap_value_free_len(values);
        }
    }
    DropResult();
    return contexts;
}

int OpenLdapLibrary::EntryCount() const {
    return m_ld && m_result ? ldap_count_entries(m_ld, m_result) : 0;
}

int OpenLdapLibrary::Search(const char* base, int scope, const char* filter, const char* const* attributes,
                            int timeLimit) {
    const char* root = base ? base : "";
    int rc = SearchOnce(root, scope, filter, attributes, timeLimit);
    // Only an empty base that the server does not know leads to the fallback; a named base returns
    // its own error.
    if (rc != LDAP_NO_SUCH_OBJECT || *root)
        return rc;
    // No entry at the root: each naming context the server announces, until one has a match.
    for (const std::string& context : NamingContexts(timeLimit)) {
        rc = SearchOnce(context.c_str(), scope, filter, attributes, timeLimit);
        if (rc == LDAP_SUCCESS && EntryCount() > 0)
            break;
    }
    // This is the code of the last search made. If no context matched it can be success with zero
    // entries, and if none was announced it is still LDAP_NO_SUCH_OBJECT.
    return rc;
}

int OpenLdapLibrary::FillSearchDN(char*** names) {
    if (!names)
        return 0;
    *names = nullptr;
    const int count = EntryCount();
    if (count <= 0)
        return 0;
    std::vector<std::string> found;
    for (LDAPMessage* entry = ldap_first_entry(m_ld, m_result); entry; entry = ldap_next_entry(m_ld, entry)) {
        if (char* dn = ldap_get_dn(m_ld, entry)) {
            found.emplace_back(dn);
            ldap_memfree(dn);
        }
    }
    // The array is sized by the names actually read, which can be fewer than the entries counted
    // when ldap_get_dn fails for one.
    if (found.empty())
        return 0;
    *names = new char*[found.size()];
    for (size_t i = 0; i < found.size(); ++i) {
        (*names)[i] = new char[found[i].size() + 1];
        std::memcpy((*names)[i], found[i].c_str(), found[i].size() + 1);
    }
    return int(found.size());
}

int OpenLdapLibrary::SearchByDN(const char* dn, int timeLimit) {
    if (!dn)
        return LDAP_PARAM_ERROR;
    return SearchOnce(dn, LDAP_SCOPE_BASE, "(objectClass=*)", nullptr, timeLimit);
}

CLDAPUser* OpenLdapLibrary::CreateUser() {
    LDAPMessage* entry = m_ld && m_result ? ldap_first_entry(m_ld, m_result) : nullptr;
    if (!entry)
        return nullptr;
    std::vector<CLDAPAttribute> attributes;
    BerElement* position = nullptr;
    for (char* name = ldap_first_attribute(m_ld, entry, &position); name;
         name = ldap_next_attribute(m_ld, entry, position)) {
        std::vector<std::vector<BYTE>> values;
        if (berval** found = ldap_get_values_len(m_ld, entry, name)) {
            for (berval** value = found; *value; ++value) {
                const auto* bytes = reinterpret_cast<const BYTE*>((*value)->bv_val);
                // Copied by length, since binary values such as certificates may contain zero
                // bytes.
                values.emplace_back(bytes, bytes + (*value)->bv_len);
            }
            ldap_value_free_len(found);
        }
        attributes.emplace_back(name, std::move(values));
        ldap_memfree(name);
    }
    // The zero leaves the underlying buffer alone: it belongs to the message, which DropResult
    // frees later.
    if (position)
        ber_free(position, 0);
    return new CLDAPUser(std::move(attributes));
}

std::string LdapEqualityFilter(std::string_view attribute, std::string_view utf8Value) {
    // The cast only satisfies berval's field type; the value is read, and the escaped text goes to
    // a new buffer freed below.
    berval value{utf8Value.size(), const_cast<char*>(utf8Value.data())};
    berval escaped{0, nullptr};
    if (ldap_bv2escaped_filter_value(&value, &escaped) != 0)
        return {};
    std::string filter =
        "(" + std::string(attribute) + "=" + std::string(escaped.bv_val, escaped.bv_len) + ")";
    ber_memfree(escaped.bv_val);
    return filter;
}
