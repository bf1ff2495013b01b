#include "corvane/engine_ui/caption_preview_wnd.h"

#include "corvane/engine/embedded_font.h"
#include "corvane/ui/dc.h"

namespace {
constexpr UINT kSingleLine = DT_SINGLELINE;
} // namespace

void CCaptionPreviewWnd::SetLineFont(const LOGFONT* font, int line) {
    if (font)
        watermark_.GetLine(line).font = *font;
}

void CCaptionPreviewWnd::SetWatermark(const CWatermark* watermark) {
    if (watermark)
        watermark_ = *watermark;
}

void CCaptionPreviewWnd::SetFontFile(const CString& faceName, const CString& path) {
    faceName_ = faceName;
    fontPath_ = path;
}

void CCaptionPreviewWnd::SetFontData(const CString& faceName, const BYTE* bytes, DWORD length) {
    faceName_ = faceName;
    fontBytes_ = bytes;
    fontLength_ = length;
}

void CCaptionPreviewWnd::PaintLine(CDC& dc, const RECT& area, int line) {
    const CaptionLine& caption = watermark_.GetLine(line);
    CFont font;
    font.CreateFontIndirect(&caption.font);
    CFont* previous = dc.SelectObject(&font);
    dc.SetTextColor(caption.color);
    RECT box = area;
    dc.DrawText(caption.text.str(), &box, caption.horizontal | caption.vertical | kSingleLine);
    dc.SelectObject(previous);
}

void CCaptionPreviewWnd::OnPaint() {
    CPaintDC dc(this);
    RECT area{};
    GetClientRect(&area);
    dc.FillSolidRect(&area, GetSysColor(COLOR_WINDOW));
    // The signer's caption over an opaque background, the inkmark message over whatever lies beneath it;
    // both whatever their switches say, so the owner sees what a switch would show.
    PaintLine(dc, area, 0);
    dc.SetBkMode(TRANSPARENT);
    PaintLine(dc, area, 1);

    CEmbeddedFont inkmark;
    BOOL loaded = FALSE;
    if (fontBytes_)
        loaded = inkmark.LoadFromMemory(fontLength_, fontBytes_, faceName_);
    else if (!fontPath_.IsEmpty())
        loaded = inkmark.LoadFromFile(fontPath_, faceName_);
    if (!loaded || !inkmark.CreateSizedFont(&dc, area.right - area.left, area.bottom - area.top, TRUE, FALSE))
        return;
    dc.SetBkMode(TRANSPARENT);
    const COLORREF text = dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    CFont* previous = dc.SelectObject(&inkmark);
    // The inkmark's one glyph is the font's glyph for the blank.
    dc.TextOut(area.left, area.top, " ", 1);
    dc.SelectObject(previous);
    dc.SetTextColor(text);
}
