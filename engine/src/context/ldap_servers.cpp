/*
 * Stores a list of servers under one registry key, each as the default value of a subkey named
 * after its position. Loading enumerates the subkeys and reads their values; saving writes
 * positions from 0 upward and then deletes the subkeys left over from before.
 */
#include "corvane/engine/ldap_servers.h"

#include "context/registry_names.h"
#include "corvane/base/registry.h"
#include "corvane/engine/settings.h"

#include <cstring>
#include <set>

namespace corvane::engine {

namespace {

constexpr const char* kServersKey = "LDAP";
constexpr DWORD kLongestName = 260;
constexpr LONG kLongestValue = 1024;

bool OpenServersKey(KeyHolder& key, bool create) {
    KeyHolder product;
    if (!OpenProductRegistryKey(product.put()))
        return false;
    const LONG opened = create ? RegCreateKeyExA(product.get(), kServersKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, key.put(), nullptr)
                               : RegOpenKeyExA(product.get(), kServersKey, 0, KEY_ALL_ACCESS, key.put());
    return opened == ERROR_SUCCESS;
}

std::vector<std::string> SubkeyNames(HKEY key) {
    std::vector<std::string> names;
    char name[kLongestName + 1];
    for (DWORD index = 0;; ++index) {
        // The call overwrites size with the name's length, so it is set back to the full buffer
        // for each index.
        DWORD size = sizeof name;
        if (RegEnumKeyExA(key, index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, size);
    }
    return names;
}

} // namespace

std::optional<std::vector<std::string>> LoadLdapServers() {
    KeyHolder key;
    // A key that cannot be opened gives nullopt, while an opened key without entries gives an
    // empty list.
    if (!OpenServersKey(key, false))
        return std::nullopt;
    std::vector<std::string> servers;
    for (const std::string& name : SubkeyNames(key.get())) {
        char value[kLongestValue] = {};
        LONG size = sizeof value;
        // A value that fills the buffer comes back without a terminator: the size bounds the text.
        if (RegQueryValueA(key.get(), name.c_str(), value, &size) == ERROR_SUCCESS)
            servers.emplace_back(value, strnlen(value, size_t(size)));
    }
    return servers;
}

// A failed write returns at once, with the earlier positions already replaced and old extra
// entries still in place.
bool SaveLdapServers(const std::vector<std::string>& servers) {
    KeyHolder key;
    if (!OpenServersKey(key, true))
        return false;
    std::set<std::string> written;
    for (size_t position = 0; position < servers.size(); ++position) {
        const std::string name = std::to_string(position);
        const std::string& server = servers[position];
        if (RegSetValueA(key.get(), name.c_str(), REG_SZ, server.c_str(), DWORD(server.size())) !=
            ERROR_SUCCESS)
            return false;
        written.insert(name);
    }
    bool removed = true;
    // The names are collected before the first delete, as deleting shifts the enumeration. After
    // saving two servers over four, "2" and "3" go; one failed delete does not stop the rest.
    for (const std::string& name : SubkeyNames(key.get()))
        if (!written.count(name))
            removed = RegDeleteTreeA(key.get(), name.c_str()) == ERROR_SUCCESS && removed;
    return removed;
}

} // namespace corvane::engine
