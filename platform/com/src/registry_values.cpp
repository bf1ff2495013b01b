/*
 * Builds class key paths and reads and writes registry strings through the ANSI calls, each
 * function opening and closing its own key so that no handle outlives it.
 */
#include "registry_values.h"

#include <vector>

namespace corvane {

std::string classKey(REFCLSID clsid) {
    return "CLSID\\" + guidToString(clsid);
}

std::optional<std::string> readDefaultValue(HKEY root, const std::string& subKey) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0;
    DWORD size = 0;
    std::optional<std::string> text;
    if (RegQueryValueExA(key, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        // The first query gave only the size. Stored text may lack its terminator, so there is
        // room for one more: 5 bytes stored, 6 allocated, data[5] zeroed.
        std::vector<BYTE> data(size + 1);
        if (RegQueryValueExA(key, nullptr, nullptr, &type, data.data(), &size) == ERROR_SUCCESS) {
            data[size] = 0;
            // Stops at the first zero, so a stored terminator does not count towards the length;
            // REG_EXPAND_SZ variables stay unexpanded.
            text = std::string(reinterpret_cast<const char*>(data.data()));
        }
    }
    RegCloseKey(key);
    return text;
}

LONG writeStringValue(HKEY root, const std::string& subKey, const char* name, const std::string& text) {
    HKEY key = nullptr;
    // Opens the key if it already exists, and creates missing parents too.
    LONG result = RegCreateKeyExA(root, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                  nullptr, &key, nullptr);
    if (result != ERROR_SUCCESS)
        return result;
    // The size includes the terminator: "abc" is written as 4 bytes.
    result = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            DWORD(text.size() + 1));
    RegCloseKey(key);
    return result;
}

} // namespace corvane
