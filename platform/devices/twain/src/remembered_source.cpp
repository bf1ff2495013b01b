/*
 * Keeps one device name as a string value under the current user's registry key. Reading answers
 * every failure with an empty string, so a caller cannot tell a value never written from one it
 * could not read.
 */
#include "remembered_source.h"

#include "corvane/base/registry.h"
#include "corvane/devices/twain_source_manager.h"

#include <cstring>
#include <vector>

namespace corvane::twain {

std::string ReadRememberedSource() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kScannerKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return {};
    DWORD type = 0;
    DWORD size = 0;
    std::string device;
    // This first query passes no buffer and learns only the type and size.
    if (RegQueryValueExA(key, kScannerSourceValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        type == REG_SZ && size > 0) {
        std::vector<char> text(size);
        // The stored text may lack its terminating NUL, so strnlen stops at the buffer's end.
        if (RegQueryValueExA(key, kScannerSourceValue, nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                             &size) == ERROR_SUCCESS)
            device.assign(text.data(), strnlen(text.data(), text.size()));
    }
    RegCloseKey(key);
    return device;
}

bool RememberSource(const std::string& device) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kScannerKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    // The size counts the NUL: a 3-character name writes 4 bytes.
    const LONG written =
        RegSetValueExA(key, kScannerSourceValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(device.c_str()),
                       DWORD(device.size() + 1));
    RegCloseKey(key);
    return written == ERROR_SUCCESS;
}

} // namespace corvane::twain
