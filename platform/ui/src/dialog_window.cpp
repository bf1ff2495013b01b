/*
 * Turns Qt events into messages for the attached window object. Close and resize are offered to it
 * first, Enter and Escape become button commands, and the rest falls back to QDialog. The base
 * units measured here scale every template dialog.
 */
#include "dialog_window.h"

#include "corvane/ui/dialog.h"
#include "qt_bridge.h"
#include "window_widget.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPushButton>

namespace corvane::ui {

DialogWindow::DialogWindow(QWidget* parent) : QDialog(parent) {}

bool DialogWindow::event(QEvent* event) {
    CWnd* window = attachedWindow(this);
    if (window && (event->type() == QEvent::Close || event->type() == QEvent::Resize))
        if (deliverEvent(window, event))
            return true;
    return QDialog::event(event);
}

void DialogWindow::keyPressEvent(QKeyEvent* event) {
    auto* dialog = dynamic_cast<CDialog*>(attachedWindow(this));
    if (!dialog) {
        QDialog::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        // QDialog would reject the dialog by itself; the command lets OnCancel decide instead.
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // The focused push button, else the default button.
        if (auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
            button && isAncestorOf(button)) {
            button->click();
            return;
        }
        // A disabled default button swallows Enter, just as it would ignore a click.
        if (CWnd* target = dialog->GetDlgItem(int(dialog->GetDefID())); target && !target->IsWindowEnabled())
            return;
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(dialog->GetDefID(), BN_CLICKED), 0);
        return;
    }
    default:
        QDialog::keyPressEvent(event);
    }
}

QSize dialogBaseUnits() {
    const QFontMetrics metrics(QApplication::font());
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Average letter width, rounded to the nearest pixel: 390 pixels for 52 letters give 390 / 26
    // = 15, then (15 + 1) / 2 = 8.
    return QSize((letters / 26 + 1) / 2, metrics.height());
}

} // namespace corvane::ui
