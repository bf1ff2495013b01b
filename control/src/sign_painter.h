// CVexelSignPainter: what the control or the embedding server shows of its inkmark: the shape, the glyph in
// the inkmark's own font, the caption lines and a slanted state text. A forced state text stays two seconds,
// then the owner is asked to redraw; a verified text then goes, the others stay.
//
// Whatever the inkmark's own texts, captions and drawing hold, an inkmark that is not verified (unsigned,
// refused, not yet checked, or whose glyph cannot be drawn) carries a mark of the painter's own over
// everything: a red frame crossed corner to corner. Only a verified inkmark is drawn without it.
//
// The owner decides the differences: a control is invalidated, fills its rectangle only once it has a
// window, draws its state text bold, puts a dot outside the control before the glyph and falls back on its
// own context when it is in an Excel 97 sheet; a server document updates its views, always fills the
// rectangle, draws the state text in normal weight, keeps every text inside the rectangle and draws its
// captions in device units whatever the context's mapping.
#pragma once

#include "callback_timer_wnd.h"
#include "corvane/engine/caption_settings.h"
#include "corvane/engine/embedded_font.h"
#include "corvane/engine/font_data.h"
#include "corvane/mfc/cstring.h"
#include "corvane/mfc/object.h"

#include <random>

class CCryptData;
class CDC;
class CDocument;
class COleControl;

class CVexelSignPainter : public CObject {
public:
    static constexpr UINT kRedrawDelay = 2000;

    CVexelSignPainter();

    void SetOwner(COleControl* owner) {
        m_pOwner = owner;
        m_pDocument = nullptr;
    }
    // The embedding server's: the document whose views show the inkmark.
    void SetOwner(CDocument* document) {
        m_pDocument = document;
        m_pOwner = nullptr;
    }
    COleControl* GetOwner() const { return m_pOwner; }
    // Keeps the text and flags; with `invalidate` the owner redraws (the control whole, the document's
    // views).
    void SetStateText(const CString& text, BOOL verified, BOOL force, BOOL invalidate);
    void SetVerifyOnly(BOOL verifyOnly) { m_bVerifyOnly = verifyOnly; }

    const CString& GetStateText() const { return m_stateText; }
    BOOL IsVerified() const { return m_bVerified; }
    BOOL IsForced() const { return m_bForce; }
    BOOL IsVerifyOnly() const { return m_bVerifyOnly; }
    CCallbackTimerWnd& TimerWindow() { return m_timerWnd; }
    const CEmbeddedFont& TemplateFont() const { return m_templateFont; }

    // Paints the inkmark into `rect` in display `mode` (0 shape, 1 and 3 glyph, 2 both). `excel97`: the
    // control's holder refused an Excel 97 container.
    void Draw(CDC* dc, const CRect& rect, CCryptData& inkmark, int mode, BOOL excel97);
    // One caption line fitted into `rect` by its alignments; nothing for a line that is off or suspended.
    static void DrawCaptionLine(CDC* dc, const CRect& rect, const CaptionLine* line);
    // For the server's captions: a context not in MM_TEXT is switched to it, and `rect`'s size, taken as
    // HIMETRIC units, becomes device units (its right and bottom the converted width and height).
    static void CaptionRectToDeviceUnits(CDC* dc, CRect& rect);
    void DrawStateText(CDC* dc, const CRect& rect, CCryptData& inkmark, BOOL excel97);
    // The mark of an inkmark that is not verified, over all of `rect`.
    static void DrawNotVerifiedMark(CDC* dc, const CRect& rect);
    // The blank template font from its resource; 0 when it cannot be had.
    BOOL LoadTemplateFont();

private:
    // The glyph in the inkmark's own font, drawn from its bytes alone; false when the font cannot be made or
    // cannot draw the glyph.
    bool DrawInkmarkGlyph(CDC* dc, const CRect& rect, const CFontInfo& font);
    // The blank in the template font, in the window's colour over the whole rectangle; skipped without the
    // font.
    void DrawTemplateBlank(CDC* dc, const CRect& rect);

    // Redraws the owner a while after a forced state text.
    void StartRedrawTimer();

    COleControl* m_pOwner = nullptr;
    CDocument* m_pDocument = nullptr;
    CString m_stateText;
    BOOL m_bVerified = FALSE;
    BOOL m_bForce = FALSE;
    BOOL m_bVerifyOnly = FALSE;
    CEmbeddedFont m_templateFont;
    CEmbeddedFont m_inkmarkFont;
    CCallbackTimerWnd m_timerWnd;
    // The painter's own: reseeding the process's generator would disturb whatever else in the host uses it.
    std::minstd_rand m_random;
};
