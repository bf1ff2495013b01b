// Help requests of the engine's dialogs, tooltip texts and text measuring.
#include "corvane/ui/help.h"

#include "corvane/base/files.h"
#include "corvane/base/module.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/string_ids.h"
#include "corvane/ui/dc.h"
#include "corvane/ui/wnd.h"

#include <string>

namespace {

// The dialogs' standard buttons.
constexpr DWORD kOkButton = 1;
constexpr DWORD kCancelButton = 2;
constexpr DWORD kHelpButton = 9;

// One row ties a control id to the string-table id of its tip. The lookup stops at the first
// match, so a second row for the same control would never be reached.
struct TipEntry {
    UINT controlId;
    UINT stringId;
};

constexpr TipEntry kTips[] = {
    {10003, 61590}, {10011, 61591}, {10030, 61501}, {10036, 61493}, {10038, 61572},
    {10039, 61573}, {10062, 61502}, {10067, 61497}, {10079, 61512}, {10081, 61509},
    {10142, 61584}, {10161, 61511}, {11170, 61539}, {11180, 61539}, {11200, 61539},
};

} // namespace

// The flags are only raised here; clearing them is left to the caller. One message raises at most
// one of them, and a null pointer ignores that key.
void TrackHelpKeys(const MSG* msg, BOOL* f1Pressed, BOOL* shiftPressed) {
    if (!msg || msg->message != WM_KEYDOWN)
        return;
    if (msg->wParam == VK_F1 && f1Pressed)
        *f1Pressed = TRUE;
    if (msg->wParam == VK_SHIFT && shiftPressed)
        *shiftPressed = TRUE;
}

BOOL GetProgramDirectory(CString* out) {
    if (!out)
        return FALSE;
    out->Empty();
    const auto path = corvane::modulePath(nullptr);
    if (!path || path->empty())
        return FALSE;
    // The cut keeps the separator, so a file name can be appended directly: in "C:\App\x.exe" the
    // last separator is at 6 and the first 7 characters, "C:\App\", remain.
    const auto at = path->find_last_of("/\\");
    if (at == std::string::npos)
        return FALSE;
    *out = CString(corvane::ansiPath(std::string_view(*path).substr(0, at + 1)));
    return TRUE;
}

BOOL GetEngineHelpPath(CString* out) {
    if (!out)
        return FALSE;
    // The directory call empties the text before it can fail, so without a directory the result is
    // the bare help file name.
    GetProgramDirectory(out);
    *out += LoadEngineString(corvane::engine::ids::kHelpFile);
    return TRUE;
}

BOOL EngineWinHelp(CWnd* /*owner*/, UINT command, DWORD data) {
    if (command == HELP_CONTEXT && (data == kOkButton || data == kCancelButton))
        return TRUE;
    if (command == HELP_CONTEXT && data == kHelpButton) {
        command = HELP_HELPONHELP;
        data = 0;
    }
    // No help content ships: the request is handed to the help hook, which records it.
    corvane::ui::RecordHelpRequest(command, data);
    return TRUE;
}

BOOL ShowControlPopupHelp(UINT controlId, CWnd* dialog, UINT itemId) {
    if (!dialog)
        return FALSE;
    CWnd* item = dialog->GetDlgItem(int(itemId ? itemId : controlId));
    if (!item)
        return FALSE;
    RECT rect{};
    item->GetWindowRect(&rect);
    // Packs the bottom centre of the control, x in the low word and y in the high word: left 100,
    // right 200 and bottom 50 give 0x00320096.
    const DWORD position = DWORD(WORD((rect.left + rect.right) / 2)) | DWORD(WORD(rect.bottom)) << 16;
    // The position goes first, as the popup request that follows carries only the control id.
    EngineWinHelp(item, HELP_SETPOPUP_POS, position);
    const BOOL shown = EngineWinHelp(item, HELP_CONTEXTPOPUP, controlId);
    item->SetFocus();
    return shown;
}

BOOL GetControlTipText(UINT controlId, CString* out) {
    if (!out)
        return FALSE;
    out->Empty();
    for (const TipEntry& tip : kTips) {
        if (tip.controlId != controlId)
            continue;
        *out = LoadEngineString(tip.stringId);
        // A table hit whose string loads empty counts as no tip.
        return !out->IsEmpty();
    }
    return FALSE;
}

CSize GetTextExtentInPixels(CDC* dc, const char* text) {
    if (!dc || !text)
        return CSize(0, 0);
    const int saved = dc->SaveDC();
    // In MM_TEXT one logical unit is one pixel; restoring the saved state gives the caller its own
    // mapping mode back.
    dc->SetMapMode(MM_TEXT);
    const CSize extent = dc->GetTextExtent(text, int(std::char_traits<char>::length(text)));
    dc->RestoreDC(saved);
    return extent;
}
