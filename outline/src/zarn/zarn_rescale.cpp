// The hinting recalculation's new frame for an edited symbol.
#include "corvane/outline/zarn_rescale.h"

#include "corvane/outline/plane_geometry.h"

namespace corvane {
namespace {

// Moves an edited symbol into a new frame derived from its pixel bounds, then rebuilds its hints
// there. Points travel from the shown mapping to client pixels and from there into the new frame.
// The font's parameters are set from the new scale before the hints are rebuilt, and the frame is
// returned because the symbol's points no longer fit the shown mapping.
constexpr double kSymbolHeight = 1024;
constexpr double kWidestSymbol = 16000;

} // namespace

WorldTransform HintingTransform(const RECT& bounds) {
    // A flat symbol would otherwise divide by zero and never stop widening.
    double h = std::max<double>(1, double(bounds.bottom) - bounds.top);
    const double w = double(bounds.right) - bounds.left;
    // Each round quarters the scale. Bounds 20000 wide and 100 high give widths of 204800, 51200
    // and then 12800, which fits, so h ends at 1600 and the scale at 0.64.
    while (w * (kSymbolHeight / h) > kWidestSymbol)
        h *= 4;
    // Both scales have the same size, which keeps the proportions; the minus sign turns the y axis
    // over. The corner has to fit into 16 bits.
    return WorldTransform{kSymbolHeight / h, -(kSymbolHeight / h), SHORT(bounds.left), SHORT(bounds.bottom)};
}

void RescaleZarnSymbol(CZarnSymbol& symbol, const ZarnViewMapping& shown, const ZarnViewMapping& frame) {
    const auto move = [&](const ZarnPoint& p) {
        // A POINT holds whole numbers, so each point snaps to a client pixel before it enters the
        // new frame.
        const POINT pixel = ZarnViewPoint(shown, p);
        return ZarnSymbolPoint(frame, pixel.x, pixel.y);
    };
    for (INT_PTR c = 0; c < symbol.GetContourCount(); ++c) {
        CZarnContour& contour = *symbol.GetContour(c);
        for (SHORT s = 0; s < contour.GetSegmentCount(); ++s) {
            ZarnSegment& segment = *contour.GetSegment(s);
            // Snapping can bring handles onto their ends, so a cubic may come back as a line. Only
            // type and points are written back.
            const ZarnSegment moved = MakeZarnSegment(segment.type, move(segment.P0), move(segment.P1),
                                                      move(segment.P2), move(segment.P3));
            segment.type = moved.type;
            SetSegmentPoints(segment, moved.P0, moved.P1, moved.P2, moved.P3);
        }
    }
}

WorldTransform RecalculateZarnHints(CZarnFontBuilder* font, const FitParameters* fit, CZarnSymbol& symbol,
                                    const ZarnViewMapping& shown, const RECT& bounds) {
    const WorldTransform frame = HintingTransform(bounds);
    ZarnViewMapping rescaled = shown;
    rescaled.scaleX = frame.scaleX;
    rescaled.scaleY = frame.scaleY;
    rescaled.originX = frame.originX;
    rescaled.originY = frame.originY;
    RescaleZarnSymbol(symbol, shown, rescaled);
    ZarnFontSetParameters(font, fit, SHORT(RoundHalfAway(frame.scaleX)));
    // KeepStems adds to the existing stem lists, so old stems must go before the rebuild.
    ZarnSymbolClearHints(&symbol);
    ZarnSymbolRebuildHints(&symbol);
    return frame;
}

} // namespace corvane
