// VexelShellCorva.dll as a module: its one class, the class's registration, and the four entry points.
#include "corvane/base/files.h"
#include "corvane/base/registry.h"
#include "corvane/control/vexel_ids.h"
#include "corvane/engine_ui/engine_ui_dialogs.h"
#include "corvane/ole/control_module.h"
#include "corvane/shellext/preview_ids.h"
#include "preview_page.h"

#include <optional>
#include <string>

namespace {

const std::string kClassKey = "CLSID\\" + corvane::guidToString(CLSID_InkmarkPreviewPage);

bool setValue(HKEY key, const char* name, const std::string& text) {
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          DWORD(text.size() + 1)) == ERROR_SUCCESS;
}

// The class's in-process server: this module, apartment-threaded; or the class's key removed whole.
BOOL RegisterShellExtension(BOOL bRegister) {
    if (!bRegister) {
        const LONG removed = RegDeleteTreeA(HKEY_CLASSES_ROOT, kClassKey.c_str());
        return removed == ERROR_SUCCESS || removed == ERROR_FILE_NOT_FOUND;
    }
    // The registry keeps the path as ANSI text, as long as the path is.
    const std::optional<std::string> module = corvane::modulePath(AfxGetInstanceHandle());
    if (!module)
        return FALSE;
    const std::string path = corvane::ansiPath(*module);
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, (kClassKey + "\\InprocServer32").c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return FALSE;
    const bool written = setValue(key, nullptr, path) && setValue(key, "ThreadingModel", "Apartment");
    RegCloseKey(key);
    return written;
}

COleObjectFactory pageFactory(CLSID_InkmarkPreviewPage, CreateOleObject<CVexelPropertyPage>,
                              "VexelPropSheet");

// The engine inside the extension shows its own dialogs from the moment the module is loaded.
[[maybe_unused]] const bool engineDialogsInstalled = (InstallEngineUiDialogs(), true);

HRESULT RegisterServer() {
    return COleObjectFactory::UpdateRegistryAll(TRUE) && RegisterShellExtension(TRUE) ? S_OK
                                                                                      : SELFREG_E_CLASS;
}

HRESULT UnregisterServer() {
    return RegisterShellExtension(FALSE) ? S_OK : SELFREG_E_CLASS;
}

} // namespace

// The host's thread and its apartment are the host's: the module neither initialises nor ends COM.
CORVANE_CONTROL_MODULE_EXPORTS(RegisterServer, UnregisterServer)
