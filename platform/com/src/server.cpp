// An in-process server's class objects and registry script.
#include "corvane/com/server.h"

#include "corvane/base/files.h"
#include "registry_values.h"

namespace corvane {

namespace {

// Writes and removes the entries under HKEY_CLASSES_ROOT by which a module's classes and type
// library are found, and creates class factories for those classes. Registration writes each class
// in turn and then the type library, stopping at the first failure without undoing what is already
// written. Removal tries every class even after a failure. Both work from the class list given to
// the constructor, so the keys removed match the keys written.
bool writeClass(const ServerClass& entry, const std::string& path) {
    const std::string clsidText = guidToString(entry.clsid);
    const std::string key = classKey(entry.clsid);
    // Clears the class key first so that no old value survives, such as a ThreadingModel this
    // entry no longer has. On a first registration the key is missing, which is fine.
    const LONG removed = RegDeleteTreeA(HKEY_CLASSES_ROOT, key.c_str());
    if (removed != ERROR_SUCCESS && removed != ERROR_FILE_NOT_FOUND)
        return false;
    bool ok = true;
    const auto write = [&](const std::string& subKey, const char* name, const std::string& text) {
        // After one failed write `ok` stays false and the remaining writes are skipped.
        ok = ok && writeStringValue(HKEY_CLASSES_ROOT, subKey, name, text) == ERROR_SUCCESS;
    };
    if (entry.progId) {
        write(entry.progId, nullptr, entry.description);
        write(std::string(entry.progId) + "\\CLSID", nullptr, clsidText);
    }
    // CLSIDFromProgID follows this link: "App.Thing" has CurVer "App.Thing.1", whose CLSID key
    // names the class. Without a ProgID there is nothing to point to.
    if (entry.progId && entry.versionIndependentProgId) {
        write(entry.versionIndependentProgId, nullptr, entry.description);
        write(std::string(entry.versionIndependentProgId) + "\\CurVer", nullptr, entry.progId);
    }
    write(key, nullptr, entry.description);
    if (entry.progId)
        write(key + "\\ProgID", nullptr, entry.progId);
    if (entry.progId && entry.versionIndependentProgId)
        write(key + "\\VersionIndependentProgID", nullptr, entry.versionIndependentProgId);
    write(key + "\\InprocServer32", nullptr, path);
    // The check is needed because `write` takes a std::string, which cannot be built from a null
    // pointer.
    if (entry.threadingModel)
        write(key + "\\InprocServer32", "ThreadingModel", entry.threadingModel);
    return ok;
}

// A key that is already gone counts as removed, so unregistering twice succeeds.
bool removeTree(const std::string& key) {
    const LONG result = RegDeleteTreeA(HKEY_CLASSES_ROOT, key.c_str());
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

std::string typeLibraryKey(const ServerTypeLibrary& library) {
    // Version 1, 0 ends the key in "\1.0", so each version has its own subtree.
    return "TypeLib\\" + guidToString(library.libid) + "\\" + std::to_string(library.major) + "." +
           std::to_string(library.minor);
}

} // namespace

HRESULT registerTypeLibrary(const ServerTypeLibrary& library, const std::string& modulePath) {
    // The module path as the registry keeps it: ANSI text.
    const std::string path = ansiPath(modulePath);
    const std::string key = typeLibraryKey(library);
    // "/opt/app/server.so" gives "/opt/app"; a path without a slash is kept whole.
    const std::string folder = path.substr(0, path.find_last_of('/'));
    const bool ok = writeStringValue(HKEY_CLASSES_ROOT, key, nullptr, library.helpString) == ERROR_SUCCESS &&
                    writeStringValue(HKEY_CLASSES_ROOT, key + "\\0\\win32", nullptr, path) == ERROR_SUCCESS &&
                    writeStringValue(HKEY_CLASSES_ROOT, key + "\\FLAGS", nullptr, "0") == ERROR_SUCCESS &&
                    writeStringValue(HKEY_CLASSES_ROOT, key + "\\HELPDIR", nullptr, folder) == ERROR_SUCCESS;
    return ok ? S_OK : SELFREG_E_TYPELIB;
}

HRESULT unregisterTypeLibrary(const ServerTypeLibrary& library) {
    if (!removeTree(typeLibraryKey(library)))
        return SELFREG_E_TYPELIB;
    // The library's own key goes once no version is left under it.
    const std::string libraryKey = "TypeLib\\" + guidToString(library.libid);
    // RegDeleteKeyA refuses a key that still has subkeys, which protects other versions. Its
    // result is ignored for that reason.
    RegDeleteKeyA(HKEY_CLASSES_ROOT, libraryKey.c_str());
    return S_OK;
}

InprocServer::InprocServer(std::vector<ServerClass> classes, const ServerTypeLibrary* typeLibrary)
    : classes_(std::move(classes)), typeLibrary_(typeLibrary) {}

HRESULT InprocServer::getClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Each request makes a new factory, and all of them share `lock_`, so the server must outlive
    // them.
    for (const auto& entry : classes_)
        if (entry.clsid == clsid)
            return createObject<ClassFactory>(nullptr, riid, object, entry.create, &lock_);
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT InprocServer::registerServer(const std::string& modulePath) const {
    const std::string path = ansiPath(modulePath);
    for (const auto& entry : classes_)
        if (!writeClass(entry, path))
            return SELFREG_E_CLASS;
    // Passes the unconverted path, because registerTypeLibrary does its own conversion to ANSI.
    return typeLibrary_ ? registerTypeLibrary(*typeLibrary_, modulePath) : S_OK;
}

HRESULT InprocServer::unregisterServer() const {
    bool ok = true;
    for (const auto& entry : classes_) {
        // removeTree stands before `&& ok` so that it runs even when an earlier removal failed.
        ok = removeTree(classKey(entry.clsid)) && ok;
        if (entry.progId)
            ok = removeTree(entry.progId) && ok;
        if (entry.progId && entry.versionIndependentProgId)
            ok = removeTree(entry.versionIndependentProgId) && ok;
    }
    // If a class could not be removed, the type library stays registered.
    if (!ok)
        return SELFREG_E_CLASS;
    return typeLibrary_ ? unregisterTypeLibrary(*typeLibrary_) : S_OK;
}

} // namespace corvane
