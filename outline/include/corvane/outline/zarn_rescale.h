// Re-expressing an edited symbol in a new frame: the hinting recalculation measures the symbol as the
// view shows it and gives it a frame in which it is 1024 units high again.
#pragma once

#include "corvane/outline/symbol_stage.h"
#include "corvane/outline/zarn_font.h"
#include "corvane/outline/zarn_symbol.h"
#include "corvane/outline/zarn_view_mapping.h"

namespace corvane {

// The frame for a symbol shown within `bounds` (bitmap pixels): 1024 units for the height, or a quarter, a
// sixteenth ... of it while the width would exceed 16000 units; the origin at the bounds' left and bottom.
// A symbol without height counts as one pixel high.
WorldTransform HintingTransform(const RECT& bounds);

// Moves every point of every segment onto the client pixel it is shown at through `shown` and back into
// symbol units through `frame`. A curve that no longer makes a curve becomes a line, and a line's handles
// lie on its ends.
void RescaleZarnSymbol(CZarnSymbol& symbol, const ZarnViewMapping& shown, const ZarnViewMapping& frame);

// Recalculates an edited symbol's hints: the frame for `bounds` (the symbol's extent as `shown` shows it,
// in bitmap pixels), every point re-expressed in it, the font's parameters set with the frame's scale rounded
// as the minimum stem width, and the hints rebuilt. The new frame.
WorldTransform RecalculateZarnHints(CZarnFontBuilder* font, const FitParameters* fit, CZarnSymbol& symbol,
                                    const ZarnViewMapping& shown, const RECT& bounds);

} // namespace corvane
