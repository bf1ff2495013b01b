/*
 * Builds a small OLE container in which a test can create, activate, click and close real
 * controls. The constructor makes the window and the path's moniker and enters a document object
 * in the running object table; Create then makes a control, gives it a site and keeps it. A
 * control can reach the document by asking its site for the container's moniker, looking that up
 * in the table and calling GetData. Document data and the request log live in TestContainer and
 * are shared with the document object. Teardown closes the controls while the window and the
 * document's registration still exist.
 */
#include "corvane/testing/ole_container.h"

#include "corvane/base/text.h"
#include "corvane/com/dispatch.h"
#include "corvane/com/memory.h"
#include "corvane/com/runtime.h"
#include "corvane/ui/wnd.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

namespace corvane::testing {

// The container's document as the running object table knows it: its class, and the data it offers.
class ContainerDocument : public ComObject<IPersistStorage, IDataObject> {
public:
    // Keeps a plain reference to the container, so the document must not be used after the
    // container is gone.
    ContainerDocument(const CLSID& documentClass, TestContainer& container)
        : class_(documentClass), container_(container) {}
    HRESULT GetClassID(CLSID* clsid) override {
        if (!clsid)
            return E_POINTER;
        *clsid = class_;
        return S_OK;
    }
    // S_FALSE means unchanged. Of the persistence methods only GetClassID carries information; the
    // storage calls load and save nothing.
    HRESULT IsDirty() override { return S_FALSE; }
    HRESULT InitNew(IStorage*) override { return E_NOTIMPL; }
    HRESULT Load(IStorage*) override { return E_NOTIMPL; }
    HRESULT Save(IStorage*, BOOL) override { return E_NOTIMPL; }
    HRESULT SaveCompleted(IStorage*) override { return S_OK; }
    HRESULT HandsOffStorage() override { return S_OK; }

    HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (!format || !medium)
            return E_POINTER;
        // Logged before the format is looked up, so DataRequests also shows requests that are then
        // refused. QueryGetData leaves no trace there.
        container_.dataRequests_.push_back(format->cfFormat);
        const std::string* bytes = offered(format);
        if (!bytes)
            return DV_E_FORMATETC;
        // The extra zeroed byte is the ending NUL: the 4 bytes "abcd" ask for a 5-byte block.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes->size() + 1);
        if (!block)
            return E_OUTOFMEMORY;
        std::memcpy(GlobalLock(block), bytes->data(), bytes->size());
        GlobalUnlock(block);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = block;
        // With no release object, the receiver owns the block and frees it through
        // ReleaseStgMedium.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT QueryGetData(FORMATETC* format) override {
        if (!format)
            return E_POINTER;
        return offered(format) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    // `tymed` is a mask, so a caller that accepts several media still matches if global memory is
    // among them. Aspect and index are not looked at. The pointer leads into the container's map
    // and holds only until SetDocumentData replaces or erases that entry.
    const std::string* offered(const FORMATETC* format) const {
        if (!(format->tymed & TYMED_HGLOBAL))
            return nullptr;
        const auto found = container_.documentData_.find(format->cfFormat);
        return found == container_.documentData_.end() ? nullptr : &found->second;
    }

    CLSID class_;
    TestContainer& container_;
};

namespace {

// A new object of the container's own, counted once.
template <class T, class... Args> ComPtr<T> makeOwn(Args&&... args) {
    // Keeps the concrete type, which lets the container read members such as `fired` that no COM
    // interface exposes. attach takes over the reference added here without adding another.
    T* made = new T(std::forward<Args>(args)...);
    made->AddRef();
    return ComPtr<T>::attach(made);
}

std::string newDocumentPath() {
    // Shared by all containers in the process, so two default ones get different paths and hence
    // different monikers: container-1.doc, then container-2.doc.
    static std::atomic<int> next{0};
    return (std::filesystem::temp_directory_path() / ("container-" + std::to_string(++next) + ".doc"))
        .string();
}

void sendMouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button, POINT at) {
    // A failed assertion returns from this helper only; the calling test runs on, marked as
    // failed.
    ASSERT_NE(widget, nullptr) << "the control has no window: it is not active in place";
    const QPointF local(at.x, at.y);
    // Qt reports the buttons held after the event, so a release of the only button carries none.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, local, widget->mapToGlobal(local), button, held, Qt::NoModifier);
    // Delivered synchronously: the control's handler has run by the time this returns.
    QApplication::sendEvent(widget, &event);
}

} // namespace

// Records the events the control fires.
class EventSink : public ComObject<IDispatch> {
public:
    HRESULT GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return DISP_E_BADINDEX; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        // Only the DISPID is kept; the event's arguments are dropped.
        fired.push_back(member);
        return S_OK;
    }
    std::vector<DISPID> fired;
};

struct TestContainer::Window {
    CWnd window;
};

TestContainer::TestContainer(const CLSID& documentClass, std::string documentPath)
    : window_(std::make_unique<Window>()),
      path_(documentPath.empty() ? newDocumentPath() : std::move(documentPath)) {
    // S_FALSE, for a thread already initialised, passes as well; the destructor calls
    // CoUninitialize to balance it.
    EXPECT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    EXPECT_TRUE(window_->window.Create(nullptr, "Container", WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0));
    const std::u16string widePath = utf8ToWide(path_);
    EXPECT_EQ(CreateFileMoniker(widePath.c_str(), moniker_.put()), S_OK);
    ComPtr<IPersistStorage> document;
    EXPECT_EQ((makeObject<IPersistStorage, ContainerDocument>(document, documentClass, *this)), S_OK);
    ComPtr<IRunningObjectTable> table;
    EXPECT_EQ(GetRunningObjectTable(0, table.put()), S_OK);
    // SUCCEEDED rather than S_OK, because registering a moniker that is already in the table
    // succeeds with a different code.
    EXPECT_TRUE(SUCCEEDED(table->Register(0, document.get(), moniker_.get(), &documentCookie_)));
}

TestContainer::~TestContainer() {
    // Controls close first, while their parent window and the document's registration are still
    // there. Clearing the list afterwards runs Close again through the destructors, which then
    // does nothing.
    for (auto& control : controls_)
        control->Close();
    controls_.clear();
    ComPtr<IRunningObjectTable> table;
    if (SUCCEEDED(GetRunningObjectTable(0, table.put())) && documentCookie_)
        table->Revoke(documentCookie_);
    window_.reset();
    CoUninitialize();
}

void TestContainer::SetDocumentData(const std::string& format, std::string bytes) {
    // Windows gives the same number for the same format name, so this key matches the `cfFormat`
    // of a control that registers the name itself.
    const CLIPFORMAT clipFormat = CLIPFORMAT(RegisterClipboardFormatA(format.c_str()));
    if (bytes.empty())
        documentData_.erase(clipFormat);
    else
        documentData_[clipFormat] = std::move(bytes);
}

HWND TestContainer::WindowHandle() const {
    return window_->window.GetSafeHwnd();
}

QWidget* TestContainer::WindowWidget() const {
    return window_->window.GetSafeWidget();
}

EmbeddedControl* TestContainer::Create(REFCLSID clsid, HRESULT* result) {
    HRESULT ignored = S_OK;
    HRESULT& hr = result ? *result : ignored;
    ComPtr<IOleObject> object;
    // On failure the reason is in `hr`, which is the caller's variable when one was passed.
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, object.putVoid());
    if (FAILED(hr))
        return nullptr;
    // Each site sits below the one before.
    const LONG top = 10 + 60 * nextSite_++;
    // Sites are 100 wide and 50 high with a gap of 10: the first spans 10 to 60 from the top, the
    // second 70 to 120. A control that then refuses its site has still used up a place.
    ComPtr<ControlSite> site = makeOwn<ControlSite>(*this, RECT{10, top, 110, top + 50});
    hr = object->SetClientSite(site.get());
    if (FAILED(hr))
        return nullptr;
    // The container owns the control. Holding it by unique_ptr keeps the returned address valid
    // when later calls grow the vector.
    controls_.push_back(std::make_unique<EmbeddedControl>(*this, std::move(object), std::move(site)));
    return controls_.back().get();
}

// The sink exists from the start, so Events() can be read, as an empty list, before ConnectEvents.
EmbeddedControl::EmbeddedControl(TestContainer& container, ComPtr<IOleObject> object,
                                 ComPtr<ControlSite> site)
    : container_(container), object_(std::move(object)), site_(std::move(site)), sink_(makeOwn<EventSink>()) {
}

EmbeddedControl::~EmbeddedControl() {
    Close();
}

HRESULT EmbeddedControl::ConnectEvents(REFIID events) {
    ComPtr<IConnectionPointContainer> points;
    if (HRESULT hr = object_.as(points); FAILED(hr))
        return hr;
    // The connection point is kept with the cookie because Close needs both to disconnect.
    if (HRESULT hr = points->FindConnectionPoint(events, point_.put()); FAILED(hr))
        return hr;
    return point_->Advise(static_cast<IDispatch*>(sink_.get()), &cookie_);
}

const std::vector<DISPID>& EmbeddedControl::Events() const {
    return sink_->fired;
}

HRESULT EmbeddedControl::SetHostNames(const std::u16string& application, const std::u16string& document) {
    return object_->SetHostNames(application.c_str(), document.c_str());
}

// Without a `rect` the verb gets the site's own rectangle. The container's window is passed as the
// parent in either case.
HRESULT EmbeddedControl::DoVerb(LONG verb, LPCRECT rect) {
    const RECT position = site_->Position();
    return object_->DoVerb(verb, nullptr, site_.get(), 0, container_.WindowHandle(), rect ? rect : &position);
}

DISPID EmbeddedControl::IdOf(const std::u16string& name) const {
    ComPtr<IDispatch> dispatch = As<IDispatch>();
    // GetIDsOfNames takes non-const strings, hence the copy. A missing IDispatch and an unknown
    // name both come back as DISPID_UNKNOWN.
    std::u16string copy = name;
    LPOLESTR names[] = {copy.data()};
    DISPID id = DISPID_UNKNOWN;
    if (!dispatch || FAILED(dispatch->GetIDsOfNames(GUID_NULL, names, 1, 0, &id)))
        return DISPID_UNKNOWN;
    return id;
}

HRESULT EmbeddedControl::Get(DISPID member, Variant& value) const {
    ComPtr<IDispatch> dispatch = As<IDispatch>();
    return invokeDispatch(dispatch.get(), member, DISPATCH_PROPERTYGET, {}, value.get());
}

HRESULT EmbeddedControl::Put(DISPID member, const Variant& value) const {
    ComPtr<IDispatch> dispatch = As<IDispatch>();
    return invokeDispatch(dispatch.get(), member, DISPATCH_PROPERTYPUT, {value.get(), 1}, nullptr);
}

HRESULT EmbeddedControl::Call(DISPID member, const std::vector<Variant>& arguments, Variant* result) const {
    ComPtr<IDispatch> dispatch = As<IDispatch>();
    std::vector<VARIANT> raw;
    // Bitwise copies: strings and interface pointers still belong to `arguments`, so `raw` must
    // not be cleared.
    for (const Variant& argument : arguments)
        raw.push_back(*argument.get());
    return invokeDispatch(dispatch.get(), member, DISPATCH_METHOD, raw, result ? result->get() : nullptr);
}

// Asks the control afresh on each call, so the answer follows activation and deactivation.
QWidget* EmbeddedControl::Widget() const {
    ComPtr<IOleInPlaceObject> inPlace = As<IOleInPlaceObject>();
    HWND window = nullptr;
    if (!inPlace || FAILED(inPlace->GetWindow(&window)))
        return nullptr;
    CWnd* control = CWnd::FromHandle(window);
    return control ? control->GetSafeWidget() : nullptr;
}

void EmbeddedControl::Click(POINT at) const {
    // The widget is looked up again for the release: if handling the press deactivates the
    // control, sendMouse reports the missing window instead of using an old pointer.
    sendMouse(Widget(), QEvent::MouseButtonPress, Qt::LeftButton, at);
    sendMouse(Widget(), QEvent::MouseButtonRelease, Qt::LeftButton, at);
}

void EmbeddedControl::DoubleClick(POINT at) const {
    Click(at);
    // In Qt's sequence the double-click event takes the place of the second press, so the order is
    // press, release, double-click, release.
    sendMouse(Widget(), QEvent::MouseButtonDblClick, Qt::LeftButton, at);
    sendMouse(Widget(), QEvent::MouseButtonRelease, Qt::LeftButton, at);
}

void EmbeddedControl::RightClick(POINT at) const {
    sendMouse(Widget(), QEvent::MouseButtonPress, Qt::RightButton, at);
    sendMouse(Widget(), QEvent::MouseButtonRelease, Qt::RightButton, at);
}

void EmbeddedControl::Close() {
    // The flag is set before any call to the control, so a repeated or nested Close returns here.
    if (std::exchange(closed_, true))
        return;
    // Disconnected before the control closes, so what it fires while closing is not recorded
    // through this connection. A zero cookie means that no connection was made.
    if (point_ && cookie_)
        point_->Unadvise(cookie_);
    point_.reset();
    object_->Close(OLECLOSE_NOSAVE);
    // Tells the control to let go of its site, which points back to the container. The site and
    // sink pointers stay, so Site() and Events() can still be read after closing.
    object_->SetClientSite(nullptr);
    object_.reset();
}

HRESULT ControlSite::SaveObject() {
    // Nothing is saved; the count lets a test see that the control asked.
    ++saveRequests_;
    return S_OK;
}

HRESULT ControlSite::GetMoniker(DWORD, DWORD which, IMoniker** moniker) {
    if (!moniker)
        return E_POINTER;
    *moniker = nullptr;
    // Only the container's moniker is ever given; requests for the object's own or relative
    // moniker fail.
    if (!offerMoniker_ || which != OLEWHICHMK_CONTAINER)
        return E_FAIL;
    return ComPtr<IMoniker>(container_.DocumentMoniker()).copyTo(moniker);
}

HRESULT ControlSite::GetContainer(IUnknown** container) {
    if (container)
        *container = nullptr;
    // There is no container object to walk, so a control has to find the document through the
    // moniker.
    return E_NOINTERFACE;
}

HRESULT ControlSite::GetWindow(HWND* window) {
    if (!window)
        return E_POINTER;
    *window = container_.WindowHandle();
    return S_OK;
}

HRESULT ControlSite::OnInPlaceActivate() {
    // Set by the control's own callback, so InPlaceActive() reflects what the control announced
    // and not what the test requested.
    inPlaceActive_ = true;
    return S_OK;
}

HRESULT ControlSite::GetWindowContext(LPRECT position, LPRECT clip) {
    if (!position || !clip)
        return E_POINTER;
    *position = position_;
    *clip = position_;
    return S_OK;
}

HRESULT ControlSite::OnInPlaceDeactivate() {
    inPlaceActive_ = false;
    return S_OK;
}

} // namespace corvane::testing
