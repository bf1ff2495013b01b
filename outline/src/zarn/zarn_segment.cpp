// Segment records: a requested cubic whose handles make no visible curve is stored as a line.
#include "corvane/outline/zarn_contour.h"

#include <cmath>

namespace {

bool SamePoint(const ZarnPoint& a, const ZarnPoint& b) {
    return a.x == b.x && a.y == b.y;
}

// True when the handles lie on the chord's ends, on one vertical or horizontal line with them, or together
// only one unit off their ends.
bool MakesNoCurve(const ZarnPoint& p0, const ZarnPoint& p1, const ZarnPoint& p2, const ZarnPoint& p3) {
    if (SamePoint(p1, p3) || SamePoint(p2, p0))
        return true;
    if ((p1.x == p0.x && p2.x == p0.x && p3.x == p0.x) || (p1.y == p0.y && p2.y == p0.y && p3.y == p0.y))
        return true;
    const auto t = [](float v) { return std::trunc(double(v)); };
    const double offsets = std::fabs(t(p3.x) - t(p2.x)) + std::fabs(t(p3.y) - t(p2.y)) +
                           std::fabs(t(p0.x) - t(p1.x)) + std::fabs(t(p0.y) - t(p1.y));
    return offsets == 1;
}

} // namespace

ZarnSegment MakeZarnSegment(LONG type, ZarnPoint p0, ZarnPoint p1, ZarnPoint p2, ZarnPoint p3) {
    ZarnSegment segment{};
    segment.type = type;
    if (type == kZarnCubic && MakesNoCurve(p0, p1, p2, p3))
        segment.type = kZarnLine;
    if (segment.type == kZarnLine) {
        p1 = p0;
        p2 = p3;
    }
    SetSegmentPoints(segment, p0, p1, p2, p3);
    return segment;
}

void SetSegmentPoints(ZarnSegment& segment, ZarnPoint p0, ZarnPoint p1, ZarnPoint p2, ZarnPoint p3) {
    segment.P0 = p0;
    segment.P1 = p1;
    segment.P2 = p2;
    segment.P3 = p3;
}
