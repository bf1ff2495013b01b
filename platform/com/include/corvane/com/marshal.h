// IMarshal and the free-threaded marshaler that free-threaded objects aggregate. Every object here lives
// in its caller's process, so the marshaler only answers IMarshal for its outer object; its methods
// report that nothing crosses a process boundary (E_NOTIMPL).
#pragma once

#include "corvane/com/stream.h"

inline constexpr IID IID_IMarshal = corvane::platformGuid(0x00000003);

struct IMarshal : IUnknown {
    virtual HRESULT GetUnmarshalClass(REFIID riid, void* object, DWORD destContext, void* reserved,
                                      DWORD flags, CLSID* clsid) = 0;
    virtual HRESULT GetMarshalSizeMax(REFIID riid, void* object, DWORD destContext, void* reserved,
                                      DWORD flags, DWORD* size) = 0;
    virtual HRESULT MarshalInterface(IStream* stream, REFIID riid, void* object, DWORD destContext,
                                     void* reserved, DWORD flags) = 0;
    virtual HRESULT UnmarshalInterface(IStream* stream, REFIID riid, void** object) = 0;
    virtual HRESULT ReleaseMarshalData(IStream* stream) = 0;
    virtual HRESULT DisconnectObject(DWORD reserved) = 0;
};
CORVANE_INTERFACE(IMarshal, IUnknown, IID_IMarshal)

// The inner unknown of a marshaler aggregated in `outer`: it answers IMarshal and hands every other
// request to `outer`. The outer object releases it when it goes.
HRESULT CoCreateFreeThreadedMarshaler(IUnknown* outer, IUnknown** marshaler);
