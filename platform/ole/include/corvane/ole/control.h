// COleControl: the framework an embeddable control derives from. The control is a window (shown in place
// in its container's window) and a COM object whose interfaces are parts of it: its dispatch interface with
// the stock properties, the object and its verbs, in-place activation, drawing into a container's context,
// persistence into a storage, a stream or a property bag, a data object, its events through connection
// points, and the property pages it names.
//
// A control changes what the framework does in two ways: by overriding the virtual members below, and by
// answering an interface with a part of its own (QueryOwnInterface, asked before the framework's parts); such
// a part usually derives from the framework's part of that interface and calls it for what it leaves alone.
#pragma once

#include "corvane/com/dispatch.h"
#include "corvane/com/persist.h"
#include "corvane/ole/connection_points.h"
#include "corvane/ole/object_root.h"
#include "corvane/ole/ole_object.h"
#include "corvane/ole/prop_exchange.h"
#include "corvane/ole/property_pages.h"

#include <span>
#include <vector>

// The stock properties.
inline constexpr DISPID DISPID_BACKCOLOR = -501;
inline constexpr DISPID DISPID_BORDERSTYLE = -504;
inline constexpr DISPID DISPID_FORECOLOR = -513;

// A write to a property that cannot be set.
inline constexpr HRESULT CTL_E_SETNOTSUPPORTED = hresult(0x800A017F);

// The version a control exchanges: major in the high word, minor in the low word.
constexpr DWORD MAKELONG(WORD low, WORD high) {
    return DWORD(low) | DWORD(high) << 16;
}

class COleControl : public CWnd, public COleObjectRoot {
public:
    COleControl();
    ~COleControl() override;

    // --- State a control and its container share ---
    void SetModifiedFlag(BOOL modified = TRUE);
    BOOL IsModified() const { return m_bModified; }
    // Redraws the control: in its window while it is active in place, else by telling the container that
    // its view changed.
    void InvalidateControl(LPCRECT rect = nullptr, BOOL erase = TRUE);
    IOleClientSite* GetClientSite() const { return m_pClientSite; }
    BOOL IsInPlaceActive() const { return m_bInPlaceActive; }
    // The extent in HIMETRIC units.
    SIZEL GetExtent() const { return m_extent; }

    // --- Stock properties ---
    OLE_COLOR GetForeColor() const { return m_clrForeColor; }
    void SetForeColor(OLE_COLOR color);
    OLE_COLOR GetBackColor() const { return m_clrBackColor; }
    void SetBackColor(OLE_COLOR color);
    SHORT GetBorderStyle() const { return m_sBorderStyle; }
    void SetBorderStyle(SHORT style);

    // --- Events, to every sink the container connected ---
    void FireEvent(DISPID event);
    void FireClick() { FireEvent(DISPID_CLICK); }
    void FireDblClick() { FireEvent(DISPID_DBLCLICK); }
    // Tells the connected property-notify sinks that `id` changed (DISPID_UNKNOWN: all of them).
    void BoundPropertyChanged(DISPID id);

    // --- Window handlers: drawing and the stock mouse events ---
    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;

    // One verb of a control's table: its number, the string id of its name (0: not listed by EnumVerbs) and
    // its handler.
    using VerbHandler = BOOL (COleControl::*)(MSG* message, HWND parent, LPCRECT rect);
    struct VerbEntry {
        LONG verb;
        UINT nameId;
        VerbHandler handler;
    };
    template <class Control>
    static constexpr VerbHandler Verb(BOOL (Control::*handler)(MSG*, HWND, LPCRECT)) {
        return static_cast<VerbHandler>(handler);
    }

    // --- The framework's interface parts ---
    class XDispatch : public InterfacePart<IDispatch, COleControl> {
    public:
        using InterfacePart::InterfacePart;
        HRESULT GetTypeInfoCount(UINT* count) override;
        HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
        HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
        HRESULT Invoke(DISPID member, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params,
                       VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override;
    };

    class XOleObject : public InterfacePart<IOleObject, COleControl> {
    public:
        using InterfacePart::InterfacePart;
        HRESULT SetClientSite(IOleClientSite* site) override;
        HRESULT GetClientSite(IOleClientSite** site) override;
        HRESULT SetHostNames(LPCOLESTR containerApp, LPCOLESTR containerObject) override;
        HRESULT Close(DWORD saveOption) override;
        HRESULT SetMoniker(DWORD which, IMoniker* moniker) override;
        HRESULT GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) override;
        HRESULT InitFromData(IDataObject* data, BOOL creation, DWORD reserved) override;
        HRESULT GetClipboardData(DWORD reserved, IDataObject** data) override;
        HRESULT DoVerb(LONG verb, MSG* message, IOleClientSite* site, LONG index, HWND parent,
                       LPCRECT rect) override;
        HRESULT EnumVerbs(IEnumOLEVERB** verbs) override;
        HRESULT Update() override;
        HRESULT IsUpToDate() override;
        HRESULT GetUserClassID(CLSID* clsid) override;
        HRESULT GetUserType(DWORD form, LPOLESTR* name) override;
        HRESULT SetExtent(DWORD aspect, SIZEL* size) override;
        HRESULT GetExtent(DWORD aspect, SIZEL* size) override;
        HRESULT Advise(IAdviseSink* sink, DWORD* connection) override;
        HRESULT Unadvise(DWORD connection) override;
        HRESULT EnumAdvise(IEnumSTATDATA** advises) override;
        HRESULT GetMiscStatus(DWORD aspect, DWORD* status) override;
        HRESULT SetColorScheme(void* palette) override;
    };

    class XOleInPlaceObject : public InterfacePart<IOleInPlaceObject, COleControl> {
    public:
        using InterfacePart::InterfacePart;
        HRESULT GetWindow(HWND* window) override;
        HRESULT ContextSensitiveHelp(BOOL enter) override;
        HRESULT InPlaceDeactivate() override;
        HRESULT UIDeactivate() override;
        HRESULT SetObjectRects(LPCRECT position, LPCRECT clip) override;
        HRESULT ReactivateAndUndo() override;
    };

    class XViewObject : public InterfacePart<IViewObject, COleControl> {
    public:
        using InterfacePart::InterfacePart;
        HRESULT Draw(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* device, HDC targetDevice,
                     HDC draw, LPCRECT bounds, LPCRECT windowBounds, BOOL (*keepDrawing)(ULONG_PTR),
                     ULONG_PTR keepDrawingArgument) override;
        HRESULT GetColorSet(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* device,
                            HDC targetDevice, void** colorSet) override;
        HRESULT Freeze(DWORD aspect, LONG index, void* aspectInfo, DWORD* freeze) override;
        HRESULT Unfreeze(DWORD freeze) override;
        HRESULT SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) override;
        HRESULT GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) override;
    };

    // Keeps the properties in the stream "ControlProperties" of the container's storage.
    class XPersistStorage : public InterfacePart<IPersistStorage, COleControl> {
    public:
        using InterfacePart::InterfacePart;
        HRESULT GetClassID(CLSID* clsid) override;
        HRESULT IsDirty() override;
        HRESULT InitNew(IStorage* storage) override;
        HRESULT Load(IStorage* storage) override;
        HRESULT Save(IStorage* storage, BOOL sameAsLoad) override;
        HRESULT SaveCompleted(IStorage* storage) override;
        HRESULT HandsOffStorage() override;
    };

    class XPersistStreamInit : public InterfacePart<IPersistStreamInit, COleControl> {
    public:
        using InterfacePart::InterfacePart;
        HRESULT GetClassID(CLSID* clsid) override;
        HRESULT IsDirty() override;
        HRESULT Load(IStream* stream) override;
        HRESULT Save(IStream* stream, BOOL clearDirty) override;
        HRESULT GetSizeMax(ULARGE_INTEGER* size) override;
        HRESULT InitNew() override;
    };

    class XPersistPropertyBag : public InterfacePart<IPersistPropertyBag, COleControl> {
    public:
        using InterfacePart::InterfacePart;
        HRESULT GetClassID(CLSID* clsid) override;
        HRESULT InitNew() override;
        HRESULT Load(IPropertyBag* bag, IErrorLog* log) override;
        HRESULT Save(IPropertyBag* bag, BOOL clearDirty, BOOL saveAll) override;
    };

    // Renders the properties, as the framework stores them, in the format "ControlProperties" on global
    // memory; only for the screen (no target device).
    class XDataObject : public InterfacePart<IDataObject, COleControl> {
    public:
        using InterfacePart::InterfacePart;
        HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override;
        HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
        HRESULT QueryGetData(FORMATETC* format) override;
        HRESULT GetCanonicalFormatEtc(FORMATETC* format, FORMATETC* canonical) override;
        HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
        HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override;
        HRESULT DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) override;
        HRESULT DUnadvise(DWORD connection) override;
        HRESULT EnumDAdvise(IEnumSTATDATA** advises) override;
    };

    class XConnectionPointContainer : public InterfacePart<IConnectionPointContainer, COleControl> {
    public:
        using InterfacePart::InterfacePart;
        HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
        HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;
    };

    class XSpecifyPropertyPages : public InterfacePart<ISpecifyPropertyPages, COleControl> {
    public:
        using InterfacePart::InterfacePart;
        HRESULT GetPages(CAUUID* pages) override;
    };

    // One outgoing interface and the sinks connected to it.
    class XConnectionPoint : public InterfacePart<IConnectionPoint, COleControl> {
    public:
        XConnectionPoint(COleControl& owner, const IID* iid, const IID& fallback);
        HRESULT QueryInterface(REFIID riid, void** object) override;
        HRESULT GetConnectionInterface(IID* iid) override;
        HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
        HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
        HRESULT Unadvise(DWORD cookie) override;
        HRESULT EnumConnections(IEnumConnections** connections) override;

        const IID& Interface() const { return *m_iid; }
        // The connected sinks, each with a reference the caller releases.
        std::vector<IUnknown*> Sinks() const;
        void DisconnectAll();

    private:
        friend class COleControl;
        const IID* m_iid;
        IID m_fallback; // also accepted from a sink (IDispatch for a dispatch interface of events)
        std::vector<std::pair<DWORD, IUnknown*>> m_sinks;
        DWORD m_nextCookie = 1;
    };

    // The clipboard format of the properties' data.
    static CLIPFORMAT PropertiesFormat();

protected:
    // --- What a control supplies ---
    // The identifiers of its dispatch interface and its events' interface.
    void InitializeIIDs(const IID* dispatch, const IID* events);
    virtual const CLSID& GetControlClassID() const = 0;
    // The string id of the control's type name.
    virtual UINT GetUserTypeNameID() const = 0;
    virtual DWORD GetMiscStatus() const { return 0; }
    // Paints the control into `dc` within `bounds`; the framework's paints nothing.
    virtual void OnDraw(CDC* dc, const CRect& bounds, const CRect& invalid);
    // The persistent properties; the framework's exchanges the extent and the stock properties.
    virtual void DoPropExchange(CPropExchange* px);
    // Sets the properties to their defaults (a new control, or one about to be loaded).
    virtual void OnResetState();
    // The standard properties verb; the framework's shows the control's property pages.
    virtual BOOL OnProperties(MSG* message, HWND parent, LPCRECT rect);
    virtual std::span<const CLSID> GetPropPageIDs() const { return {}; }
    // The control's own verbs, asked before the framework's standard ones.
    virtual std::span<const VerbEntry> GetVerbMap() const { return {}; }
    // The control's own dispatch members, asked before the stock properties.
    virtual HRESULT GetControlIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids);
    virtual HRESULT InvokeControlMember(DISPID member, WORD flags, DISPPARAMS* params, VARIANT* result,
                                        UINT* argumentError);
    // An interface part of the control's own, answered ahead of the framework's parts; null: none.
    virtual IUnknown* QueryOwnInterface(REFIID riid);

    // --- What the framework offers a control and its parts ---
    // The framework's in-place activation: the control's window becomes a child of the container's.
    BOOL OnEdit(MSG* message, HWND parent, LPCRECT rect);
    HRESULT InPlaceActivate(HWND parent, LPCRECT rect);
    HRESULT InPlaceDeactivate();
    // Runs DoPropExchange over a bag; loading leaves the changes to be announced by the caller.
    HRESULT ExchangeOverBag(IPropertyBag* bag, IErrorLog* log, BOOL loading, BOOL saveAll);
    // Marks the control initialised: its properties were loaded or reset.
    void SetInitialized() { m_bInitialized = TRUE; }
    BOOL IsInitialized() const { return m_bInitialized; }
    // The framework's handling of a dispatch call.
    HRESULT InvokeStockMember(DISPID member, WORD flags, DISPPARAMS* params, VARIANT* result,
                              UINT* argumentError);

    IUnknown* GetInterface(REFIID riid) override;
    void OnFinalRelease() override;

private:
    HRESULT DoVerb(LONG verb, MSG* message, HWND parent, LPCRECT rect);
    HRESULT SaveProperties(corvane::ole::PropertySet& set);
    HRESULT LoadProperties(const corvane::ole::PropertySet& set);
    void ReleaseContainerLinks();

    // The stock properties' dispatch table and handlers.
    static const corvane::DispatchTable<COleControl>& StockTable();
    HRESULT StockForeColor(corvane::DispatchCall& call);
    HRESULT StockBackColor(corvane::DispatchCall& call);
    HRESULT StockBorderStyle(corvane::DispatchCall& call);

    XDispatch m_xDispatch{*this};
    XOleObject m_xOleObject{*this};
    XOleInPlaceObject m_xOleInPlaceObject{*this};
    XViewObject m_xViewObject{*this};
    XPersistStorage m_xPersistStorage{*this};
    XPersistStreamInit m_xPersistStreamInit{*this};
    XPersistPropertyBag m_xPersistPropertyBag{*this};
    XDataObject m_xDataObject{*this};
    XConnectionPointContainer m_xConnectionPointContainer{*this};
    XSpecifyPropertyPages m_xSpecifyPropertyPages{*this};
    XConnectionPoint m_xEventsPoint{*this, nullptr, IID_IDispatch};
    XConnectionPoint m_xPropertyNotifyPoint{*this, &IID_IPropertyNotifySink, IID_IPropertyNotifySink};

    const IID* m_piidPrimary = &IID_IDispatch;
    IOleClientSite* m_pClientSite = nullptr;
    IAdviseSink* m_pViewAdviseSink = nullptr;
    BOOL m_bModified = FALSE;
    BOOL m_bInitialized = FALSE;
    BOOL m_bInPlaceActive = FALSE;
    BOOL m_bMouseDown = FALSE;
    SIZEL m_extent;
    CRect m_rcPos;
    OLE_COLOR m_clrForeColor;
    OLE_COLOR m_clrBackColor;
    SHORT m_sBorderStyle = 0;
};

