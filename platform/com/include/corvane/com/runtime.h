// The runtime: per-thread initialisation, activation of classes (class objects registered in the process,
// else the in-process server named by HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32, loaded with dlopen),
// ProgID and CLSID lookups and the text form of identifiers.
#pragma once

#include "corvane/com/unknown.h"

// Concurrency models of CoInitializeEx.
inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
inline constexpr DWORD COINIT_DISABLE_OLE1DDE = 0x4;
inline constexpr DWORD COINIT_SPEED_OVER_MEMORY = 0x8;

// Activation contexts: in-process servers, and local servers (programs) reached through their sockets.
inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
inline constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
inline constexpr DWORD CLSCTX_ALL =
    CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

// CoRegisterClassObject.
inline constexpr DWORD REGCLS_SINGLEUSE = 0;
inline constexpr DWORD REGCLS_MULTIPLEUSE = 1;
inline constexpr DWORD REGCLS_MULTI_SEPARATE = 2;

// S_OK on the thread's first call, S_FALSE on later ones (each needs its CoUninitialize), RPC_E_CHANGED_MODE
// when the thread was initialised with the other model. Activation on a thread that is not initialised
// gives CO_E_NOTINITIALIZED.
HRESULT CoInitialize(LPVOID reserved);
HRESULT CoInitializeEx(LPVOID reserved, DWORD model);
// The last call of the process's last initialised thread unloads the servers that can be unloaded.
void CoUninitialize();

// Class object of `clsid`: one registered in the process first, else the registered in-process server's
// DllGetClassObject; else, with CLSCTX_LOCAL_SERVER, one that another process of the user offers, else the
// LocalServer32 program started with "/Embedding" and waited for (10 s; CO_E_SERVER_EXEC_FAILURE when it
// ends or does not offer the class in time). The local server's object is a proxy that answers automation
// only. Errors: REGDB_E_CLASSNOTREG (no such class or no InprocServer32 path),
// CO_E_DLLNOTFOUND (the module does not load), CO_E_ERRORINDLL (it has no DllGetClassObject),
// CLASS_E_CLASSNOTAVAILABLE (its DllGetClassObject refuses the class) and what the module answers.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID serverInfo, REFIID riid, LPVOID* object);
HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID riid, LPVOID* object);

// A class object of this process, found by CoGetClassObject before the registry. With CLSCTX_LOCAL_SERVER
// other processes may ask for it too (once with REGCLS_SINGLEUSE); the process then listens on its socket.
HRESULT CoRegisterClassObject(REFCLSID clsid, LPUNKNOWN classObject, DWORD context, DWORD flags,
                              LPDWORD cookie);
HRESULT CoRevokeClassObject(DWORD cookie);

// Unloads every loaded server whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

// HKCR\<progId>\CLSID (following CurVer when the ProgID has no CLSID key itself), or a braced CLSID text.
HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid);
// The braced text form (either case); CO_E_CLASSSTRING otherwise.
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid);
