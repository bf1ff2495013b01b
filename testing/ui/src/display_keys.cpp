#include "corvane/testing/display_keys.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace corvane::testing {

namespace {

// Without a display (the offscreen platform) a closed popup may stay the focus window: the active window
// stands for the display's focus there.
QWindow* focusedWindow() {
    QWindow* focus = QGuiApplication::focusWindow();
    if (focus && focus->isVisible())
        return focus;
    QWidget* active = QApplication::activeWindow();
    return active && active->isVisible() ? active->windowHandle() : nullptr;
}

} // namespace

QWindow* KeyWindow() {
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->windowHandle();
    (void)QTest::qWaitFor([] { return focusedWindow() != nullptr; }, 2000);
    return focusedWindow();
}

bool AwaitKeys(QWindow* window) {
    return QTest::qWaitFor([window] { return KeyWindow() == window; }, 2000);
}

bool PressKey(Qt::Key key, Qt::KeyboardModifiers held) {
    QWindow* window = KeyWindow();
    if (window)
        QTest::keyClick(window, key, held);
    return window != nullptr;
}

bool TypeKeys(const char* text) {
    for (; *text; ++text) {
        QWindow* window = KeyWindow();
        if (!window)
            return false;
        QTest::keyClick(window, *text);
    }
    return true;
}

} // namespace corvane::testing
