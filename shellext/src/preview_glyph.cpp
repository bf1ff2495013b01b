/*
 * Paints the window's text over the button-face colour; a new font is only stored and takes effect
 * at the next repaint.
 */
#include "preview_glyph.h"

#include "corvane/ui/dc.h"

void CPreviewGlyph::SetPreviewFont(CFont* font) {
    font_ = font;
    Invalidate();
}

void CPreviewGlyph::OnPaint() {
    CPaintDC dc(this);
    RECT area{};
    GetClientRect(&area);
    dc.FillSolidRect(&area, GetSysColor(COLOR_BTNFACE));
    if (!font_)
        return;
    CFont* previous = dc.SelectObject(font_);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    // DT_NOPREFIX keeps an ampersand in the text visible instead of underlining the next
    // character.
    dc.DrawText(GetWindowTextString(), &area, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    dc.SelectObject(previous);
}
