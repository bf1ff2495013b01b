/*
 * Implements a read-only COM data object over one byte vector. A request is first checked against
 * the format and medium on offer, then answered with a newly allocated copy, so receivers cannot
 * change the stored bytes. Storing data, filling a caller's medium and advise connections are
 * refused with the matching COM codes.
 */
#include "corvane/testing/block_data_object.h"

#include "corvane/com/memory.h"
#include "corvane/com/object.h"

#include <cstring>

namespace corvane::testing {
namespace {

class BlockDataObject : public ComObject<IDataObject> {
public:
    BlockDataObject(CLIPFORMAT format, std::vector<BYTE> bytes) : format_(format), bytes_(std::move(bytes)) {}

    HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (!format || !medium)
            return E_INVALIDARG;
        // A refusal returns before the medium is touched, and its code tells a wrong format from a
        // wrong medium.
        if (const HRESULT offered = QueryGetData(format); offered != S_OK)
            return offered;
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes_.size());
        if (!block)
            return E_OUTOFMEMORY;
        std::memcpy(GlobalLock(block), bytes_.data(), bytes_.size());
        GlobalUnlock(block);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = block;
        // Null here means that ReleaseStgMedium frees the block itself, which makes the receiver
        // its owner.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT QueryGetData(FORMATETC* format) override {
        if (format->cfFormat != format_)
            return DV_E_FORMATETC;
        // tymed is a set of bits: a request for TYMED_HGLOBAL | TYMED_ISTREAM is accepted and gets
        // the global block. Aspect and index are not looked at.
        return (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_TYMED;
    }
    HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override {
        if (direction != DATADIR_GET)
            return E_NOTIMPL;
        // The one entry listed matches what QueryGetData accepts; an index of -1 means the whole
        // content.
        const FORMATETC offered{format_, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        return createFormatEnumerator({&offered, 1}, formats);
    }
    HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    CLIPFORMAT format_;
    std::vector<BYTE> bytes_;
};

} // namespace

ComPtr<IDataObject> MakeBlockDataObject(CLIPFORMAT format, std::vector<BYTE> bytes) {
    ComPtr<IDataObject> object;
    makeObject<IDataObject, BlockDataObject>(object, format, std::move(bytes));
    return object;
}

} // namespace corvane::testing
