// The control object: its state, window, stock properties and events, and what its parts share.
#include "corvane/ole/control.h"

#include "corvane/base/strings.h"
#include "corvane/base/text.h"
#include "corvane/ui/dc.h"

// System colours as OLE colours: the window's text and the window itself.
constexpr OLE_COLOR kDefaultForeColor = 0x80000008;
constexpr OLE_COLOR kDefaultBackColor = 0x80000005;
// A new control's size: an inch by half an inch.
constexpr LONG kDefaultWidth = 2540;
// Extents are in HIMETRIC, 2540 units to the inch, so 1270 is half an inch.
constexpr LONG kDefaultHeight = 1270;

// Size and colours start from the constants that DoPropExchange also passes as defaults.
COleControl::COleControl()
    : m_extent{kDefaultWidth, kDefaultHeight}, m_clrForeColor(kDefaultForeColor),
      m_clrBackColor(kDefaultBackColor) {}

COleControl::~COleControl() = default;

// Keeps the pointers, not copies, so both IIDs must outlive the control. GetInterface dereferences
// the dispatch IID, so this has to run before the first query that gets that far.
void COleControl::InitializeIIDs(const IID* dispatch, const IID* events) {
    m_piidPrimary = dispatch;
    m_xEventsPoint.m_iid = events;
}

// Maps an IID to one of the part objects held inside the control. A non-null answer from
// QueryOwnInterface wins over everything below it, and an unknown IID gives null. No reference is
// added here for the built-in parts.
IUnknown* COleControl::GetInterface(REFIID riid) {
    if (IUnknown* own = QueryOwnInterface(riid))
        return own;
    if (riid == IID_IDispatch || riid == *m_piidPrimary)
        return &m_xDispatch;
    if (riid == IID_IOleObject)
        return &m_xOleObject;
    // IOleInPlaceObject derives from IOleWindow, so one part can answer for both.
    if (riid == IID_IOleWindow || riid == IID_IOleInPlaceObject)
        return &m_xOleInPlaceObject;
    if (riid == IID_IViewObject)
        return &m_xViewObject;
    // The stream and property bag interfaces derive from IPersist too; the storage part is the one
    // chosen to answer for it, so a query for IPersist gives the same pointer each time.
    if (riid == IID_IPersist || riid == IID_IPersistStorage)
        return &m_xPersistStorage;
    if (riid == IID_IPersistStreamInit)
        return &m_xPersistStreamInit;
    if (riid == IID_IPersistPropertyBag)
        return &m_xPersistPropertyBag;
    if (riid == IID_IDataObject)
        return &m_xDataObject;
    if (riid == IID_IConnectionPointContainer)
        return &m_xConnectionPointContainer;
    if (riid == IID_ISpecifyPropertyPages)
        return &m_xSpecifyPropertyPages;
    return nullptr;
}

IUnknown* COleControl::QueryOwnInterface(REFIID) {
    return nullptr;
}

// The base call comes last, so nothing here touches the control after it.
void COleControl::OnFinalRelease() {
    ReleaseContainerLinks();
    COleObjectRoot::OnFinalRelease();
}

// Deactivation must come first: it reaches the site through m_pClientSite to report that the
// window is gone, and that pointer is cleared below. Each pointer is nulled before its Release, so
// a call that comes back in during the release finds nothing left to release twice.
void COleControl::ReleaseContainerLinks() {
    InPlaceDeactivate();
    m_xEventsPoint.DisconnectAll();
    m_xPropertyNotifyPoint.DisconnectAll();
    if (IAdviseSink* sink = std::exchange(m_pViewAdviseSink, nullptr))
        sink->Release();
    if (IOleClientSite* site = std::exchange(m_pClientSite, nullptr))
        site->Release();
}

void COleControl::SetModifiedFlag(BOOL modified) {
    m_bModified = modified ? TRUE : FALSE;
}

// An active control repaints through its own window. An inactive one is drawn by the container, so
// the view sink is told instead that the content changed; -1 stands for the whole view, and rect
// and erase play no part. With neither a window nor a sink, nothing happens.
void COleControl::InvalidateControl(LPCRECT rect, BOOL erase) {
    if (m_bInPlaceActive && GetSafeWidget()) {
        InvalidateRect(rect, erase);
        return;
    }
    if (m_pViewAdviseSink)
        m_pViewAdviseSink->OnViewChange(DVASPECT_CONTENT, -1);
}

// The new value is stored before anyone is told, so a sink that reads the property back from
// OnChanged sees the new colour. Setting the colour it already has still marks the control
// modified and notifies.
void COleControl::SetForeColor(OLE_COLOR color) {
    m_clrForeColor = color;
    SetModifiedFlag();
    InvalidateControl();
    BoundPropertyChanged(DISPID_FORECOLOR);
}

void COleControl::SetBackColor(OLE_COLOR color) {
    m_clrBackColor = color;
    SetModifiedFlag();
    InvalidateControl();
    BoundPropertyChanged(DISPID_BACKCOLOR);
}

void COleControl::SetBorderStyle(SHORT style) {
    m_sBorderStyle = style;
    SetModifiedFlag();
    InvalidateControl();
    BoundPropertyChanged(DISPID_BORDERSTYLE);
}

// Sends an event without arguments to each connected sink in the order they connected. The outcome
// of a call is not looked at, so one failing handler does not keep the event from the others.
void COleControl::FireEvent(DISPID event) {
    // The sinks are copied first: a handler may connect or disconnect.
    for (IUnknown* sink : m_xEventsPoint.Sinks()) {
        corvane::invokeDispatch(static_cast<IDispatch*>(sink), event, DISPATCH_METHOD, {}, nullptr);
        // Gives back the reference that Sinks() took for this copy; it keeps the sink alive
        // through the call even if the handler disconnects it.
        sink->Release();
    }
}

// Works on a referenced copy of the list, as FireEvent does, so a sink may disconnect while it is
// being notified.
void COleControl::BoundPropertyChanged(DISPID id) {
    for (IUnknown* sink : m_xPropertyNotifyPoint.Sinks()) {
        static_cast<IPropertyNotifySink*>(sink)->OnChanged(id);
        sink->Release();
    }
}

// Passes the whole client area both as the bounds and as the part to redraw. The CPaintDC must be
// made even if nothing is drawn: it validates the update region, and without that Windows would
// keep sending WM_PAINT.
void COleControl::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    OnDraw(&dc, client, client);
}

// Draws nothing by default. Both OnPaint and the view part's Draw end up here, so an
// implementation must work with a container's device context as well as the control's own window.
void COleControl::OnDraw(CDC*, const CRect&, const CRect&) {}

void COleControl::OnLButtonDown(UINT, CPoint) {
    m_bMouseDown = TRUE;
}

// A click is a press and a release on the control.
void COleControl::OnLButtonUp(UINT, CPoint point) {
    // The flag is cleared whether or not the release lands inside, so a press gives at most one
    // click, and a release whose press was elsewhere gives none.
    if (!std::exchange(m_bMouseDown, FALSE))
        return;
    CRect client;
    GetClientRect(&client);
    // PtInRect leaves out the right and bottom edges: in a client area 100 wide, x = 99 counts and
    // x = 100 does not.
    if (client.PtInRect(point))
        FireClick();
}

void COleControl::OnLButtonDblClk(UINT, CPoint) {
    FireDblClick();
}

// The one list of persistent properties, used for loading, saving and resetting alike; px decides
// the direction. The names are part of the saved format, so renaming one would cut it off from
// values already stored.
void COleControl::DoPropExchange(CPropExchange* px) {
    LONG width = m_extent.cx, height = m_extent.cy;
    PX_Long(px, "_ExtentX", width, kDefaultWidth);
    PX_Long(px, "_ExtentY", height, kDefaultHeight);
    m_extent = SIZEL{width, height};
    PX_Color(px, "ForeColor", m_clrForeColor, kDefaultForeColor);
    PX_Color(px, "BackColor", m_clrBackColor, kDefaultBackColor);
    PX_Short(px, "BorderStyle", m_sBorderStyle, 0);
}

// Goes through the same exchange as loading and saving, so a property added to DoPropExchange is
// covered here too.
void COleControl::OnResetState() {
    corvane::ole::ResetPropExchange px;
    DoPropExchange(&px);
}

// Shows the property pages in a modal frame, so it returns only once the frame is closed. A
// control without pages returns FALSE, which DoVerb turns into E_FAIL.
BOOL COleControl::OnProperties(MSG*, HWND parent, LPCRECT) {
    const std::span<const CLSID> pages = GetPropPageIDs();
    if (pages.empty())
        return FALSE;
    const std::u16string caption = corvane::ansiToWide(corvane::loadString(GetUserTypeNameID()));
    // The pages get the controlling unknown, so they work on the whole object when the control is
    // aggregated.
    IUnknown* self = GetControllingUnknown();
    return SUCCEEDED(OleCreatePropertyFrame(parent, 0, 0, caption.c_str(), 1, &self, ULONG(pages.size()),
                                            pages.data(), 0, 0, nullptr));
}

// This exact code is what XDispatch::GetIDsOfNames tests for before it tries the stock names;
// another error would end the lookup.
HRESULT COleControl::GetControlIDsOfNames(LPOLESTR*, UINT, DISPID*) {
    return DISP_E_UNKNOWNNAME;
}

// DISP_E_MEMBERNOTFOUND is likewise the signal that lets XDispatch::Invoke go on to the stock
// members.
HRESULT COleControl::InvokeControlMember(DISPID, WORD, DISPPARAMS*, VARIANT*, UINT*) {
    return DISP_E_MEMBERNOTFOUND;
}

BOOL COleControl::OnEdit(MSG*, HWND parent, LPCRECT rect) {
    return SUCCEEDED(InPlaceActivate(parent, rect));
}

// Asks the site for permission, announces the activation, then creates the window as a child of
// the container's. An active control returns S_OK at once and keeps its window and position.
HRESULT COleControl::InPlaceActivate(HWND parent, LPCRECT rect) {
    if (m_bInPlaceActive)
        return S_OK;
    corvane::ComPtr<IOleInPlaceSite> site;
    if (!m_pClientSite || FAILED(m_pClientSite->QueryInterface(site.put())))
        return E_NOINTERFACE;
    // Compared with S_OK because a site refuses with S_FALSE, which SUCCEEDED would take for
    // consent.
    if (site->CanInPlaceActivate() != S_OK)
        return E_FAIL;
    // The site hears of the activation before the window exists, so a failed Create below has to
    // be matched by OnInPlaceDeactivate.
    site->OnInPlaceActivate();
    HWND container = parent;
    if (HWND given = nullptr; SUCCEEDED(site->GetWindow(&given)) && given)
        container = given;
    CRect position =
        rect ? CRect(*rect) : CRect(0, 0, PixelsFromHimetric(m_extent.cx), PixelsFromHimetric(m_extent.cy));
    // The site's rectangle wins over the caller's, and the caller's over the control's own extent
    // placed at the origin.
    if (RECT given{}, clip{}; SUCCEEDED(site->GetWindowContext(&given, &clip)))
        position = given;
    CWnd* window = CWnd::FromHandle(container);
    if (!window || !Create(nullptr, "", WS_CHILD | WS_VISIBLE, position, window, 0)) {
        site->OnInPlaceDeactivate();
        return E_FAIL;
    }
    // The active flag is set only once the window exists, since other methods take it as leave to
    // use the window.
    m_rcPos = position;
    m_bInPlaceActive = TRUE;
    return S_OK;
}

// Safe to repeat: an inactive control returns S_OK at once. The flag is cleared before
// DestroyWindow so that a call made during destruction ends there, and the site is told last, when
// the window is gone.
HRESULT COleControl::InPlaceDeactivate() {
    if (!m_bInPlaceActive)
        return S_OK;
    m_bInPlaceActive = FALSE;
    // A press still pending must not turn a release after the next activation into a click.
    m_bMouseDown = FALSE;
    DestroyWindow();
    corvane::ComPtr<IOleInPlaceSite> site;
    if (m_pClientSite && SUCCEEDED(m_pClientSite->QueryInterface(site.put())))
        site->OnInPlaceDeactivate();
    return S_OK;
}

HRESULT COleControl::ExchangeOverBag(IPropertyBag* bag, IErrorLog* log, BOOL loading, BOOL saveAll) {
    if (!bag)
        return E_POINTER;
    corvane::ole::BagPropExchange px(bag, log, loading, saveAll);
    DoPropExchange(&px);
    return S_OK;
}

HRESULT COleControl::SaveProperties(corvane::ole::PropertySet& set) {
    corvane::ole::SetPropExchange px(set, FALSE);
    DoPropExchange(&px);
    return S_OK;
}

// SetPropExchange takes a set it could write to, even when loading, so it works on a copy and the
// caller's set stays as it was. The modified flag is cleared after the exchange because the state
// now matches what was stored.
HRESULT COleControl::LoadProperties(const corvane::ole::PropertySet& set) {
    corvane::ole::PropertySet copy = set;
    corvane::ole::SetPropExchange px(copy, TRUE);
    DoPropExchange(&px);
    SetModifiedFlag(FALSE);
    SetInitialized();
    InvalidateControl();
    return S_OK;
}

// The verb map is searched first, so an entry there can replace a standard verb, even the primary
// one.
HRESULT COleControl::DoVerb(LONG verb, MSG* message, HWND parent, LPCRECT rect) {
    for (const VerbEntry& entry : GetVerbMap())
        if (entry.verb == verb)
            return (this->*entry.handler)(message, parent, rect) ? S_OK : E_FAIL;
    switch (verb) {
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
    case OLEIVERB_OPEN:
    case OLEIVERB_UIACTIVATE:
    case OLEIVERB_INPLACEACTIVATE:
        return InPlaceActivate(parent, rect);
    case OLEIVERB_HIDE:
        return InPlaceDeactivate();
    case OLEIVERB_PROPERTIES:
        return OnProperties(message, parent, rect) ? S_OK : E_FAIL;
    default:
        // Positive numbers are the object's own verbs, and an unknown one gets a success code that
        // says so. Negative ones are reserved by OLE: -6, which has no case above, gives
        // E_NOTIMPL.
        return verb > 0 ? OLEOBJ_S_INVALIDVERB : E_NOTIMPL;
    }
}

// Windows returns the same number for the same name throughout the session, so the format need not
// be cached.
CLIPFORMAT COleControl::PropertiesFormat() {
    return CLIPFORMAT(RegisterClipboardFormatA("ControlProperties"));
}

// --- Dispatch: the control's members, then the stock properties
// ---------------------------------------------

namespace {

// The stock property's value handed out, or the one a put brings.
template <class T, class Get, class Set>
HRESULT stockProperty(corvane::DispatchCall& call, VARTYPE type, Get get, Set set) {
    // Anything without the put flag is treated as a get.
    if (call.flags() & DISPATCH_PROPERTYPUT) {
        corvane::Variant value;
        // A value that can't be had as the wanted type ends the call before the setter, so the
        // property keeps its old value and no one is notified.
        if (HRESULT hr = call.value(type, *value.get()); FAILED(hr))
            return hr;
        set(T(type == VT_I2 ? value->iVal : value->lVal));
        return S_OK;
    }
    if (VARIANT* result = call.result()) {
        // Frees what the caller's variant holds before it is overwritten, so it must arrive
        // initialised. A get without a result is accepted and does nothing.
        VariantClear(result);
        result->vt = type;
        if (type == VT_I2)
            result->iVal = SHORT(get());
        else
            result->lVal = LONG(get());
    }
    return S_OK;
}

} // namespace

// The colour travels as a signed 32-bit integer: 0x80000008 goes out as -2147483640, and a put
// casts it back to the same bits.
HRESULT COleControl::StockForeColor(corvane::DispatchCall& call) {
    return stockProperty<OLE_COLOR>(
        call, VT_I4, [this] { return m_clrForeColor; }, [this](OLE_COLOR c) { SetForeColor(c); });
}

HRESULT COleControl::StockBackColor(corvane::DispatchCall& call) {
    return stockProperty<OLE_COLOR>(
        call, VT_I4, [this] { return m_clrBackColor; }, [this](OLE_COLOR c) { SetBackColor(c); });
}

HRESULT COleControl::StockBorderStyle(corvane::DispatchCall& call) {
    return stockProperty<SHORT>(
        call, VT_I2, [this] { return m_sBorderStyle; }, [this](SHORT s) { SetBorderStyle(s); });
}

// Built on the first call and shared by all controls; the instance is handed over separately with
// each invoke.
const corvane::DispatchTable<COleControl>& COleControl::StockTable() {
    constexpr WORD property = DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT;
    static const corvane::DispatchMember<COleControl> members[] = {
        {"ForeColor", DISPID_FORECOLOR, property, &COleControl::StockForeColor},
        {"BackColor", DISPID_BACKCOLOR, property, &COleControl::StockBackColor},
        {"BorderStyle", DISPID_BORDERSTYLE, property, &COleControl::StockBorderStyle},
    };
    static const corvane::DispatchTable<COleControl> table(members);
    return table;
}

HRESULT COleControl::InvokeStockMember(DISPID member, WORD flags, DISPPARAMS* params, VARIANT* result,
                                       UINT* argumentError) {
    return StockTable().invoke(*this, member, flags, params, result, argumentError);
}

HRESULT COleControl::XDispatch::GetTypeInfoCount(UINT* count) {
    if (!count)
        return E_POINTER;
    *count = 0; // no type library: names resolve through the members' table
    return S_OK;
}

HRESULT COleControl::XDispatch::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info)
        *info = nullptr;
    // GetTypeInfoCount reports zero, so no index can be valid.
    return DISP_E_BADINDEX;
}

// The control's own names come before the stock ones, in the same order as Invoke, so both agree
// on who owns a member. Only an unknown name falls through; success or another error is final.
HRESULT COleControl::XDispatch::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    const HRESULT own = m_owner.GetControlIDsOfNames(names, count, ids);
    if (own != DISP_E_UNKNOWNNAME)
        return own;
    return StockTable().getIDsOfNames(names, count, ids);
}

// A control can take over a stock property by handling its DISPID in InvokeControlMember, as the
// stock table is asked only after DISP_E_MEMBERNOTFOUND.
HRESULT COleControl::XDispatch::Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                       VARIANT* result, EXCEPINFO*, UINT* argumentError) {
    const HRESULT own = m_owner.InvokeControlMember(member, flags, params, result, argumentError);
    if (own != DISP_E_MEMBERNOTFOUND)
        return own;
    return m_owner.InvokeStockMember(member, flags, params, result, argumentError);
}
