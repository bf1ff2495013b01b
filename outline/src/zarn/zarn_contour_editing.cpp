// The symbol view's segment and contour edits, and the hit tests that choose what they apply to.
#include "corvane/outline/zarn_contour_editing.h"

#include "corvane/outline/plane_geometry.h"

#include <cmath>
#include <limits>

namespace {

// Closer than this many pixels to a curve's samples, the curve is under the mouse.
constexpr double kCurveReach = 10;
// Closer than this to a segment's end, the junction there is under the mouse.
constexpr double kJunctionReach = 5;
// A new contour's radius and handle length, in bitmap pixels.
constexpr double kNewContourRadius = 10;
constexpr double kNewContourHandle = 5;

// The segment's points in client pixels; a line's handles are taken on its ends.
void ClientPoints(const ZarnSegment& s, const ZarnViewMapping& m, POINT (&out)[4]) {
    const bool curve = s.type == kZarnCubic;
    out[0] = ZarnViewPoint(m, s.P0);
    out[1] = ZarnViewPoint(m, curve ? s.P1 : s.P0);
    out[2] = ZarnViewPoint(m, curve ? s.P2 : s.P3);
    out[3] = ZarnViewPoint(m, s.P3);
}

double Distance(POINT a, LONG x, LONG y) {
    return PointDistance(a.x, a.y, x, y);
}

ZarnViewMapping Unscrolled(ZarnViewMapping m) {
    m.scrollX = 0;
    m.scrollY = 0;
    return m;
}

// `p` turned about `centre` to the angle `angle`, keeping its distance, rounded to whole pixels.
POINT AtAngle(POINT centre, POINT p, double angle) {
    const double length = PointDistance(centre.x, centre.y, p.x, p.y);
    return {LONG(RoundHalfAway(centre.x + length * std::cos(angle))),
            LONG(RoundHalfAway(centre.y + length * std::sin(angle)))};
}

double AngleOf(POINT centre, POINT p) {
    return PointAngle(centre.x, centre.y, p.x, p.y);
}

// Turns `dragged` towards `to` about the junction and `other` with it, keeping the angle between them.
void TurnHandles(POINT junction, POINT& dragged, POINT& other, POINT to, float& angleOffset) {
    if (angleOffset == 0)
        angleOffset = float(AngleOf(junction, other) - AngleOf(junction, dragged));
    dragged = AtAngle(junction, dragged, AngleOf(junction, to));
    other = AtAngle(junction, other, AngleOf(junction, dragged) + angleOffset);
}

} // namespace

ZarnSegmentPlace ZarnCurveHitTest(const CZarnSymbol& symbol, const ZarnViewMapping& m, LONG x, LONG y) {
    for (INT_PTR c = 0; c < symbol.GetContourCount(); ++c) {
        const CZarnContour& contour = *symbol.GetContour(c);
        for (SHORT s = 0; s < contour.GetSegmentCount(); ++s) {
            POINT p[4];
            ClientPoints(*contour.GetSegment(s), m, p);
            for (int i = 0; i <= 100; ++i)
                if (Distance(ZarnCurvePoint(p, i / 100.0), x, y) < kCurveReach)
                    return {c, s};
        }
    }
    return {};
}

ZarnSegmentPlace ZarnJunctionHitTest(const CZarnSymbol& symbol, const ZarnViewMapping& m, LONG x, LONG y) {
    ZarnSegmentPlace found;
    double nearest = kJunctionReach;
    for (INT_PTR c = 0; c < symbol.GetContourCount(); ++c) {
        const CZarnContour& contour = *symbol.GetContour(c);
        for (SHORT s = 0; s < contour.GetSegmentCount(); ++s) {
            const double distance = Distance(ZarnViewPoint(m, contour.GetSegment(s)->P3), x, y);
            if (distance < nearest) {
                nearest = distance;
                found = {c, s};
            }
        }
    }
    return found;
}

void ToggleZarnSegmentType(ZarnSegment& segment) {
    segment.type = segment.type == kZarnCubic ? kZarnLine : kZarnCubic;
}

SHORT DeleteZarnSegment(CZarnContour& contour, SHORT index) {
    CZarnSegmentArray& segments = contour.GetSegments();
    const SHORT count = segments.GetSize();
    ZarnSegment& next = segments[SHORT((index + 1) % count)];
    next.P0 = segments[index].P0;
    // A line's handles lie on its ends; left behind, the old start would show as a handle once the line
    // is made a curve.
    if (next.type == kZarnLine)
        next.P1 = next.P0;
    segments.RemoveAt(index, 1);
    return index < segments.GetSize() ? index : 0;
}

void SplitZarnSegment(CZarnContour& contour, SHORT index, ZarnPoint at) {
    CZarnSegmentArray& segments = contour.GetSegments();
    const ZarnPoint nextStart = segments[SHORT((index + 1) % segments.GetSize())].P0;
    ZarnSegment& current = segments[index];
    current.P2 = at;
    current.P3 = at;
    const ZarnSegment added = MakeZarnSegment(current.type, at, at, nextStart, nextStart);
    segments.InsertAt(SHORT(index + 1), added);
}

std::unique_ptr<CZarnContour> ReversedZarnContour(const CZarnContour& contour) {
    auto reversed = std::make_unique<CZarnContour>();
    for (SHORT s = SHORT(contour.GetSegmentCount() - 1); s >= 0; --s) {
        ZarnSegment segment = *contour.GetSegment(s);
        SetSegmentPoints(segment, segment.P3, segment.P2, segment.P1, segment.P0);
        reversed->AddSegment(segment);
    }
    return reversed;
}

std::unique_ptr<CZarnContour> NewZarnContour(const ZarnViewMapping& m, LONG x, LONG y) {
    const double r = kNewContourRadius * m.zoom, h = kNewContourHandle * m.zoom;
    const auto at = [&](double dx, double dy) { return ZarnSymbolPoint(m, x + dx, y + dy); };
    // Each quarter from one axis point to the next, its handles half a radius along the tangents.
    const double quarters[4][8] = {
        {-r, 0, -r, -h, -h, -r, 0, -r},
        {0, -r, h, -r, r, -h, r, 0},
        {r, 0, r, h, h, r, 0, r},
        {0, r, -h, r, -r, h, -r, 0},
    };
    auto contour = std::make_unique<CZarnContour>();
    for (const auto& q : quarters)
        contour->AddSegment(
            MakeZarnSegment(kZarnCubic, at(q[0], q[1]), at(q[2], q[3]), at(q[4], q[5]), at(q[6], q[7])));
    contour->SetOrientation(1);
    return contour;
}

bool MoveZarnContour(CZarnContour& contour, const ZarnViewMapping& mapping, LONG dx, LONG dy,
                     SIZE imageSize) {
    const ZarnViewMapping m = Unscrolled(mapping);
    for (SHORT s = 0; s < contour.GetSegmentCount(); ++s) {
        const POINT end = ZarnViewPoint(m, contour.GetSegment(s)->P3);
        if (end.x + dx < 0 || end.x + dx > imageSize.cx || end.y + dy < 0 || end.y + dy > imageSize.cy)
            return false;
    }
    const auto moved = [&](const ZarnPoint& p) {
        const POINT pixel = ZarnViewPoint(m, p);
        return ZarnSymbolPoint(m, pixel.x + dx, pixel.y + dy);
    };
    for (SHORT s = 0; s < contour.GetSegmentCount(); ++s) {
        ZarnSegment& segment = *contour.GetSegment(s);
        SetSegmentPoints(segment, moved(segment.P0), moved(segment.P1), moved(segment.P2), moved(segment.P3));
    }
    return true;
}

std::vector<POINT> ZarnContourRegionPoints(const CZarnContour& contour, const ZarnViewMapping& m,
                                           size_t limit, bool* truncated) {
    std::vector<POINT> points;
    *truncated = false;
    for (SHORT s = 0; s < contour.GetSegmentCount(); ++s) {
        POINT p[4];
        ClientPoints(*contour.GetSegment(s), m, p);
        for (double t : {0.0, 0.25, 0.5, 0.75}) {
            if (points.size() == limit) {
                *truncated = true;
                return points;
            }
            points.push_back(ZarnCurvePoint(p, t));
        }
    }
    return points;
}

void DragZarnJunction(ZarnJunction& j, int part, POINT to, bool ctrl, float& angleOffset) {
    switch (part) {
    case kJunctionPoint: {
        const LONG dx = to.x - j.junction.x, dy = to.y - j.junction.y;
        j.junction = to;
        if (!ctrl) {
            j.incoming = {j.incoming.x + dx, j.incoming.y + dy};
            j.outgoing = {j.outgoing.x + dx, j.outgoing.y + dy};
        }
        break;
    }
    case kOutgoingHandle:
    case kIncomingHandle: {
        // The handle dragged and the one that turns with it.
        const bool outgoing = part == kOutgoingHandle;
        POINT& dragged = outgoing ? j.outgoing : j.incoming;
        POINT& other = outgoing ? j.incoming : j.outgoing;
        if (ctrl)
            dragged = to;
        else
            TurnHandles(j.junction, dragged, other, to, angleOffset);
        break;
    }
    default:
        break;
    }
}
