// The free-threaded marshaler: an aggregated part that answers IMarshal for its outer object. Nothing
// leaves the process here, so its methods have nothing to do.
#include "corvane/com/marshal.h"
#include "corvane/com/object.h"

namespace corvane {
namespace {

class FreeThreadedMarshaler : public ComObject<IMarshal> {
public:
    HRESULT GetUnmarshalClass(REFIID, void*, DWORD, void*, DWORD, CLSID*) override { return E_NOTIMPL; }
    HRESULT GetMarshalSizeMax(REFIID, void*, DWORD, void*, DWORD, DWORD*) override { return E_NOTIMPL; }
    HRESULT MarshalInterface(IStream*, REFIID, void*, DWORD, void*, DWORD) override { return E_NOTIMPL; }
    HRESULT UnmarshalInterface(IStream*, REFIID, void**) override { return E_NOTIMPL; }
    HRESULT ReleaseMarshalData(IStream*) override { return E_NOTIMPL; }
    HRESULT DisconnectObject(DWORD) override { return S_OK; }
};

} // namespace
} // namespace corvane

HRESULT CoCreateFreeThreadedMarshaler(IUnknown* outer, IUnknown** marshaler) {
    if (!marshaler)
        return E_INVALIDARG;
    *marshaler = nullptr;
    if (!outer)
        return E_INVALIDARG;
    return corvane::createObject<corvane::FreeThreadedMarshaler>(outer, IID_IUnknown,
                                                                 reinterpret_cast<void**>(marshaler));
}
