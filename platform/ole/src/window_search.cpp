// The client's windows as an extension searches them: by handle, in the order their widgets were made.
#include "corvane/ole/exchange_extension.h"

#include <QWidget>
#include <cstring>

namespace {

QWidget* widgetOf(HWND window) {
    CWnd* found = CWnd::FromHandle(window);
    return found ? found->GetSafeWidget() : nullptr;
}

} // namespace

int GetClassNameA(HWND window, LPSTR name, int size) {
    QWidget* widget = widgetOf(window);
    if (!widget || !name || size <= 0)
        return 0;
    const char* className = widget->metaObject()->className();
    const int copied = std::min<int>(int(std::strlen(className)), size - 1);
    std::memcpy(name, className, size_t(copied));
    name[copied] = '\0';
    return copied;
}

HWND FindWindowExA(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName) {
    // Only the walk through the children is needed: matching by class or title is not offered.
    QWidget* widget = widgetOf(parent);
    if (!widget || className || windowName)
        return nullptr;
    bool after = childAfter == nullptr;
    for (QObject* child : widget->children()) {
        auto* childWidget = qobject_cast<QWidget*>(child);
        if (!childWidget || childWidget->isWindow())
            continue;
        CWnd* childWindow = CWnd::FromWidget(childWidget);
        if (!childWindow)
            continue;
        HWND handle = childWindow->GetSafeHwnd();
        if (after)
            return handle;
        after = handle == childAfter;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND window) {
    CWnd* found = CWnd::FromHandle(window);
    return found ? found->GetDlgCtrlID() : 0;
}
