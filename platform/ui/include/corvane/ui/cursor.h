// Cursors: the standard shapes, cursors made from monochrome masks, and the wait cursor.
#pragma once

#include "corvane/base/geometry.h"
#include "corvane/base/module.h"
#include "corvane/base/types.h"

struct CursorShape;
using HCURSOR = const CursorShape*;

inline constexpr UINT IDC_ARROW = 32512;
inline constexpr UINT IDC_IBEAM = 32513;
inline constexpr UINT IDC_WAIT = 32514;
inline constexpr UINT IDC_CROSS = 32515;
inline constexpr UINT IDC_SIZEALL = 32646;
inline constexpr UINT IDC_NO = 32648;
inline constexpr UINT IDC_HAND = 32649;

// A standard cursor by IDC_ id, or a cursor the program registered under resource id `id`.
HCURSOR LoadCursor(HINSTANCE instance, UINT id);
// A cursor from an AND mask and an XOR mask of `width` x `height` bits, rows padded to 16 bits:
// AND 1 / XOR 0 is transparent, 0/0 black, 0/1 white, 1/1 the inverted screen.
HCURSOR CreateCursor(HINSTANCE instance, int hotX, int hotY, int width, int height, const void* andPlane,
                     const void* xorPlane);
// Shows `cursor` over the window that has the mouse capture, or the one under the mouse; returns the
// cursor shown before.
HCURSOR SetCursor(HCURSOR cursor);

// Moves the mouse pointer to (x, y) on the screen where the platform lets a program do so.
BOOL SetCursorPos(int x, int y);

// Where the pointer was last seen, in screen coordinates: the latest mouse event, tool-tip request or
// SetCursorPos; (0, 0) before any.
BOOL GetCursorPos(POINT* point);

namespace corvane::ui {
void RegisterCursor(UINT id, HCURSOR cursor);
// Records where the pointer is (screen coordinates), for GetCursorPos.
void NotePointerPos(POINT screen);
// Where SetCursorPos last moved the pointer, whether or not the platform let it (an offscreen one does
// not); (0, 0) before the first call.
POINT LastCursorPos();
} // namespace corvane::ui

// The wait cursor while the object lives.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    void Restore();
};
