// The settings a workbook's macros leave for the server: string values under
// "VB and VBA Program Settings\application\section".
#pragma once

#include "corvane/base/registry.h"
#include "corvane/engine/settings.h"

#include <cstring>
#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>

namespace corvane::testing {

inline void writeMacroSetting(const char* application, const char* section,
                              std::initializer_list<std::pair<const char*, const char*>> values) {
    HKEY key = nullptr;
    ASSERT_TRUE(OpenVbSettingsKey(&key));
    ASSERT_TRUE(CreateSubkey(&key, application));
    ASSERT_TRUE(CreateSubkey(&key, section));
    for (const auto& [name, text] : values)
        ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                 DWORD(std::strlen(text))),
                  ERROR_SUCCESS);
    RegCloseKey(key);
}

} // namespace corvane::testing
