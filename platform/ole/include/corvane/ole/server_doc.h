// A local server's documents: each is one object a container or an automation client holds, and each holds
// the application for as long as it lives; the program's loop serves other processes until the last goes.
// A container that runs the document in its own process talks to it as an embedded object: its site and
// host names, verbs that show it in place in the container's window, its extent and presentation through
// the embedded item, and its storage.
#pragma once

#include "corvane/base/guid.h"
#include "corvane/com/persist.h"
#include "corvane/com/storage.h"
#include "corvane/ole/object_root.h"
#include "corvane/ole/ole_object.h"
#include "corvane/ole/ole_verbs.h"
#include "corvane/ui/document.h"

#include <map>
#include <optional>
#include <span>
#include <string>

class COleIPFrameWnd;
class COleServerItem;
class CFrameWnd;

// Each object the program serves holds one lock; when the last goes, the server's loop ends.
void AfxOleLockApp();
void AfxOleUnlockApp();
LONG AfxOleGetLockCount();

// The loop of a program started by a container or an automation client: answers other processes' calls
// (and runs the program's windows) until the last lock goes. A program nobody asks for an object within
// `firstObjectMilliseconds` ends too, so a server whose client gave up does not linger.
void AfxOleRunServer(DWORD firstObjectMilliseconds = 60000);

class COleServerDoc : public CDocument, public COleObjectRoot {
public:
    COleServerDoc();
    ~COleServerDoc() override;

    // The class the document is an object of (the template server sets it when it makes the document).
    void SetClassID(REFCLSID clsid) { m_clsid = clsid; }
    REFCLSID GetClassID() const { return m_clsid; }

    // The item that stands for the whole document in its container, made on the first request.
    COleServerItem* GetEmbeddedItem();
    // Tells the document's items that it changed, so the container redraws their presentation.
    void UpdateAllItems(COleServerItem* sender, LPARAM hint = 0, CObject* hintObject = nullptr,
                        DWORD aspect = DVASPECT_CONTENT);
    // The frame while the object is active in place in its container's window; null otherwise.
    COleIPFrameWnd* GetInPlaceFrame() const { return m_pInPlaceFrame; }
    IOleClientSite* GetClientSite() const { return m_pClientSite; }

    // Shows the object in place in the window and at the position the current verb was given (the site's
    // window and rectangle when the verb gave none); without in-place activation, in a window of its own.
    BOOL ShowInPlace();
    // Shows the document's own frame, as an object opened in a window of its own.
    void ShowOpen();
    // Ends the in-place activation: the view goes back to the document's own frame and the in-place frame
    // goes; the site is told. Nothing while the object is not active in place.
    virtual void OnDeactivate();

    void OnCloseDocument() override;

    // The verbs the container's object menu lists; the document's verb handling starts from these.
    BOOL EnumOleVerbs(IEnumOLEVERB** verbs);

protected:
    // The item for the whole document; the framework holds the one it is given.
    virtual COleServerItem* OnGetEmbeddedItem() = 0;
    // The verbs the document offers, with their labels.
    virtual std::span<const OleVerbName> GetOleVerbs() const { return {}; }

    // IPersist, IOleObject, IPersistStorage and IViewObject; a derived document puts its own parts before
    // these, and its parts forward to the framework's through m_xOleObject and m_xPersistStorage.
    IUnknown* GetInterface(REFIID riid) override;
    // The last reference gone, the document closes (and goes with its frames).
    void OnFinalRelease() override;

    class XOleObject : public InterfacePart<IOleObject, COleServerDoc> {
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

    class XPersistStorage : public InterfacePart<IPersistStorage, COleServerDoc> {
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

    // The presentation: the embedded item drawn into the container's context at the bounds it gives.
    class XViewObject : public InterfacePart<IViewObject, COleServerDoc> {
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

    XOleObject m_xOleObject{*this};
    XPersistStorage m_xPersistStorage{*this};
    XViewObject m_xViewObject{*this};

private:
    friend class COleServerItem;
    // The verb being carried out: where it asks the object to show itself.
    struct VerbPlace {
        HWND parent = nullptr;
        std::optional<RECT> position;
    };
    // The container's window and the object's rectangle in it for in-place activation; FALSE without.
    BOOL InPlaceWindow(IOleInPlaceSite* site, HWND& parent, RECT& position);
    void EndInPlaceActivation();
    // The embedded item's content extent in HIMETRIC units.
    CSize ContentExtent();
    // Moves the document's view into `frame` (null: back to its own frame).
    void MoveViewTo(CFrameWnd* frame);
    // The item's presentation changed: the container's sinks hear of it.
    void NotifyViewChange(DWORD aspect);
    void ReleaseSinks();

    class XPersist : public InterfacePart<IPersist, COleServerDoc> {
    public:
        using InterfacePart::InterfacePart;
        HRESULT GetClassID(CLSID* clsid) override;
    };

    XPersist m_xPersist{*this};
    CLSID m_clsid{};
    COleServerItem* m_pEmbeddedItem = nullptr;
    IOleClientSite* m_pClientSite = nullptr;
    IStorage* m_pStorage = nullptr;
    IAdviseSink* m_pViewSink = nullptr;
    DWORD m_viewAspects = 0;
    std::map<DWORD, IAdviseSink*> m_adviseSinks;
    DWORD m_nextAdvise = 1;
    VerbPlace m_verbPlace;
    COleIPFrameWnd* m_pInPlaceFrame = nullptr;
    CFrameWnd* m_pOwnFrame = nullptr;
};
