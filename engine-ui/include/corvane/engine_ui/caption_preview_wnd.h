// CCaptionPreviewWnd: the Caption page's preview, a child window inside its "Caption Preview" group box. It
// owns the caption settings the page edits and paints both lines in their fonts, colours and alignments,
// then the inkmark itself in its own font across the whole window.
#pragma once

#include "corvane/engine/caption_settings.h"
#include "corvane/ui/wnd.h"

class CCaptionPreviewWnd : public CWnd {
public:
    // Line setters: `line` is caption line 0 or 1. Alignments are text-drawing flags.
    void SetLineText(const CString& text, int line) { watermark_.GetLine(line).text = text; }
    void SetLineHAlign(UINT flags, int line) { watermark_.GetLine(line).horizontal = flags; }
    void SetLineVAlign(UINT flags, int line) { watermark_.GetLine(line).vertical = flags; }
    void SetLineFont(const LOGFONT* font, int line);
    void SetLineColor(COLORREF color, int line) { watermark_.GetLine(line).color = color; }
    // Each switch is stored as (value > 0).
    void SetLineUse(int value, int line) { watermark_.GetLine(line).useCaption = value > 0; }
    void SetLineAllowSuspend(int value, int line) { watermark_.GetLine(line).allowToSuspend = value > 0; }
    void SetLineSuspend(int value, int line) { watermark_.GetLine(line).suspendCaption = value > 0; }
    const CaptionLine& GetLine(int line) const { return watermark_.GetLine(line); }

    CWatermark* GetWatermark() { return &watermark_; }
    const CWatermark* GetWatermark() const { return &watermark_; }
    void SetWatermark(const CWatermark* watermark);

    // The inkmark's font: from a file, or from bytes that stay the caller's.
    void SetFontFile(const CString& faceName, const CString& path);
    void SetFontData(const CString& faceName, const BYTE* bytes, DWORD length);

    void OnPaint() override;

private:
    void PaintLine(CDC& dc, const RECT& area, int line);

    CWatermark watermark_;
    CString faceName_;
    CString fontPath_;
    const BYTE* fontBytes_ = nullptr;
    DWORD fontLength_ = 0;
};
