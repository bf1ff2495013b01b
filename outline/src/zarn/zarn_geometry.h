// The integer points that the edge, turn and orientation rules read from segments.
#pragma once

#include "corvane/outline/zarn_records.h"

#include <cmath>

namespace zarn {

struct IntPoint {
    LONG x, y;
};

// A point with both coordinates truncated toward zero.
inline IntPoint Truncated(const ZarnPoint& p) {
    return {LONG(std::trunc(p.x)), LONG(std::trunc(p.y))};
}
// The point from which a segment arrives at its end: its second handle, or its start for a line.
inline IntPoint PointBefore(const ZarnSegment& s) {
    return Truncated(s.type == kZarnLine ? s.P0 : s.P2);
}
// The point towards which the next segment leaves its start: its first handle, or its end for a line.
inline IntPoint PointAfter(const ZarnSegment& next) {
    return Truncated(next.type == kZarnLine ? next.P3 : next.P1);
}

} // namespace zarn
