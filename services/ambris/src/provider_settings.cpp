/*
 * Finds the name and type of the cryptographic provider in the current user's registry. Both
 * values must be readable for either to count; otherwise the default pair is returned and also
 * written back for the next call to find.
 */
#include "provider_settings.h"

#include "corvane/base/registry.h"
#include "corvane/crypto/cryptoapi.h"

#include <vector>

namespace corvane::services {

namespace {

// A value of another registry type or length is refused as if it were missing.
bool readType(HKEY key, DWORD& type) {
    DWORD valueType = 0, size = sizeof type;
    return RegQueryValueExA(key, "Provider Type", nullptr, &valueType, reinterpret_cast<BYTE*>(&type),
                            &size) == ERROR_SUCCESS &&
           valueType == REG_DWORD && size == sizeof type;
}

bool readName(HKEY key, std::string& name) {
    DWORD valueType = 0, size = 0;
    if (RegQueryValueExA(key, "Provider Name", nullptr, &valueType, nullptr, &size) != ERROR_SUCCESS ||
        valueType != REG_SZ)
        return false;
    // The extra zero byte ends the text even when the registry holds it without its NUL: "ABC"
    // stored as 3 bytes is read into a buffer of 4.
    std::vector<BYTE> text(size + 1, 0);
    if (RegQueryValueExA(key, "Provider Name", nullptr, &valueType, text.data(), &size) != ERROR_SUCCESS)
        return false;
    name = reinterpret_cast<const char*>(text.data());
    return true;
}

} // namespace

ProviderSettings readProviderSettings() {
    ProviderSettings settings;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kCryptographyProviderKey, 0, KEY_QUERY_VALUE, &key) ==
        ERROR_SUCCESS) {
        const bool found = readType(key, settings.type) && readName(key, settings.name);
        RegCloseKey(key);
        if (found)
            return settings;
    }
    // Replaces both fields, as readType may have filled the type before readName failed.
    settings = {MS_DEF_PROV_A, PROV_RSA_FULL};
    // A failure to store the defaults is ignored: they are returned all the same.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kCryptographyProviderKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, &key, nullptr) == ERROR_SUCCESS) {
        RegSetValueExA(key, "Provider Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(settings.name.c_str()),
                       DWORD(settings.name.size() + 1));
        RegSetValueExA(key, "Provider Type", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&settings.type),
                       sizeof settings.type);
        RegCloseKey(key);
    }
    return settings;
}

} // namespace corvane::services
