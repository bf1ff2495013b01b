// A Zarn symbol flattened into one polygon per contour.
#include "corvane/outline/zarn_polygons.h"

#include "corvane/outline/zarn_view_mapping.h"

#include <algorithm>

namespace {

// Maps every segment's four points through the caller's function and appends the flattened samples
// to one shared point list, contour after contour. Each kept contour adds its point count, so a
// polygon starts where the counts before it end. The extent only ever grows, and nothing is
// cleared first, so the caller supplies the starting state.
void Widen(RECT& extent, POINT p) {
    extent.left = std::min(extent.left, p.x);
    extent.top = std::min(extent.top, p.y);
    extent.right = std::max(extent.right, p.x);
    extent.bottom = std::max(extent.bottom, p.y);
}

} // namespace

bool FlattenZarnSymbol(const CZarnSymbol& symbol, const std::function<POINT(const ZarnPoint&)>& map,
                       double separation, double divisor, size_t limit, ZarnPolygons& out) {
    for (INT_PTR c = 0; c < symbol.GetContourCount(); ++c) {
        const CZarnContour& contour = *symbol.GetContour(c);
        const size_t first = out.points.size();
        for (SHORT s = 0; s < contour.GetSegmentCount(); ++s) {
            const ZarnSegment& segment = *contour.GetSegment(s);
            const POINT p[4] = {map(segment.P0), map(segment.P1), map(segment.P2), map(segment.P3)};
            const bool curve = segment.type == kZarnCubic;
            // Reaching the limit stops the work. The unfinished contour's points then have no
            // count, so the output is not usable after false.
            const bool complete =
                FlattenZarnSegment(p, curve, separation, divisor, out.points, [&](POINT sample) {
                    Widen(out.extent, sample);
                    return out.points.size() < limit;
                });
            if (!complete)
                return false;
            if (!curve)
                Widen(out.extent, p[0]);
            Widen(out.extent, p[3]);
        }
        const size_t count = out.points.size() - first;
        // Fewer than three points enclose no area. Cutting the list back keeps points and counts
        // in step, though the extent keeps what this contour added.
        if (count < 3)
            out.points.resize(first);
        else
            out.counts.push_back(INT(count));
    }
    return true;
}
