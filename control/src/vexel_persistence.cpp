// The control's own persistence and object parts: the inkmark's records beside the framework's properties,
// inkmark files opened on the control, and the Excel 97 refusal.
#include "corvane/base/clock.h"
#include "corvane/com/memory.h"
#include "corvane/control/vexel_ids.h"
#include "corvane/ole/container_class.h"
#include "vexel_ctrl.h"

namespace {

// Media of the signature storage object that the control hands it.
constexpr ULONG kMediumStorage = 4;
constexpr ULONG kMediumPropertyBag = 32;

AMBRSTGMEDIUM storageMedium(IStorage* storage) {
    AMBRSTGMEDIUM medium{};
    medium.ambr_tymed = kMediumStorage;
    medium.pstg = storage;
    return medium;
}

AMBRSTGMEDIUM bagMedium(IPropertyBag* bag) {
    AMBRSTGMEDIUM medium{};
    medium.ambr_tymed = kMediumPropertyBag;
    medium.pPropBag = bag;
    return medium;
}

} // namespace

HRESULT CVexelCtrl::LoadStoredState(AMBRSTGMEDIUM& medium) {
    if (!m_pSignatureStorage)
        return E_FAIL;
    RAW_SIGNDATA* records = nullptr;
    ULONG count = 0;
    HRESULT hr = m_pSignatureStorage->LoadData(&medium, &records, &count);
    if (SUCCEEDED(hr)) {
        DWORD index = 0;
        hr = SaveHolderState(m_signature, records, &index, count, TRUE);
    }
    FreeSignDataRecords(records, count);
    ForceDisplayModeWhenOwnerChose();
    return hr;
}

HRESULT CVexelCtrl::SaveStoredState(AMBRSTGMEDIUM& medium) {
    if (!m_pSignatureStorage)
        return E_FAIL;
    // The holder's record, then the inkmark's: its object record, its parts (one more for an X509 signer's
    // list) and, when there are any, the document's identifiers. Without an inkmark, the holder's alone.
    const ULONG count = !m_signature.IsLoaded() ? 1
                                                : 10 + (m_signature.IsX509Signer() ? 1 : 0) +
                                                      (m_signature.HasObjectIDs() ? 1 : 0);
    auto* records = static_cast<RAW_SIGNDATA*>(CoTaskMemAlloc(count * sizeof(RAW_SIGNDATA)));
    if (!records)
        return E_FAIL;
    for (ULONG i = 0; i < count; ++i)
        records[i] = RAW_SIGNDATA{0, nullptr, 0};
    DWORD index = 0;
    HRESULT hr = SaveHolderState(m_signature, records, &index, count, FALSE);
    if (SUCCEEDED(hr))
        hr = m_pSignatureStorage->SaveData(&medium, records, count);
    FreeSignDataRecords(records, count);
    return hr;
}

BOOL CVexelCtrl::CheckContainerClass(IOleClientSite* site) {
    if (!site)
        return TRUE;
    corvane::ComPtr<IMoniker> moniker;
    if (FAILED(site->GetMoniker(OLEGETMONIKER_FORCEASSIGN, OLEWHICHMK_CONTAINER, moniker.put())) || !moniker)
        return FALSE;
    // A document that cannot be bound or asked counts as of no class.
    CLSID containerClass{};
    if (!GetMonikerDocumentClass(moniker.get(), &containerClass))
        containerClass = CLSID{};
    return m_signature.CheckInsertedIntoExcel97(containerClass);
}

// ---- IOleObject -------------------------------------------------------------------------------------------

// A site leaving (none given) goes to the framework unchecked, so the framework lets go of the old one.
HRESULT CVexelCtrl::XVexelOleObject::SetClientSite(IOleClientSite* site) {
    if (site && static_cast<CVexelCtrl&>(m_owner).CheckContainerClass(site))
        return E_UNEXPECTED;
    return XOleObject::SetClientSite(site);
}

HRESULT CVexelCtrl::XVexelOleObject::SetHostNames(LPCOLESTR containerApp, LPCOLESTR containerObject) {
    static_cast<CVexelCtrl&>(m_owner).OnHostNamesChanged(containerApp, containerObject,
                                                         static_cast<IOleObject*>(this));
    return S_OK;
}

HRESULT CVexelCtrl::XVexelOleObject::Close(DWORD saveOption) {
    const HRESULT hr = XOleObject::Close(saveOption);
    auto& control = static_cast<CVexelCtrl&>(m_owner);
    if (SUCCEEDED(hr) && control.m_pRegisteredMoniker)
        control.RevokeItemMoniker();
    return hr;
}

// ---- IPersistStorage: the records first, then the framework's properties
// -----------------------------------

HRESULT CVexelCtrl::XVexelPersistStorage::Load(IStorage* storage) {
    AMBRSTGMEDIUM medium = storageMedium(storage);
    static_cast<CVexelCtrl&>(m_owner).LoadStoredState(medium);
    return XPersistStorage::Load(storage);
}

HRESULT CVexelCtrl::XVexelPersistStorage::Save(IStorage* storage, BOOL sameAsLoad) {
    AMBRSTGMEDIUM medium = storageMedium(storage);
    if (HRESULT hr = static_cast<CVexelCtrl&>(m_owner).SaveStoredState(medium); FAILED(hr))
        return hr;
    return XPersistStorage::Save(storage, sameAsLoad);
}

// ---- IPersistPropertyBag: an HTML page
// ---------------------------------------------------------------------

HRESULT CVexelCtrl::XVexelPersistPropertyBag::InitNew() {
    static_cast<CVexelCtrl&>(m_owner).m_bPropertyBagHost = TRUE;
    return XPersistPropertyBag::InitNew();
}

// The framework's part of the exchange cannot stop the records from loading; their result is the answer.
HRESULT CVexelCtrl::XVexelPersistPropertyBag::Load(IPropertyBag* bag, IErrorLog* log) {
    auto& control = static_cast<CVexelCtrl&>(m_owner);
    control.m_bPropertyBagHost = TRUE;
    XPersistPropertyBag::Load(bag, log);
    AMBRSTGMEDIUM medium = bagMedium(bag);
    return control.LoadStoredState(medium);
}

HRESULT CVexelCtrl::XVexelPersistPropertyBag::Save(IPropertyBag* bag, BOOL clearDirty, BOOL saveAll) {
    XPersistPropertyBag::Save(bag, clearDirty, saveAll);
    AMBRSTGMEDIUM medium = bagMedium(bag);
    return static_cast<CVexelCtrl&>(m_owner).SaveStoredState(medium);
}

// ---- IDataObject ------------------------------------------------------------------------------------------

// Rendered as if no target device had been named.
HRESULT CVexelCtrl::XVexelDataObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
    if (format)
        format->ptd = nullptr;
    return XDataObject::GetData(format, medium);
}

// Every format is taken and none is used (a mail client's document information among them).
HRESULT CVexelCtrl::XVexelDataObject::SetData(FORMATETC*, STGMEDIUM* medium, BOOL release) {
    if (release && medium)
        ReleaseStgMedium(medium);
    return S_OK;
}

// ---- IPersistFile: an inkmark file opened on the control
// ---------------------------------------------------

HRESULT CVexelCtrl::XPersistFile::GetClassID(CLSID* clsid) {
    if (!clsid)
        return E_POINTER;
    *clsid = CLSID_Vexel;
    return S_OK;
}

HRESULT CVexelCtrl::XPersistFile::IsDirty() {
    return S_OK;
}

// The load time becomes the inkmark's identifier once the container names the control.
HRESULT CVexelCtrl::XPersistFile::Load(LPCOLESTR fileName, DWORD) {
    CSignature& holder = static_cast<CVexelCtrl&>(m_owner).m_signature;
    if (!holder.LoadFromFile(fileName))
        return E_FAIL;
    holder.SetFileLoadedFlag(corvane::storedTimeNow());
    return S_OK;
}

HRESULT CVexelCtrl::XPersistFile::Save(LPCOLESTR, BOOL) {
    return E_FAIL;
}

HRESULT CVexelCtrl::XPersistFile::SaveCompleted(LPCOLESTR) {
    return S_OK;
}

HRESULT CVexelCtrl::XPersistFile::GetCurFile(LPOLESTR* fileName) {
    if (fileName)
        *fileName = nullptr;
    return E_FAIL;
}
