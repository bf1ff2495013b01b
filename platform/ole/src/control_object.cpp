// The control as an embedded object: its site, verbs, extent, in-place window and drawing.
#include "corvane/base/strings.h"
#include "corvane/base/text.h"
#include "corvane/com/enumerator.h"
#include "corvane/com/memory.h"
#include "corvane/ole/control.h"
#include "corvane/ole/ole_verbs.h"
#include "corvane/ui/dc.h"

#include <cstring>
#include <string>
#include <vector>

// --- IOleObject
// ----------------------------------------------------------------------------------------------

HRESULT COleControl::XOleObject::SetClientSite(IOleClientSite* site) {
    // The new site is referenced before the old one is released, so setting the same site again
    // can't drop its last reference.
    if (site)
        site->AddRef();
    if (IOleClientSite* old = std::exchange(m_owner.m_pClientSite, site)) {
        // A control leaving its container leaves its window too.
        if (!site)
            m_owner.InPlaceDeactivate();
        old->Release();
    }
    return S_OK;
}

// Without a site this still succeeds and returns null; otherwise the caller owns a reference.
HRESULT COleControl::XOleObject::GetClientSite(IOleClientSite** site) {
    if (!site)
        return E_POINTER;
    *site = m_owner.m_pClientSite;
    if (*site)
        (*site)->AddRef();
    return S_OK;
}

HRESULT COleControl::XOleObject::SetHostNames(LPCOLESTR, LPCOLESTR) {
    return S_OK;
}

// Every option but NOSAVE saves a modified control without asking, the prompting one included. The
// container does the saving, through the site, and this happens before the window is taken down.
HRESULT COleControl::XOleObject::Close(DWORD saveOption) {
    if (saveOption != OLECLOSE_NOSAVE && m_owner.m_bModified && m_owner.m_pClientSite)
        m_owner.m_pClientSite->SaveObject();
    return m_owner.InPlaceDeactivate();
}

HRESULT COleControl::XOleObject::SetMoniker(DWORD, IMoniker*) {
    return E_NOTIMPL;
}

HRESULT COleControl::XOleObject::GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) {
    if (!moniker)
        return E_POINTER;
    *moniker = nullptr;
    if (!m_owner.m_pClientSite)
        return E_UNEXPECTED;
    // Only the container knows where the object sits, so the site answers for it.
    return m_owner.m_pClientSite->GetMoniker(assign, which, moniker);
}

HRESULT COleControl::XOleObject::InitFromData(IDataObject*, BOOL, DWORD) {
    return E_NOTIMPL;
}

HRESULT COleControl::XOleObject::GetClipboardData(DWORD, IDataObject** data) {
    if (data)
        *data = nullptr;
    return E_NOTIMPL;
}

// The site passed in is not used; activation works with the one from SetClientSite.
HRESULT COleControl::XOleObject::DoVerb(LONG verb, MSG* message, IOleClientSite*, LONG, HWND parent,
                                        LPCRECT rect) {
    return m_owner.DoVerb(verb, message, parent, rect);
}

// Lists the verb map only. Standard verbs that DoVerb handles in its switch work without being
// shown here.
HRESULT COleControl::XOleObject::EnumVerbs(IEnumOLEVERB** verbs) {
    std::vector<OleVerbName> named;
    for (const VerbEntry& entry : m_owner.GetVerbMap())
        named.push_back({entry.verb, entry.nameId});
    return EnumOleVerbs(named, verbs);
}

HRESULT COleControl::XOleObject::Update() {
    return S_OK;
}

HRESULT COleControl::XOleObject::IsUpToDate() {
    return S_OK;
}

HRESULT COleControl::XOleObject::GetUserClassID(CLSID* clsid) {
    if (!clsid)
        return E_POINTER;
    *clsid = m_owner.GetControlClassID();
    return S_OK;
}

// The requested form is ignored, so the full and the short type name are the same string. A null
// copy is reported as lack of memory.
HRESULT COleControl::XOleObject::GetUserType(DWORD, LPOLESTR* name) {
    if (!name)
        return E_POINTER;
    *name = OleTaskString(corvane::ansiToWide(corvane::loadString(m_owner.GetUserTypeNameID())));
    return *name ? S_OK : E_OUTOFMEMORY;
}

// The size comes in HIMETRIC and is stored that way; only the window gets pixels. The control is
// marked modified because the extent is saved with its properties. SWP_NOMOVE makes the two zeros
// for the position meaningless.
HRESULT COleControl::XOleObject::SetExtent(DWORD aspect, SIZEL* size) {
    if (!size)
        return E_POINTER;
    if (aspect != DVASPECT_CONTENT)
        return DV_E_DVASPECT;
    m_owner.m_extent = *size;
    m_owner.SetModifiedFlag();
    if (m_owner.m_bInPlaceActive)
        m_owner.SetWindowPos(nullptr, 0, 0, PixelsFromHimetric(size->cx), PixelsFromHimetric(size->cy),
                             SWP_NOMOVE | SWP_NOZORDER);
    return S_OK;
}

HRESULT COleControl::XOleObject::GetExtent(DWORD aspect, SIZEL* size) {
    if (!size)
        return E_POINTER;
    if (aspect != DVASPECT_CONTENT)
        return DV_E_DVASPECT;
    *size = m_owner.m_extent;
    return S_OK;
}

// Clears the cookie so that a caller who ignores the error doesn't keep a random one.
HRESULT COleControl::XOleObject::Advise(IAdviseSink*, DWORD* connection) {
    if (connection)
        *connection = 0;
    return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT COleControl::XOleObject::Unadvise(DWORD) {
    return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT COleControl::XOleObject::EnumAdvise(IEnumSTATDATA** advises) {
    if (advises)
        *advises = nullptr;
    return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT COleControl::XOleObject::GetMiscStatus(DWORD, DWORD* status) {
    if (!status)
        return E_POINTER;
    *status = m_owner.GetMiscStatus();
    return S_OK;
}

HRESULT COleControl::XOleObject::SetColorScheme(void*) {
    return E_NOTIMPL;
}

// --- IOleInPlaceObject
// ---------------------------------------------------------------------------------------

HRESULT COleControl::XOleInPlaceObject::GetWindow(HWND* window) {
    if (!window)
        return E_POINTER;
    *window = m_owner.m_bInPlaceActive ? m_owner.GetSafeHwnd() : nullptr;
    return *window ? S_OK : E_FAIL;
}

HRESULT COleControl::XOleInPlaceObject::ContextSensitiveHelp(BOOL) {
    return E_NOTIMPL;
}

HRESULT COleControl::XOleInPlaceObject::InPlaceDeactivate() {
    return m_owner.InPlaceDeactivate();
}

// DoVerb treats UI activation as plain in-place activation, so there is no separate UI state to
// leave.
HRESULT COleControl::XOleInPlaceObject::UIDeactivate() {
    return S_OK;
}

// The position is recorded even while the control is inactive; the window is moved only when there
// is one.
HRESULT COleControl::XOleInPlaceObject::SetObjectRects(LPCRECT position, LPCRECT) {
    if (!position)
        return E_INVALIDARG;
    m_owner.m_rcPos = *position;
    if (m_owner.m_bInPlaceActive)
        m_owner.MoveWindow(position);
    return S_OK;
}

HRESULT COleControl::XOleInPlaceObject::ReactivateAndUndo() {
    return E_NOTIMPL;
}

// --- IViewObject
// ---------------------------------------------------------------------------------------------

HRESULT COleControl::XViewObject::Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC draw,
                                       LPCRECT bounds, LPCRECT, BOOL (*)(ULONG_PTR), ULONG_PTR) {
    if (aspect != DVASPECT_CONTENT)
        return DV_E_DVASPECT;
    if (!draw || !bounds)
        return E_INVALIDARG;
    // Uses the same OnDraw as OnPaint, but on the container's device context, so an inactive
    // control can be drawn without a window. The bounds also serve as the area to redraw.
    m_owner.OnDraw(draw, CRect(*bounds), CRect(*bounds));
    return S_OK;
}

HRESULT COleControl::XViewObject::GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, void** colorSet) {
    if (colorSet)
        *colorSet = nullptr;
    // S_FALSE with a null set tells the container that there are no particular colours to report.
    return S_FALSE;
}

HRESULT COleControl::XViewObject::Freeze(DWORD, LONG, void*, DWORD*) {
    return E_NOTIMPL;
}

HRESULT COleControl::XViewObject::Unfreeze(DWORD) {
    return E_NOTIMPL;
}

// Holds a single sink, so a new one replaces the last and null removes it. Referencing the new
// sink first keeps it alive when it is the one already set. InvalidateControl notifies it while
// the control is inactive.
HRESULT COleControl::XViewObject::SetAdvise(DWORD, DWORD, IAdviseSink* sink) {
    if (sink)
        sink->AddRef();
    if (IAdviseSink* old = std::exchange(m_owner.m_pViewAdviseSink, sink))
        old->Release();
    return S_OK;
}

// Each output may be null. Aspects and flags are fixed answers, because SetAdvise doesn't store
// what it was given; a returned sink carries a reference for the caller to release.
HRESULT COleControl::XViewObject::GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) {
    if (aspects)
        *aspects = DVASPECT_CONTENT;
    if (flags)
        *flags = 0;
    if (sink) {
        *sink = m_owner.m_pViewAdviseSink;
        if (*sink)
            (*sink)->AddRef();
    }
    return S_OK;
}
