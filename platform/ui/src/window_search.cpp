/*
 * Offers the handle-based Win32 calls for finding, naming and messaging windows on top of CWnd
 * objects. Each handle is resolved through CWnd::FromHandle, and a handle that leads to no widget
 * gives 0, false or null. The search walks the direct children of a parent, or the top-level
 * windows without one.
 */
#include "corvane/ui/window_search.h"

#include "qt_bridge.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <cstring>

using namespace corvane::ui;

namespace {

QWidget* widgetOf(HWND window) {
    CWnd* found = CWnd::FromHandle(window);
    return found ? found->GetSafeWidget() : nullptr;
}

bool matches(const QWidget* widget, LPCSTR className, LPCSTR windowName) {
    // Class names are compared without regard to case, titles exactly; a null pointer accepts
    // anything.
    if (className && windowClassName(widget).compare(toQt(className), Qt::CaseInsensitive) != 0)
        return false;
    return !windowName || widget->windowTitle() == toQt(windowName);
}

// The windows `parent` holds, in the order their widgets were made; the program's own top-level windows
// without one.
std::vector<CWnd*> windowsUnder(HWND parent) {
    std::vector<CWnd*> windows;
    if (!parent) {
        EnsureApplication();
        // Top-level widgets that have no window object, such as Qt's own popups, are left out.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (CWnd* window = attachedWindow(widget))
                windows.push_back(window);
        return windows;
    }
    QWidget* widget = widgetOf(parent);
    if (!widget)
        return windows;
    for (QObject* child : widget->children()) {
        auto* childWidget = qobject_cast<QWidget*>(child);
        // A dialog owned by `parent` is a child in Qt too, but it is a window of its own and not a
        // control.
        if (!childWidget || childWidget->isWindow())
            continue;
        if (CWnd* window = CWnd::FromWidget(childWidget))
            windows.push_back(window);
    }
    return windows;
}

} // namespace

int GetClassNameA(HWND window, LPSTR name, int size) {
    QWidget* widget = widgetOf(window);
    if (!widget || !name || size <= 0)
        return 0;
    const std::string className = fromQt(windowClassName(widget));
    // One byte is kept for the terminator: "Button" with a size of 4 gives "But" and returns 3.
    const int copied = std::min<int>(int(className.size()), size - 1);
    std::memcpy(name, className.data(), size_t(copied));
    name[copied] = '\0';
    return copied;
}

int GetDlgCtrlID(HWND window) {
    CWnd* found = CWnd::FromHandle(window);
    return found ? found->GetDlgCtrlID() : 0;
}

HWND FindWindowExA(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName) {
    if (parent && !widgetOf(parent))
        return nullptr;
    // Matching starts behind `childAfter`, so passing the last result back finds the next one. A
    // `childAfter` that is not among the windows yields null.
    bool after = childAfter == nullptr;
    for (CWnd* window : windowsUnder(parent)) {
        const HWND handle = window->GetSafeHwnd();
        if (after && matches(window->GetSafeWidget(), className, windowName))
            return handle;
        // Updated after the test, so `childAfter` itself is not returned.
        after = after || handle == childAfter;
    }
    return nullptr;
}

BOOL IsWindow(HWND window) {
    return widgetOf(window) != nullptr;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* found = CWnd::FromHandle(window);
    return found && found->GetSafeWidget() ? found->SendMessage(message, wParam, lParam) : 0;
}
