/*
 * Loads each service module in turn, calls its own registration function and unloads it again,
 * stopping at the first failure with a message that names the module's path.
 */
#include "signature_servers.h"

#include "corvane/base/module.h"

#include <string>

namespace corvane::inkmark {

namespace {

// The three servers the engine creates its objects from, in the build's services folder.
constexpr const char* kServerModules[] = {"AmbrIS.dll", "AmbrCertificates.dll", "AmbrFields.dll"};

} // namespace

std::string RegisterSignatureServers() {
    for (const char* moduleName : kServerModules) {
        const std::string path = std::string(CORVANE_SERVICES_DIR) + "/" + moduleName;
        HMODULE module = LoadLibraryA(path.c_str());
        if (module == nullptr)
            return path + " cannot be loaded.";
        using Register = HRESULT (*)();
        const auto registerServer = reinterpret_cast<Register>(GetProcAddress(module, "DllRegisterServer"));
        const bool registered = registerServer != nullptr && registerServer() == S_OK;
        // The module is freed only after the call, because the function's code lives in it; a
        // missing function counts as a failed registration.
        FreeLibrary(module);
        if (!registered)
            return path + " cannot be registered.";
    }
    return {};
}

} // namespace corvane::inkmark
