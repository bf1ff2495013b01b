// Drawing a Zarn symbol in the symbol view: its segments with their handles and end points, its edges, stem
// areas and hint commands, and the highlight of a symbol's segments that also measures their extent. A
// library beside the model, so that the model and the command-line font maker need no user interface.
#pragma once

#include "corvane/outline/zarn_symbol.h"
#include "corvane/outline/zarn_view_mapping.h"

#include <array>

class CDC;

// The view's ten drawing flags:
//   0 lines in red instead of black       5 horizontal edges (slots 1 and 3) as brackets
//   1 handle lines of curves               6 stems of direction 0 as filled areas
//   2 squares at the ends of lines         7 stems of direction 1 as filled areas
//   3 squares at the handles of curves     8 hint commands of direction 1 (when 9 is clear)
//   4 vertical edges (slots 0 and 2)       9 hint commands of direction 0
//     as brackets
using ZarnDrawOptions = std::array<BYTE, 10>;

// Draws every segment of every contour, then the hint commands that flag 9 or 8 asks for. Points are
// mapped without the scroll position (the context is prepared for it). `noOutline` leaves out the lines
// and curves themselves, `markers` draws the squares and handle lines.
void ZarnSymbolDraw(const CZarnSymbol* symbol, const ZarnDrawOptions& options, CDC* dc,
                    const ZarnViewMapping& mapping, BOOL noOutline, BOOL markers);

// Highlights every segment with dots along its curve, drawn at their client positions (the mapping's
// scroll position subtracted), and widens `bounds` to hold each dot in bitmap pixels (the caller starts it
// at 999999, 999999, -999999, -999999). Each contour's bounds are then computed again from its segments.
void ZarnSymbolDrawSegments(CZarnSymbol* symbol, RECT* bounds, CDC* dc, const ZarnViewMapping& mapping);
