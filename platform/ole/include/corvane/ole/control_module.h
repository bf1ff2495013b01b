// What a library of controls is: the class factories it publishes, its registration in the standard form
// of a control class, a property page class and a type library, and the four exported entry points.
#pragma once

#include "corvane/base/module.h"
#include "corvane/com/automation.h"
#include "corvane/com/server.h"

class COleObjectFactory {
public:
    // Publishes `create` as the class `clsid` of the module; a factory lives as long as the module.
    COleObjectFactory(REFCLSID clsid, corvane::CreateFunction create, const char* progId);
    virtual ~COleObjectFactory();
    COleObjectFactory(const COleObjectFactory&) = delete;
    COleObjectFactory& operator=(const COleObjectFactory&) = delete;

    const CLSID& GetClassID() const { return m_clsid; }
    const char* GetProgID() const { return m_progId; }
    // Writes (registering) or removes the class's keys; the framework's writes none.
    virtual BOOL UpdateRegistry(BOOL bRegister);

    // Every factory of the module in the order they were made, stopping at the first that fails.
    static BOOL UpdateRegistryAll(BOOL bRegister);
    // The class object of `clsid` among the module's factories (CLASS_E_CLASSNOTAVAILABLE when none).
    static HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** object);
    // S_OK when no object or server lock of the module is left.
    static HRESULT CanUnloadNow();

private:
    CLSID m_clsid;
    corvane::CreateFunction m_create;
    const char* m_progId;
    COleObjectFactory* m_next;
};

// The module this framework is linked into.
HINSTANCE AfxGetInstanceHandle();

// Flags of a control class's registration.
inline constexpr int afxRegInsertable = 0x0001;
inline constexpr int afxRegApartmentThreading = 0x0002;

// The control class's keys under HKEY_CLASSES_ROOT: "CLSID\{clsid}" with the type name (string
// `typeNameId` of the module), "ProgID", "InprocServer32" (the module's path, "ThreadingModel" Apartment
// when asked), "Control", "Insertable" when asked, "ToolboxBitmap32" ("<path>, <bitmapId>"), "MiscStatus"
// ("0", and "1" holding the status in decimal), "TypeLib" and "Version"; and "<progId>" with the type name,
// its "CLSID" and "Insertable" when asked.
BOOL AfxOleRegisterControlClass(HINSTANCE instance, REFCLSID clsid, const char* progId, UINT typeNameId,
                                UINT bitmapId, int flags, DWORD miscStatus, REFGUID libid, WORD major,
                                WORD minor);
// A property page class: "CLSID\{clsid}" with the type name and "InprocServer32" (Apartment).
BOOL AfxOleRegisterPropertyPageClass(HINSTANCE instance, REFCLSID clsid, UINT typeNameId);
// Removes "CLSID\{clsid}" and, given one, the ProgID's key, each with everything below it.
BOOL AfxOleUnregisterClass(REFCLSID clsid, const char* progId);
BOOL AfxOleRegisterTypeLib(HINSTANCE instance, const corvane::ServerTypeLibrary& library);
BOOL AfxOleUnregisterTypeLib(REFGUID libid, WORD major, WORD minor, LCID locale);

// The exports of a library of controls: class objects from the module's factories, its unload answer,
// and the two registration functions the library writes.
#define CORVANE_CONTROL_MODULE_EXPORTS(registerServer, unregisterServer)                                     \
    CORVANE_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {                   \
        return COleObjectFactory::GetClassObject(clsid, riid, object);                                       \
    }                                                                                                        \
    CORVANE_EXPORT HRESULT DllCanUnloadNow() {                                                               \
        return COleObjectFactory::CanUnloadNow();                                                            \
    }                                                                                                        \
    CORVANE_EXPORT HRESULT DllRegisterServer() {                                                             \
        return registerServer();                                                                             \
    }                                                                                                        \
    CORVANE_EXPORT HRESULT DllUnregisterServer() {                                                           \
        return unregisterServer();                                                                           \
    }
