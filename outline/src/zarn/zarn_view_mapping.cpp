// The symbol view's mapping between symbol units and client pixels, its curve samples and polygons.
#include "corvane/outline/zarn_view_mapping.h"

#include "corvane/outline/plane_geometry.h"

#include <algorithm>
#include <cstdint>

namespace {

// With value 50, scale 2, origin 10, zoom 2 and scroll 5 this gives 2 * (25 + 10) - 5 = 65. The
// clamp keeps the cast to 32 bits defined; the 16-bit cut then wraps, so 40000 becomes -25536.
// Scroll is subtracted after the cut and does not wrap.
LONG ViewCoordinate(double value, double scale, SHORT origin, float zoom, LONG scroll) {
    const double rounded = RoundHalfAway(double(zoom) * (value / scale + origin));
    // Cut to 16 bits as the view's coordinates are.
    return LONG(int16_t(int32_t(std::clamp(rounded, -2147483648.0, 2147483647.0)))) - scroll;
}

} // namespace

POINT ZarnViewPoint(const ZarnViewMapping& m, const ZarnPoint& p) {
    return {ViewCoordinate(p.x, m.scaleX, m.originX, m.zoom, m.scrollX),
            ViewCoordinate(p.y, m.scaleY, m.originY, m.zoom, m.scrollY)};
}

// Undoes ViewCoordinate's steps in reverse: with the same numbers, pixel 65 gives ((65 + 5) / 2 -
// 10) * 2 = 50. What rounding took away is not recovered.
ZarnPoint ZarnSymbolPoint(const ZarnViewMapping& m, double x, double y) {
    return {float(((x + m.scrollX) / m.zoom - m.originX) * m.scaleX),
            float(((y + m.scrollY) / m.zoom - m.originY) * m.scaleY)};
}

POINT ZarnCurvePoint(const POINT (&p)[4], double t) {
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {LONG(a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x),
            LONG(a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y)};
}

bool FlattenZarnSegment(const POINT (&p)[4], bool curve, double separation, double divisor,
                        std::vector<POINT>& out, const std::function<bool(POINT)>& keptSample) {
    out.push_back(p[0]);
    if (curve) {
        POINT last = p[0];
        for (int i = 0; i < 100; ++i) {
            const POINT sample = ZarnCurvePoint(p, i / 100.0);
            // Distance is measured from the last kept sample, not the previous one, so short steps
            // add up until one is kept.
            if (PointDistance(sample.x, sample.y, last.x, last.y) / divisor <= separation)
                continue;
            out.push_back(sample);
            last = sample;
            // On a refusal `out` keeps the points so far but lacks p[3].
            if (!keptSample(sample))
                return false;
        }
    }
    out.push_back(p[3]);
    return true;
}
