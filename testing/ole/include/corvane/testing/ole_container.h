// A container for embedded controls, as a word processor's document or an HTML page is one: a window (an
// offscreen Qt widget) the controls are shown in place in, a document object of a chosen class running
// under the file moniker of its path, and for each control a site, an event sink and the control itself,
// created with CoCreateInstance from its registered module.
#pragma once

#include "corvane/com/dataobject.h"
#include "corvane/com/moniker.h"
#include "corvane/com/object.h"
#include "corvane/ole/connection_points.h"
#include "corvane/ole/ole_object.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace corvane::testing {

// A class for a container document that is nobody in particular.
inline constexpr CLSID kPlainDocumentClass{
    0x7C3A51E0, 0x1D2B, 0x4E5F, {0x9A, 0x10, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F, 0x70}};

class ControlSite;
class ContainerDocument;
class EventSink;

// One control embedded in the container.
class EmbeddedControl {
public:
    EmbeddedControl(class TestContainer& container, ComPtr<IOleObject> object, ComPtr<ControlSite> site);
    ~EmbeddedControl();
    EmbeddedControl(const EmbeddedControl&) = delete;
    EmbeddedControl& operator=(const EmbeddedControl&) = delete;

    IOleObject* Object() const { return object_.get(); }
    template <class I> ComPtr<I> As() const {
        ComPtr<I> out;
        object_.as(out);
        return out;
    }
    ControlSite& Site() const { return *site_.get(); }

    // Connects the event sink to the control's events interface `events`.
    HRESULT ConnectEvents(REFIID events);
    // DISPIDs of the events received, in order.
    const std::vector<DISPID>& Events() const;

    HRESULT SetHostNames(const std::u16string& application, const std::u16string& document);
    HRESULT DoVerb(LONG verb, LPCRECT rect = nullptr);
    // In-place activation in the container's window, at the site's rectangle.
    HRESULT Activate() { return DoVerb(OLEIVERB_INPLACEACTIVATE); }

    // Automation through the control's IDispatch.
    DISPID IdOf(const std::u16string& name) const;
    HRESULT Get(DISPID member, Variant& value) const;
    HRESULT Put(DISPID member, const Variant& value) const;
    HRESULT Call(DISPID member, const std::vector<Variant>& arguments, Variant* result = nullptr) const;

    // The control's window while it is active in place (null otherwise).
    QWidget* Widget() const;
    // Mouse input on the control's window, at a point of its client area, as a user gives it.
    void Click(POINT at) const;
    void DoubleClick(POINT at) const;
    void RightClick(POINT at) const;

    // Closes the control and takes it out of the container (once).
    void Close();

private:
    TestContainer& container_;
    ComPtr<IOleObject> object_;
    ComPtr<ControlSite> site_;
    ComPtr<EventSink> sink_;
    ComPtr<IConnectionPoint> point_;
    DWORD cookie_ = 0;
    bool closed_ = false;
};

class TestContainer {
public:
    // A document of `documentClass` at `documentPath` (a new temporary name when empty); it need not exist
    // as a file.
    explicit TestContainer(const CLSID& documentClass = kPlainDocumentClass, std::string documentPath = {});
    ~TestContainer();
    TestContainer(const TestContainer&) = delete;
    TestContainer& operator=(const TestContainer&) = delete;

    HWND WindowHandle() const;
    QWidget* WindowWidget() const;
    IMoniker* DocumentMoniker() const { return moniker_.get(); }
    const std::string& DocumentPath() const { return path_; }

    // What the document object's data object hands out: `bytes` (NUL-terminated in a global block) for
    // GetData in the clipboard format named `format`; an empty text takes the format away.
    void SetDocumentData(const std::string& format, std::string bytes);
    // The clipboard formats GetData was asked for, in order.
    const std::vector<CLIPFORMAT>& DataRequests() const { return dataRequests_; }

    // A control of `clsid`, created from its registered module and given a site here first (the client site
    // comes before anything else, as the controls ask). Null with the failure in *result when any step
    // failed; the control is not yet initialised.
    EmbeddedControl* Create(REFCLSID clsid, HRESULT* result = nullptr);

private:
    friend class EmbeddedControl;
    friend class ContainerDocument;
    struct Window;
    std::unique_ptr<Window> window_;
    std::string path_;
    ComPtr<IMoniker> moniker_;
    DWORD documentCookie_ = 0;
    std::map<CLIPFORMAT, std::string> documentData_;
    std::vector<CLIPFORMAT> dataRequests_;
    std::vector<std::unique_ptr<EmbeddedControl>> controls_;
    int nextSite_ = 0;
};

// The container's side of one control: client site and in-place site.
class ControlSite : public ComObject<IOleClientSite, IOleInPlaceSite> {
public:
    ControlSite(TestContainer& container, RECT position) : container_(container), position_(position) {}

    // The container's moniker is offered unless a test takes it away.
    void OfferMoniker(bool offer) { offerMoniker_ = offer; }
    bool InPlaceActive() const { return inPlaceActive_; }
    int SaveRequests() const { return saveRequests_; }
    RECT Position() const { return position_; }

    HRESULT SaveObject() override;
    HRESULT GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) override;
    HRESULT GetContainer(IUnknown** container) override;
    HRESULT ShowObject() override { return S_OK; }
    HRESULT OnShowWindow(BOOL) override { return S_OK; }
    HRESULT RequestNewObjectLayout() override { return E_NOTIMPL; }

    HRESULT GetWindow(HWND* window) override;
    HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT CanInPlaceActivate() override { return S_OK; }
    HRESULT OnInPlaceActivate() override;
    HRESULT OnUIActivate() override { return S_OK; }
    HRESULT GetWindowContext(LPRECT position, LPRECT clip) override;
    HRESULT Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT OnInPlaceDeactivate() override;
    HRESULT DiscardUndoState() override { return S_OK; }
    HRESULT DeactivateAndUndo() override { return S_OK; }
    HRESULT OnPosRectChange(LPCRECT) override { return S_OK; }

private:
    TestContainer& container_;
    RECT position_;
    bool offerMoniker_ = true;
    bool inPlaceActive_ = false;
    int saveRequests_ = 0;
};

} // namespace corvane::testing
