// Where a contour runs straight or turns a corner parallel to an axis, and where it touches its bounding
// box: each segment end that does makes an edge in the slot of the direction the contour travels there.
#include "corvane/outline/zarn_contour.h"
#include "corvane/outline/zarn_feedback.h"
#include "zarn/zarn_geometry.h"

#include <algorithm>
#include <cmath>

namespace {

using zarn::IntPoint;

enum Travel { kDown = 0, kRight = 1, kUp = 2, kLeft = 3, kNone = -1 };

constexpr double kCornerTurn = 0.3;

// Coordinates across and along the edges of a slot: vertical edges for slots 0 and 2.
LONG Across(const IntPoint& p, int slot) {
    return slot % 2 == 0 ? p.x : p.y;
}
LONG Along(const IntPoint& p, int slot) {
    return slot % 2 == 0 ? p.y : p.x;
}

ZarnEdge MakeEdge(ZarnSegment* owner, LONG kind, LONG start, LONG end, LONG position, LONG reference) {
    ZarnEdge edge{};
    edge.owner = owner;
    edge.kind = kind;
    edge.rangeStart = SHORT(start);
    edge.rangeEnd = SHORT(end);
    edge.position = SHORT(position);
    edge.reference = SHORT(reference);
    return edge;
}

// Stores an edge in an empty slot, or joins it to the slot's edge: the range widens, the kinds add up and
// the first edge's position and reference stay.
void MergeEdge(ZarnEdge& slot, const ZarnEdge& edge) {
    if (slot.owner == nullptr) {
        slot = edge;
        return;
    }
    slot.rangeStart = std::min(slot.rangeStart, edge.rangeStart);
    slot.rangeEnd = std::max(slot.rangeEnd, edge.rangeEnd);
    slot.kind |= edge.kind;
}

// The travel direction of a step, or kNone when its larger extent is below `minLength`.
int TravelOf(LONG dx, LONG dy, LONG minLength) {
    if (std::abs(dx) < std::abs(dy))
        return std::abs(dy) < minLength ? kNone : (dy >= 0 ? kUp : kDown);
    return std::abs(dx) < minLength ? kNone : (dx >= 0 ? kRight : kLeft);
}

// Edges where the end point lies on the contour's bounding box.
void AddExtremumEdges(ZarnSegment& s, const IntPoint& e, const ZarnRect& bounds, BYTE orientation,
                      SHORT extension) {
    struct Bound {
        bool touched;
        int slotIfCounterClockwise, slotIfClockwise;
    };
    const Bound bounds4[] = {{e.x == bounds.left, kDown, kUp},
                             {e.y == bounds.bottom, kRight, kLeft},
                             {e.x == bounds.right, kUp, kDown},
                             {e.y == bounds.top, kLeft, kRight}};
    for (const Bound& b : bounds4) {
        if (!b.touched)
            continue;
        const int slot = orientation == 1 ? b.slotIfCounterClockwise : b.slotIfClockwise;
        const LONG c = Along(e, slot);
        s.edgeSlots[slot] = MakeEdge(&s, kZarnExtremumEdge, c - extension, c + extension, Across(e, slot), c);
    }
}

// The range of a straight edge arriving from A at E and leaving towards C.
void StraightRange(int d, const IntPoint& a, const IntPoint& c, SHORT extension, LONG& start, LONG& end) {
    switch (d) {
    case kDown:
        start = c.y - extension, end = a.y + extension;
        break;
    case kRight:
        start = a.x - extension, end = c.x + extension;
        break;
    case kUp:
        start = a.y - extension, end = c.y + extension;
        break;
    default:
        start = c.x - extension, end = a.x + extension;
        break;
    }
}

// The range of a corner edge in a slot: far reaches back against the travel for an incoming edge and
// forward for an outgoing one.
void CornerRange(int slot, bool incoming, LONG at, const ZarnHintParameters& p, LONG& start, LONG& end) {
    const bool forwardIsUp = slot == kRight || slot == kUp;
    const bool farBelow = incoming == forwardIsUp;
    start = at - (farBelow ? p.cornerReachLong : p.cornerReachShort);
    end = at + (farBelow ? p.cornerReachShort : p.cornerReachLong);
}

ZarnEdge CornerEdge(ZarnSegment& s, int slot, bool incoming, const IntPoint& e, const ZarnHintParameters& p) {
    LONG start = 0, end = 0;
    CornerRange(slot, incoming, Along(e, slot), p, start, end);
    return MakeEdge(&s, kZarnStraightEdge, start, end, Across(e, slot), Along(e, slot));
}

// The side a U-turn leaves to, by the sign of its turn.
int UTurnSide(int d, double turn) {
    static constexpr int kRightTurn[4] = {kLeft, kDown, kRight, kUp};
    static constexpr int kLeftTurn[4] = {kRight, kUp, kLeft, kDown};
    return turn < 0 ? kRightTurn[d] : kLeftTurn[d];
}

void DetectSegmentEdges(ZarnSegment& s, const ZarnSegment& next, const ZarnRect& bounds, BYTE orientation,
                        const ZarnHintParameters& p) {
    for (ZarnEdge& slot : s.edgeSlots)
        slot = ZarnEdge{};
    const IntPoint e = zarn::Truncated(s.P3);
    AddExtremumEdges(s, e, bounds, orientation, p.edgeExtension);

    const IntPoint a = zarn::PointBefore(s);
    const IntPoint c = zarn::PointAfter(next);
    const int d = TravelOf(e.x - a.x, e.y - a.y, p.minEdgeLength);
    if (d == kNone)
        return;
    int o = TravelOf(c.x - e.x, c.y - e.y, p.minEdgeLength);

    if (std::fabs(s.turn) <= kCornerTurn) {
        const double along = std::abs(Along({e.x - a.x, e.y - a.y}, d));
        const double cross = std::abs(Across({e.x - a.x, e.y - a.y}, d));
        if (along < 1 || cross / along > p.slopeTolerance)
            return;
        LONG start = 0, end = 0;
        StraightRange(d, a, c, p.edgeExtension, start, end);
        MergeEdge(s.edgeSlots[d], MakeEdge(&s, kZarnStraightEdge, start, end, Across(e, d), Along(e, d)));
        return;
    }
    const ZarnEdge in = CornerEdge(s, d, true, e, p);
    MergeEdge(s.edgeSlots[d], in);
    if (o == kNone)
        return;
    if (o == (d + 2) % 4) {
        MergeEdge(s.edgeSlots[o], in);
        o = UTurnSide(d, s.turn);
    }
    MergeEdge(s.edgeSlots[o], CornerEdge(s, o, false, e, p));
}

} // namespace

void CZarnContour::DetectEdges(const ZarnHintParameters& parameters) {
    const SHORT n = segments_.GetSize();
    for (SHORT i = 0; i < n; ++i) {
        DetectSegmentEdges(segments_[i], segments_[SHORT((i + 1) % n)], bounds_, orientation_, parameters);
        corvane::GetZarnProgress().ProgressStageB();
    }
}
