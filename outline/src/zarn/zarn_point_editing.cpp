// Finding the segment and the point under the mouse in the symbol view, and moving a single point.
#include "corvane/outline/plane_geometry.h"
#include "corvane/outline/zarn_font.h"

#include <algorithm>
#include <cstdint>

namespace {

// Nearer than this many client pixels on both axes, a point is under the mouse.
constexpr LONG kHitRadius = 5;

LONG SquaredDistance(POINT a, LONG x, LONG y) {
    const LONG dx = a.x - x, dy = a.y - y;
    return dx * dx + dy * dy;
}

// The point is in client pixels. Numbers 1 and 2 stand for the ends P0 and P3, 3 and 4 for the
// handles P1 and P2, as ZarnSegmentSetPoint reads them.
struct Nearest {
    POINT point;
    int number;
};

Nearest NearestPoint(const ZarnSegment& segment, const ZarnViewMapping& m, LONG x, LONG y) {
    // The ends come first so that a count of 2 limits a line to them. The comparison below is
    // strict, so a tie keeps the earlier entry: with P1 lying on P0 the answer is number 1, not 3.
    const std::pair<const ZarnPoint*, int> candidates[] = {
        {&segment.P0, 1}, {&segment.P3, 2}, {&segment.P1, 3}, {&segment.P2, 4}};
    const int count = segment.type == kZarnCubic ? 4 : 2;
    Nearest best{ZarnViewPoint(m, *candidates[0].first), 1};
    double bestDistance = PointDistance(best.point.x, best.point.y, x, y);
    for (int i = 1; i < count; ++i) {
        const POINT p = ZarnViewPoint(m, *candidates[i].first);
        const double distance = PointDistance(p.x, p.y, x, y);
        if (distance < bestDistance) {
            best = {p, candidates[i].second};
            bestDistance = distance;
        }
    }
    return best;
}

// The test is a square, not a circle: offsets of 4 and 4 pixels hit, while 5 and 0 miss.
bool HasPointNear(const ZarnSegment& segment, const ZarnViewMapping& m, LONG x, LONG y) {
    for (const ZarnPoint* p : {&segment.P0, &segment.P1, &segment.P2, &segment.P3}) {
        const POINT v = ZarnViewPoint(m, *p);
        if (std::abs(v.x - x) < kHitRadius && std::abs(v.y - y) < kHitRadius)
            return true;
    }
    return false;
}

ZarnSegment* ContourHitTest(const CZarnContour& contour, const ZarnViewMapping& m, LONG x, LONG y) {
    ZarnSegment* result = nullptr;
    LONG resultDistance = 0;
    for (SHORT i = 0; i < contour.GetSegmentCount(); ++i) {
        ZarnSegment* segment = contour.GetSegment(i);
        if (!HasPointNear(*segment, m, x, y))
            continue;
        const LONG distance = SquaredDistance(NearestPoint(*segment, m, x, y).point, x, y);
        // An equal distance goes to the later segment. Where one segment's P3 is the next one's
        // P0, a click there therefore yields the next one, or the first if the contour closes at
        // its P0 and the closing segment is not later in order.
        if (!result || distance <= resultDistance) {
            result = segment;
            resultDistance = distance;
        }
    }
    return result;
}

} // namespace

extern "C" {

// The first contour with a hit ends the search, even if a later contour has a nearer point. The
// result points into the symbol and is null when no point is within reach.
ZarnSegment* ZarnSymbolHitTest(const CZarnSymbol* symbol, const ZarnViewMapping* mapping, LONG x, LONG y) {
    for (INT_PTR c = 0; c < symbol->GetContourCount(); ++c)
        if (ZarnSegment* found = ContourHitTest(*symbol->GetContour(c), *mapping, x, y))
            return found;
    return nullptr;
}

// No hit radius applies here, so some point is reported however far the mouse is. Both outputs are
// written unconditionally.
void ZarnSegmentNearestPoint(const ZarnSegment* segment, const ZarnViewMapping* mapping, LONG x, LONG y,
                             POINT* point, int* number) {
    const Nearest nearest = NearestPoint(*segment, *mapping, x, y);
    *point = nearest.point;
    *number = nearest.number;
}

// Numbers 0 and 1 both move P0, and an unknown number changes nothing. Neighbouring segments and
// stored bounds are left as they were.
void ZarnSegmentSetPoint(ZarnSegment* segment, int number, float x, float y) {
    const ZarnPoint p{x, y};
    switch (number) {
    case 0:
    case 1:
        segment->P0 = p;
        break;
    case 2:
        segment->P3 = p;
        break;
    case 3:
        segment->P1 = p;
        return;
    case 4:
        segment->P2 = p;
        return;
    default:
        return;
    }
    // Only a moved end gets here. A line keeps its handles on its ends, as MakeZarnSegment stores
    // them: moving P3 to (10, 5) puts P2 there too.
    if (segment->type == kZarnLine) {
        segment->P1 = segment->P0;
        segment->P2 = segment->P3;
    }
}

} // extern "C"
