#include "service_modules.h"

#include "corvane/base/module.h"
#include "corvane/com/runtime.h"

#include <string>

namespace corvane::engine::testing {

void RegisterServiceModule(const char* moduleName) {
    const std::string path = std::string(CORVANE_SERVICES_DIR) + "/" + moduleName;
    HMODULE module = LoadLibraryA(path.c_str());
    ASSERT_NE(module, nullptr) << path;
    using Register = HRESULT (*)();
    auto registerServer = reinterpret_cast<Register>(GetProcAddress(module, "DllRegisterServer"));
    ASSERT_NE(registerServer, nullptr) << path;
    ASSERT_EQ(registerServer(), S_OK) << path;
    FreeLibrary(module);
}

void ComTest::SetUp() {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
}

void ComTest::TearDown() {
    CoUninitialize();
}

} // namespace corvane::engine::testing
