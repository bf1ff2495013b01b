/*
 * Implements the window object over a Qt widget: creation and destruction, text, state, controls
 * by id, geometry, painting, timers and messages. SetWidget ties object and widget together, so
 * events find their handlers and FromWidget finds the object; Detach undoes it. Most methods do
 * nothing, or answer with zero, when there is no widget. Drawing is kept in an image: Invalidate
 * marks it stale, the widget's paint event calls PaintIntoBuffer, and that runs OnPaint. Sent
 * messages go straight to WindowProc, while posted ones wait for the event loop and pass
 * PreTranslateMessage first.
 */
#include "corvane/ui/wnd.h"

#include "corvane/base/wiped_text.h"
#include "corvane/ui/app.h"
#include "corvane/ui/gdi.h"
#include "corvane/ui/help.h"
#include "corvane/ui/message_box.h"
#include "corvane/ui/window_search.h"
#include "font_conversion.h"
#include "qt_bridge.h"
#include "widget_text.h"
#include "window_activation.h"
#include "window_widget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <utility>

using namespace corvane::ui;

namespace corvane::ui {
CWnd* wrapperFor(QWidget* widget); // controls.cpp
}

namespace {

// A window the open modal dialog blocks is never shown over it, nor takes the keys from it: without a
// window manager nothing else would keep the dialog, which alone takes input, in front and active.
void KeepModalWindowInFront(QWidget* shown) {
    QWidget* modal = QApplication::activeModalWidget();
    // Child controls, the modal dialog with its own parts, and a dialog that is not visible change
    // nothing.
    if (!shown->isWindow() || !modal || modal == shown->window() || !modal->isVisible())
        return;
    modal->raise();
    if (QApplication::activeWindow() != modal)
        modal->activateWindow();
}
// Hides `widget`, handing the activation on when it was the active window. A window shown as active
// without the display's focus (a modeless dialog) leaves the focus where it was: the display then reports no
// change, so the widgets are told of the activation here.
void HideHandingActivationOn(QWidget* widget) {
    // Asked before hiding, because a hidden window can no longer be relied on to count as active.
    const bool wasActive = isActiveTopLevel(widget);
    widget->hide();
    if (wasActive)
        handActivationOn(widget);
}
} // namespace

// Notices the widget's deletion by its parent, and stops noticing when this object goes first.
struct CWnd::WidgetWatch {
    QMetaObject::Connection connection;
    ~WidgetWatch() { QObject::disconnect(connection); }
};

CWnd::CWnd() = default;

// The order matters: timers stop first, then the watch goes, so deleting the widget does not call
// back into a half destroyed object. The widget also forgets this object before it is deleted, so
// events sent during deletion find no handlers. OnDestroy is not called from here.
CWnd::~CWnd() {
    m_timers.clear();
    m_watch.reset();
    if (!m_widget)
        return;
    setAttachedWindow(m_widget, nullptr);
    if (m_ownsWidget)
        delete m_widget;
}

QWidget* CWnd::GetSafeWidget() const {
    return m_widget;
}

// An attached object comes first; a control that has none is answered by wrapperFor. Callers can
// therefore ask about any widget, also one made by Qt alone.
CWnd* CWnd::FromWidget(QWidget* widget) {
    if (!widget)
        return nullptr;
    if (CWnd* window = attachedWindow(widget))
        return window;
    return wrapperFor(widget);
}

void CWnd::SetWidget(QWidget* widget) {
    m_widget = widget;
    // Ownership is the default, for widgets this object created; Attach takes it back afterwards.
    m_ownsWidget = true;
    setAttachedWindow(widget, this);
    // A widget deleted by its parent leaves this object without a window.
    m_watch = std::make_unique<WidgetWatch>();
    m_watch->connection = QObject::connect(widget, &QObject::destroyed, [this, widget] {
        // Compared because the object may hold a different widget by then, which must not be lost.
        if (m_widget == widget)
            m_widget = nullptr;
    });
}

// The widget stays with its owner: neither the destructor nor DestroyWindow deletes it. The flag
// is cleared after SetWidget, which sets it.
void CWnd::Attach(QWidget* widget) {
    SetWidget(widget);
    m_ownsWidget = false;
}

// Leaves m_ownsWidget as it is, and DestroyWindow relies on that when it decides about deletion
// after detaching.
QWidget* CWnd::Detach() {
    QWidget* widget = m_widget;
    if (widget)
        setAttachedWindow(widget, nullptr);
    m_watch.reset();
    m_widget = nullptr;
    return widget;
}

// From here on the control's events go to this object and FromWidget returns it, while the control
// stays in its dialog. Returns FALSE when the dialog has no such control.
BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    CWnd* item = parent ? parent->GetDlgItem(int(id)) : nullptr;
    if (!item)
        return FALSE;
    Attach(item->GetSafeWidget());
    return TRUE;
}

QWidget* CWnd::CreateWidget(QWidget* parent) {
    return new WindowWidget(parent);
}

// Id, class name, geometry, title and enabled state are set before OnCreate runs, so the handler
// finds a complete window. It is shown last, after OnCreate has agreed, so a refused window does
// not appear.
BOOL CWnd::Create(const char* className, const char* windowName, DWORD style, const RECT& rect, CWnd* parent,
                  UINT id) {
    EnsureApplication();
    QWidget* widget = CreateWidget(parent ? parent->GetSafeWidget() : nullptr);
    SetWidget(widget);
    setWidgetId(widget, int(id));
    if (className)
        setWindowClassName(widget, className);
    widget->setGeometry(toQRect(rect));
    if (windowName)
        widget->setWindowTitle(toQt(windowName));
    if (style & WS_DISABLED)
        widget->setEnabled(false);
    if (OnCreate() == -1) {
        // OnCreate can refuse the window with -1; its widget is then removed the regular way,
        // including OnDestroy.
        DestroyWindow();
        return FALSE;
    }
    if (style & WS_VISIBLE)
        widget->show();
    return TRUE;
}

// OnDestroy runs while the widget is still attached, so handlers can still read their controls.
// The widget is then detached before it is hidden, which keeps the events of hiding away from the
// handlers. Returns FALSE when there was no window.
BOOL CWnd::DestroyWindow() {
    if (!m_widget)
        return FALSE;
    OnDestroy();
    m_timers.clear();
    QWidget* widget = Detach();
    HideHandingActivationOn(widget);
    // Deletion comes later, but the handle must stop leading to this widget now.
    forgetWindowHandle(widget);
    if (m_ownsWidget)
        widget->deleteLater();
    return TRUE;
}

int CWnd::OnCreate() {
    return 0;
}

void CWnd::OnClose() {
    DestroyWindow();
}

void CWnd::OnPaint() {}

// The returned object belongs to this window and is filled anew from the widget on each call.
// Changing it does not change the window; that takes SetFont.
CFont* CWnd::GetFont() const {
    if (!m_widget)
        return nullptr;
    if (!m_font)
        m_font = std::make_unique<CFont>();
    const LOGFONT described = logFontOf(m_widget->font());
    m_font->CreateFontIndirect(&described);
    return m_font.get();
}

void CWnd::SetFont(CFont* font, BOOL) {
    // A null font or one not created leaves the current font in place.
    if (m_widget && font && font->IsCreated())
        m_widget->setFont(toQFont(font->m_lf));
}

void CWnd::SetWindowText(const char* text) {
    if (m_widget)
        setWidgetText(m_widget, toQt(text ? text : ""));
}

// A window's text may be a password: the text it replaces is wiped, not handed back unwiped.
int CWnd::GetWindowText(std::string& text) const {
    corvane::ReplaceWiped(text, m_widget ? fromQt(widgetText(m_widget)) : std::string());
    return int(text.size());
}

int CWnd::GetWindowText(CString& text) const {
    std::string ansi;
    const int length = GetWindowText(ansi);
    text = CString(std::move(ansi));
    return length;
}

// Takes the text as UTF-16 without the narrow conversion the other overloads make. The count is in
// 16-bit units, so a character outside the basic plane counts as 2.
int CWnd::GetWindowText(std::u16string& text) const {
    text.clear();
    if (m_widget) {
        const QString typed = widgetText(m_widget);
        text.assign(reinterpret_cast<const char16_t*>(typed.utf16()), size_t(typed.size()));
    }
    return int(text.size());
}

int CWnd::GetDlgItemText(int id, CString& text) const {
    std::string ansi;
    const int length = GetDlgItemText(id, ansi);
    text = CString(std::string_view(ansi));
    return length;
}

std::string CWnd::GetWindowTextString() const {
    std::string text;
    GetWindowText(text);
    return text;
}

// Returns whether the window was disabled before, not whether the call worked. Qt also reports a
// control as disabled while its parent is.
BOOL CWnd::EnableWindow(BOOL enable) {
    if (!m_widget)
        return FALSE;
    const BOOL wasDisabled = !m_widget->isEnabled();
    m_widget->setEnabled(enable != FALSE);
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
    return m_widget && m_widget->isEnabled();
}

BOOL CWnd::ShowWindow(int cmd) {
    if (!m_widget)
        return FALSE;
    // The result is the state before the call, as with the Win32 function, so a first showing
    // returns FALSE.
    const BOOL wasVisible = m_widget->isVisible();
    if (cmd == SW_HIDE)
        HideHandingActivationOn(m_widget);
    else if (cmd == SW_SHOWMAXIMIZED) {
        // Without a window manager to maximise it, the window is given the screen's work area itself.
        if (const QScreen* screen = m_widget->isWindow() ? m_widget->screen() : nullptr)
            m_widget->setGeometry(screen->availableGeometry());
        m_widget->showMaximized();
    } else
        m_widget->show();
    KeepModalWindowInFront(m_widget);
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const {
    return m_widget && m_widget->isVisible();
}

CWnd* CWnd::SetFocus() {
    CWnd* old = GetFocus();
    if (m_widget) {
        // The focus inside an inactive window receives no keys, so the top-level window is
        // activated first.
        if (QWidget* window = m_widget->window(); window && !window->isActiveWindow())
            window->activateWindow();
        m_widget->setFocus(Qt::OtherFocusReason);
    }
    return old;
}

CWnd* CWnd::GetActiveWindow() {
    return FromWidget(QApplication::activeWindow());
}

// True while a modal dialog other than this window's own is open. The dialog itself and the
// controls within it get false, as they are not the ones blocked.
BOOL CWnd::IsModalWindowWaiting() const {
    const QWidget* modal = QApplication::activeModalWidget();
    return modal && modal->isVisible() && (!m_widget || modal != m_widget->window());
}

CWnd* CWnd::GetFocus() {
    QWidget* widget = QApplication::focusWidget();
    // A control's inner part (a combo box's edit) counts as the control.
    while (widget && !widgetId(widget) && !attachedWindow(widget) && widget->parentWidget() &&
           !widget->isWindow())
        widget = widget->parentWidget();
    return FromWidget(widget);
}

int CWnd::GetDlgCtrlID() const {
    return widgetId(m_widget);
}
void CWnd::SetDlgCtrlID(int id) {
    if (m_widget)
        setWidgetId(m_widget, id);
}

CWnd* CWnd::GetParent() const {
    // The parent widget of a top-level window is its owner, so a dialog answers with the window it
    // was opened from.
    if (!m_widget || m_widget->isWindow())
        return m_widget ? owningWindow(m_widget->parentWidget()) : nullptr;
    return owningWindow(m_widget->parentWidget());
}

CWnd* CWnd::GetTopLevelParent() const {
    return m_widget ? owningWindow(m_widget->window()) : nullptr;
}

CWnd* CWnd::GetDlgItem(int id) const {
    if (!m_widget)
        return nullptr;
    // The search goes through all levels, because a control may sit inside a plain Qt container.
    // The owner test rejects a control of a nested window that happens to use the same id.
    for (QWidget* child : m_widget->findChildren<QWidget*>())
        if (widgetId(child) == id && owningWindow(child->parentWidget()) == this)
            return FromWidget(child);
    return nullptr;
}

void CWnd::SetDlgItemText(int id, const char* text) {
    if (CWnd* item = GetDlgItem(id))
        item->SetWindowText(text);
}

int CWnd::GetDlgItemText(int id, std::string& text) const {
    // Cleared first, so a missing control gives an empty text and 0 instead of the caller's old
    // contents.
    text.clear();
    if (CWnd* item = GetDlgItem(id))
        return item->GetWindowText(text);
    return 0;
}

void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned) {
    // The same bits read both ways: 0xFFFFFFFF becomes "-1" when signed and "4294967295"
    // otherwise.
    const std::string text = isSigned ? std::to_string(int(value)) : std::to_string(value);
    SetDlgItemText(id, text.c_str());
}

// `translated` tells a typed 0 from a failure, as both return 0. Blanks around the number are
// accepted; "12a", an empty text, a missing control or a value out of range fail. A signed -5
// comes back as 4294967291, which the caller casts to int.
UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
    std::string text;
    GetDlgItemText(id, text);
    bool ok = false;
    const QString q = toQt(text).trimmed();
    const UINT value = isSigned ? UINT(q.toInt(&ok)) : q.toUInt(&ok);
    if (translated)
        *translated = ok;
    return ok ? value : 0;
}

void CWnd::CheckDlgButton(int id, UINT check) {
    CWnd* item = GetDlgItem(id);
    auto* button = item ? qobject_cast<QAbstractButton*>(item->GetSafeWidget()) : nullptr;
    if (!button)
        return;
    // A radio button of an exclusive group can only be cleared with the group's exclusivity lifted.
    QButtonGroup* group = button->group();
    const bool exclusive = group && group->exclusive();
    if (exclusive && !check)
        group->setExclusive(false);
    // Setting a button from code must not look like a user's click to those listening to its
    // signals.
    const QSignalBlocker quiet(button);
    button->setChecked(check != 0);
    // Restored once the button is cleared, so the group goes back to allowing one choice.
    if (exclusive && !check)
        group->setExclusive(true);
}

UINT CWnd::IsDlgButtonChecked(int id) const {
    CWnd* item = GetDlgItem(id);
    auto* button = item ? qobject_cast<QAbstractButton*>(item->GetSafeWidget()) : nullptr;
    return button && button->isChecked() ? 1 : 0;
}

// Walks the whole id range, so with 101 to 103 and a check of 102, 101 and 103 are cleared and 102
// is set. Ids without a button are skipped, and a `check` outside the range leaves all of them
// cleared.
void CWnd::CheckRadioButton(int first, int last, int check) {
    for (int id = first; id <= last; ++id)
        CheckDlgButton(id, id == check ? 1 : 0);
}

// Gives the lowest checked id, or 0 when none is.
int CWnd::GetCheckedRadioButton(int first, int last) const {
    for (int id = first; id <= last; ++id)
        if (IsDlgButtonChecked(id))
            return id;
    return 0;
}

void CWnd::GetClientRect(LPRECT rect) const {
    // Measures the paint widget, which for a scrolling view is the viewport without its bars.
    const QWidget* area = GetPaintWidget();
    *rect = area ? RECT{0, 0, area->width(), area->height()} : RECT{0, 0, 0, 0};
}

void CWnd::GetWindowRect(LPRECT rect) const {
    if (!m_widget) {
        *rect = RECT{0, 0, 0, 0};
        return;
    }
    // Screen coordinates in both cases: a top-level window counts with its frame and title bar,
    // while a child's position must be mapped because Qt keeps it relative to the parent.
    const QRect frame = m_widget->isWindow() ? m_widget->frameGeometry()
                                             : QRect(m_widget->mapToGlobal(QPoint(0, 0)), m_widget->size());
    *rect = fromQRect(frame);
}

// Client coordinates are those of the client area, as GetClientRect and the mouse messages give them: inside
// a scroll view's frame.
void CWnd::ClientToScreen(LPPOINT point) const {
    const QWidget* area = GetPaintWidget();
    // Without a widget the point stays as it was.
    if (!area)
        return;
    const QPoint p = area->mapToGlobal(QPoint(point->x, point->y));
    *point = POINT{p.x(), p.y()};
}

void CWnd::ScreenToClient(LPPOINT point) const {
    const QWidget* area = GetPaintWidget();
    if (!area)
        return;
    const QPoint p = area->mapFromGlobal(QPoint(point->x, point->y));
    *point = POINT{p.x(), p.y()};
}

void CWnd::ClientToScreen(LPRECT rect) const {
    // Treats left and top as one point and right and bottom as another, which relies on RECT
    // holding the four values in that order without gaps.
    ClientToScreen(reinterpret_cast<LPPOINT>(&rect->left));
    ClientToScreen(reinterpret_cast<LPPOINT>(&rect->right));
}

void CWnd::ScreenToClient(LPRECT rect) const {
    // Uses the same RECT layout as ClientToScreen.
    ScreenToClient(reinterpret_cast<LPPOINT>(&rect->left));
    ScreenToClient(reinterpret_cast<LPPOINT>(&rect->right));
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL) {
    if (m_widget)
        m_widget->setGeometry(x, y, width, height);
}

void CWnd::MoveWindow(LPCRECT rect, BOOL repaint) {
    // A RECT's right and bottom edges lie outside it, so the plain difference is the size: 10 to
    // 110 is a width of 100.
    MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

int GetSystemMetrics(int index) {
    EnsureApplication();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect();
    // Two indexes are answered, width and height of the whole primary screen; others give 0, as
    // does a missing screen.
    return index == SM_CXSCREEN ? area.width() : index == SM_CYSCREEN ? area.height() : 0;
}

// Centres on the top-level window of the given or actual owner, or on the primary screen without
// one. An owner frame at 100,100 of 800 by 600 has its centre at 499,399, so a window of 200 by
// 100 moves to 399,349. Child windows are left where they are.
void CWnd::CenterWindow(CWnd* alternateOwner) {
    if (!m_widget || !m_widget->isWindow())
        return;
    QWidget* owner = alternateOwner ? alternateOwner->GetSafeWidget() : m_widget->parentWidget();
    const QRect around = owner ? owner->window()->frameGeometry()
                               : QRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    const QSize size = m_widget->frameGeometry().size();
    m_widget->move(around.center() - QPoint(size.width() / 2, size.height() / 2));
}

// Markers without a widget: SetWindowPos compares their addresses and does not use them as
// windows.
const CWnd CWnd::wndTop;
const CWnd CWnd::wndBottom;
const CWnd CWnd::wndTopMost;
const CWnd CWnd::wndNoTopMost;

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
    if (!m_widget)
        return FALSE;
    // The flags name what to leave alone, so a call with 0 moves, resizes and restacks.
    if (!(flags & SWP_NOMOVE))
        m_widget->move(x, y);
    if (!(flags & SWP_NOSIZE))
        m_widget->resize(cx, cy);
    if (!(flags & SWP_NOZORDER)) {
        const bool topMost = insertAfter == &wndTopMost;
        // Changed only when it differs from the current state, as each change of the flag hides
        // the window and needs the showing again below.
        if ((topMost || insertAfter == &wndNoTopMost) && m_widget->isWindow() &&
            bool(m_widget->windowFlags() & Qt::WindowStaysOnTopHint) != topMost) {
            const bool visible = m_widget->isVisible(); // new window flags hide a window
            m_widget->setWindowFlag(Qt::WindowStaysOnTopHint, topMost);
            // Shown again as it was, without taking the keys from the window that has them.
            const bool quiet = m_widget->testAttribute(Qt::WA_ShowWithoutActivating);
            m_widget->setAttribute(Qt::WA_ShowWithoutActivating);
            m_widget->setVisible(visible);
            // Put back, so a later ordinary show activates the window as before.
            m_widget->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
        }
        if (insertAfter == &wndBottom)
            m_widget->lower();
        else if (insertAfter == nullptr || insertAfter == &wndTop || topMost)
            m_widget->raise();
        else if (insertAfter == &wndNoTopMost)
            KeepModalWindowInFront(m_widget);
    }
    // After moving and stacking, so the window comes up in its final place.
    if (flags & SWP_SHOWWINDOW)
        m_widget->show();
    if (flags & SWP_HIDEWINDOW)
        m_widget->hide();
    return TRUE;
}

// Only marks and schedules: several calls before the next paint event lead to one OnPaint. A wish
// to erase lasts until then, even if later calls do not ask for it.
void CWnd::Invalidate(BOOL erase) {
    m_invalid = true;
    m_erase = m_erase || erase;
    if (QWidget* area = GetPaintWidget())
        area->update();
}

// The rectangle is not used; the whole client area is redrawn.
void CWnd::InvalidateRect(LPCRECT, BOOL erase) {
    Invalidate(erase);
}

void CWnd::UpdateWindow() {
    // Shows at once what was painted or drawn into the window's image since it was last shown.
    if (QWidget* area = GetPaintWidget())
        area->repaint();
}

BOOL CWnd::RedrawWindow(LPCRECT rect, void*, UINT flags) {
    // Invalidating comes first, so that an immediate update in the same call shows the new
    // drawing.
    if (flags & RDW_INVALIDATE)
        InvalidateRect(rect, flags & RDW_ERASE);
    if (flags & RDW_UPDATENOW)
        UpdateWindow();
    return TRUE;
}

// The image follows the size of the client area. A new size gives a fresh white image and loses
// what was drawn, so it is marked for OnPaint. The reference holds until the next change of size.
QImage& CWnd::BackBuffer() {
    const QWidget* area = GetPaintWidget();
    // At least 1 by 1, because an empty QImage cannot be painted on.
    const QSize size = area ? area->size().expandedTo(QSize(1, 1)) : QSize(1, 1);
    if (!m_buffer || m_buffer->size() != size) {
        m_buffer = std::make_unique<QImage>(size, QImage::Format_RGB32);
        m_buffer->fill(Qt::white);
        m_invalid = true;
    }
    return *m_buffer;
}

void CWnd::PaintIntoBuffer() {
    // Called first, because a changed size sets m_invalid here.
    BackBuffer();
    if (!m_invalid)
        return;
    // Cleared before OnPaint, so an Invalidate made while painting is kept for the next round.
    m_invalid = false;
    // An erasing repaint starts from the background, so nothing drawn before it stays.
    if (std::exchange(m_erase, false))
        m_buffer->fill(Qt::white);
    OnPaint();
}

// The timer repeats until KillTimer, DestroyWindow or the end of this object, and calls OnTimer
// directly, not through WindowProc. It needs no widget.
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, void*) {
    EnsureApplication();
    auto timer = std::make_unique<QTimer>();
    QObject::connect(timer.get(), &QTimer::timeout, [this, id] { OnTimer(id); });
    timer->start(int(elapse));
    // An id already in use has its old timer replaced, so it does not fire twice.
    m_timers[id] = std::move(timer);
    return id;
}

BOOL CWnd::KillTimer(UINT_PTR id) {
    return m_timers.erase(id) ? TRUE : FALSE;
}

CWnd* CWnd::SetCapture() {
    CWnd* old = GetCapture();
    // The client area takes the mouse: a scrolling view's frame passes no mouse input on to its handlers.
    if (QWidget* area = GetPaintWidget())
        area->grabMouse();
    return old;
}

// Frees the mouse whichever widget holds it, not just one of this window.
void CWnd::ReleaseCapture() {
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
}

CWnd* CWnd::GetCapture() {
    QWidget* grabber = QWidget::mouseGrabber();
    // A scrolling view's client area stands for the view.
    if (CWnd* owner = grabber ? attachedWindow(grabber->parentWidget()) : nullptr;
        owner && owner->GetPaintWidget() == grabber)
        return owner;
    return FromWidget(grabber);
}

void CWnd::WinHelp(DWORD_PTR data, UINT command) {
    RecordHelpRequest(command, data);
}

int CWnd::MessageBox(const char* text, const char* caption, UINT type) {
    // A null caption becomes the application's name, but an empty one stays empty.
    return ShowMessageBox(this, text ? text : "", caption ? std::string(caption) : AfxGetAppName(), type, 0);
}

BOOL CWnd::EnableToolTips(BOOL enable) {
    if (m_widget)
        m_widget->setProperty("corvane.tips", enable != FALSE);
    return TRUE;
}

// Runs the handler before returning and bypasses PreTranslateMessage.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return WindowProc(message, wParam, lParam);
}

// Returns before the message is handled, so anything `wParam` or `lParam` point to must live until
// then.
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!m_widget)
        return FALSE;
    // A queued message is offered to PreTranslateMessage on its way, as a thread's message loop does.
    // A window destroyed before its turn never sees the message.
    QWidget* widget = m_widget;
    // Tied to the widget, so the call is dropped once the widget is deleted.
    QTimer::singleShot(0, widget, [this, widget, message, wParam, lParam] {
        // Covers a widget that still exists but was detached or given to another object; `this` is
        // compared here before it is used.
        if (attachedWindow(widget) != this)
            return;
        MSG msg{widget, message, wParam, lParam};
        if (!preTranslateMessage(widget, msg))
            WindowProc(message, wParam, lParam);
    });
    return TRUE;
}

// Unpacks the messages listed here into handler calls; any other message returns 0 without effect.
// Messages and Qt events thus end in the same handlers.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        return OnCommand(wParam, lParam);
    case WM_NOTIFY: {
        LRESULT result = 0;
        OnNotify(wParam, lParam, &result);
        return result;
    }
    case WM_TIMER:
        OnTimer(wParam);
        return 0;
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_KEYDOWN:
        OnKeyDown(UINT(wParam), 1, HIWORD(UINT_PTR(lParam)));
        return 0;
    case WM_KEYUP:
        OnKeyUp(UINT(wParam), 1, HIWORD(UINT_PTR(lParam)));
        return 0;
    case WM_HELP:
        return OnHelpInfo(reinterpret_cast<HELPINFO*>(lParam));
    case WM_CANCELMODE:
        ReleaseCapture();
        return 0;
    default:
        return 0;
    }
}

BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) {
    // The low word holds the id and the high word the code: 0x000103E9 is id 1001 with code 1.
    return OnCmdMsg(LOWORD(wParam), HIWORD(wParam), nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
    // `lParam` must point to a valid NMHDR; it is read without a test.
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    return OnNotifyMsg(UINT(header->idFrom), header->code, header, result);
}

// Searches top-level windows from the start; a null name or class matches any.
CWnd* CWnd::FindWindow(const char* className, const char* windowName) {
    return FromHandle(FindWindowExA(nullptr, nullptr, className, windowName));
}
