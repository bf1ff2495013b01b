// The painter's blank in the template font: loaded from the compiled-in bytes and sized afresh each time it
// is drawn, as the inkmark's own font is.
#include "control_strings.h"
#include "corvane/engine/messages.h"
#include "corvane/templatefont/template_font.h"
#include "corvane/ui/dc.h"
#include "sign_painter.h"

BOOL CVexelSignPainter::LoadTemplateFont() {
    const std::span<const BYTE> bytes = corvane::TemplateFontBytes();
    return !bytes.empty() &&
           m_templateFont.LoadFromMemory(DWORD(bytes.size()), bytes.data(), corvane::kTemplateFontFace);
}

void CVexelSignPainter::DrawTemplateBlank(CDC* dc, const CRect& rect) {
    if (!LoadTemplateFont() || !m_templateFont.CreateSizedFont(dc, rect.Width(), rect.Height(), TRUE, TRUE))
        return;
    CFont* previousFont = dc->SelectObject(&m_templateFont);
    const COLORREF previousColour = dc->SetTextColor(GetSysColor(COLOR_WINDOW));
    const CString blank = LoadEngineString(vexel::ids::kInkmarkGlyph);
    CRect area = rect;
    dc->DrawText(blank, blank.GetLength(), &area, 0);
    dc->TextOut(rect.left, rect.top, blank, blank.GetLength());
    dc->SetTextColor(previousColour);
    dc->SelectObject(previousFont);
}
