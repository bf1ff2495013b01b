// The server document as an embedded object: only an Excel 97 worksheet may hold it; its verbs run the
// holder's flows after the framework has shown the object in place; its storage carries the holder's state.
#include "corvane/mfc/archive.h"
#include "corvane/ole/container_class.h"
#include "corvane/ui/message_box.h"
#include "server_resources.h"
#include "vexel_srv_doc.h"
#include "vexel_srv_srvr_item.h"

#include <array>

namespace {

// The Excel 97 worksheet's class.
constexpr CLSID kExcel97Sheet{0x00020820, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

constexpr char kNotExcel97[] = "Not an Excel97 !!!";

void refuseContainer() {
    AfxMessageBox(kNotExcel97, MB_ICONHAND | MB_SYSTEMMODAL);
}

// The object's menu in Excel, in the order it lists them.
constexpr OleVerbName kVerbs[] = {
    {0, IDS_VERB_VERIFY},          {1, IDS_VERB_VERIFY_ONLY},   {2, IDS_VERB_PROPERTIES},
    {3, IDS_VERB_SIGN_ALL},        {4, IDS_VERB_SIGN_SELECTED}, {5, IDS_VERB_SIGNING_MODE_OPTIONS},
    {6, IDS_VERB_DISPLAY_OPTIONS}, {7, IDS_VERB_ABOUT},
};

using VerbHandler = BOOL (CVexelSrvDoc::*)(MSG*, HWND, LPCRECT);
// Verbs 1 to 7, by number.
constexpr std::array<VerbHandler, 8> kHandlers = {
    nullptr,
    &CVexelSrvDoc::OnVerifyOnly,
    &CVexelSrvDoc::OnProperties,
    &CVexelSrvDoc::OnSignAll,
    &CVexelSrvDoc::OnSignSelected,
    &CVexelSrvDoc::OnSigningModeOptions,
    &CVexelSrvDoc::OnDisplayOptions,
    &CVexelSrvDoc::OnAbout,
};

} // namespace

BOOL CVexelSrvDoc::IsExcel97Site(IOleClientSite* site) {
    CLSID container{};
    return GetContainerDocumentClass(site, &container) && container == kExcel97Sheet;
}

std::span<const OleVerbName> CVexelSrvDoc::GetOleVerbs() const {
    return kVerbs;
}

COleServerItem* CVexelSrvDoc::OnGetEmbeddedItem() {
    return new CVexelSrvSrvrItem(this);
}

HRESULT CVexelSrvDoc::DispatchVerb(LONG verb, MSG* message, IOleClientSite* site, LONG, HWND window,
                                   LPCRECT rect) {
    if (!IsExcel97Site(site)) {
        refuseContainer();
        return S_FALSE;
    }
    // A container that never asked for the verb list gets the verify flow whatever it sends.
    const LONG used = m_bVerbsEnumerated ? verb : OLEIVERB_PRIMARY;
    if (used == OLEIVERB_OPEN || used == OLEIVERB_SHOW || used == OLEIVERB_PRIMARY) {
        const bool wasUnsigned = m_holder.GetState() == CSignature::kStateUnsigned;
        SetModifiedFlag(TRUE);
        OnVerify(message, window, rect);
        if (wasUnsigned) {
            SetModifiedFlag(TRUE);
            UpdateAllItems(nullptr, 0, nullptr, DVASPECT_CONTENT);
        }
        return S_OK;
    }
    if (used > 0 && size_t(used) < kHandlers.size()) {
        (this->*kHandlers[size_t(used)])(message, window, rect);
        SetModifiedFlag(TRUE);
        UpdateAllItems(nullptr, 0, nullptr, DVASPECT_CONTENT);
        return S_OK;
    }
    // Any other verb had the framework's handling before the dispatch; a second round would show the
    // object again for nothing.
    return S_OK;
}

void CVexelSrvDoc::OnDeactivate() {
    SetModifiedFlag(TRUE);
    UpdateAllItems(nullptr, 0, nullptr, DVASPECT_CONTENT);
    if (GetInPlaceFrame())
        COleServerDoc::OnDeactivate();
}

void CVexelSrvDoc::Serialize(CArchive&) {
    GetDisplayMode();
}

// ---- IOleObject
// ---------------------------------------------------------------------------------------------

// A container letting go of the object passes no site: that goes to the framework without a message.
HRESULT CVexelSrvDoc::XOleObject::SetClientSite(IOleClientSite* site) {
    if (site && !IsExcel97Site(site)) {
        refuseContainer();
        return E_UNEXPECTED;
    }
    return Base().SetClientSite(site);
}

HRESULT CVexelSrvDoc::XOleObject::GetClientSite(IOleClientSite** site) {
    return Base().GetClientSite(site);
}

HRESULT CVexelSrvDoc::XOleObject::SetHostNames(LPCOLESTR containerApp, LPCOLESTR containerObject) {
    const HRESULT hr = Base().SetHostNames(containerApp, containerObject);
    if (SUCCEEDED(hr))
        m_owner.OnHostNamesChanged(containerApp, containerObject, this);
    return hr;
}

HRESULT CVexelSrvDoc::XOleObject::Close(DWORD saveOption) {
    const HRESULT hr = Base().Close(saveOption);
    if (SUCCEEDED(hr) && m_owner.m_pRegisteredMoniker)
        m_owner.RevokeItemMoniker();
    return hr;
}

HRESULT CVexelSrvDoc::XOleObject::SetMoniker(DWORD which, IMoniker* moniker) {
    return Base().SetMoniker(which, moniker);
}

HRESULT CVexelSrvDoc::XOleObject::GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) {
    return Base().GetMoniker(assign, which, moniker);
}

HRESULT CVexelSrvDoc::XOleObject::InitFromData(IDataObject* data, BOOL creation, DWORD reserved) {
    return Base().InitFromData(data, creation, reserved);
}

HRESULT CVexelSrvDoc::XOleObject::GetClipboardData(DWORD reserved, IDataObject** data) {
    return Base().GetClipboardData(reserved, data);
}

HRESULT CVexelSrvDoc::XOleObject::DoVerb(LONG verb, MSG* message, IOleClientSite* site, LONG index,
                                         HWND parent, LPCRECT rect) {
    const HRESULT hr = Base().DoVerb(verb, message, site, index, parent, rect);
    m_owner.DispatchVerb(verb, message, site, index, parent, rect);
    return hr;
}

HRESULT CVexelSrvDoc::XOleObject::EnumVerbs(IEnumOLEVERB** verbs) {
    m_owner.m_bVerbsEnumerated = TRUE;
    return m_owner.EnumOleVerbs(verbs) ? S_OK : E_FAIL;
}

HRESULT CVexelSrvDoc::XOleObject::Update() {
    return Base().Update();
}

HRESULT CVexelSrvDoc::XOleObject::IsUpToDate() {
    return Base().IsUpToDate();
}

HRESULT CVexelSrvDoc::XOleObject::GetUserClassID(CLSID* clsid) {
    return Base().GetUserClassID(clsid);
}

HRESULT CVexelSrvDoc::XOleObject::GetUserType(DWORD form, LPOLESTR* name) {
    return Base().GetUserType(form, name);
}

HRESULT CVexelSrvDoc::XOleObject::SetExtent(DWORD aspect, SIZEL* size) {
    return Base().SetExtent(aspect, size);
}

HRESULT CVexelSrvDoc::XOleObject::GetExtent(DWORD aspect, SIZEL* size) {
    return Base().GetExtent(aspect, size);
}

HRESULT CVexelSrvDoc::XOleObject::Advise(IAdviseSink* sink, DWORD* connection) {
    return Base().Advise(sink, connection);
}

HRESULT CVexelSrvDoc::XOleObject::Unadvise(DWORD connection) {
    return Base().Unadvise(connection);
}

HRESULT CVexelSrvDoc::XOleObject::EnumAdvise(IEnumSTATDATA** advises) {
    return Base().EnumAdvise(advises);
}

HRESULT CVexelSrvDoc::XOleObject::GetMiscStatus(DWORD aspect, DWORD* status) {
    return Base().GetMiscStatus(aspect, status);
}

HRESULT CVexelSrvDoc::XOleObject::SetColorScheme(void* palette) {
    return Base().SetColorScheme(palette);
}

// ---- IPersistStorage
// -----------------------------------------------------------------------------------------

HRESULT CVexelSrvDoc::XPersistStorage::GetClassID(CLSID* clsid) {
    return Base().GetClassID(clsid);
}

HRESULT CVexelSrvDoc::XPersistStorage::IsDirty() {
    return Base().IsDirty();
}

HRESULT CVexelSrvDoc::XPersistStorage::InitNew(IStorage* storage) {
    return Base().InitNew(storage);
}

HRESULT CVexelSrvDoc::XPersistStorage::Load(IStorage* storage) {
    m_owner.LoadStoredState(storage);
    return Base().Load(storage);
}

// The container hears only of the framework's result: a holder state that could not be written is the
// engine's to report.
HRESULT CVexelSrvDoc::XPersistStorage::Save(IStorage* storage, BOOL sameAsLoad) {
    m_owner.SaveStoredState(storage);
    return Base().Save(storage, sameAsLoad);
}

HRESULT CVexelSrvDoc::XPersistStorage::SaveCompleted(IStorage* storage) {
    return Base().SaveCompleted(storage);
}

HRESULT CVexelSrvDoc::XPersistStorage::HandsOffStorage() {
    return Base().HandsOffStorage();
}
