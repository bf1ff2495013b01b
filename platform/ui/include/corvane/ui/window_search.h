// Windows reached by handle, the way code that looks through a host's windows sees them: a window's class
// name and control id, its children or the top-level windows in turn, whether it still exists, and a message
// sent to it.
#pragma once

#include "corvane/ui/wnd.h"

// The class name the window was made with (CWnd::Create's), else the name of the kind of widget it is, cut
// to `size` - 1 characters and terminated; the number of characters copied, 0 for no window.
int GetClassNameA(HWND window, LPSTR name, int size);
// The window's control id; 0 for no window.
int GetDlgCtrlID(HWND window);
// The next window after `childAfter` (from the first when null) among the children of `parent`, or among
// the top-level windows without a parent, whose class name (in any case) and title match; a null class
// name or title matches any. Null when none is left.
HWND FindWindowExA(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName);
BOOL IsWindow(HWND window);
// The window's answer to `message`, delivered as its own handlers receive it; 0 for no window.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
