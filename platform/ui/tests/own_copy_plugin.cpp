// A shared object with its own copy of the UI layer, as a control module carries one: it shows what it shows
// through the process's runner and reads window handles that the program handed out.
#include "corvane/ui/dialog.h"
#include "corvane/ui/menu.h"
#include "corvane/ui/message_box.h"
#include "corvane/ui/wnd.h"

#include <QCoreApplication>
#include <QEvent>

#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

PLUGIN_EXPORT int pluginMessageBox(const char* text) {
    return AfxMessageBox(text, MB_OKCANCEL);
}

// The widget of a handle as this copy of the layer sees it.
PLUGIN_EXPORT QWidget* pluginWidgetOf(HWND handle) {
    CWnd* window = CWnd::FromHandle(handle);
    return window ? window->GetSafeWidget() : nullptr;
}

// A child window of the program's window `parent`, made by this copy; its handle.
PLUGIN_EXPORT HWND pluginMakeChild(HWND parent) {
    static CWnd child;
    if (!child.Create(nullptr, "child", WS_CHILD | WS_VISIBLE, RECT{0, 0, 20, 10}, CWnd::FromHandle(parent),
                      7))
        return nullptr;
    return child.GetSafeHwnd();
}

PLUGIN_EXPORT UINT pluginMenu(HWND owner) {
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 500, "Sign");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, 512, "About");
    return UINT(menu.TrackPopupMenu(TPM_RIGHTBUTTON | TPM_RETURNCMD, 3, 4, CWnd::FromHandle(owner)));
}

// A dialog with a control, opened and closed again: once this returns its windows are gone.
PLUGIN_EXPORT void pluginOpenAndCloseDialog() {
    CDialog dialog(
        DialogTemplate{100, "page", 120, 40, {{1001, ControlKind::Edit, "", 7, 7, 100, 12, WS_TABSTOP}}});
    dialog.Create(nullptr);
    dialog.DestroyWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
