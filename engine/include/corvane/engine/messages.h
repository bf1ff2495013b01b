// How the engine and its dialogs speak to the user: string-table texts in message boxes under the product
// caption, help by control id, tooltip texts and text measuring. Message boxes go through the UI layer's
// modal runner. Windows are passed as CWnd pointers (none: no owner).
#pragma once

#include "corvane/mfc/cstring.h"
#include "corvane/ui/geometry.h"
#include "corvane/ui/window_constants.h"

class CDC;
class CWnd;
struct MSG;

// The text of `id` in one process-wide buffer, valid until the next call; empty when the id is missing.
const char* LoadEngineString(UINT id);

// Owner-less boxes; caption `captionId` (0: the product caption). The system-modal flag adds
// MB_SYSTEMMODAL, else MB_TASKMODAL is added.
void MessageBoxById(UINT textId, UINT style, BOOL systemModal, UINT captionId);
void MessageBoxByText(CString text, UINT style, BOOL systemModal, UINT captionId);
// A system-modal box under the product caption; the button pressed.
int EngineMessageBox(UINT textId, CWnd* owner, UINT style);

// Help.
inline constexpr UINT HELP_SETPOPUP_POS = 0x000D;
void TrackHelpKeys(const MSG* msg, BOOL* f1Pressed, BOOL* shiftPressed);
// The program's folder with its trailing separator; 0 when it cannot be told.
BOOL GetProgramDirectory(CString* out);
BOOL GetEngineHelpPath(CString* out);
// The OK and Cancel buttons' context help shows nothing, the Help button's is help on help; every other
// request goes to the help hook.
BOOL EngineWinHelp(CWnd* owner, UINT command, DWORD data);
BOOL ShowControlPopupHelp(UINT controlId, CWnd* dialog, UINT itemId);

// The tooltip of a control id; 1 when the id has one.
BOOL GetControlTipText(UINT controlId, CString* out);

// Painting: a warning text in `colour` with the exclamation icon (nothing for no control or an empty
// text); a read-only edit drawn on grey 0xC0C0C0 (an editable one is left alone).
void ShowWarningText(CWnd* control, COLORREF colour);
void GreyReadOnlyEdit(CWnd* edit);

// The text's extent in MM_TEXT; the context's state is restored afterwards.
CSize GetTextExtentInPixels(CDC* dc, const char* text);
