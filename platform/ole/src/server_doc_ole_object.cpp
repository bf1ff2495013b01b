// A server document as an embedded object: the standard behaviour of its site, names, verbs, extent,
// advises, storage and presentation, which a derived document's own interface parts forward to.
#include "corvane/base/text.h"
#include "corvane/mfc/archive.h"
#include "corvane/mfc/exception.h"
#include "corvane/mfc/stream_file.h"
#include "corvane/ole/server_doc.h"
#include "corvane/ole/server_item.h"
#include "corvane/ui/dc.h"
#include "corvane/ui/doc_template.h"

#include <utility>

namespace {

// The framework's own stream in the object's storage: what the document's Serialize writes.
constexpr LPCOLESTR kContentsStream = u"Contents";
// Streams inside a storage have to be opened with exclusive sharing, for reading as well as
// writing.
constexpr DWORD kStreamRead = STGM_READ | STGM_SHARE_EXCLUSIVE;
// STGM_CREATE replaces the stream of an earlier save, so no old bytes remain behind shorter new
// contents.
constexpr DWORD kStreamWrite = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

// The label of the template's string `index` for GetUserType.
std::u16string templateString(CDocument& document, CDocTemplate::DocStringIndex index) {
    // The text stays empty when the document has no template, and the caller then gets an empty
    // label.
    std::string text;
    if (CDocTemplate* docTemplate = document.GetDocTemplate())
        docTemplate->GetDocString(text, index);
    return corvane::ansiToWide(text);
}

} // namespace

// --- IOleObject
// ---------------------------------------------------------------------------------------------

HRESULT COleServerDoc::XOleObject::SetClientSite(IOleClientSite* site) {
    // An activation in place belongs to the site that asked for it, which is told while it is still held.
    if (site != m_owner.m_pClientSite)
        m_owner.EndInPlaceActivation();
    // The new site is referenced before the old one is released, so setting the same site again
    // cannot drop its last reference in between.
    if (site)
        site->AddRef();
    if (IOleClientSite* old = std::exchange(m_owner.m_pClientSite, site))
        old->Release();
    return S_OK;
}

// Having no site is a success with a null pointer; otherwise the caller receives a reference of
// its own to release.
HRESULT COleServerDoc::XOleObject::GetClientSite(IOleClientSite** site) {
    if (!site)
        return E_POINTER;
    *site = m_owner.m_pClientSite;
    if (*site)
        (*site)->AddRef();
    return S_OK;
}

HRESULT COleServerDoc::XOleObject::SetHostNames(LPCOLESTR, LPCOLESTR) {
    // The framework keeps no names: a document that needs them takes them in its own part.
    return S_OK;
}

HRESULT COleServerDoc::XOleObject::Close(DWORD saveOption) {
    // Saving comes first, while the site is still held and the object still active. Only
    // OLECLOSE_NOSAVE is told apart, so OLECLOSE_PROMPTSAVE saves without a question, and an
    // unmodified document is not saved at all.
    if (saveOption != OLECLOSE_NOSAVE && m_owner.IsModified() && m_owner.m_pClientSite)
        m_owner.m_pClientSite->SaveObject();
    m_owner.EndInPlaceActivation();
    // The loop walks a copy because a sink may answer OnClose with Unadvise, which erases its
    // entry from the real map and would invalidate the iterator.
    for (const auto& [cookie, sink] : std::map(m_owner.m_adviseSinks))
        sink->OnClose();
    return S_OK;
}

HRESULT COleServerDoc::XOleObject::SetMoniker(DWORD, IMoniker*) {
    return S_OK;
}

HRESULT COleServerDoc::XOleObject::GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) {
    if (!moniker)
        return E_POINTER;
    *moniker = nullptr;
    if (!m_owner.m_pClientSite)
        return E_UNEXPECTED;
    // The object has no moniker of its own to give; the site makes it, and this method just hands
    // on the site's answer.
    return m_owner.m_pClientSite->GetMoniker(assign, which, moniker);
}

HRESULT COleServerDoc::XOleObject::InitFromData(IDataObject*, BOOL, DWORD) {
    return E_NOTIMPL;
}

HRESULT COleServerDoc::XOleObject::GetClipboardData(DWORD, IDataObject** data) {
    if (data)
        *data = nullptr;
    return E_NOTIMPL;
}

// Runs a verb through the embedded item, whose OnShow, OnOpen and OnHide lead back to the
// document's ShowInPlace, ShowOpen and EndInPlaceActivation. The site passed in is ignored: the
// one set by SetClientSite is used.
HRESULT COleServerDoc::XOleObject::DoVerb(LONG verb, MSG*, IOleClientSite*, LONG, HWND parent, LPCRECT rect) {
    COleServerItem* item = m_owner.GetEmbeddedItem();
    if (!item)
        return E_OUTOFMEMORY;
    // InPlaceWindow prefers this window and rectangle to what the site reports. They are copied
    // because the caller's rectangle need only live as long as this call.
    m_owner.m_verbPlace = VerbPlace{parent, rect ? std::optional<RECT>(*rect) : std::nullopt};
    // The primary verb counts as known even if the document's verb table does not list it.
    bool known = verb == OLEIVERB_PRIMARY;
    for (const OleVerbName& entry : m_owner.GetOleVerbs())
        known = known || entry.verb == verb;
    HRESULT hr = S_OK;
    switch (verb) {
    case OLEIVERB_OPEN:
        item->OnOpen();
        break;
    case OLEIVERB_HIDE:
        item->OnHide();
        break;
    case OLEIVERB_SHOW:
    case OLEIVERB_UIACTIVATE:
    case OLEIVERB_INPLACEACTIVATE:
        item->OnShow();
        break;
    default:
        // Negative verbs are the predefined ones, so one that is neither handled above nor in the
        // table is refused without showing anything. OLEIVERB_DISCARDUNDOSTATE, -6, ends here,
        // while an unlisted verb 7 goes on to the primary action.
        if (verb < 0 && !known) {
            hr = E_NOTIMPL;
            break;
        }
        // A verb the object does not know runs the primary verb, and the container hears that it was unknown.
        item->OnShow();
        // OLEOBJ_S_INVALIDVERB is a success code: the object was shown, and SUCCEEDED holds for
        // it.
        hr = known ? S_OK : OLEOBJ_S_INVALIDVERB;
        break;
    }
    // The place holds for this verb alone; left set, it would direct a later activation to an old
    // window and rectangle.
    m_owner.m_verbPlace = VerbPlace{};
    return hr;
}

HRESULT COleServerDoc::XOleObject::EnumVerbs(IEnumOLEVERB** verbs) {
    if (!verbs)
        return E_POINTER;
    return m_owner.EnumOleVerbs(verbs) ? S_OK : E_FAIL;
}

HRESULT COleServerDoc::XOleObject::Update() {
    return S_OK;
}

HRESULT COleServerDoc::XOleObject::IsUpToDate() {
    return S_OK;
}

HRESULT COleServerDoc::XOleObject::GetUserClassID(CLSID* clsid) {
    if (!clsid)
        return E_POINTER;
    *clsid = m_owner.m_clsid;
    return S_OK;
}

HRESULT COleServerDoc::XOleObject::GetUserType(DWORD form, LPOLESTR* name) {
    if (!name)
        return E_POINTER;
    // Every form but the short one, the full name and the application name alike, gets the
    // registered file type name.
    const auto index =
        form == USERCLASSTYPE_SHORT ? CDocTemplate::fileNewName : CDocTemplate::regFileTypeName;
    *name = OleTaskString(templateString(m_owner, index));
    return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT COleServerDoc::XOleObject::SetExtent(DWORD aspect, SIZEL* size) {
    if (!size)
        return E_POINTER;
    COleServerItem* item = m_owner.GetEmbeddedItem();
    if (!item)
        return E_OUTOFMEMORY;
    // The item decides. COleServerItem's own version takes DVASPECT_CONTENT only, so other aspects
    // fail here unless a derived item accepts them.
    return item->OnSetExtent(aspect, CSize(size->cx, size->cy)) ? S_OK : E_FAIL;
}

HRESULT COleServerDoc::XOleObject::GetExtent(DWORD aspect, SIZEL* size) {
    if (!size)
        return E_POINTER;
    COleServerItem* item = m_owner.GetEmbeddedItem();
    if (!item)
        return E_OUTOFMEMORY;
    CSize extent;
    // The base item reports no extent, so this fails until a derived item overrides OnGetExtent.
    // The size stored by SetExtent is not used as a substitute here, unlike in ContentExtent.
    if (!item->OnGetExtent(aspect, extent))
        return E_INVALIDARG;
    *size = SIZEL{extent.cx, extent.cy};
    return S_OK;
}

HRESULT COleServerDoc::XOleObject::Advise(IAdviseSink* sink, DWORD* connection) {
    if (!sink || !connection)
        return E_POINTER;
    // The map owns this reference until Unadvise or ReleaseSinks gives it back.
    sink->AddRef();
    *connection = m_owner.m_nextAdvise++;
    // The number comes from a running counter, so a connection that was ended does not pass its
    // number to the next sink.
    m_owner.m_adviseSinks.emplace(*connection, sink);
    return S_OK;
}

HRESULT COleServerDoc::XOleObject::Unadvise(DWORD connection) {
    const auto found = m_owner.m_adviseSinks.find(connection);
    if (found == m_owner.m_adviseSinks.end())
        return OLE_E_NOCONNECTION;
    // The pointer is taken out before the erase destroys the entry, and the release comes last, so
    // a call back into Unadvise from it finds the connection already gone.
    IAdviseSink* sink = found->second;
    m_owner.m_adviseSinks.erase(found);
    sink->Release();
    return S_OK;
}

HRESULT COleServerDoc::XOleObject::EnumAdvise(IEnumSTATDATA** advises) {
    if (advises)
        *advises = nullptr;
    return E_NOTIMPL;
}

HRESULT COleServerDoc::XOleObject::GetMiscStatus(DWORD, DWORD* status) {
    if (!status)
        return E_POINTER;
    *status = 0;
    return S_OK;
}

HRESULT COleServerDoc::XOleObject::SetColorScheme(void*) {
    return E_NOTIMPL;
}

// --- IPersistStorage --------------------------------------------------------------------------------------

HRESULT COleServerDoc::XPersistStorage::GetClassID(CLSID* clsid) {
    return m_owner.m_xPersist.GetClassID(clsid);
}

HRESULT COleServerDoc::XPersistStorage::IsDirty() {
    // S_FALSE means unmodified and is itself a success code, so callers have to compare with S_OK
    // rather than use SUCCEEDED.
    return m_owner.IsModified() ? S_OK : S_FALSE;
}

HRESULT COleServerDoc::XPersistStorage::InitNew(IStorage* storage) {
    if (!storage)
        return E_POINTER;
    // A document takes its storage once, from InitNew or Load. Either is refused from then on
    // until HandsOffStorage lets the storage go.
    if (m_owner.m_pStorage)
        return CO_E_ALREADYINITIALIZED;
    storage->AddRef();
    m_owner.m_pStorage = storage;
    m_owner.SetModifiedFlag(FALSE);
    return S_OK;
}

HRESULT COleServerDoc::XPersistStorage::Load(IStorage* storage) {
    if (!storage)
        return E_POINTER;
    if (m_owner.m_pStorage)
        return CO_E_ALREADYINITIALIZED;
    corvane::ComPtr<IStream> stream;
    // A storage whose contents stream cannot be opened is no error: Serialize is skipped and the
    // document keeps the state it has.
    if (SUCCEEDED(storage->OpenStream(kContentsStream, nullptr, kStreamRead, 0, stream.put()))) {
        corvane::StreamFile file(stream.get());
        try {
            CArchive archive(&file, CArchive::load);
            m_owner.Serialize(archive);
            // Close stands inside the try so that an exception it throws also becomes an error
            // code and does not cross the COM boundary.
            archive.Close();
        } catch (const CException&) {
            return STG_E_READFAULT;
        }
    }
    // The storage is kept only after the contents were read. A failed Load leaves m_pStorage null,
    // so another Load is not turned away as a second one.
    storage->AddRef();
    m_owner.m_pStorage = storage;
    m_owner.SetModifiedFlag(FALSE);
    return S_OK;
}

// Writes to the storage it is given and leaves m_pStorage alone; changing to a new storage is the
// work of SaveCompleted.
HRESULT COleServerDoc::XPersistStorage::Save(IStorage* storage, BOOL sameAsLoad) {
    if (!storage)
        return E_POINTER;
    corvane::ComPtr<IStream> stream;
    if (HRESULT hr = storage->CreateStream(kContentsStream, kStreamWrite, 0, 0, stream.put()); FAILED(hr))
        return hr;
    corvane::StreamFile file(stream.get());
    try {
        CArchive archive(&file, CArchive::store);
        m_owner.Serialize(archive);
        archive.Close();
    } catch (const CException&) {
        return STG_E_WRITEFAULT;
    }
    // A save into some other storage is a copy, so the document stays modified with regard to its
    // own.
    if (sameAsLoad)
        m_owner.SetModifiedFlag(FALSE);
    // Reached only after a complete write, so sinks hear of no failed save. The copy of the map
    // lets a sink unadvise from OnSave.
    for (const auto& [cookie, sink] : std::map(m_owner.m_adviseSinks))
        sink->OnSave();
    return S_OK;
}

HRESULT COleServerDoc::XPersistStorage::SaveCompleted(IStorage* storage) {
    // A null storage means that the object keeps the one it has, and the modified flag stays as it
    // was too.
    if (storage) {
        storage->AddRef();
        if (IStorage* old = std::exchange(m_owner.m_pStorage, storage))
            old->Release();
        m_owner.SetModifiedFlag(FALSE);
    }
    return S_OK;
}

HRESULT COleServerDoc::XPersistStorage::HandsOffStorage() {
    // The document holds no storage from here until SaveCompleted, InitNew or Load brings one.
    if (IStorage* old = std::exchange(m_owner.m_pStorage, nullptr))
        old->Release();
    return S_OK;
}

CSize COleServerDoc::ContentExtent() {
    COleServerItem* item = GetEmbeddedItem();
    CSize extent;
    // The item's own answer comes first; when it gives none, the size last stored through
    // SetExtent stands in. Draw and InPlaceWindow both measure by this.
    if (item && !item->OnGetExtent(DVASPECT_CONTENT, extent))
        extent = item->m_sizeExtent;
    return extent;
}

// --- IViewObject
// --------------------------------------------------------------------------------------------

// The item draws in its own logical units (its extent); the context maps them onto the bounds.
HRESULT COleServerDoc::XViewObject::Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC draw,
                                         LPCRECT bounds, LPCRECT, BOOL (*)(ULONG_PTR), ULONG_PTR) {
    if (!draw || !bounds)
        return E_INVALIDARG;
    if (aspect != DVASPECT_CONTENT)
        return DV_E_DVASPECT;
    COleServerItem* item = m_owner.GetEmbeddedItem();
    if (!item)
        return E_OUTOFMEMORY;
    CSize extent = m_owner.ContentExtent();
    // The device context belongs to the caller, so its mapping is saved here and restored below
    // whether or not the item could draw.
    const int saved = draw->SaveDC();
    // The mode has to be set before the extents, which fixed modes such as MM_TEXT ignore. With an
    // extent of 2000 by 1000 and bounds from (100, 50) to (300, 150), the item's point (1000, 500)
    // lands on (200, 100).
    draw->SetMapMode(MM_ANISOTROPIC);
    draw->SetViewportOrg(bounds->left, bounds->top);
    draw->SetWindowExt(extent.cx, extent.cy);
    draw->SetViewportExt(bounds->right - bounds->left, bounds->bottom - bounds->top);
    const BOOL drawn = item->OnDraw(draw, extent);
    draw->RestoreDC(saved);
    return drawn ? S_OK : E_FAIL;
}

HRESULT COleServerDoc::XViewObject::GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, void** colorSet) {
    if (colorSet)
        *colorSet = nullptr;
    // S_FALSE tells the container that the object has no colour set to offer.
    return S_FALSE;
}

HRESULT COleServerDoc::XViewObject::Freeze(DWORD, LONG, void*, DWORD*) {
    return E_NOTIMPL;
}

HRESULT COleServerDoc::XViewObject::Unfreeze(DWORD) {
    return E_NOTIMPL;
}

// There is one view sink at a time: a new one takes the old one's place, and null ends the
// connection. NotifyViewChange calls it only for aspects that overlap those stored here.
HRESULT COleServerDoc::XViewObject::SetAdvise(DWORD aspects, DWORD, IAdviseSink* sink) {
    if (sink)
        sink->AddRef();
    if (IAdviseSink* old = std::exchange(m_owner.m_pViewSink, sink))
        old->Release();
    m_owner.m_viewAspects = aspects;
    return S_OK;
}

// Each out parameter is optional. The flags read back as 0 because SetAdvise does not keep them,
// and the sink comes with a reference for the caller.
HRESULT COleServerDoc::XViewObject::GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) {
    if (aspects)
        *aspects = m_owner.m_viewAspects;
    if (flags)
        *flags = 0;
    if (sink) {
        *sink = m_owner.m_pViewSink;
        if (*sink)
            (*sink)->AddRef();
    }
    return S_OK;
}
