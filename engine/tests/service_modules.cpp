/*
 * Prepares the COM environment for engine tests: the secured fixture initialises the apartment,
 * registers the service DLL, then creates the context and its session data, each step needing the
 * one before.
 */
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
    // Registration lives in the registry, so it outlasts the unloaded module.
    FreeLibrary(module);
}

void ComTest::SetUp() {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
}

void ComTest::TearDown() {
    CoUninitialize();
}

void SecuredContextTest::SetUp() {
    ComTest::SetUp();
    RegisterServiceModule("AmbrIS.dll");
    context = std::make_unique<CSecurityContext>();
    ASSERT_NE(Security(), nullptr);
    ASSERT_EQ(Security()->CreateData(ALL_SECURITY_DATA), S_OK);
}

void SecuredContextTest::TearDown() {
    // The context must let go of its COM objects before the base fixture uninitialises COM.
    context.reset();
    ComTest::TearDown();
}

ISecurity* SecuredContextTest::Security() {
    ISecurity* security = nullptr;
    context->GetSecurity(&security);
    return security;
}

} // namespace corvane::engine::testing
