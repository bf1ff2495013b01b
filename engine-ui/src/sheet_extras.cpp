/*
 * Enlarges a property sheet and places controls in relation to its OK button.
 * AddSheetExtraControls measures OK, lets GrownWindow work out the new window rectangle, resizes
 * the sheet and then creates the buttons in client coordinates. The sheet's window and its OK
 * button must therefore exist before the call.
 */
#include "sheet_extras.h"

#include "corvane/engine/messages.h"
#include "corvane/engine/string_ids.h"
#include "corvane/ui/dc.h"

#include <algorithm>

namespace corvane::engine_ui {

namespace {
constexpr int kHintBox = 10513;
constexpr int kEdgeGap = 6;
} // namespace

// With growth 25 and screenTop 0, a window at top 100 moves up 12 to 88 and its bottom goes down
// 13. At top 10 it would reach -2, so the top stays and the bottom takes all 25.
RECT GrownWindow(RECT window, int growth, int screenTop) {
    const int up = growth / 2;
    if (window.top - up < screenTop) {
        window.bottom += growth;
        return window;
    }
    window.top -= up;
    // Taking the remainder rather than a second half keeps the odd pixel.
    window.bottom += growth - up;
    return window;
}

void AddSheetExtraControls(CPropertySheet& sheet, CButton* extra, UINT extraId, const char* extraText,
                           double widthOfOk, CButton& hintBox) {
    RECT ok{};
    sheet.GetDlgItem(IDOK)->GetWindowRect(&ok);
    sheet.ScreenToClient(&ok);
    const int buttonHeight = ok.bottom - ok.top;
    const int buttonWidth = ok.right - ok.left;
    RECT window{};
    sheet.GetWindowRect(&window);
    const RECT grown = GrownWindow(window, buttonHeight + 2, 0);
    sheet.SetWindowPos(nullptr, grown.left, grown.top, grown.right - grown.left, grown.bottom - grown.top,
                       SWP_NOZORDER);

    RECT client{};
    // Read after the resize, so that client.bottom is the lower edge of the new strip.
    sheet.GetClientRect(&client);
    const DWORD shown = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_NOTIFY;
    if (extra) {
        // As wide as OK (times the factor), or wider when its text, as the sheet's font draws it, needs
        // more; a button's height stands for the room around the text.
        CClientDC dc(&sheet);
        dc.SelectObject(sheet.GetFont());
        const int needed = int(dc.GetTextExtent(extraText ? extraText : "").cx) + buttonHeight;
        // The product is cut to whole pixels: an OK 75 wide with factor 1.5 gives 112, and a text
        // needing 113 wins.
        const int width = std::max(int(buttonWidth * widthOfOk), needed);
        extra->Create(extraText, shown | BS_PUSHBUTTON, RECT{kEdgeGap, ok.top, kEdgeGap + width, ok.bottom},
                      &sheet, extraId);
    }
    hintBox.Create(
        LoadEngineString(corvane::engine::ids::kRegShowHint), shown | BS_AUTOCHECKBOX,
        RECT{kEdgeGap, client.bottom - 1 - buttonHeight, kEdgeGap + buttonWidth, client.bottom - 1}, &sheet,
        kHintBox);
}

} // namespace corvane::engine_ui
