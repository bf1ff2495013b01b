// Structured storage: a tree of storages and streams kept in a compound file (or in a caller's byte
// array). The tree is loaded whole when opened and saved whole by Commit; in direct mode it is also saved
// when the root storage is released. A file is replaced only once its new image is complete.
//
// Elements are opened STGM_SHARE_EXCLUSIVE (anything else gives STG_E_INVALIDFLAG) and at most once at a
// time (STG_E_ACCESSDENIED); writing through an element opened for reading gives STG_E_ACCESSDENIED; an
// element destroyed while open answers STG_E_REVERTED. Names are at most 31 characters without '\', '/',
// ':' and '!' (else STG_E_INVALIDNAME) and compare without regard to case. Element times and state bits
// are read from files and kept while open, but a save writes them as zero.
#pragma once

#include "corvane/com/stream.h"

using SNB = LPOLESTR*;

inline constexpr IID IID_IStorage = corvane::platformGuid(0x0000000B);
inline constexpr IID IID_IEnumSTATSTG = corvane::platformGuid(0x0000000D);

struct IEnumSTATSTG : IUnknown {
    virtual HRESULT Next(ULONG count, STATSTG* elements, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumSTATSTG** clone) = 0;
};
CORVANE_INTERFACE(IEnumSTATSTG, IUnknown, IID_IEnumSTATSTG)

struct IStorage : IUnknown {
    virtual HRESULT CreateStream(LPCOLESTR name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                 IStream** stream) = 0;
    virtual HRESULT OpenStream(LPCOLESTR name, void* reserved1, DWORD mode, DWORD reserved2,
                               IStream** stream) = 0;
    virtual HRESULT CreateStorage(LPCOLESTR name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                  IStorage** storage) = 0;
    virtual HRESULT OpenStorage(LPCOLESTR name, IStorage* priority, DWORD mode, SNB exclude, DWORD reserved,
                                IStorage** storage) = 0;
    virtual HRESULT CopyTo(DWORD excludeCount, const IID* excludeIids, SNB excludeNames,
                           IStorage* target) = 0;
    virtual HRESULT MoveElementTo(LPCOLESTR name, IStorage* target, LPCOLESTR newName, DWORD flags) = 0;
    virtual HRESULT Commit(DWORD flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3,
                                 IEnumSTATSTG** elements) = 0;
    virtual HRESULT DestroyElement(LPCOLESTR name) = 0;
    virtual HRESULT RenameElement(LPCOLESTR oldName, LPCOLESTR newName) = 0;
    virtual HRESULT SetElementTimes(LPCOLESTR name, const FILETIME* created, const FILETIME* accessed,
                                    const FILETIME* modified) = 0;
    virtual HRESULT SetClass(REFCLSID clsid) = 0;
    virtual HRESULT SetStateBits(DWORD bits, DWORD mask) = 0;
    virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
};
using LPSTORAGE = IStorage*;
CORVANE_INTERFACE(IStorage, IUnknown, IID_IStorage)

// MoveElementTo flags.
inline constexpr DWORD STGMOVE_MOVE = 0;
inline constexpr DWORD STGMOVE_COPY = 1;

// Creates a compound file (a null name makes a temporary one that is deleted on release). An existing
// file gives STG_E_FILEALREADYEXISTS unless STGM_CREATE is given; the file exists (empty) on return.
HRESULT StgCreateDocfile(LPCOLESTR name, DWORD mode, DWORD reserved, IStorage** storage);
// Opens a compound file. A missing file gives STG_E_FILENOTFOUND, a file that cannot be opened with the
// asked access STG_E_ACCESSDENIED, a file that is no compound file STG_E_FILEALREADYEXISTS and a damaged
// one STG_E_DOCFILECORRUPT.
HRESULT StgOpenStorage(LPCOLESTR name, IStorage* priority, DWORD mode, SNB exclude, DWORD reserved,
                       IStorage** storage);
// The same on a caller's byte array: the image is read from and written back to it (Flush after a save).
HRESULT StgCreateDocfileOnILockBytes(ILockBytes* bytes, DWORD mode, DWORD reserved, IStorage** storage);
HRESULT StgOpenStorageOnILockBytes(ILockBytes* bytes, IStorage* priority, DWORD mode, SNB exclude,
                                   DWORD reserved, IStorage** storage);

// The class stamped on a storage (SetClass/Stat), and the class of the compound file at a path.
HRESULT ReadClassStg(IStorage* storage, CLSID* clsid);
HRESULT GetClassFile(LPCOLESTR name, CLSID* clsid);
