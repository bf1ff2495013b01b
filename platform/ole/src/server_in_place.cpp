// A server document shown in place in its container's window: the in-place frame made as a child of that
// window, the document's view moved into it and back, the resize handle and the frame's drop target.
#include "corvane/ole/ip_frame.h"
#include "corvane/ole/server_doc.h"
#include "corvane/ole/server_item.h"
#include "corvane/ui/dc.h"
#include "corvane/ui/doc_template.h"
#include "corvane/ui/view.h"

#include <QEvent>
#include <QMainWindow>
#include <QWidget>
#include <algorithm>
#include <utility>

namespace {

// Moves a document's first view between its own frame and a frame made inside the container's
// window, telling the container's site at each stage. ShowInPlace finds the place, makes the frame
// and moves the view in; EndInPlaceActivation undoes this, and ShowOpen is the way out when
// activation is refused or fails. m_pInPlaceFrame is the shared state: it is non-null exactly
// while the document counts as shown in place. The resize handle sizes its parent window from the
// mouse and keeps to its corner, and the drop target remembers the window it was registered for.
CView* firstView(CDocument& document) {
    return document.GetViews().empty() ? nullptr : document.GetViews().front();
}

} // namespace

// --- the document's side ----------------------------------------------------------------------------------

BOOL COleServerDoc::InPlaceWindow(IOleInPlaceSite* site, HWND& parent, RECT& position) {
    // The window that came with the running verb wins, and the site is asked only without one.
    parent = m_verbPlace.parent;
    if (!parent && FAILED(site->GetWindow(&parent)))
        return FALSE;
    if (!parent)
        return FALSE;
    if (m_verbPlace.position) {
        position = *m_verbPlace.position;
        return TRUE;
    }
    RECT clip{};
    if (SUCCEEDED(site->GetWindowContext(&position, &clip)))
        return TRUE;
    // The last resort is the object's own size at the parent's top left corner. Extents are in
    // HIMETRIC, 2540 units to the inch, and need converting to pixels.
    const CSize extent = ContentExtent();
    position = RECT{0, 0, PixelsFromHimetric(extent.cx), PixelsFromHimetric(extent.cy)};
    return TRUE;
}

BOOL COleServerDoc::ShowInPlace() {
    // A second activation only returns the focus to the view; the site is not told again.
    if (m_pInPlaceFrame) {
        if (CView* view = firstView(*this))
            view->SetFocus();
        return TRUE;
    }
    corvane::ComPtr<IOleInPlaceSite> site;
    HWND parent = nullptr;
    RECT position{};
    // The order matters: each test relies on the one before it. CanInPlaceActivate is compared
    // with S_OK because a site refuses with S_FALSE, which is a success code too.
    if (!m_pClientSite || FAILED(m_pClientSite->QueryInterface(site.put())) ||
        site->CanInPlaceActivate() != S_OK || !InPlaceWindow(site.get(), parent, position)) {
        // A container that cannot hold the object in its window gets it in a window of its own.
        ShowOpen();
        return FALSE;
    }
    CWnd* container = CWnd::FromHandle(parent);
    CDocTemplate* docTemplate = GetDocTemplate();
    CFrameWnd* made = docTemplate ? docTemplate->MakeInPlaceFrame() : nullptr;
    auto* frame = dynamic_cast<COleIPFrameWnd*>(made);
    if (!frame) {
        // The template may have made a frame of another type or none at all; deleting null does
        // nothing.
        delete made;
        frame = new COleIPFrameWnd;
    }
    // The site hears of the activation before the child window appears, so the failure below has
    // to take it back with OnInPlaceDeactivate.
    site->OnInPlaceActivate();
    if (!container ||
        !frame->CreateInPlace(container, position, docTemplate ? docTemplate->GetInPlaceMenuId() : 0)) {
        delete frame;
        site->OnInPlaceDeactivate();
        ShowOpen();
        return FALSE;
    }
    m_pInPlaceFrame = frame;
    MoveViewTo(frame);
    site->OnUIActivate();
    frame->ShowWindow(SW_SHOW);
    if (CView* view = firstView(*this))
        view->SetFocus();
    return TRUE;
}

void COleServerDoc::ShowOpen() {
    // Ending the activation first puts the view back, so that GetParentFrame then finds the
    // document's own frame and not the one in the container.
    EndInPlaceActivation();
    if (CView* view = firstView(*this))
        if (CFrameWnd* frame = view->GetParentFrame()) {
            frame->ShowWindow(SW_SHOW);
            if (m_pClientSite)
                m_pClientSite->OnShowWindow(TRUE);
        }
}

void COleServerDoc::OnDeactivate() {
    EndInPlaceActivation();
}

void COleServerDoc::EndInPlaceActivation() {
    // The member is cleared before anything else, so a nested call, from a site's reaction for
    // example, finds nothing to end and returns.
    COleIPFrameWnd* frame = std::exchange(m_pInPlaceFrame, nullptr);
    if (!frame)
        return;
    // The view has to leave first: Qt deletes child widgets with their parent, and the view's
    // widget would go with the frame.
    MoveViewTo(nullptr);
    frame->DestroyWindow();
    delete frame;
    corvane::ComPtr<IOleInPlaceSite> site;
    if (m_pClientSite && SUCCEEDED(m_pClientSite->QueryInterface(site.put()))) {
        // The notices run in reverse order of the activation, the user interface first and then
        // the object.
        site->OnUIDeactivate(FALSE);
        site->OnInPlaceDeactivate();
    }
}

// A null frame means the way back, to the own frame remembered on the first move.
void COleServerDoc::MoveViewTo(CFrameWnd* frame) {
    CView* view = firstView(*this);
    CFrameWnd* from = view ? view->GetParentFrame() : nullptr;
    if (frame && !m_pOwnFrame)
        m_pOwnFrame = from;
    CFrameWnd* to = frame ? frame : m_pOwnFrame;
    if (!view || !to || to == from)
        return;
    QWidget* widget = view->GetSafeWidget();
    // The old window must give the widget up as its central widget before another one takes it
    // over; takeCentralWidget does so without deleting it.
    if (auto* window = from ? qobject_cast<QMainWindow*>(from->GetSafeWidget()) : nullptr;
        window && window->centralWidget() == widget)
        window->takeCentralWidget();
    if (auto* window = qobject_cast<QMainWindow*>(to->GetSafeWidget()))
        window->setCentralWidget(widget);
    // Qt hides a widget when its parent changes, so it has to be shown again.
    widget->show();
    if (from)
        from->SetActiveView(nullptr);
    to->SetActiveView(view);
}

// --- the in-place frame
// -------------------------------------------------------------------------------------

QWidget* COleIPFrameWnd::CreateWidget(QWidget* parent) {
    // A plain child of the container's window: no title bar, menu or border of its own.
    auto* widget = CFrameWnd::CreateWidget(parent);
    widget->setWindowFlags(Qt::Widget);
    return widget;
}

// On failure the frame object still belongs to the caller, and ShowInPlace deletes it.
BOOL COleIPFrameWnd::CreateInPlace(CWnd* parent, const RECT& position, UINT menuId) {
    if (!parent || !LoadFrame(menuId, WS_CHILD, parent))
        return FALSE;
    MoveWindow(&position);
    return TRUE;
}

// --- the resize handle
// --------------------------------------------------------------------------------------

namespace {

// Keeps a resize handle in its parent's corner and above the parent's other children whenever the parent
// is resized or gains a child (the view moved in when the object is shown in place).
class CornerKeeper : public QObject {
public:
    CornerKeeper(QObject* owner, COleResizeBar& handle) : QObject(owner), m_handle(handle) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded)
            m_handle.FollowParent();
        // False lets the event go on to the parent, which still has to handle its own resizing.
        return false;
    }

private:
    COleResizeBar& m_handle;
};

} // namespace

BOOL COleResizeBar::Create(CWnd* parent, DWORD style, UINT id) {
    if (!parent || !parent->GetSafeWidget())
        return FALSE;
    m_pParent = parent;
    if (!CWnd::Create(nullptr, nullptr, style, RECT{0, 0, kHandleSize, kHandleSize}, parent, id))
        return FALSE;
    // The keeper goes with the handle's widget, and its filter with it.
    parent->GetSafeWidget()->installEventFilter(new CornerKeeper(GetSafeWidget(), *this));
    FollowParent();
    return TRUE;
}

void COleResizeBar::FollowParent() {
    if (!m_pParent || !GetSafeWidget())
        return;
    CRect client;
    m_pParent->GetClientRect(&client);
    // The coordinates are the parent's client ones: in a client area 300 wide, the left edge is at
    // 300 - kHandleSize.
    MoveWindow(client.right - kHandleSize, client.bottom - kHandleSize, kHandleSize, kHandleSize);
    if (QWidget* widget = GetSafeWidget())
        widget->raise();
}

void COleResizeBar::OnLButtonDown(UINT, CPoint point) {
    // Screen coordinates are needed because the handle moves with the corner during the drag,
    // which would shift its client coordinates under the mouse.
    ClientToScreen(&point);
    CRect window;
    m_pParent->GetWindowRect(&window);
    m_start = point;
    m_startSize = CSize(window.Width(), window.Height());
    m_bDragging = true;
    SetCapture();
}

void COleResizeBar::OnMouseMove(UINT, CPoint point) {
    if (!m_bDragging)
        return;
    ClientToScreen(&point);
    // The size is worked out from the start of the drag, not the last move, so rounding or
    // clamping does not add up. A start width of 200 and a mouse gone from x 500 to 530 give 230.
    // Twice the handle's size is the minimum.
    const int width = std::max<int>(2 * kHandleSize, m_startSize.cx + point.x - m_start.x);
    const int height = std::max<int>(2 * kHandleSize, m_startSize.cy + point.y - m_start.y);
    m_pParent->SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    FollowParent();
}

void COleResizeBar::OnLButtonUp(UINT, CPoint) {
    // A button released without a drag begun here must not release a capture that this window did
    // not take.
    if (!std::exchange(m_bDragging, false))
        return;
    ReleaseCapture();
}

void COleResizeBar::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    // Three diagonal grip lines towards the corner.
    for (int offset = 2; offset < kHandleSize; offset += 2) {
        // In a client area of 10 by 10, offset 4 draws from (6, 9) towards (10, 5).
        dc.MoveTo(client.right - offset, client.bottom - 1);
        dc.LineTo(client.right, client.bottom - 1 - offset);
    }
}

// --- the drop target
// ----------------------------------------------------------------------------------------

COleDropTarget::~COleDropTarget() {
    Revoke();
}

BOOL COleDropTarget::Register(CWnd* window) {
    if (!window || !window->GetSafeWidget())
        return FALSE;
    // Only the pointer is kept; the window stays the caller's, and Revoke forgets it.
    m_pWindow = window;
    return TRUE;
}

void COleDropTarget::Revoke() {
    m_pWindow = nullptr;
}
