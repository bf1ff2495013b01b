// The persistence interfaces: an object saves itself into, and loads itself from, a stream, a storage, a
// file or a property bag.
#pragma once

#include "corvane/com/propertybag.h"
#include "corvane/com/storage.h"

// Declares the contracts by which an object's state is written to a medium and read back. Each
// contract builds on IPersist, whose class identifier lets a saver record which class to create
// before the matching Load is called. A new object is given either its initial state or a Load,
// and the dirty query then tells the container whether a Save is needed.
inline constexpr IID IID_IPersist = corvane::platformGuid(0x0000010C);
inline constexpr IID IID_IPersistStream = corvane::platformGuid(0x00000109);
inline constexpr IID IID_IPersistStorage = corvane::platformGuid(0x0000010A);
inline constexpr IID IID_IPersistFile = corvane::platformGuid(0x0000010B);
inline constexpr IID IID_IPersistStreamInit{
    0x7FD52380, 0x4E07, 0x101B, {0xAE, 0x2D, 0x08, 0x00, 0x2B, 0x2E, 0xC7, 0x13}};
inline constexpr IID IID_IPersistPropertyBag{
    0x37D84F60, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};

struct IPersist : IUnknown {
    virtual HRESULT GetClassID(CLSID* clsid) = 0;
};
CORVANE_INTERFACE(IPersist, IUnknown, IID_IPersist)

struct IPersistStream : IPersist {
    // S_OK means changed and S_FALSE unchanged, so SUCCEEDED cannot tell them apart.
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(IStream* stream) = 0;
    virtual HRESULT Save(IStream* stream, BOOL clearDirty) = 0;
    virtual HRESULT GetSizeMax(ULARGE_INTEGER* size) = 0;
};
CORVANE_INTERFACE(IPersistStream, IPersist, IID_IPersistStream)

struct IPersistStreamInit : IPersist {
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(IStream* stream) = 0;
    virtual HRESULT Save(IStream* stream, BOOL clearDirty) = 0;
    virtual HRESULT GetSizeMax(ULARGE_INTEGER* size) = 0;
    // Called instead of Load, not in addition to it.
    virtual HRESULT InitNew() = 0;
};
// The base is IPersist although four methods repeat IPersistStream's, so ComObject does not answer
// IPersistStream through this interface.
CORVANE_INTERFACE(IPersistStreamInit, IPersist, IID_IPersistStreamInit)

struct IPersistStorage : IPersist {
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT InitNew(IStorage* storage) = 0;
    virtual HRESULT Load(IStorage* storage) = 0;
    virtual HRESULT Save(IStorage* storage, BOOL sameAsLoad) = 0;
    // Ends the no-write state that Save begins; a non-null storage replaces the one the object
    // held.
    virtual HRESULT SaveCompleted(IStorage* storage) = 0;
    virtual HRESULT HandsOffStorage() = 0;
};
CORVANE_INTERFACE(IPersistStorage, IPersist, IID_IPersistStorage)

struct IPersistFile : IPersist {
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(LPCOLESTR fileName, DWORD mode) = 0;
    // A null name saves to the current file.
    virtual HRESULT Save(LPCOLESTR fileName, BOOL remember) = 0;
    virtual HRESULT SaveCompleted(LPCOLESTR fileName) = 0;
    // The returned string is task memory that the caller frees.
    virtual HRESULT GetCurFile(LPOLESTR* fileName) = 0;
};
CORVANE_INTERFACE(IPersistFile, IPersist, IID_IPersistFile)

struct IPersistPropertyBag : IPersist {
    virtual HRESULT InitNew() = 0;
    virtual HRESULT Load(IPropertyBag* bag, IErrorLog* log) = 0;
    virtual HRESULT Save(IPropertyBag* bag, BOOL clearDirty, BOOL saveAll) = 0;
};
CORVANE_INTERFACE(IPersistPropertyBag, IPersist, IID_IPersistPropertyBag)
