// The interfaces between a container and an embedded object: the container's site, the object itself with
// its verbs, in-place activation in the container's window, and drawing into the container's context.
// Windows are handles (HWND tokens of the UI layer); a drawing context is a CDC.
#pragma once

#include "corvane/com/dataobject.h"
#include "corvane/com/moniker.h"
#include "corvane/ui/geometry.h"
#include "corvane/ui/wnd.h"

class CDC;
using HDC = CDC*;
using OLE_COLOR = DWORD;

// A size in HIMETRIC units (hundredths of a millimetre).
using SIZEL = SIZE;

inline constexpr IID IID_IOleObject = corvane::platformGuid(0x00000112);
inline constexpr IID IID_IOleClientSite = corvane::platformGuid(0x00000118);
inline constexpr IID IID_IEnumOLEVERB = corvane::platformGuid(0x00000104);
inline constexpr IID IID_IOleWindow = corvane::platformGuid(0x00000114);
inline constexpr IID IID_IOleInPlaceObject = corvane::platformGuid(0x00000113);
inline constexpr IID IID_IOleInPlaceSite = corvane::platformGuid(0x00000119);
inline constexpr IID IID_IViewObject = corvane::platformGuid(0x0000010D);

// Verbs every object knows.
inline constexpr LONG OLEIVERB_PRIMARY = 0;
inline constexpr LONG OLEIVERB_SHOW = -1;
inline constexpr LONG OLEIVERB_OPEN = -2;
inline constexpr LONG OLEIVERB_HIDE = -3;
inline constexpr LONG OLEIVERB_UIACTIVATE = -4;
inline constexpr LONG OLEIVERB_INPLACEACTIVATE = -5;
inline constexpr LONG OLEIVERB_DISCARDUNDOSTATE = -6;
inline constexpr LONG OLEIVERB_PROPERTIES = -7;

// Verb attributes and menu flags of an enumerated verb.
inline constexpr DWORD OLEVERBATTRIB_NEVERDIRTIES = 1;
inline constexpr DWORD OLEVERBATTRIB_ONCONTAINERMENU = 2;
inline constexpr DWORD MF_ENABLED = 0;

// Misc status bits.
inline constexpr DWORD OLEMISC_RECOMPOSEONRESIZE = 0x1;
inline constexpr DWORD OLEMISC_CANTLINKINSIDE = 0x10;
inline constexpr DWORD OLEMISC_INSIDEOUT = 0x80;
inline constexpr DWORD OLEMISC_ACTIVATEWHENVISIBLE = 0x100;
inline constexpr DWORD OLEMISC_SETCLIENTSITEFIRST = 0x20000;

// GetMoniker: how and which moniker.
inline constexpr DWORD OLEGETMONIKER_ONLYIFTHERE = 1;
inline constexpr DWORD OLEGETMONIKER_FORCEASSIGN = 2;
inline constexpr DWORD OLEWHICHMK_CONTAINER = 1;
inline constexpr DWORD OLEWHICHMK_OBJREL = 2;
inline constexpr DWORD OLEWHICHMK_OBJFULL = 3;

// Close options.
inline constexpr DWORD OLECLOSE_SAVEIFDIRTY = 0;
inline constexpr DWORD OLECLOSE_NOSAVE = 1;
inline constexpr DWORD OLECLOSE_PROMPTSAVE = 2;

// GetUserType forms.
inline constexpr DWORD USERCLASSTYPE_FULL = 1;
inline constexpr DWORD USERCLASSTYPE_SHORT = 2;

inline constexpr HRESULT OLE_E_NOTRUNNING = hresult(0x80040005);
inline constexpr HRESULT OLEOBJ_S_INVALIDVERB = hresult(0x00040180);
inline constexpr HRESULT OLE_E_INVALIDRECT = hresult(0x8004000D);
inline constexpr HRESULT OLE_E_NOCONNECTION = hresult(0x80040004);
inline constexpr HRESULT CO_E_ALREADYINITIALIZED = hresult(0x800401F1);

struct OLEVERB {
    LONG lVerb;
    LPOLESTR lpszVerbName; // task memory, freed by whoever received it
    DWORD fuFlags;
    DWORD grfAttribs;
};

struct IEnumOLEVERB : IUnknown {
    virtual HRESULT Next(ULONG count, OLEVERB* verbs, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumOLEVERB** clone) = 0;
};
CORVANE_INTERFACE(IEnumOLEVERB, IUnknown, IID_IEnumOLEVERB)

// The container's side of one embedded object. GetContainer hands out the container's document object.
struct IOleClientSite : IUnknown {
    virtual HRESULT SaveObject() = 0;
    virtual HRESULT GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) = 0;
    virtual HRESULT GetContainer(IUnknown** container) = 0;
    virtual HRESULT ShowObject() = 0;
    virtual HRESULT OnShowWindow(BOOL show) = 0;
    virtual HRESULT RequestNewObjectLayout() = 0;
};
using LPOLECLIENTSITE = IOleClientSite*;
CORVANE_INTERFACE(IOleClientSite, IUnknown, IID_IOleClientSite)

struct IOleObject : IUnknown {
    virtual HRESULT SetClientSite(IOleClientSite* site) = 0;
    virtual HRESULT GetClientSite(IOleClientSite** site) = 0;
    virtual HRESULT SetHostNames(LPCOLESTR containerApp, LPCOLESTR containerObject) = 0;
    virtual HRESULT Close(DWORD saveOption) = 0;
    virtual HRESULT SetMoniker(DWORD which, IMoniker* moniker) = 0;
    virtual HRESULT GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) = 0;
    virtual HRESULT InitFromData(IDataObject* data, BOOL creation, DWORD reserved) = 0;
    virtual HRESULT GetClipboardData(DWORD reserved, IDataObject** data) = 0;
    virtual HRESULT DoVerb(LONG verb, MSG* message, IOleClientSite* site, LONG index, HWND parent,
                           LPCRECT rect) = 0;
    virtual HRESULT EnumVerbs(IEnumOLEVERB** verbs) = 0;
    virtual HRESULT Update() = 0;
    virtual HRESULT IsUpToDate() = 0;
    virtual HRESULT GetUserClassID(CLSID* clsid) = 0;
    virtual HRESULT GetUserType(DWORD form, LPOLESTR* name) = 0;
    virtual HRESULT SetExtent(DWORD aspect, SIZEL* size) = 0;
    virtual HRESULT GetExtent(DWORD aspect, SIZEL* size) = 0;
    virtual HRESULT Advise(IAdviseSink* sink, DWORD* connection) = 0;
    virtual HRESULT Unadvise(DWORD connection) = 0;
    virtual HRESULT EnumAdvise(IEnumSTATDATA** advises) = 0;
    virtual HRESULT GetMiscStatus(DWORD aspect, DWORD* status) = 0;
    virtual HRESULT SetColorScheme(void* palette) = 0;
};
using LPOLEOBJECT = IOleObject*;
CORVANE_INTERFACE(IOleObject, IUnknown, IID_IOleObject)

struct IOleWindow : IUnknown {
    virtual HRESULT GetWindow(HWND* window) = 0;
    virtual HRESULT ContextSensitiveHelp(BOOL enter) = 0;
};
CORVANE_INTERFACE(IOleWindow, IUnknown, IID_IOleWindow)

struct IOleInPlaceObject : IOleWindow {
    virtual HRESULT InPlaceDeactivate() = 0;
    virtual HRESULT UIDeactivate() = 0;
    virtual HRESULT SetObjectRects(LPCRECT position, LPCRECT clip) = 0;
    virtual HRESULT ReactivateAndUndo() = 0;
};
CORVANE_INTERFACE(IOleInPlaceObject, IOleWindow, IID_IOleInPlaceObject)

// The container's side of in-place activation. GetWindow gives the window the object's window becomes a
// child of; GetWindowContext its position and clip rectangles in that window (frames and their menus and
// tools have no part here).
struct IOleInPlaceSite : IOleWindow {
    virtual HRESULT CanInPlaceActivate() = 0;
    virtual HRESULT OnInPlaceActivate() = 0;
    virtual HRESULT OnUIActivate() = 0;
    virtual HRESULT GetWindowContext(LPRECT position, LPRECT clip) = 0;
    virtual HRESULT Scroll(SIZE extent) = 0;
    virtual HRESULT OnUIDeactivate(BOOL undoable) = 0;
    virtual HRESULT OnInPlaceDeactivate() = 0;
    virtual HRESULT DiscardUndoState() = 0;
    virtual HRESULT DeactivateAndUndo() = 0;
    virtual HRESULT OnPosRectChange(LPCRECT position) = 0;
};
CORVANE_INTERFACE(IOleInPlaceSite, IOleWindow, IID_IOleInPlaceSite)

// Drawing an object into a context the caller owns, bounds in the context's logical units.
struct IViewObject : IUnknown {
    virtual HRESULT Draw(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* device, HDC targetDevice,
                         HDC draw, LPCRECT bounds, LPCRECT windowBounds, BOOL (*keepDrawing)(ULONG_PTR),
                         ULONG_PTR keepDrawingArgument) = 0;
    virtual HRESULT GetColorSet(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* device,
                                HDC targetDevice, void** colorSet) = 0;
    virtual HRESULT Freeze(DWORD aspect, LONG index, void* aspectInfo, DWORD* freeze) = 0;
    virtual HRESULT Unfreeze(DWORD freeze) = 0;
    virtual HRESULT SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) = 0;
    virtual HRESULT GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) = 0;
};
CORVANE_INTERFACE(IViewObject, IUnknown, IID_IViewObject)
