// The provider the Security object asks for: the values "Provider Name" (REG_SZ) and "Provider Type"
// (REG_DWORD) of HKEY_CURRENT_USER\Software\Ostrel\Corvane\Cryptography Provider. When the key or either
// value is missing, the defaults are used and written there.
#pragma once

#include "corvane/base/types.h"

#include <string>

namespace corvane::services {

inline constexpr const char* kCryptographyProviderKey = "Software\\Ostrel\\Corvane\\Cryptography Provider";

struct ProviderSettings {
    std::string name;
    DWORD type = 0;
};

ProviderSettings readProviderSettings();

} // namespace corvane::services
