/*
 * Finds a rich-edit window at or below a given one and has its whole text turned into the caller's
 * string. The search tells the window kind by class name, swaps a known host for its control id
 * and then recurses on that id. The reader asks the found window for its OLE interface, takes a
 * data object from it and passes that on to the shared container-text reader. A failure at any
 * step before that reader returns FALSE with the text untouched.
 */
#include "rich_edit_text.h"

#include "container_text.h"
#include "corvane/ole/rich_edit_ole.h"
#include "corvane/ui/window_search.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

// Host windows whose document is a rich edit somewhere below them, and that rich edit's control id.
struct RichEditHost {
    const char* className;
    int controlId;
};
constexpr RichEditHost kRichEditHosts[] = {
    {"ML_SendNote", 2235},
    {"ML_ReadNote", 2235},
    {"ML_SendPost", 2235},
    {"WordPadClass", 0xE900},
};

constexpr const char* kRichEditClass = "richedit";
// All of the text, as a drag would take it.
constexpr LONG kWholeTextEnd = -1;

} // namespace

HWND FindRichEditWindow(HWND window, int id) {
    char className[256];
    if (GetClassNameA(window, className, sizeof className) == 0)
        return nullptr;
    if (id == 0) {
        // A prefix match, so "RichEdit20A" passes here, while the search by id below wants the
        // whole class name to be "richedit".
        if (strncasecmp(className, kRichEditClass, std::strlen(kRichEditClass)) == 0)
            return window;
        const auto* host = std::ranges::find_if(kRichEditHosts, [&](const RichEditHost& entry) {
            return strcasecmp(className, entry.className) == 0;
        });
        if (host == std::end(kRichEditHosts))
            return nullptr;
        id = host->controlId;
    } else if (strcasecmp(className, kRichEditClass) == 0 && GetDlgCtrlID(window) == id) {
        return window;
    }
    // Depth first: each child's subtree is searched before its next sibling, and the id is nonzero
    // by now, so the host table is not consulted again.
    for (HWND child = FindWindowExA(window, nullptr, nullptr, nullptr); child;
         child = FindWindowExA(window, child, nullptr, nullptr))
        if (HWND found = FindRichEditWindow(child, id))
            return found;
    return nullptr;
}

BOOL GetTextFromRichEditWindow(CSignature& holder, std::u16string& text, HWND window, int* objectCount) {
    if (!IsWindow(window))
        return FALSE;
    const HWND richEditWindow = FindRichEditWindow(window, 0);
    if (!richEditWindow)
        return FALSE;
    corvane::ComPtr<IRichEditOle> richEdit;
    if (!SendMessageA(richEditWindow, EM_GETOLEINTERFACE, 0, reinterpret_cast<LPARAM>(richEdit.put())) ||
        !richEdit)
        return FALSE;
    CHARRANGE whole{0, kWholeTextEnd};
    corvane::ComPtr<IDataObject> data;
    if (FAILED(richEdit->GetClipboardData(&whole, RECO_DRAG, data.put())))
        return FALSE;
    return GetTextFromDataObject(holder, text, data.get(), holder.GetRtfFormat(), objectCount);
}
