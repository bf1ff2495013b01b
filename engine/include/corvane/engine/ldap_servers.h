// The directory servers the query dialog offers, kept under the product key's subkey "LDAP": one subkey
// per server named by its position ("0", "1", ...), whose default value is the server.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvane::engine {

// The servers in the order the registry gives their subkeys; nothing when there is no "LDAP" key.
std::optional<std::vector<std::string>> LoadLdapServers();
// Writes the servers in place ("0" to "n-1"), then removes the subkeys that are left over, so that a
// failed write never loses the list that was there.
bool SaveLdapServers(const std::vector<std::string>& servers);

} // namespace corvane::engine
