// The user's sound for one of an inkmark holder's events, as the sound settings store it.
#pragma once

#include "corvane/base/registry.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace corvane::testing {

inline void AssignEventSound(const char* event, const char* value) {
    const std::string path = std::string("AppEvents\\Schemes\\Apps\\Ambrel\\") + event + "\\.current";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   DWORD(std::strlen(value) + 1));
    RegCloseKey(key);
}

} // namespace corvane::testing
