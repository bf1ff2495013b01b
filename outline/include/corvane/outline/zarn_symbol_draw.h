// Drawing a Zarn symbol in the symbol view: its segments with their handles and end points, its edges, stem
// areas and hint commands, and the highlight of a symbol's segments that also measures their extent. A
// library beside the model, so that the model and the command-line font maker need no user interface.
#pragma once

#include "corvane/outline/zarn_symbol.h"
#include "corvane/outline/zarn_view_mapping.h"

#include <array>

class CDC;

// What the symbol view draws besides the outline. The pairs are indexed by direction: 0 vertical (edges of
// slots 0 and 2), 1 horizontal (slots 1 and 3).
struct ZarnDrawOptions {
    bool redLines = false; // lines in red instead of black
    bool curveHandleLines = false;
    bool lineEndSquares = false;
    bool curveHandleSquares = false;
    std::array<bool, 2> edgeBrackets{};
    std::array<bool, 2> stemAreas{};
    // Direction 0 is drawn when both are set.
    std::array<bool, 2> hintCommands{};

    bool ShowsEdgesOrStems() const {
        return edgeBrackets[0] || edgeBrackets[1] || stemAreas[0] || stemAreas[1];
    }
};

// Draws every segment of every contour, then the hint commands of the direction the options ask for. Points
// are mapped without the scroll position (the context is prepared for it). `noOutline` leaves out the lines
// and curves themselves, `markers` draws the squares and handle lines.
void ZarnSymbolDraw(const CZarnSymbol* symbol, const ZarnDrawOptions& options, CDC* dc,
                    const ZarnViewMapping& mapping, BOOL noOutline, BOOL markers);

// Highlights every segment with dots along its curve, drawn at their client positions (the mapping's
// scroll position subtracted), and widens `bounds` to hold each dot in bitmap pixels (the caller starts it
// at 999999, 999999, -999999, -999999). Each contour's bounds are then computed again from its segments.
void ZarnSymbolDrawSegments(CZarnSymbol* symbol, RECT* bounds, CDC* dc, const ZarnViewMapping& mapping);
