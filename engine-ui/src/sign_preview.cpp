/*
 * Draws an inkmark at a size chosen with a slider. The page takes its font from memory or from a
 * file, creates it at the first size in OnInitDialog and hands it to the sample control, which
 * paints one character with it. Each slider move recreates the same font object at the new size
 * and makes the sample repaint. SetFontFile or SetFontData must run before OnInitDialog, the only
 * place where the font is loaded.
 */
#include "corvane/engine_ui/definitions.h"
#include "corvane/ui/dc.h"
#include "engine_icons.h"

#include <cstdio>

namespace {

constexpr UINT kTabIcon = 10241;
constexpr UINT kTabPopup = 18010;
constexpr int kSmallIcon = 10220;
constexpr int kLargeIcon = 10219;
constexpr int kSmallest = 10;
constexpr int kLargest = 200;
constexpr int kStep = 10;
constexpr int kFirstSize = 100;

DialogTemplate previewTemplate() {
    using P = CSignPreview;
    return DialogTemplate{P::kTemplateId,
                          "Preview",
                          252,
                          218,
                          {
                              {P::kSample, ControlKind::Custom, " ", 7, 7, 238, 166},
                              {kSmallIcon, ControlKind::Icon, "", 7, 180, 20, 20},
                              {P::kSlider, ControlKind::Slider, "", 30, 180, 192, 20, WS_TABSTOP | TBS_BOTH},
                              {kLargeIcon, ControlKind::Icon, "", 225, 180, 20, 20},
                              {P::kSizeText, ControlKind::Static, "", 7, 204, 238, 8, SS_CENTER},
                          }};
}

} // namespace

// Keeps only the pointer, so the font must outlive its use here; null means the device context's
// own font. The repaint is requested even for an unchanged pointer, because the page recreates the
// font behind it.
void CInkmarkSample::SetSampleFont(CFont* font) {
    font_ = font;
    Invalidate();
}

void CInkmarkSample::OnPaint() {
    CPaintDC dc(this);
    RECT area{};
    GetClientRect(&area);
    dc.FillSolidRect(&area, GetSysColor(COLOR_BTNFACE));
    // A sunken frame: shadow above and left, light below and right.
    CPen shadow(PS_SOLID, 1, RGB(128, 128, 128));
    CPen light(PS_SOLID, 1, RGB(255, 255, 255));
    CPen* previousPen = dc.SelectObject(&shadow);
    dc.MoveTo(area.left, area.bottom - 1);
    dc.LineTo(area.left, area.top);
    dc.LineTo(area.right - 1, area.top);
    // LineTo continues from the current position, now the top right corner, so the light pen runs
    // down the right side and back along the bottom.
    dc.SelectObject(&light);
    dc.LineTo(area.right - 1, area.bottom - 1);
    dc.LineTo(area.left, area.bottom - 1);
    // The pens are locals, and a GDI pen must not be deleted while it is still selected into a
    // device context.
    dc.SelectObject(previousPen);
    CFont* previousFont = font_ ? dc.SelectObject(font_) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    // The sample's text is a blank: in the inkmark's font, the inkmark's glyph, in the middle of the sample.
    // A signature wider than the sample keeps its start in view.
    const UINT across = dc.GetTextExtent(" ", 1).cx > area.right - area.left ? DT_LEFT : DT_CENTER;
    dc.DrawText(" ", 1, &area, across | DT_VCENTER | DT_SINGLELINE);
    if (previousFont)
        dc.SelectObject(previousFont);
}

CSignPreview::CSignPreview() : CDefinitionsPage(previewTemplate(), kTabIcon, kTabPopup, kSlider, {}) {
    m_help.silent = {kSample, kSizeText, kSmallIcon, kLargeIcon};
}

// Shares faceName_ with SetFontData, so the later call of the two decides the face name.
void CSignPreview::SetFontFile(const CString& faceName, const CString& path) {
    faceName_ = faceName;
    fontPath_ = path;
}

void CSignPreview::SetFontData(const CFontInfo& font) {
    faceName_ = font.faceName;
    fontBytes_ = font.fontBytes;
    fontLength_ = font.fontLength;
}

BOOL CSignPreview::OnInitDialog() {
    EngineHelp::OnInitDialog();
    EnableToolTips(TRUE);
    corvane::engine_ui::ShowEngineIcon(GetDlgItem(kSmallIcon), kSmallIcon);
    corvane::engine_ui::ShowEngineIcon(GetDlgItem(kLargeIcon), kLargeIcon);
    BOOL loaded = FALSE;
    if (fontBytes_)
        loaded = font_.LoadFromMemory(fontLength_, fontBytes_, faceName_);
    // The file is tried when there are no bytes in memory or when loading them failed.
    if (!loaded && !fontPath_.IsEmpty())
        loaded = font_.LoadFromFile(fontPath_, faceName_);
    // True only if the font was both loaded and created at 100 pixels; otherwise the sample gets
    // null and the slider changes just the size text.
    fontLoaded_ = loaded && font_.CreateSquareFont(nullptr, kFirstSize, TRUE);
    sample_.SubclassDlgItem(kSample, this);
    sample_.SetSampleFont(fontLoaded_ ? &font_ : nullptr);
    auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(kSlider));
    slider->SetRange(kSmallest, kLargest);
    slider->SetTicFreq(kStep);
    slider->SetLineSize(kStep);
    slider->SetPos(kFirstSize);
    ShowSize(kFirstSize);
    return TRUE;
}

void CSignPreview::OnHScroll(UINT code, UINT pos, CWnd* bar) {
    // The position comes from the slider itself, since a trackbar fills in the message's own
    // position only for thumb moves, not for keys or clicks in the channel.
    const int size = static_cast<CSliderCtrl*>(GetDlgItem(kSlider))->GetPos();
    if (fontLoaded_) {
        // If creation fails, the flag drops, the sample falls back to null, and later moves no
        // longer try to create the font.
        fontLoaded_ = font_.CreateSquareFont(nullptr, size, TRUE);
        sample_.SetSampleFont(fontLoaded_ ? &font_ : nullptr);
    }
    ShowSize(size);
    EngineHelp::OnHScroll(code, pos, bar);
}

void CSignPreview::ShowSize(int size) {
    char text[40];
    std::snprintf(text, sizeof text, "Font size: %d pixels", size);
    SetDlgItemText(kSizeText, text);
}
