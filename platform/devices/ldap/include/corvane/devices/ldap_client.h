// The directory client through which the signer's certificate is queried: an anonymous reader of an LDAP
// server, over OpenLDAP. The calls answer 0 for success, as the dialog that uses them expects.
//
// A server is "host", "host:port" (ldap://, the given port by default, upgraded with StartTLS) or
// "ldaps://host[:port]" (TLS from the start, 636 by default). The server's certificate is verified against
// the system's trusted authorities (LDAPTLS_CACERT names others); a failed handshake is a failed Connect.
// A server that refuses StartTLS is read in the clear: what it hands out is public, and the caller checks it.
//
// Only the programs that link the client (corvane_ldap_client) get a library object from
// CLDAPLibrary::New; the others link corvane_ldap_client_absent, whose New gives null.
#pragma once

#include "corvane/base/types.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CLDAPBinaryValue {
public:
    explicit CLDAPBinaryValue(std::vector<BYTE> bytes) : m_bytes(std::move(bytes)) {}
    ULONG GetValueLen() const { return ULONG(m_bytes.size()); }
    const BYTE* GetValue() const { return m_bytes.data(); }

private:
    std::vector<BYTE> m_bytes;
};

class CLDAPAttribute {
public:
    CLDAPAttribute(std::string name, std::vector<std::vector<BYTE>> values);
    const std::string& GetName() const { return m_name; }
    // Value `index`, or null past the last.
    CLDAPBinaryValue* GetValue(int index);

private:
    std::string m_name;
    std::vector<std::unique_ptr<CLDAPBinaryValue>> m_values;
};

// One entry of a search result with its attributes.
class CLDAPUser {
public:
    explicit CLDAPUser(std::vector<CLDAPAttribute> attributes) : m_attributes(std::move(attributes)) {}
    virtual ~CLDAPUser() = default;
    // The `index`-th attribute called `name`; names match without case and without their options
    // ("userCertificate;binary" is a "usercertificate"). Null when there is none.
    CLDAPAttribute* GetAttribute(const char* name, int index);

private:
    std::vector<CLDAPAttribute> m_attributes;
};

class CLDAPLibrary {
public:
    static CLDAPLibrary* New();
    static void Delete(CLDAPLibrary* library);

    // An anonymous simple bind; `port` applies when the host names none. 10 seconds for the network.
    virtual int Connect(const char* host, int port, const char* user, const char* password) = 0;
    virtual void Disconnect() = 0;
    // Scope 0 base, 1 one level, 2 subtree; `attributes` ends with null; `timeLimit` in seconds. A null
    // or empty base searches the server's naming contexts in turn when the server has no entry at the root.
    virtual int Search(const char* base, int scope, const char* filter, const char* const* attributes,
                       int timeLimit) = 0;
    // The distinguished names the last search found, as new[] texts in a new[] array that the caller
    // deletes (each text, then the array); their number.
    virtual int FillSearchDN(char*** names) = 0;
    // Reads the entry `dn` with all its attributes.
    virtual int SearchByDN(const char* dn, int timeLimit) = 0;
    // The first entry the last search found (the caller deletes it), or null.
    virtual CLDAPUser* CreateUser() = 0;

protected:
    virtual ~CLDAPLibrary() = default;
};

// The filter "(attribute=value)" with the UTF-8 value escaped as RFC 4515 asks; empty when it cannot be made.
std::string LdapEqualityFilter(std::string_view attribute, std::string_view utf8Value);
