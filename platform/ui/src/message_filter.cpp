// Key messages pass each window's PreTranslateMessage, from the focused control up to its top-level
// window and then the main window, before the control sees them; F1 then becomes a help request for the
// focused control.
#include "corvane/base/process_slots.h"
#include "corvane/ui/app.h"
#include "corvane/ui/cursor.h"
#include "corvane/ui/help.h"
#include "corvane/ui/wnd.h"
#include "qt_bridge.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace corvane::ui {

namespace {

// The keys held while the current message is handled, as key messages report them.
Qt::KeyboardModifiers& heldModifiers() {
    static Qt::KeyboardModifiers held;
    return held;
}

} // namespace

BOOL preTranslateMessage(QWidget* target, MSG& msg) {
    // The climb ends at the top-level window: a dialog's parent is its owner, whose keys are not the
    // dialog's.
    for (QWidget* widget = target; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget())
        if (CWnd* window = attachedWindow(widget); window && window->PreTranslateMessage(&msg))
            return TRUE;
    // A top-level window of its own leaves the main window the last word; a dialog keeps its messages.
    CWnd* main = AfxGetMainWnd();
    QWidget* mainWidget = main ? main->GetSafeWidget() : nullptr;
    QWidget* topLevel = target ? target->window() : nullptr;
    if (mainWidget && topLevel != mainWidget && !qobject_cast<QDialog*>(topLevel))
        return main->PreTranslateMessage(&msg);
    return FALSE;
}

void SendContextHelp(QWidget* focus) {
    QWidget* control = focus;
    while (control && !widgetId(control) && !attachedWindow(control) && !control->isWindow())
        control = control->parentWidget();
    HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, control ? widgetId(control) : 0, control, 0, {0, 0}};
    if (control) {
        const QPoint at = control->mapToGlobal(QPoint(0, 0));
        info.MousePos = POINT{at.x(), at.y()};
    }
    for (QWidget* widget = control; widget; widget = widget->parentWidget())
        if (CWnd* window = attachedWindow(widget); window && window->OnHelpInfo(&info))
            return;
}

namespace {

class MessageFilter : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
            event->type() == QEvent::MouseMove) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            heldModifiers() = mouse->modifiers();
            const QPoint at = mouse->globalPosition().toPoint();
            NotePointerPos(POINT{at.x(), at.y()});
            return false;
        }
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        // An open menu or drop-down list has the keyboard to itself, as the system's own do: no window's
        // translation (a view that takes the frame's keys, a dialog's keys) may take its arrows and Return.
        if (QWidget* popup = QApplication::activePopupWidget(); popup && !attachedWindow(popup))
            return false;
        // A key event travels up the parents when ignored; it is translated once, at the focused widget.
        auto* widget = qobject_cast<QWidget*>(object);
        if (QWidget* focus = QApplication::focusWidget(); focus && widget != focus)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        heldModifiers() = key->modifiers();
        const UINT vk = virtualKeyOf(key->key());
        if (!widget || !vk)
            return false;
        const bool release = event->type() == QEvent::KeyRelease;
        MSG msg{widget, keyMessage(key), vk, keyData(vk, key->isAutoRepeat(), release)};
        if (preTranslateMessage(widget, msg))
            return true;
        if (vk == VK_F1 && !release) {
            SendContextHelp(widget);
            return true;
        }
        return false;
    }
};

} // namespace

SHORT keyState(int virtualKey) {
    const Qt::KeyboardModifiers held = heldModifiers();
    const bool down = (virtualKey == int(VK_SHIFT) && (held & Qt::ShiftModifier)) ||
                      (virtualKey == int(VK_CONTROL) && (held & Qt::ControlModifier)) ||
                      (virtualKey == int(VK_MENU) && (held & Qt::AltModifier));
    return down ? SHORT(0x8000) : SHORT(0);
}

// One filter for the process: a shared object with its own copy of this layer finds it installed, so a
// key is translated once.
void installMessageFilter() {
    void*& installed = corvane::processSlot("ui.message-filter");
    if (installed)
        return;
    auto* filter = new MessageFilter;
    QApplication::instance()->installEventFilter(filter);
    installed = filter;
}

} // namespace corvane::ui
