// Glyphs of the TrueType font: the fixed ones, the glyph made from a symbol's contours (each cubic as two
// quadratic pieces, coordinates doubled into 2048 units per em, two bounding points) and the simple-glyph
// encoding of the glyf table.
#pragma once

#include "corvane/outline/font_build_frame.h"
#include "corvane/outline/font_source.h"

#include <cstdint>
#include <vector>

struct GlyphPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool onCurve = true;
    bool endOfContour = false;
};

class TT_glyph {
public:
    int32_t xMin = 0;
    int32_t yMax = 0;
    int32_t xMax = 0;
    int32_t yMin = 0;
    int contourCount = 0;
    std::vector<GlyphPoint> points;
    // The index in `points` of each segment's end point, the symbol's contours and segments in order.
    std::vector<int32_t> segmentEnds;
    std::vector<uint8_t> program;

    // Glyph 0: a hollow box.
    static TT_glyph NotDef();

    // The glyph of `symbol`: 0, or the font builder's error code (7 when the glyph program outgrows its
    // buffer, 15 when the glyph does not fit the format's 16-bit fields). `cvt` is the font's cvt table.
    int BuildFromSymbol(const corvane::SourceSymbol& symbol, const std::vector<int16_t>& cvt,
                        corvane::FontBuildFrame* frame);

    // The glyph in the simple-glyph format; nothing for a glyph without contours. Coordinates and their
    // differences must fit 16 bits (BuildFromSymbol checks that).
    std::vector<uint8_t> Encode() const;
};
