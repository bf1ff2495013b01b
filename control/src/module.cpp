// Tovek.ocx as a module: its two classes, and what registering it writes into the registry and removes.
#include "about_dlg.h"
#include "control_strings.h"
#include "corvane/control/vexel_ids.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/settings.h"
#include "corvane/engine_ui/engine_ui_dialogs.h"
#include "corvane/ole/control_module.h"
#include "vexel_ctrl.h"
#include "vexel_prop_page.h"

#include <cstring>
#include <string>

namespace {

constexpr WORD kLibraryMajor = 1;
constexpr WORD kLibraryMinor = 0;
const corvane::ServerTypeLibrary kTypeLibrary{LIBID_AMBRELLib, kLibraryMajor, kLibraryMinor,
                                              "Ambrel OLE Control module"};

constexpr UINT kSoundEvents[] = {vexel::ids::kSoundSign, vexel::ids::kSoundVerify, vexel::ids::kSoundInvalid};

// Creates (or opens) `path` under `root` with full access and sets its default value (none: the key alone).
bool writeKey(HKEY root, const std::string& path, const char* value) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return false;
    bool ok = true;
    if (value)
        ok = RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                            DWORD(std::strlen(value) + 1)) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

std::string text(UINT id) {
    return LoadEngineString(id);
}

// The inkmark file types, their icons, the shell's preview page for them and the data format the control
// takes.
BOOL RegisterInkmarkFileTypes(const COleObjectFactory& factory, BOOL bRegister) {
    const std::string progId = factory.GetProgID();
    if (!bRegister) {
        HKEY classes = nullptr;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, nullptr, 0, KEY_ALL_ACCESS, &classes) == ERROR_SUCCESS) {
            RegDeleteTreeA(classes, ".dmk");
            RegCloseKey(classes);
        }
        UnregisterFileType("PrivateKey", "prk");
        UnregisterFileType("Certificate", "crf");
        return TRUE;
    }
    const bool inkmarkType = writeKey(HKEY_CLASSES_ROOT, ".dmk", progId.c_str());
    const bool icon =
        inkmarkType && writeKey(HKEY_CLASSES_ROOT,
                                "CLSID\\" + std::string(GuidToString(factory.GetClassID())) + "\\DefaultIcon",
                                GetModuleIconPath());
    RegisterFileType("PrivateKey", "Private Key File", "prk", 2);
    RegisterFileType("Certificate", "Certificate File", "crf", 1);
    if (!inkmarkType || !icon)
        return FALSE;
    writeKey(HKEY_CLASSES_ROOT,
             progId + "\\shellex\\PropertySheetHandlers\\" +
                 std::string(GuidToString(CLSID_InkmarkPreviewPage)),
             nullptr);
    const std::string formats = progId + "\\Protocol\\StdFileEditing\\SetDataFormats";
    if (!writeKey(HKEY_CLASSES_ROOT, formats, nullptr))
        return FALSE;
    writeKey(HKEY_CLASSES_ROOT, formats, "NotesDocInfo");
    return TRUE;
}

// The three sound events, their labels and the scheme they belong to.
BOOL RegisterSoundEvents(BOOL bRegister) {
    const std::string root = text(vexel::ids::kSoundSchemeKey);
    if (!bRegister) {
        HKEY apps = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "AppEvents\\Schemes\\Apps", 0, KEY_ALL_ACCESS, &apps) ==
            ERROR_SUCCESS) {
            RegDeleteTreeA(apps, "Ambrel");
            RegCloseKey(apps);
        }
        HKEY labels = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "AppEvents\\EventLabels", 0, KEY_ALL_ACCESS, &labels) !=
            ERROR_SUCCESS)
            return FALSE;
        for (UINT event : kSoundEvents)
            RegDeleteTreeA(labels, text(event).c_str());
        RegCloseKey(labels);
        return TRUE;
    }
    writeKey(HKEY_CURRENT_USER, root, text(vexel::ids::kTypeName).c_str());
    bool last = false;
    for (UINT event : kSoundEvents) {
        writeKey(HKEY_CURRENT_USER, root + "\\" + text(event), nullptr);
        last = writeKey(HKEY_CURRENT_USER, "AppEvents\\EventLabels\\" + text(event), text(event + 1).c_str());
    }
    return last;
}

class CVexelCtrlFactory : public COleObjectFactory {
public:
    CVexelCtrlFactory() : COleObjectFactory(CLSID_Vexel, CreateOleObject<CVexelCtrl>, kVexelProgId) {}

    BOOL UpdateRegistry(BOOL bRegister) override {
        if (bRegister) {
            if (!AfxOleRegisterControlClass(
                    AfxGetInstanceHandle(), GetClassID(), GetProgID(), vexel::ids::kTypeName, 1,
                    afxRegInsertable | afxRegApartmentThreading,
                    OLEMISC_RECOMPOSEONRESIZE | OLEMISC_CANTLINKINSIDE | OLEMISC_INSIDEOUT |
                        OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_SETCLIENTSITEFIRST,
                    LIBID_AMBRELLib, kLibraryMajor, kLibraryMinor))
                return FALSE;
        } else if (!AfxOleUnregisterClass(GetClassID(), GetProgID())) {
            return FALSE;
        }
        if (!RegisterInkmarkFileTypes(*this, bRegister))
            return FALSE;
        return RegisterSoundEvents(bRegister);
    }
};

class CVexelPropPageFactory : public COleObjectFactory {
public:
    CVexelPropPageFactory()
        : COleObjectFactory(CLSID_VexelPropPage, CreateOleObject<CVexelPropPage>, kVexelProgId) {}

    BOOL UpdateRegistry(BOOL bRegister) override {
        return bRegister ? AfxOleRegisterPropertyPageClass(AfxGetInstanceHandle(), GetClassID(),
                                                           vexel::ids::kPageTypeName)
                         : AfxOleUnregisterClass(GetClassID(), nullptr);
    }
};

CVexelCtrlFactory controlFactory;
CVexelPropPageFactory pageFactory;

// The engine inside the control shows its own dialogs from the moment the module is loaded.
[[maybe_unused]] const bool engineDialogsInstalled = (InstallEngineUiDialogs(), true);

HRESULT RegisterServer() {
    if (!AfxOleRegisterTypeLib(AfxGetInstanceHandle(), kTypeLibrary))
        return SELFREG_E_TYPELIB;
    return COleObjectFactory::UpdateRegistryAll(TRUE) ? S_OK : SELFREG_E_CLASS;
}

HRESULT UnregisterServer() {
    if (!AfxOleUnregisterTypeLib(LIBID_AMBRELLib, kLibraryMajor, kLibraryMinor, 0))
        return SELFREG_E_TYPELIB;
    return COleObjectFactory::UpdateRegistryAll(FALSE) ? S_OK : SELFREG_E_CLASS;
}

} // namespace

CORVANE_CONTROL_MODULE_EXPORTS(RegisterServer, UnregisterServer)
