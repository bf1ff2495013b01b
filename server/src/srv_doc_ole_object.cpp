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
HRESULT CVexelSrvDoc::XSrvOleObject::SetClientSite(IOleClientSite* site) {
    if (site && !IsExcel97Site(site)) {
        refuseContainer();
        return E_UNEXPECTED;
    }
    return XOleObject::SetClientSite(site);
}

HRESULT CVexelSrvDoc::XSrvOleObject::SetHostNames(LPCOLESTR containerApp, LPCOLESTR containerObject) {
    const HRESULT hr = XOleObject::SetHostNames(containerApp, containerObject);
    if (SUCCEEDED(hr))
        Document().OnHostNamesChanged(containerApp, containerObject, this);
    return hr;
}

HRESULT CVexelSrvDoc::XSrvOleObject::Close(DWORD saveOption) {
    const HRESULT hr = XOleObject::Close(saveOption);
    if (SUCCEEDED(hr) && Document().m_pRegisteredMoniker)
        Document().RevokeItemMoniker();
    return hr;
}

HRESULT CVexelSrvDoc::XSrvOleObject::DoVerb(LONG verb, MSG* message, IOleClientSite* site, LONG index,
                                            HWND parent, LPCRECT rect) {
    const HRESULT hr = XOleObject::DoVerb(verb, message, site, index, parent, rect);
    Document().DispatchVerb(verb, message, site, index, parent, rect);
    return hr;
}

HRESULT CVexelSrvDoc::XSrvOleObject::EnumVerbs(IEnumOLEVERB** verbs) {
    Document().m_bVerbsEnumerated = TRUE;
    return Document().EnumOleVerbs(verbs) ? S_OK : E_FAIL;
}

// ---- IPersistStorage
// -----------------------------------------------------------------------------------------

HRESULT CVexelSrvDoc::XSrvPersistStorage::Load(IStorage* storage) {
    Document().LoadStoredState(storage);
    return XPersistStorage::Load(storage);
}

// The container hears only of the framework's result: a holder state that could not be written is the
// engine's to report.
HRESULT CVexelSrvDoc::XSrvPersistStorage::Save(IStorage* storage, BOOL sameAsLoad) {
    Document().SaveStoredState(storage);
    return XPersistStorage::Save(storage, sameAsLoad);
}
