// The control's properties kept by its container: in a storage, a stream or a property bag, and handed out
// as data.
#include "corvane/com/memory.h"
#include "corvane/ole/control.h"

#include <cstring>

namespace {

// Load and Save have to use the same name: a storage whose properties were written under another
// one fails in Load at OpenStream.
constexpr LPCOLESTR kPropertiesStream = u"ControlProperties";

// tymed is a set of bits, so a request for TYMED_HGLOBAL | TYMED_ISTREAM passes and is answered
// with a global block. A request for a particular target device is turned down.
bool isPropertiesFormat(const FORMATETC& format) {
    return format.cfFormat == COleControl::PropertiesFormat() && format.dwAspect == DVASPECT_CONTENT &&
           (format.tymed & TYMED_HGLOBAL) && !format.ptd;
}

} // namespace

// --- IPersistStorage
// -----------------------------------------------------------------------------------------

HRESULT COleControl::XPersistStorage::GetClassID(CLSID* clsid) {
    if (!clsid)
        return E_POINTER;
    *clsid = m_owner.GetControlClassID();
    return S_OK;
}

// S_FALSE is also a success code, so a caller has to compare with S_OK; SUCCEEDED would be true
// for both answers.
HRESULT COleControl::XPersistStorage::IsDirty() {
    return m_owner.m_bModified ? S_OK : S_FALSE;
}

// The storage is not kept: Load and Save each work on the one passed to them.
HRESULT COleControl::XPersistStorage::InitNew(IStorage*) {
    m_owner.OnResetState();
    m_owner.SetInitialized();
    return S_OK;
}

// The whole stream is read into a set before LoadProperties runs, so a missing or unreadable
// stream returns its error with the control's properties still as they were.
HRESULT COleControl::XPersistStorage::Load(IStorage* storage) {
    if (!storage)
        return E_POINTER;
    corvane::ComPtr<IStream> stream;
    if (HRESULT hr = storage->OpenStream(kPropertiesStream, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                         stream.put());
        FAILED(hr))
        return hr;
    corvane::ole::PropertySet set;
    if (HRESULT hr = corvane::ole::ReadPropertySet(stream.get(), set); FAILED(hr))
        return hr;
    return m_owner.LoadProperties(set);
}

// The modified flag stays set here, because the container reports the end of the save separately,
// through SaveCompleted.
HRESULT COleControl::XPersistStorage::Save(IStorage* storage, BOOL) {
    if (!storage)
        return E_POINTER;
    corvane::ole::PropertySet set;
    m_owner.SaveProperties(set);
    corvane::ComPtr<IStream> stream;
    // STGM_CREATE replaces a stream of the same name, so no bytes of a longer earlier set remain
    // behind the new one.
    if (HRESULT hr = storage->CreateStream(
            kPropertiesStream, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, stream.put());
        FAILED(hr))
        return hr;
    return corvane::ole::WritePropertySet(stream.get(), set);
}

HRESULT COleControl::XPersistStorage::SaveCompleted(IStorage*) {
    m_owner.SetModifiedFlag(FALSE);
    return S_OK;
}

// There is nothing to let go of: no storage pointer is stored, and the streams of Load and Save
// are locals of those calls.
HRESULT COleControl::XPersistStorage::HandsOffStorage() {
    return S_OK;
}

// --- IPersistStreamInit
// --------------------------------------------------------------------------------------

HRESULT COleControl::XPersistStreamInit::GetClassID(CLSID* clsid) {
    // A container may ask any of the persistence interfaces for the class, so they share one
    // answer and one null check.
    return m_owner.m_xPersistStorage.GetClassID(clsid);
}

HRESULT COleControl::XPersistStreamInit::IsDirty() {
    return m_owner.m_bModified ? S_OK : S_FALSE;
}

// The bytes have the same form as those in the storage's stream, since both sides go through
// ReadPropertySet and WritePropertySet.
HRESULT COleControl::XPersistStreamInit::Load(IStream* stream) {
    corvane::ole::PropertySet set;
    if (HRESULT hr = corvane::ole::ReadPropertySet(stream, set); FAILED(hr))
        return hr;
    return m_owner.LoadProperties(set);
}

HRESULT COleControl::XPersistStreamInit::Save(IStream* stream, BOOL clearDirty) {
    corvane::ole::PropertySet set;
    m_owner.SaveProperties(set);
    if (HRESULT hr = corvane::ole::WritePropertySet(stream, set); FAILED(hr))
        return hr;
    // Reached only after a successful write, so a failed save leaves the control modified. A
    // caller that only wants a copy passes FALSE and the flag stays.
    if (clearDirty)
        m_owner.SetModifiedFlag(FALSE);
    return S_OK;
}

HRESULT COleControl::XPersistStreamInit::GetSizeMax(ULARGE_INTEGER*) {
    return E_NOTIMPL;
}

HRESULT COleControl::XPersistStreamInit::InitNew() {
    m_owner.OnResetState();
    m_owner.SetInitialized();
    return S_OK;
}

// --- IPersistPropertyBag
// -------------------------------------------------------------------------------------

HRESULT COleControl::XPersistPropertyBag::GetClassID(CLSID* clsid) {
    return m_owner.m_xPersistStorage.GetClassID(clsid);
}

HRESULT COleControl::XPersistPropertyBag::InitNew() {
    m_owner.OnResetState();
    m_owner.SetInitialized();
    return S_OK;
}

// The bag's values do not pass through LoadProperties as the other two loads do, so the steps that
// follow a load are made here. If the exchange fails, none of them runs.
HRESULT COleControl::XPersistPropertyBag::Load(IPropertyBag* bag, IErrorLog* log) {
    if (HRESULT hr = m_owner.ExchangeOverBag(bag, log, TRUE, FALSE); FAILED(hr))
        return hr;
    // DISPID_UNKNOWN stands for more than one property, so a single notification covers the whole
    // load.
    m_owner.BoundPropertyChanged(DISPID_UNKNOWN);
    m_owner.InvalidateControl();
    // Cleared after the notification and the redraw, so a modified mark set during those calls
    // does not outlast the load.
    m_owner.SetModifiedFlag(FALSE);
    m_owner.SetInitialized();
    return S_OK;
}

HRESULT COleControl::XPersistPropertyBag::Save(IPropertyBag* bag, BOOL clearDirty, BOOL saveAll) {
    if (HRESULT hr = m_owner.ExchangeOverBag(bag, nullptr, FALSE, saveAll); FAILED(hr))
        return hr;
    if (clearDirty)
        m_owner.SetModifiedFlag(FALSE);
    return S_OK;
}

// --- IDataObject
// ---------------------------------------------------------------------------------------------

HRESULT COleControl::XDataObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
    // The data is a snapshot: the properties are collected anew on each call, and later changes to
    // the control do not reach a block already handed out.
    if (!format || !medium)
        return E_INVALIDARG;
    if (!isPropertiesFormat(*format))
        return DV_E_FORMATETC;
    corvane::ole::PropertySet set;
    m_owner.SaveProperties(set);
    const std::vector<BYTE> bytes = set.ToBytes();
    // A movable block is known by its handle, not by an address, so it is locked for the copy and
    // unlocked before it is handed over.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!block)
        return E_OUTOFMEMORY;
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = block;
    // With no pUnkForRelease the block belongs to the receiver, whose ReleaseStgMedium frees it.
    medium->pUnkForRelease = nullptr;
    return S_OK;
}

HRESULT COleControl::XDataObject::GetDataHere(FORMATETC*, STGMEDIUM*) {
    return E_NOTIMPL;
}

HRESULT COleControl::XDataObject::QueryGetData(FORMATETC* format) {
    if (!format)
        return E_INVALIDARG;
    // The same test as in GetData, so a format accepted here is not refused there for its
    // description.
    return isPropertiesFormat(*format) ? S_OK : DV_E_FORMATETC;
}

HRESULT COleControl::XDataObject::GetCanonicalFormatEtc(FORMATETC* format, FORMATETC* canonical) {
    if (!format || !canonical)
        return E_INVALIDARG;
    *canonical = *format;
    // The data does not depend on a target device, so requests that differ only in ptd come down
    // to one canonical format.
    canonical->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
}

HRESULT COleControl::XDataObject::SetData(FORMATETC*, STGMEDIUM*, BOOL) {
    return E_NOTIMPL;
}

HRESULT COleControl::XDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) {
    if (!formats)
        return E_POINTER;
    *formats = nullptr;
    // Only the get direction has formats to list, as SetData takes none.
    if (direction != DATADIR_GET)
        return E_NOTIMPL;
    // This has to agree with isPropertiesFormat, or the enumerator would offer something GetData
    // refuses. The lindex of -1 means the whole content.
    const FORMATETC offered{PropertiesFormat(), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    return corvane::createFormatEnumerator({&offered, 1}, formats);
}

HRESULT COleControl::XDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD* connection) {
    // Zero is not a valid connection number, so the caller is left with nothing it could take for
    // a live one.
    if (connection)
        *connection = 0;
    return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT COleControl::XDataObject::DUnadvise(DWORD) {
    return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT COleControl::XDataObject::EnumDAdvise(IEnumSTATDATA** advises) {
    if (advises)
        *advises = nullptr;
    return OLE_E_ADVISENOTSUPPORTED;
}
