// The container's text read from a rich-edit window instead: the one the control was given, or the one a
// word processor or mail client keeps under its window, found through the known host-window classes.
#pragma once

#include "corvane/ui/wnd.h"

#include <string>

class CSignature;

// The rich-edit window at or below `window`. With `id` 0, `window` itself when its class names a rich
// edit, else a descendant of a known host window with that host's control id; with another `id`, a window
// of class "richedit" with that control id at any depth. Null when there is none.
HWND FindRichEditWindow(HWND window, int id);
// The rich-edit window's whole text as Rich Text Format, read by the scanner; nonzero when text was made.
BOOL GetTextFromRichEditWindow(CSignature& holder, std::u16string& text, HWND window, int* objectCount);
