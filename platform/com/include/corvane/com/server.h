// An in-process server: its classes, their class objects, the counts behind DllCanUnloadNow, and the
// registry keys its registration writes and removes. A module defines one InprocServer and exports the
// four entry points with CORVANE_INPROC_SERVER_EXPORTS.
#pragma once

#include "corvane/base/module.h"
#include "corvane/com/object.h"

#include <string>
#include <vector>

namespace corvane {

// One class of a server and its registry script. A null ProgID writes no ProgID keys.
struct ServerClass {
    CLSID clsid;
    const char* progId;                   // "Security.Security.1"
    const char* versionIndependentProgId; // "Security.Security"
    const char* description;              // "Security Class"
    const char* threadingModel;           // "Both", "Apartment", ...; stored as written
    CreateFunction create;
};

// A type library: only its registry keys exist here (TypeLib\{libid}\major.minor with the help string,
// "0\win32" naming the module, "FLAGS" and "HELPDIR").
struct ServerTypeLibrary {
    GUID libid;
    WORD major;
    WORD minor;
    const char* helpString;
};

// Writes a type library's keys for the module at `modulePath` (UTF-8); SELFREG_E_TYPELIB on failure.
HRESULT registerTypeLibrary(const ServerTypeLibrary& library, const std::string& modulePath);
// Removes that version's keys, and the library's own key once no version is left; SELFREG_E_TYPELIB on
// failure (missing keys are no error).
HRESULT unregisterTypeLibrary(const ServerTypeLibrary& library);

class InprocServer {
public:
    explicit InprocServer(std::vector<ServerClass> classes, const ServerTypeLibrary* typeLibrary = nullptr);

    // Objects and class objects of this module count here while they live (pass it to ComObject).
    ModuleLock& lock() { return lock_; }

    HRESULT getClassObject(REFCLSID clsid, REFIID riid, void** object);
    HRESULT canUnloadNow() const { return lock_.count() == 0 ? S_OK : S_FALSE; }

    // For each class, under HKEY_CLASSES_ROOT: "<ProgID>" = description with "CLSID" = {clsid};
    // "<version-independent ProgID>" = description with "CurVer" = ProgID; "CLSID\{clsid}" (replaced whole)
    // = description with "ProgID", "VersionIndependentProgID" and "InprocServer32" = the module's path
    // (UTF-8, written as ANSI) and its value "ThreadingModel". Then the type library's keys. Errors:
    // SELFREG_E_CLASS, SELFREG_E_TYPELIB.
    HRESULT registerServer(const std::string& modulePath) const;
    // Removes those keys (missing keys are no error; the "CLSID" key itself stays).
    HRESULT unregisterServer() const;

private:
    std::vector<ServerClass> classes_;
    const ServerTypeLibrary* typeLibrary_;
    ModuleLock lock_;
};

} // namespace corvane

#define CORVANE_EXPORT extern "C" __attribute__((visibility("default")))

// The four exports of an in-process server module, served by `server` (an InprocServer).
#define CORVANE_INPROC_SERVER_EXPORTS(server)                                                                \
    CORVANE_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {                   \
        return (server).getClassObject(clsid, riid, object);                                                 \
    }                                                                                                        \
    CORVANE_EXPORT HRESULT DllCanUnloadNow() {                                                               \
        return (server).canUnloadNow();                                                                      \
    }                                                                                                        \
    CORVANE_EXPORT HRESULT DllRegisterServer() {                                                             \
        const auto path =                                                                                    \
            corvane::modulePath(corvane::moduleOf(reinterpret_cast<const void*>(&DllCanUnloadNow)));         \
        return path ? (server).registerServer(*path) : SELFREG_E_CLASS;                                      \
    }                                                                                                        \
    CORVANE_EXPORT HRESULT DllUnregisterServer() {                                                           \
        return (server).unregisterServer();                                                                  \
    }
