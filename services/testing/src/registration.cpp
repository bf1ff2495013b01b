/*
 * Registers a module inside the calling process by its exported entry point, with no regsvr32 run
 * between.
 */
#include "registration.h"

#include "corvane/base/module.h"

#include <gtest/gtest.h>

namespace corvane::services::testing {

void registerModule(const std::string& path) {
    HMODULE module = LoadLibraryA(path.c_str());
    // A failing ASSERT leaves only this function; the caller's test continues.
    ASSERT_NE(module, nullptr) << path;
    using Register = HRESULT (*)();
    auto registerServer = reinterpret_cast<Register>(GetProcAddress(module, "DllRegisterServer"));
    ASSERT_NE(registerServer, nullptr) << path;
    EXPECT_EQ(registerServer(), S_OK) << path;
    FreeLibrary(module);
}

} // namespace corvane::services::testing
