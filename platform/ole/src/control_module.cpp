// The module's factories and the registry keys of its classes.
#include "corvane/ole/control_module.h"

#include "corvane/base/files.h"
#include "corvane/base/registry.h"
#include "corvane/base/strings.h"
#include "corvane/ole/object_root.h"

#include <string>

namespace {

// Returned by reference so that the constructor and destructor can rewrite the head of the list.
// As a local static it is ready for whichever static factory is constructed first.
COleObjectFactory*& firstFactory() {
    static COleObjectFactory* first = nullptr;
    return first;
}

// Creates HKEY_CLASSES_ROOT\`key` and sets its value `name` (null: the default value) to `text`.
bool setClassesValue(const std::string& key, const char* name, const std::string& text) {
    HKEY opened = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &opened, nullptr) != ERROR_SUCCESS)
        return false;
    // The length counts the terminating null, as REG_SZ wants: "0" is written as two bytes.
    const LONG written = RegSetValueExA(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                        DWORD(text.size() + 1));
    RegCloseKey(opened);
    return written == ERROR_SUCCESS;
}

// For keys such as Control and Insertable, whose mere presence is the mark.
bool createClassesKey(const std::string& key) {
    HKEY opened = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &opened, nullptr) != ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

// A key that was not there counts as removed, so unregistering twice still succeeds.
bool removeClassesTree(const std::string& key) {
    const LONG removed = RegDeleteTreeA(HKEY_CLASSES_ROOT, key.c_str());
    return removed == ERROR_SUCCESS || removed == ERROR_FILE_NOT_FOUND;
}

// The module's path as the registry keeps it (ANSI text).
std::optional<std::string> registryPath(HINSTANCE instance) {
    const auto path = corvane::modulePath(instance);
    return path ? std::optional(corvane::ansiPath(*path)) : std::nullopt;
}

// A missing string gives an empty name, and registration goes on with it.
std::string typeName(HINSTANCE instance, UINT id) {
    return corvane::findString(instance, id).value_or(std::string());
}

// The class key with its name and in-process server, the part every class registration shares.
bool writeInprocClass(HINSTANCE instance, REFCLSID clsid, UINT typeNameId, const std::string& path,
                      bool apartment) {
    const std::string key = "CLSID\\" + corvane::guidToString(clsid);
    // The chain stops at the first write that fails. ThreadingModel is left out unless apartment
    // is set; COM then runs the class in the process's main single-threaded apartment.
    return setClassesValue(key, nullptr, typeName(instance, typeNameId)) &&
           setClassesValue(key + "\\InprocServer32", nullptr, path) &&
           (!apartment || setClassesValue(key + "\\InprocServer32", "ThreadingModel", "Apartment"));
}

} // namespace

// Appends the factory at the end, so the list keeps the order of construction.
COleObjectFactory::COleObjectFactory(REFCLSID clsid, corvane::CreateFunction create, const char* progId)
    : m_clsid(clsid), m_create(create), m_progId(progId), m_next(nullptr) {
    // Walks the links rather than the factories, so an empty list needs no case of its own: the
    // link to fill is then the head itself.
    COleObjectFactory** last = &firstFactory();
    while (*last)
        last = &(*last)->m_next;
    *last = this;
}

// Unlinks the factory by pointing whatever led to it at its successor, be that the head or another
// factory's m_next.
COleObjectFactory::~COleObjectFactory() {
    for (COleObjectFactory** at = &firstFactory(); *at; at = &(*at)->m_next)
        if (*at == this) {
            *at = m_next;
            // Needed, not just quicker: once the last factory is unlinked *at is null, and the
            // loop's step would dereference it.
            break;
        }
}

// With nothing to write, the base reports success so that UpdateRegistryAll carries on to the next
// factory.
BOOL COleObjectFactory::UpdateRegistry(BOOL) {
    return TRUE;
}

// Goes through the factories in list order and stops at the first that fails; those after it are
// not called.
BOOL COleObjectFactory::UpdateRegistryAll(BOOL bRegister) {
    for (COleObjectFactory* factory = firstFactory(); factory; factory = factory->m_next)
        if (!factory->UpdateRegistry(bRegister))
            return FALSE;
    return TRUE;
}

// The factories in the list are records, not COM objects: each request makes a new ClassFactory
// from the matching record's create function. It is also given the module's object counter, which
// CanUnloadNow reads.
HRESULT COleObjectFactory::GetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    for (COleObjectFactory* factory = firstFactory(); factory; factory = factory->m_next)
        if (factory->m_clsid == clsid)
            return corvane::createObject<corvane::ClassFactory>(nullptr, riid, object, factory->m_create,
                                                                &corvane::ole::ModuleObjects());
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT COleObjectFactory::CanUnloadNow() {
    return corvane::ole::ModuleObjects().count() == 0 ? S_OK : S_FALSE;
}

// Looks up the module that contains this very function, so code linked into a DLL gets the DLL's
// handle and not that of the host program.
HINSTANCE AfxGetInstanceHandle() {
    return corvane::moduleOf(reinterpret_cast<const void*>(&AfxGetInstanceHandle));
}

// Writes the class key and the ProgID key, each pointing to the other, so a client can go from
// name to CLSID and back. A missing module path or ProgID fails before anything is written.
BOOL AfxOleRegisterControlClass(HINSTANCE instance, REFCLSID clsid, const char* progId, UINT typeNameId,
                                UINT bitmapId, int flags, DWORD miscStatus, REFGUID libid, WORD major,
                                WORD minor) {
    const auto path = registryPath(instance);
    if (!path || !progId)
        return FALSE;
    const bool insertable = flags & afxRegInsertable;
    const std::string clsidText = corvane::guidToString(clsid);
    const std::string key = "CLSID\\" + clsidText;
    const std::string name = typeName(instance, typeNameId);
    // Written in order until one fails. ToolboxBitmap32 holds the path and the bitmap's id, such
    // as "<path>, 101". The plain MiscStatus value "0" is for aspects without a subkey; subkey 1
    // is DVASPECT_CONTENT and carries the real flags. Version joins the numbers, 1 and 0 giving
    // "1.0".
    return writeInprocClass(instance, clsid, typeNameId, *path, flags & afxRegApartmentThreading) &&
           setClassesValue(key + "\\ProgID", nullptr, progId) && createClassesKey(key + "\\Control") &&
           (!insertable || createClassesKey(key + "\\Insertable")) &&
           setClassesValue(key + "\\ToolboxBitmap32", nullptr, *path + ", " + std::to_string(bitmapId)) &&
           setClassesValue(key + "\\MiscStatus", nullptr, "0") &&
           setClassesValue(key + "\\MiscStatus\\1", nullptr, std::to_string(miscStatus)) &&
           setClassesValue(key + "\\TypeLib", nullptr, corvane::guidToString(libid)) &&
           setClassesValue(key + "\\Version", nullptr, std::to_string(major) + "." + std::to_string(minor)) &&
           setClassesValue(progId, nullptr, name) &&
           setClassesValue(std::string(progId) + "\\CLSID", nullptr, clsidText) &&
           (!insertable || createClassesKey(std::string(progId) + "\\Insertable"));
}

// Pages get no ProgID and are registered as apartment-threaded.
BOOL AfxOleRegisterPropertyPageClass(HINSTANCE instance, REFCLSID clsid, UINT typeNameId) {
    const auto path = registryPath(instance);
    return path && writeInprocClass(instance, clsid, typeNameId, *path, true);
}

BOOL AfxOleUnregisterClass(REFCLSID clsid, const char* progId) {
    // Both removals run before their results are combined, so a failure in the first doesn't skip
    // the second. A null progId, as for a property page, counts as already gone.
    const bool classGone = removeClassesTree("CLSID\\" + corvane::guidToString(clsid));
    const bool progIdGone = !progId || removeClassesTree(progId);
    return classGone && progIdGone;
}

// Hands over the path as modulePath gives it, without the ANSI conversion that the class keys
// need.
BOOL AfxOleRegisterTypeLib(HINSTANCE instance, const corvane::ServerTypeLibrary& library) {
    const auto path = corvane::modulePath(instance);
    return path && SUCCEEDED(corvane::registerTypeLibrary(library, *path));
}

BOOL AfxOleUnregisterTypeLib(REFGUID libid, WORD major, WORD minor, LCID) {
    return SUCCEEDED(
        corvane::unregisterTypeLibrary(corvane::ServerTypeLibrary{libid, major, minor, nullptr}));
}
