/*
 * Moves the activation between top-level windows when one shows, closes or hides. Both the closing
 * path and the guard for modal windows end in activate, which tells the system and Qt alike.
 */
#include "window_activation.h"

#include "corvane/ui/app.h"
#include "corvane/ui/wnd.h"

#include <QApplication>

namespace corvane::ui {

namespace {

void activate(QWidget* window) {
    window->activateWindow();
    // Qt's own record is set directly, as the request above may go unanswered without a window
    // manager.
    QApplication::setActiveWindow(window);
}

} // namespace

bool isActiveTopLevel(const QWidget* widget) {
    return widget && widget->isWindow() && widget->isActiveWindow();
}

void handActivationOn(QWidget* closed) {
    QWidget* next = closed->parentWidget() ? closed->parentWidget()->window() : nullptr;
    if (CWnd* main = AfxGetMainWnd(); !next && main)
        next = main->GetSafeWidget();
    // A hidden owner, or the closed window itself, is not activated.
    if (next && next != closed && next->isVisible())
        activate(next);
}

namespace {

// Activates the window it watches each time that window shows.
class ActivateOnShow : public QObject {
public:
    explicit ActivateOnShow(QWidget* window) : QObject(window) {}
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Show)
            activate(static_cast<QWidget*>(object));
        return false;
    }
};

} // namespace

ModalActivation::ModalActivation(QWidget* modal) : m_before(QApplication::activeWindow()) {
    // Owned by `modal`, so the filter lasts as long as the window it watches.
    modal->installEventFilter(new ActivateOnShow(modal));
}

ModalActivation::~ModalActivation() {
    const QWidget* active = QApplication::activeWindow();
    // m_before reads as null if that window was deleted meanwhile.
    if (m_before && m_before->isVisible() && (!active || !active->isVisible()))
        activate(m_before);
}

} // namespace corvane::ui
