// CVexelSignPainter: what the control shows of its inkmark: the shape, the glyph in the inkmark's own font,
// the caption lines and a slanted state text. A forced state text stays two seconds, then the control is
// asked to redraw; a verified text then goes, the others stay.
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
class COleControl;

class CVexelSignPainter : public CObject {
public:
    static constexpr UINT kRedrawDelay = 2000;

    CVexelSignPainter();

    void SetOwner(COleControl* owner) { m_pOwner = owner; }
    COleControl* GetOwner() const { return m_pOwner; }
    // Keeps the text and flags; with `invalidate` the control redraws itself whole.
    void SetStateText(const CString& text, BOOL verified, BOOL force, BOOL invalidate);
    void SetVerifyOnly(BOOL verifyOnly) { m_bVerifyOnly = verifyOnly; }

    const CString& GetStateText() const { return m_stateText; }
    BOOL IsVerified() const { return m_bVerified; }
    BOOL IsForced() const { return m_bForce; }
    BOOL IsVerifyOnly() const { return m_bVerifyOnly; }
    CCallbackTimerWnd& TimerWindow() { return m_timerWnd; }
    const CEmbeddedFont& TemplateFont() const { return m_templateFont; }

    // Paints the inkmark into `rect` in display `mode` (0 shape, 1 and 3 glyph, 2 both). `excel97`: the
    // holder refused an Excel 97 container.
    void Draw(CDC* dc, const CRect& rect, CCryptData& inkmark, int mode, BOOL excel97);
    // One caption line fitted into `rect` by its alignments; nothing for a line that is off or suspended.
    static void DrawCaptionLine(CDC* dc, const CRect& rect, const CaptionLine* line);
    void DrawStateText(CDC* dc, const CRect& rect, CCryptData& inkmark, BOOL excel97);
    // The blank template font from its resource; 0 when it cannot be had.
    BOOL LoadTemplateFont();

private:
    // The glyph in the inkmark's own font; false when the font cannot be made.
    bool DrawInkmarkGlyph(CDC* dc, const CRect& rect, const CFontInfo& font);
    // The blank in the template font, in the window's colour over the whole rectangle; skipped without the
    // font.
    void DrawTemplateBlank(CDC* dc, const CRect& rect);

    COleControl* m_pOwner = nullptr;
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
