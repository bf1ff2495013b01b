#include "sign_painter.h"

#include "control_strings.h"
#include "corvane/engine/crypt_data.h"
#include "corvane/engine/messages.h"
#include "corvane/ole/control.h"
#include "corvane/ui/dc.h"
#include "corvane/ui/document.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <utility>

namespace {

// a * b / c rounded half away from zero, as the drawing's sizes are computed; -1 when c is 0.
int mulDiv(int a, int b, int c) {
    if (c == 0)
        return -1;
    const long long product = static_cast<long long>(a) * b;
    const long long half = std::llabs(c) / 2;
    const long long rounded = (product >= 0) == (c > 0) ? (std::llabs(product) + half) / std::llabs(c)
                                                        : -((std::llabs(product) + half) / std::llabs(c));
    return static_cast<int>(rounded);
}

int redrawControlCallback(int, void* control) {
    static_cast<COleControl*>(control)->InvalidateControl();
    return 0;
}

int redrawViewsCallback(int, void* document) {
    static_cast<CDocument*>(document)->UpdateAllViews(nullptr);
    return 0;
}

constexpr COLORREF kVerifiedColour = RGB(0, 102, 0);
constexpr COLORREF kOtherColour = RGB(255, 0, 0);
// The mark over an inkmark that is not verified: dark red strokes of a 40th of the shorter side on a white
// outline three strokes wide, so that it shows over any colour the inkmark itself is drawn in.
constexpr int kMarkStrokeParts = 40;
constexpr int kMarkOutlineStrokes = 3;
constexpr COLORREF kMarkColour = RGB(192, 0, 0);
constexpr COLORREF kMarkOutlineColour = RGB(255, 255, 255);
// The state text is bold over a control, normal in the server's views and presentation.
constexpr int kControlStateWeight = 700;
constexpr int kServerStateWeight = 400;

} // namespace

CVexelSignPainter::CVexelSignPainter()
    : m_random(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())) {}

void CVexelSignPainter::SetStateText(const CString& text, BOOL verified, BOOL force, BOOL invalidate) {
    m_stateText = text;
    m_bVerified = verified;
    m_bForce = force;
    if (!invalidate)
        return;
    if (m_pOwner)
        m_pOwner->InvalidateControl(nullptr, TRUE);
    else if (m_pDocument)
        m_pDocument->UpdateAllViews(nullptr);
}

void CVexelSignPainter::StartRedrawTimer() {
    if (m_pOwner)
        m_timerWnd.Start(redrawControlCallback, m_pOwner, 1, kRedrawDelay);
    else if (m_pDocument)
        m_timerWnd.Start(redrawViewsCallback, m_pDocument, 1, kRedrawDelay);
}

void CVexelSignPainter::Draw(CDC* dc, const CRect& rect, CCryptData& inkmark, int mode, BOOL excel97) {
    if (m_pDocument || (m_pOwner && m_pOwner->GetSafeHwnd()))
        dc->FillSolidRect(&rect, GetSysColor(COLOR_WINDOW));
    dc->SetBkMode(TRANSPARENT);

    CFontInfo font;
    if (!inkmark.GetFontData(&font)) {
        m_stateText = LoadEngineString(vexel::ids::kNoInkmarkData);
        m_bVerified = FALSE;
    } else {
        if (mode == 0 || mode == 2) {
            const int saved = dc->SaveDC();
            inkmark.GetSigShow()->Draw(dc, rect);
            dc->RestoreDC(saved);
            if (mode == 2)
                DrawTemplateBlank(dc, rect);
        }
        // The captions get a copy of the rectangle: the server's are fitted in device units.
        const int saved = dc->SaveDC();
        CRect captionRect = rect;
        if (m_pDocument && inkmark.GetCaptionLineCount() > 0)
            CaptionRectToDeviceUnits(dc, captionRect);
        for (int i = 0; i < inkmark.GetCaptionLineCount(); ++i)
            DrawCaptionLine(dc, captionRect, inkmark.GetCaptionLine(i));
        dc->RestoreDC(saved);
        if (mode != 0 && !DrawInkmarkGlyph(dc, rect, font)) {
            m_stateText = LoadEngineString(vexel::ids::kFontNotCreated);
            m_bVerified = FALSE;
        }
    }
    if (!m_bVerified || m_bForce || m_bVerifyOnly)
        DrawStateText(dc, rect, inkmark, excel97);
    if (!m_bVerified)
        DrawNotVerifiedMark(dc, rect);
}

void CVexelSignPainter::DrawNotVerifiedMark(CDC* dc, const CRect& rect) {
    const int saved = dc->SaveDC();
    dc->SetROP2(R2_COPYPEN);
    CRect box = rect;
    box.NormalizeRect();
    const int stroke = std::max(1, std::min(box.Width(), box.Height()) / kMarkStrokeParts);
    // The outline's half width inside the rectangle, so that all of the mark stays in it.
    box.DeflateRect(kMarkOutlineStrokes * stroke / 2, kMarkOutlineStrokes * stroke / 2);
    const POINT frame[] = {{box.left, box.top},
                           {box.right, box.top},
                           {box.right, box.bottom},
                           {box.left, box.bottom},
                           {box.left, box.top}};
    for (const auto& [colour, width] :
         {std::pair{kMarkOutlineColour, kMarkOutlineStrokes * stroke}, std::pair{kMarkColour, stroke}}) {
        CPen pen(PS_SOLID, width, colour);
        dc->SelectObject(&pen);
        dc->Polyline(frame, int(std::size(frame)));
        dc->MoveTo(box.left, box.top);
        dc->LineTo(box.right, box.bottom);
        dc->MoveTo(box.right, box.top);
        dc->LineTo(box.left, box.bottom);
        dc->SelectStockObject(BLACK_PEN);
    }
    dc->RestoreDC(saved);
}

bool CVexelSignPainter::DrawInkmarkGlyph(CDC* dc, const CRect& rect, const CFontInfo& font) {
    if (!m_inkmarkFont.LoadFromMemory(font.fontLength, font.fontBytes, font.faceName) ||
        !m_inkmarkFont.CreateSizedFont(dc, rect.Width(), rect.Height(), TRUE, FALSE))
        return false;
    CFont* previousFont = dc->SelectObject(&m_inkmarkFont);
    const COLORREF previousColour = dc->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    if (!m_bForce && !m_pDocument) {
        // A dot far outside the control, somewhere new each time.
        const int r = static_cast<int>(m_random() % 32000);
        const int p = -r > -200 ? -1000 - r : -r;
        dc->TextOut(p, p, ".", 1);
    }
    // A glyph the font cannot draw is never drawn in another font: the inkmark is then not shown at all.
    const CString glyph = LoadEngineString(vexel::ids::kInkmarkGlyph);
    const BOOL drawn = dc->TextOut(rect.left, rect.top, glyph, glyph.GetLength());
    dc->SetTextColor(previousColour);
    dc->SelectObject(previousFont);
    return drawn;
}

void CVexelSignPainter::CaptionRectToDeviceUnits(CDC* dc, CRect& rect) {
    if (dc->GetMapMode() == MM_TEXT)
        return;
    dc->SetMapMode(MM_TEXT);
    CSize size(rect.Width(), rect.Height());
    dc->HIMETRICtoDP(&size);
    rect.right = size.cx;
    rect.bottom = size.cy;
}

void CVexelSignPainter::DrawCaptionLine(CDC* dc, const CRect& rect, const CaptionLine* line) {
    if (!line || line->useCaption == 0 || line->suspendCaption != 0)
        return;
    dc->SetTextColor(line->color);
    dc->SetBkMode(TRANSPARENT);
    LOGFONT logFont = line->font;
    const int points = logFont.lfHeight;
    int height = points;
    const auto makeFont = [&](CFont& font) {
        logFont.lfHeight = -mulDiv(height, dc->GetDeviceCaps(LOGPIXELSY), 72);
        font.DeleteObject();
        font.CreateFontIndirect(&logFont);
        dc->SelectObject(&font);
        return GetTextExtentInPixels(dc, line->text);
    };
    CFont font;
    CSize extent = makeFont(font);
    // Shrinks by the larger overflow until the text fits, or until a smaller font no longer measures smaller.
    for (;;) {
        const int pw = mulDiv(extent.cx, 100, rect.Width()) + 5;
        const int ph = mulDiv(extent.cy, 100, rect.Height());
        if (pw <= 100 && ph <= 100)
            break;
        height = pw > 100 && pw > ph ? mulDiv(height, 100, pw) : mulDiv(height, 100, ph);
        const CSize previous = extent;
        extent = makeFont(font);
        if (extent == previous)
            break;
    }
    int x = 0;
    if (line->horizontal == DT_CENTER)
        x = (rect.Width() - extent.cx) / 2;
    else if (line->horizontal == DT_RIGHT)
        x = rect.Width() - extent.cx;
    int y = 0;
    if (line->vertical == DT_VCENTER)
        y = (rect.Height() - std::abs(extent.cy)) / 2;
    else if (line->vertical == DT_BOTTOM)
        y = rect.Height() - std::abs(extent.cy);
    dc->ExtTextOut(rect.left + x, rect.top + y, ETO_CLIPPED, &rect, line->text, line->text.GetLength());
    dc->SelectStockObject(SYSTEM_FONT);
}

void CVexelSignPainter::DrawStateText(CDC* dc, const CRect& rect, CCryptData& inkmark, BOOL excel97) {
    const LOGFONT stateFont = inkmark.GetObjectState()->GetLogFont();
    const char* face = stateFont.lfFaceName[0] ? stateFont.lfFaceName : nullptr;
    // A context that cannot be saved inside an Excel 97 sheet is replaced by the control's own, which is
    // given back when the text is drawn. The server has no context of its own: it draws on the given one.
    int saved = dc->SaveDC();
    std::optional<CClientDC> own;
    if (!saved && excel97 && m_pOwner) {
        own.emplace(m_pOwner);
        dc = &*own;
        saved = dc->SaveDC();
    }
    const int w = rect.Width(), h = rect.Height();
    const int height = mulDiv(h, 2, 5);
    const int weight = m_pDocument ? kServerStateWeight : kControlStateWeight;
    const auto create = [&](CFont& font, int size, const char* faceName) {
        font.DeleteObject();
        font.CreateFont(size, 0, -225, 0, weight, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH, faceName);
        dc->SelectObject(&font);
    };
    CFont font;
    dc->SetTextColor(m_bVerified ? kVerifiedColour : kOtherColour);
    dc->SetTextAlign(TA_CENTER | TA_BASELINE);
    dc->SetBkMode(TRANSPARENT);
    create(font, height, face);
    const int textWidth = std::abs(dc->GetTextExtent(m_stateText, m_stateText.GetLength()).cx);
    if (textWidth > w)
        create(font, mulDiv(height, 5 * w, 6 * textWidth), nullptr);
    dc->TextOut(rect.left + w / 2, rect.top + mulDiv(h, 60, 100), m_stateText, m_stateText.GetLength());
    if (saved)
        dc->RestoreDC(saved);
    if (m_bForce) {
        m_bForce = FALSE;
        StartRedrawTimer();
    }
}
