// The state the editor's two stages share: what the bitmap stage made (the current image and its size, the
// zoom, the bitmap's name), what the next stage traced (the outline set, the world transform, the point
// symbols), the working Zarn font with its current symbol, and the preview the inkmark will carry. The
// application owns one session for its whole life; the session owns what it holds, except the current image,
// which its document owns.
#pragma once

#include "corvane/engine/sig_show.h"
#include "corvane/mfc/cstring.h"
#include "corvane/outline/point_symbol.h"
#include "corvane/outline/symbol_font_steps.h"
#include "corvane/outline/traced_outline.h"
#include "corvane/ui/geometry.h"

#include <memory>

class CMonoDib;

class CEditSession {
public:
    CEditSession();
    ~CEditSession();
    CEditSession(const CEditSession&) = delete;
    CEditSession& operator=(const CEditSession&) = delete;

    float zoom = 1.0f;
    CString bitmapName;
    CMonoDib* currentImage = nullptr; // the open bitmap document's image, not owned
    LONG bitmapWidth = 0;
    LONG bitmapHeight = 0;
    std::unique_ptr<CTracedOutlineSet> outlines;
    CPntSymbolSet symbols;
    corvane::WorldTransform transform;
    // The working Zarn font (owned, destroyed with ZarnFontDestroy), its current symbol and the fit
    // parameters of its build.
    corvane::ZarnSession zarn;
    // The traced outlines' bounds in bitmap pixels.
    RECT symbolBounds{0, 0, 0, 0};
    // Where the bitmap view was scrolled when the symbol stage began.
    CPoint bitmapScroll;
    // The symbol flattened for the inkmark, valid once built from the current symbol.
    CSigShow inkmarkDrawing;
    BOOL previewValid = FALSE;
};
