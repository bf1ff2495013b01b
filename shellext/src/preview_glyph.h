// The preview page's picture of the signature: its text drawn in the inkmark's font through the drawing
// layer, so that the glyph comes from the inkmark's own font bytes (a widget's font could only name a face).
#pragma once

#include "corvane/ui/wnd.h"

class CFont;

class CPreviewGlyph : public CWnd {
public:
    // The font its text is drawn in (the caller keeps it); without one nothing is drawn.
    void SetPreviewFont(CFont* font);
    void OnPaint() override;

private:
    CFont* font_ = nullptr;
};
