// The directory client over OpenLDAP's libldap.
#pragma once

#include "corvane/devices/ldap_client.h"

#include <ldap.h>

// Connect must succeed before a search can. Each search replaces the result that FillSearchDN and
// CreateUser read, so read one search's entries before starting the next.
class OpenLdapLibrary : public CLDAPLibrary {
public:
    OpenLdapLibrary() = default;
    ~OpenLdapLibrary() override;

    int Connect(const char* host, int port, const char* user, const char* password) override;
    void Disconnect() override;
    int Search(const char* base, int scope, const char* filter, const char* const* attributes,
               int timeLimit) override;
    int FillSearchDN(char*** names) override;
    int SearchByDN(const char* dn, int timeLimit) override;
    CLDAPUser* CreateUser() override;

private:
    // One search; its result replaces the kept one. An LDAP result code.
    int SearchOnce(const char* base, int scope, const char* filter, const char* const* attributes,
                   int timeLimit);
    std::vector<std::string> NamingContexts(int timeLimit);
    int EntryCount() const;
    void DropResult();

    // Null while disconnected, including after a failed Connect.
    LDAP* m_ld = nullptr;
    // Owned here and released through DropResult; null when the last search failed or none was
    // made.
    LDAPMessage* m_result = nullptr;
};
