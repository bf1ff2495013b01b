// Initialisation per thread and activation of classes: class objects registered in this process first,
// then in-process servers named in the registry and loaded once per path, then local servers: a class
// object another process offers, else the registered program started to offer it.
#include "corvane/com/runtime.h"

#include "class_servers.h"
#include "corvane/base/clock.h"
#include "corvane/base/files.h"
#include "corvane/base/module.h"
#include "corvane/base/process.h"
#include "corvane/base/text.h"
#include "registry_values.h"
#include "remote_hub.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace {

struct ThreadState {
    int initialised = 0;
    DWORD model = 0;
};
thread_local ThreadState threadState;
std::atomic<int> initialisedThreads{0};

struct RegisteredClass {
    DWORD cookie;
    CLSID clsid;
    DWORD context;
    DWORD flags;
    IUnknown* object;
    bool used = false; // a single-use class object already handed to another process
};

using GetClassObjectFunction = HRESULT (*)(REFCLSID, REFIID, void**);
using CanUnloadNowFunction = HRESULT (*)();

struct LoadedServer {
    HMODULE module;
    GetClassObjectFunction getClassObject;
    CanUnloadNowFunction canUnloadNow;
};

struct Runtime {
    std::mutex mutex;
    std::vector<RegisteredClass> classes;
    DWORD nextCookie = 1;
    std::map<std::string, LoadedServer> servers; // by the path written in the registry
};

Runtime& runtime() {
    static Runtime* instance = new Runtime; // outlives static destructors of modules still holding objects
    return *instance;
}

// The server module at `path`, loaded on first use.
HRESULT loadServer(const std::string& path, GetClassObjectFunction& getClassObject) {
    std::lock_guard lock(runtime().mutex);
    auto found = runtime().servers.find(path);
    if (found == runtime().servers.end()) {
        HMODULE module = LoadLibraryA(path.c_str());
        if (!module)
            return CO_E_DLLNOTFOUND;
        auto get = reinterpret_cast<GetClassObjectFunction>(GetProcAddress(module, "DllGetClassObject"));
        if (!get) {
            FreeLibrary(module);
            return CO_E_ERRORINDLL;
        }
        auto canUnload = reinterpret_cast<CanUnloadNowFunction>(GetProcAddress(module, "DllCanUnloadNow"));
        found = runtime().servers.emplace(path, LoadedServer{module, get, canUnload}).first;
    }
    getClassObject = found->second.getClassObject;
    return S_OK;
}

// How long a started local server has to offer its class object.
constexpr DWORD kLocalServerStartMilliseconds = 10000;

// The program and arguments of a local server's registered command: quoted as the registry's commands are
// (corvane/base/process.h). A value without quotes is an earlier version's, which held the program's path
// alone: it is taken whole, and only when it names a file, for its first word may be another's program.
std::vector<std::string> localServerCommand(const std::string& command) {
    if (command.starts_with('"'))
        return corvane::splitStoredCommand(command);
    if (::access(corvane::fileSystemPath(command).c_str(), F_OK) != 0)
        return {};
    return {command};
}

// Starts the program registered as the class's local server with "/Embedding" and waits for it to offer
// the class object.
HRESULT startLocalServer(REFCLSID clsid, IUnknown** classObject) {
    const auto command =
        corvane::readDefaultValue(HKEY_CLASSES_ROOT, corvane::classKey(clsid) + "\\LocalServer32");
    if (!command || command->empty())
        return REGDB_E_CLASSNOTREG;
    auto arguments = localServerCommand(*command);
    if (arguments.empty())
        return CO_E_SERVER_EXEC_FAILURE;
    const std::string program = corvane::fileSystemPath(arguments.front());
    arguments.erase(arguments.begin());
    arguments.push_back("/Embedding");
    HANDLE process = corvane::startProgram(program, arguments);
    if (!process)
        return CO_E_SERVER_EXEC_FAILURE;
    HRESULT hr = CO_E_SERVER_EXEC_FAILURE;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < kLocalServerStartMilliseconds) {
        if (corvane::remote::classObjectElsewhere(clsid, classObject) == S_OK) {
            hr = S_OK;
            break;
        }
        if (WaitForSingleObject(process, 20) == WAIT_OBJECT_0)
            break; // ended without offering it
    }
    CloseHandle(process);
    return hr;
}

// A class object from another process: a running one first, else the registered program started.
HRESULT localServerObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
    corvane::ComPtr<IUnknown> classObject;
    HRESULT hr = corvane::remote::classObjectElsewhere(clsid, classObject.put());
    if (hr != S_OK)
        hr = startLocalServer(clsid, classObject.put());
    if (FAILED(hr))
        return hr;
    return classObject->QueryInterface(riid, object);
}

} // namespace

HRESULT CoInitialize(LPVOID reserved) {
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

HRESULT CoInitializeEx(LPVOID, DWORD model) {
    const DWORD apartment = model & COINIT_APARTMENTTHREADED;
    if (threadState.initialised > 0) {
        if (threadState.model != apartment)
            return RPC_E_CHANGED_MODE;
        ++threadState.initialised;
        return S_FALSE;
    }
    threadState = {1, apartment};
    ++initialisedThreads;
    return S_OK;
}

void CoUninitialize() {
    if (threadState.initialised == 0 || --threadState.initialised > 0)
        return;
    if (--initialisedThreads == 0)
        CoFreeUnusedLibraries();
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID, REFIID riid, LPVOID* object) {
    if (!object)
        return E_INVALIDARG;
    *object = nullptr;
    if (threadState.initialised == 0)
        return CO_E_NOTINITIALIZED;
    {
        std::unique_lock lock(runtime().mutex);
        auto& classes = runtime().classes;
        auto found = std::find_if(classes.begin(), classes.end(), [&](const RegisteredClass& entry) {
            return entry.clsid == clsid && (entry.context & context);
        });
        if (found != classes.end()) {
            IUnknown* classObject = found->object;
            classObject->AddRef();
            lock.unlock();
            const HRESULT hr = classObject->QueryInterface(riid, object);
            classObject->Release();
            return hr;
        }
    }
    const auto path = (context & CLSCTX_INPROC_SERVER) ? corvane::inprocServerPath(clsid) : std::nullopt;
    if (!path || path->empty())
        return (context & CLSCTX_LOCAL_SERVER) ? localServerObject(clsid, riid, object) : REGDB_E_CLASSNOTREG;
    GetClassObjectFunction getClassObject = nullptr;
    if (HRESULT hr = loadServer(*path, getClassObject); FAILED(hr))
        return hr;
    return getClassObject(clsid, riid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID riid, LPVOID* object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr =
        CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr))
        return hr;
    hr = factory->CreateInstance(outer, riid, object);
    factory->Release();
    return hr;
}

HRESULT CoRegisterClassObject(REFCLSID clsid, LPUNKNOWN classObject, DWORD context, DWORD flags,
                              LPDWORD cookie) {
    if (!classObject || !cookie)
        return E_INVALIDARG;
    if (context & CLSCTX_LOCAL_SERVER)
        if (HRESULT hr = corvane::remote::listen(); FAILED(hr))
            return hr;
    std::lock_guard lock(runtime().mutex);
    auto& classes = runtime().classes;
    if (std::any_of(classes.begin(), classes.end(), [&](const RegisteredClass& entry) {
            return entry.clsid == clsid && (entry.context & context);
        }))
        return CO_E_OBJISREG;
    classObject->AddRef();
    *cookie = runtime().nextCookie++;
    classes.push_back({*cookie, clsid, context, flags, classObject});
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
    IUnknown* object = nullptr;
    {
        std::lock_guard lock(runtime().mutex);
        auto& classes = runtime().classes;
        auto found = std::find_if(classes.begin(), classes.end(),
                                  [&](const RegisteredClass& entry) { return entry.cookie == cookie; });
        if (found == classes.end())
            return CO_E_OBJNOTREG;
        object = found->object;
        classes.erase(found);
    }
    object->Release();
    return S_OK;
}

HRESULT corvane::localServerClassObject(REFCLSID clsid, IUnknown** object) {
    *object = nullptr;
    std::lock_guard lock(runtime().mutex);
    for (auto& entry : runtime().classes)
        if (entry.clsid == clsid && (entry.context & CLSCTX_LOCAL_SERVER) && !entry.used) {
            entry.used = entry.flags == REGCLS_SINGLEUSE;
            *object = entry.object;
            entry.object->AddRef();
            return S_OK;
        }
    return REGDB_E_CLASSNOTREG;
}

void CoFreeUnusedLibraries() {
    std::lock_guard lock(runtime().mutex);
    auto& servers = runtime().servers;
    for (auto it = servers.begin(); it != servers.end();) {
        if (it->second.canUnloadNow && it->second.canUnloadNow() == S_OK) {
            FreeLibrary(it->second.module);
            it = servers.erase(it);
        } else {
            ++it;
        }
    }
}

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid) {
    if (!clsid)
        return E_INVALIDARG;
    *clsid = GUID_NULL;
    if (!text)
        return S_OK; // a null text is the null class
    const auto guid = corvane::guidFromString(corvane::wideToUtf8(text));
    if (!guid)
        return CO_E_CLASSSTRING;
    *clsid = *guid;
    return S_OK;
}

HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid) {
    if (!progId || !clsid)
        return E_INVALIDARG;
    *clsid = GUID_NULL;
    if (progId[0] == u'{')
        return CLSIDFromString(progId, clsid);
    std::string name = corvane::wideToAnsi(progId);
    // A version-independent ProgID without a CLSID of its own names its current version.
    for (int hop = 0; hop < 2; ++hop) {
        if (const auto text = corvane::readDefaultValue(HKEY_CLASSES_ROOT, name + "\\CLSID")) {
            const auto guid = corvane::guidFromString(*text);
            if (!guid)
                return CO_E_CLASSSTRING;
            *clsid = *guid;
            return S_OK;
        }
        const auto current = corvane::readDefaultValue(HKEY_CLASSES_ROOT, name + "\\CurVer");
        if (!current)
            break;
        name = *current;
    }
    return CO_E_CLASSSTRING;
}
