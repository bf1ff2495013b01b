/*
 * Reads the user's password iteration count from the registry and falls back to
 * kDefaultPasswordIterations when it is absent or unusable.
 */
#include "corvane/base/registry.h"
#include "corvane/crypto/password_key.h"

namespace corvane::crypto {

DWORD passwordIterations() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Ostrel\\Corvane\\Cryptography Provider", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return kDefaultPasswordIterations;
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof value;
    const LONG result =
        RegQueryValueExA(key, "Password Iterations", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // The type matters as well as the size: the string "500" with its terminator also fills four
    // bytes.
    if (result != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value || value == 0)
        return kDefaultPasswordIterations;
    return value;
}

} // namespace corvane::crypto
