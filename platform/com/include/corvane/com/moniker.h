// Monikers (item and file monikers), bind contexts and the running object table of this process, with the
// active-object registration built on it.
#pragma once

#include "corvane/com/persist.h"

inline constexpr IID IID_IMoniker = corvane::platformGuid(0x0000000F);
inline constexpr IID IID_IBindCtx = corvane::platformGuid(0x0000000E);
inline constexpr IID IID_IRunningObjectTable = corvane::platformGuid(0x00000010);
inline constexpr IID IID_IEnumMoniker = corvane::platformGuid(0x00000102);
inline constexpr CLSID CLSID_ItemMoniker = corvane::platformGuid(0x00000304);
inline constexpr CLSID CLSID_FileMoniker = corvane::platformGuid(0x00000303);

struct IMoniker;
struct IRunningObjectTable;
struct IEnumString;

struct BIND_OPTS {
    DWORD cbStruct;
    DWORD grfFlags;
    DWORD grfMode;
    DWORD dwTickCountDeadline;
};

struct IEnumMoniker : IUnknown {
    virtual HRESULT Next(ULONG count, IMoniker** monikers, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumMoniker** clone) = 0;
};
CORVANE_INTERFACE(IEnumMoniker, IUnknown, IID_IEnumMoniker)

struct IBindCtx : IUnknown {
    virtual HRESULT RegisterObjectBound(IUnknown* object) = 0;
    virtual HRESULT RevokeObjectBound(IUnknown* object) = 0;
    virtual HRESULT ReleaseBoundObjects() = 0;
    virtual HRESULT SetBindOptions(BIND_OPTS* options) = 0;
    virtual HRESULT GetBindOptions(BIND_OPTS* options) = 0;
    virtual HRESULT GetRunningObjectTable(IRunningObjectTable** table) = 0;
    virtual HRESULT RegisterObjectParam(LPOLESTR key, IUnknown* object) = 0;
    virtual HRESULT GetObjectParam(LPOLESTR key, IUnknown** object) = 0;
    virtual HRESULT EnumObjectParam(IEnumString** keys) = 0;
    virtual HRESULT RevokeObjectParam(LPOLESTR key) = 0;
};
using LPBC = IBindCtx*;
CORVANE_INTERFACE(IBindCtx, IUnknown, IID_IBindCtx)

struct IMoniker : IPersistStream {
    virtual HRESULT BindToObject(IBindCtx* context, IMoniker* left, REFIID riid, void** object) = 0;
    virtual HRESULT BindToStorage(IBindCtx* context, IMoniker* left, REFIID riid, void** object) = 0;
    virtual HRESULT Reduce(IBindCtx* context, DWORD howFar, IMoniker** left, IMoniker** reduced) = 0;
    virtual HRESULT ComposeWith(IMoniker* right, BOOL onlyIfNotGeneric, IMoniker** composite) = 0;
    virtual HRESULT Enum(BOOL forward, IEnumMoniker** monikers) = 0;
    virtual HRESULT IsEqual(IMoniker* other) = 0;
    virtual HRESULT Hash(DWORD* hash) = 0;
    virtual HRESULT IsRunning(IBindCtx* context, IMoniker* left, IMoniker* newlyRunning) = 0;
    virtual HRESULT GetTimeOfLastChange(IBindCtx* context, IMoniker* left, FILETIME* time) = 0;
    virtual HRESULT Inverse(IMoniker** inverse) = 0;
    virtual HRESULT CommonPrefixWith(IMoniker* other, IMoniker** prefix) = 0;
    virtual HRESULT RelativePathTo(IMoniker* other, IMoniker** path) = 0;
    virtual HRESULT GetDisplayName(IBindCtx* context, IMoniker* left, LPOLESTR* name) = 0;
    virtual HRESULT ParseDisplayName(IBindCtx* context, IMoniker* left, LPOLESTR name, ULONG* eaten,
                                     IMoniker** out) = 0;
    virtual HRESULT IsSystemMoniker(DWORD* kind) = 0;
};
using LPMONIKER = IMoniker*;
CORVANE_INTERFACE(IMoniker, IPersistStream, IID_IMoniker)

// Kinds answered by IsSystemMoniker.
inline constexpr DWORD MKSYS_NONE = 0;
inline constexpr DWORD MKSYS_FILEMONIKER = 2;
inline constexpr DWORD MKSYS_ITEMMONIKER = 4;

// Register flags.
inline constexpr DWORD ROTFLAGS_REGISTRATIONKEEPSALIVE = 0x1;
inline constexpr DWORD ROTFLAGS_ALLOWANYCLIENT = 0x2;
inline constexpr DWORD ACTIVEOBJECT_STRONG = 0x0;
inline constexpr DWORD ACTIVEOBJECT_WEAK = 0x1;

// The table keeps a reference to every registered object (and moniker) until it is revoked. A second
// registration of an equal moniker succeeds with MK_S_MONIKERALREADYREGISTERED. IsRunning answers S_OK
// or S_FALSE; GetObject of a moniker that is not registered gives MK_E_UNAVAILABLE. Another process of the
// user that does not answer in time (stopped or hung) is skipped: IsRunning then answers RPC_E_TIMEOUT
// where it would have answered S_FALSE, and EnumRunning S_FALSE (its list lacks what that process runs).
struct IRunningObjectTable : IUnknown {
    virtual HRESULT Register(DWORD flags, IUnknown* object, IMoniker* name, DWORD* cookie) = 0;
    virtual HRESULT Revoke(DWORD cookie) = 0;
    virtual HRESULT IsRunning(IMoniker* name) = 0;
    virtual HRESULT GetObject(IMoniker* name, IUnknown** object) = 0;
    virtual HRESULT NoteChangeTime(DWORD cookie, FILETIME* time) = 0;
    virtual HRESULT GetTimeOfLastChange(IMoniker* name, FILETIME* time) = 0;
    virtual HRESULT EnumRunning(IEnumMoniker** monikers) = 0;
};
using LPRUNNINGOBJECTTABLE = IRunningObjectTable*;
CORVANE_INTERFACE(IRunningObjectTable, IUnknown, IID_IRunningObjectTable)

// An item moniker: its display name is the delimiter followed by the item; two compare equal when their
// items do, ignoring case. Bound alone it finds its object in the running object table.
HRESULT CreateItemMoniker(LPCOLESTR delimiter, LPCOLESTR item, IMoniker** moniker);
// A file moniker: its display name is the path. Binding finds a running object first, else creates the
// class of the compound file and loads it through IPersistFile; bound to storage it gives a read-only
// IStream of the file's bytes or the file's IStorage.
HRESULT CreateFileMoniker(LPCOLESTR path, IMoniker** moniker);
HRESULT CreateBindCtx(DWORD reserved, IBindCtx** context);
HRESULT GetRunningObjectTable(DWORD reserved, IRunningObjectTable** table);

// Running objects by class: registered under the item moniker "!{CLSID}".
HRESULT RegisterActiveObject(IUnknown* object, REFCLSID clsid, DWORD flags, DWORD* cookie);
HRESULT RevokeActiveObject(DWORD cookie, void* reserved);
// MK_E_UNAVAILABLE when no object of the class is running.
HRESULT GetActiveObject(REFCLSID clsid, void* reserved, IUnknown** object);
