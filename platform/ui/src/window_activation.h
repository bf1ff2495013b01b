// Which window takes the keys when another one goes away. On the desktop the system activates a closed
// window's owner on its own; without a window manager nothing would, and keys would reach no window until
// a click.
#pragma once

#include <QPointer>
#include <QWidget>

namespace corvane::ui {

// Whether `widget` is a top-level window and the active one.
bool isActiveTopLevel(const QWidget* widget);
// Makes the owner of the just closed `closed` (its parent's window, else the main window) the active
// window; its focused control takes the keys again.
void handActivationOn(QWidget* closed);

// Kept around a modal window that is not one of the suite's dialogs (a message box, a chooser): `modal`
// takes the keys once it shows, and when it is gone and no window is active any more, the window that was
// active before it gets them back.
class ModalActivation {
public:
    explicit ModalActivation(QWidget* modal);
    ~ModalActivation();
    ModalActivation(const ModalActivation&) = delete;
    ModalActivation& operator=(const ModalActivation&) = delete;

private:
    QPointer<QWidget> m_before;
};

} // namespace corvane::ui
