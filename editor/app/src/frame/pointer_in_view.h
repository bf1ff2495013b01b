// Where the pointer is over an editing view, for the status panes that follow it.
#pragma once

#include "corvane/ui/wnd.h"

// The pointer's last seen position in `view`'s client coordinates, moved to the nearest point of the
// client area when it is elsewhere (over a toolbar that sent a command, say).
CPoint PointerInView(const CWnd& view);
