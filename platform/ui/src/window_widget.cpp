/*
 * Translates Qt events into calls of a window object's handlers, with key codes, flags and
 * coordinates in Win32 form. WindowWidget offers each event to deliverEvent first and passes to Qt
 * what is not consumed. Paint events are not delivered that way: they reach paintEvent, which has
 * the window bring its image up to date and copies it to the screen. A widget with no window
 * object attached behaves as a plain QWidget.
 */
#include "window_widget.h"

#include "corvane/ui/wnd.h"
#include "qt_bridge.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>

namespace corvane::ui {

namespace {
// Left button with Shift gives MK_LBUTTON | MK_SHIFT, 1 | 4 = 5. On a release Qt has already taken
// the released button out of `buttons`.
UINT mouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    UINT flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (modifiers & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

CPoint pointOf(const QPointF& p) {
    return CPoint(int(p.x()), int(p.y()));
}
} // namespace

// The result decides whether Qt still handles the event. Focus and size changes are reported but
// return false, since the widget needs Qt's own handling of them too.
bool deliverEvent(CWnd* window, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const UINT flags = mouseFlags(mouse->buttons(), mouse->modifiers());
        const CPoint at = pointOf(mouse->position());
        const bool left = mouse->button() == Qt::LeftButton;
        if (event->type() == QEvent::MouseMove)
            window->OnMouseMove(flags, at);
        else if (event->type() == QEvent::MouseButtonPress)
            left ? window->OnLButtonDown(flags, at) : window->OnRButtonDown(flags, at);
        else if (event->type() == QEvent::MouseButtonRelease)
            left ? window->OnLButtonUp(flags, at) : window->OnRButtonUp(flags, at);
        else if (left)
            window->OnLButtonDblClk(flags, at);
        return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        const UINT vk = virtualKeyOf(key->key());
        // A key with Alt is the menus' (the window's own key handlers never see one).
        const UINT message = keyMessage(key);
        // Keys without a virtual key code, and those keyMessage gives as something other than
        // plain down or up, go back to Qt.
        if (!vk || (message != WM_KEYDOWN && message != WM_KEYUP))
            return false;
        const bool release = event->type() == QEvent::KeyRelease;
        // The upper half of the key data, the same part WindowProc takes from the lParam of a key
        // message, so handlers see equal flags either way.
        const UINT flags = HIWORD(UINT_PTR(uint32_t(keyData(vk, key->isAutoRepeat(), release))));
        release ? window->OnKeyUp(vk, 1, flags) : window->OnKeyDown(vk, 1, flags);
        return true;
    }
    case QEvent::FocusIn:
        window->OnSetFocus(nullptr);
        return false;
    case QEvent::FocusOut:
        // Null when the focus went to no widget of this program.
        window->OnKillFocus(CWnd::FromWidget(QApplication::focusWidget()));
        return false;
    case QEvent::Resize: {
        auto* resize = static_cast<QResizeEvent*>(event);
        window->OnSize(0, resize->size().width(), resize->size().height());
        // The image no longer fits the new size, so everything is drawn again.
        window->Invalidate();
        return false;
    }
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // The position is in screen coordinates, unlike that of the other mouse handlers. The
        // handler's answer is passed on, so a wheel turn it declines is left to Qt.
        return window->OnMouseWheel(mouseFlags(wheel->buttons(), wheel->modifiers()),
                                    short(wheel->angleDelta().y()), pointOf(wheel->globalPosition()));
    }
    case QEvent::ContextMenu: {
        auto* menu = static_cast<QContextMenuEvent*>(event);
        window->OnContextMenu(window, CPoint(menu->globalPos().x(), menu->globalPos().y()));
        return true;
    }
    case QEvent::Close:
        // Ignored so that Qt does not hide the widget; whether the window goes is up to OnClose.
        event->ignore();
        window->OnClose();
        return true;
    default:
        return false;
    }
}

WindowWidget::WindowWidget(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt reports moves only while a button is held.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool WindowWidget::event(QEvent* event) {
    // After a window object is detached, late events of the widget no longer reach it.
    if (CWnd* window = attachedWindow(this); window && deliverEvent(window, event))
        return true;
    return QWidget::event(event);
}

void WindowWidget::paintEvent(QPaintEvent*) {
    CWnd* window = attachedWindow(this);
    if (!window)
        return;
    // Does nothing while the image is still valid, so uncovering a window just copies it again.
    window->PaintIntoBuffer();
    QPainter painter(this);
    painter.drawImage(0, 0, window->BackBuffer());
}

} // namespace corvane::ui
