// VexelExchCorva.dll as a module: the client's entry point and the registration of the extension with the
// client.
#include "corvane/base/files.h"
#include "corvane/base/registry.h"
#include "corvane/base/strings.h"
#include "corvane/com/server.h"
#include "corvane/mailext/exch_ids.h"
#include "inkmark_exch_ext.h"

#include <new>
#include <optional>
#include <string>

using namespace vexel::exch;

namespace {

// The key of the client's extensions; null when it does not exist (the client is not installed).
HKEY openExtensionsKey() {
    HKEY key = nullptr;
    const std::string path = corvane::loadString(kExtensionsKey);
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS
               ? key
               : nullptr;
}

} // namespace

CORVANE_EXPORT IExchExt* ExchEntryPoint() {
    return new (std::nothrow) CInkmarkExchExt;
}

CORVANE_EXPORT HRESULT DllRegisterServer() {
    const std::optional<std::string> module =
        corvane::modulePath(corvane::moduleOf(reinterpret_cast<const void*>(&ExchEntryPoint)));
    if (!module)
        return SELFREG_E_CLASS;
    // The registry keeps the path as ANSI text, as long as the path is.
    const std::string path = corvane::ansiPath(*module);
    HKEY key = openExtensionsKey();
    if (!key)
        return SELFREG_E_CLASS;
    // The library's path in place of the format's one "%s".
    std::string value = corvane::loadString(kRegistryValueFormat);
    if (const size_t at = value.find("%s"); at != std::string::npos)
        value.replace(at, 2, path);
    const std::string name = corvane::loadString(kRegistryValueName);
    const LONG written = RegSetValueExA(
        key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
    RegCloseKey(key);
    return written == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

CORVANE_EXPORT HRESULT DllUnregisterServer() {
    HKEY key = openExtensionsKey();
    if (!key)
        return SELFREG_E_CLASS;
    const LONG removed = RegDeleteValueA(key, corvane::loadString(kRegistryValueName).c_str());
    RegCloseKey(key);
    return removed == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}
