/*
 * Clamps the pointer to 0 through size minus 1 on each axis: with width 200, x = 350 gives 199.
 */
#include "frame/pointer_in_view.h"

#include "corvane/ui/cursor.h"

#include <algorithm>

CPoint PointerInView(const CWnd& view) {
    CPoint pointer;
    ::GetCursorPos(&pointer);
    view.ScreenToClient(&pointer);
    RECT client;
    view.GetClientRect(&client);
    return CPoint(std::clamp(int(pointer.x), 0, std::max(0, int(client.right) - 1)),
                  std::clamp(int(pointer.y), 0, std::max(0, int(client.bottom) - 1)));
}
