// A point contour joined into segments: straight lines between neighbouring key points, quarter curves
// between an extremum of one kind and one of the other, fitted cubics through runs of smooth points.
#include "corvane/outline/zarn_contour.h"

#include "corvane/outline/plane_geometry.h"
#include "corvane/outline/point_symbol.h"
#include "zarn/zarn_geometry.h"
#include "zarn/zarn_symbol_walk.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

namespace {

// The share of the distance between the ends, along each axis, that a quarter curve's handle
// covers. From (0, 0) at a vertical extremum to (100, 100) at a horizontal one, the handles are
// (0, 61) and (39, 100).
constexpr double kQuarterHandle = 0.61;

LONG Rounded(double v) {
    return LONG(RoundHalfAway(v));
}

ZarnPoint AsPoint(const LONG p[2]) {
    return {float(p[0]), float(p[1])};
}

// True when a stored tangent is a unit step along an axis.
bool UnitAxis(double x, double y, double tolerance) {
    return (std::fabs(x) < tolerance && std::fabs(std::fabs(y) - 1) < tolerance) ||
           (std::fabs(y) < tolerance && std::fabs(std::fabs(x) - 1) < tolerance);
}

bool FixedStart(const ContourPoint& p, double tolerance) {
    return p.kind == kHorizontalExtremum || p.kind == kVerticalExtremum ||
           (p.kind == kCornerPoint && UnitAxis(p.inX, p.inY, tolerance));
}

bool FixedEnd(const ContourPoint& p, double tolerance) {
    return p.kind == kHorizontalExtremum || p.kind == kVerticalExtremum ||
           (p.kind == kCornerPoint && UnitAxis(p.outX, p.outY, tolerance));
}

int Sign(double v) {
    return (v > 0) - (v < 0);
}

} // namespace

// The counter is shared by the whole process and atomic, so threads can't draw the same id. The
// first id is 1, which leaves 0 free to mean no contour.
ULONGLONG CZarnContour::NextId() {
    static std::atomic<ULONGLONG> last{0};
    return ++last;
}

// Neither segments_ nor converted_ is copied. A caller that needs the segments has to copy them
// itself, and converted_ points to a gatherer that lives only while Init runs.
CZarnContour::CZarnContour(const CZarnContour& other)
    : CObject(other), ContourBuilder(other), owner_(other.owner_), bounds_(other.bounds_),
      orientation_(other.orientation_), error_(other.error_) {
    pendingEnd_[0] = other.pendingEnd_[0];
    pendingEnd_[1] = other.pendingEnd_[1];
    current_[0] = other.current_[0];
    current_[1] = other.current_[1];
}

// The first failure stays in error_ and makes every later call fail until Init resets it. While
// Init converts points, segments go to its gatherer; at other times they are appended to segments_
// directly.
bool CZarnContour::AddSegment(const ZarnSegment& segment) {
    if (error_ != 0)
        return false;
    if (converted_ ? !converted_->Add(segment) : !zarn::Append(segments_, segment)) {
        error_ = kZarnCannotAllocate;
        return false;
    }
    return true;
}

// Receives the cubics of a fitted run. Each starts at current_, the rounded end of the segment
// before, so neighbours meet exactly despite rounding. A failed add is not reported here but
// remains in error_.
void CZarnContour::AddCubic(const FitPoint& p1, const FitPoint& p2, const FitPoint& p3) {
    const LONG end[2] = {Rounded(p3.x), Rounded(p3.y)};
    AddSegment(MakeZarnSegment(kZarnCubic, AsPoint(current_), {float(Rounded(p1.x)), float(Rounded(p1.y))},
                               {float(Rounded(p2.x)), float(Rounded(p2.y))}, AsPoint(end)));
    current_[0] = end[0];
    current_[1] = end[1];
}

// Splits the points at the key points and converts each stretch in turn, the end of one being the
// start of the next. Fewer than two points give no segments, and no stretch is made from the last
// point back to the first.
DWORD CZarnContour::Init(CZarnSymbol* owner, const PntContour& points, const ZarnFitParameters& fit) {
    owner_ = owner;
    error_ = 0;
    const CContourPointArray& q = points.GetPoints();
    const SHORT n = q.GetSize();
    pendingEnd_[0] = pendingEnd_[1] = 0;
    current_[0] = current_[1] = 0;
    if (n > 0) {
        current_[0] = Rounded(q[0].x);
        current_[1] = Rounded(q[0].y);
    }
    CRecordGatherer converted(segments_);
    converted.Gathered().reserve(std::size_t(std::max<SHORT>(n, 0))); // a segment joins two points or more
    {
        struct Gathering { // also when the fit throws
            CZarnContour& contour;
            ~Gathering() { contour.converted_ = nullptr; }
        } gathering{*this};
        converted_ = &converted;
        SHORT c = 0;
        while (c < n - 1 && error_ == 0) {
            SHORT e = SHORT(c + 1);
            // Smooth points are passed over until a key point or the last point, which ends the
            // stretch whatever its kind.
            while (q[e].kind == kSmoothPoint && e < n - 1)
                ++e;
            ConvertStretch(points, c, e, {q[c].x, q[c].y}, q[c].kind, fit);
            c = e;
        }
    }
    converted.Store();
    // The three passes read segments_, so they follow Store. Orientation comes last because it
    // uses the turns and the bounds.
    ComputeTurns();
    ComputeBounds();
    ComputeOrientation();
    return error_;
}

void CZarnContour::ConvertStretch(const PntContour& points, SHORT c, SHORT e, const ZarnPoint& key,
                                  LONG keyKind, const ZarnFitParameters& fit) {
    const CContourPointArray& q = points.GetPoints();
    const ContourPoint& end = q[e];
    // With no smooth points between the ends there is nothing to fit, so the segment follows from
    // the kinds of the two ends alone.
    if (e == c + 1) {
        pendingEnd_[0] = Rounded(end.x);
        pendingEnd_[1] = Rounded(end.y);
        const LONG x0 = current_[0], y0 = current_[1];
        const LONG x3 = pendingEnd_[0], y3 = pendingEnd_[1];
        const ZarnPoint p0 = AsPoint(current_);
        const ZarnPoint p3 = AsPoint(pendingEnd_);
        // A curve from a vertical extremum leaves along y and arrives along x; from a horizontal
        // extremum it is the other way round. Other pairs, such as two extrema of one kind, are
        // joined by a line.
        if (end.kind == kHorizontalExtremum && keyKind == kVerticalExtremum)
            AddSegment(MakeZarnSegment(kZarnCubic, p0,
                                       {float(x0), float(y0 + Rounded(kQuarterHandle * (y3 - y0)))},
                                       {float(x3 - Rounded(kQuarterHandle * (x3 - x0))), float(y3)}, p3));
        else if (end.kind == kVerticalExtremum && keyKind == kHorizontalExtremum)
            AddSegment(MakeZarnSegment(kZarnCubic, p0,
                                       {float(x0 + Rounded(kQuarterHandle * (x3 - x0))), float(y0)},
                                       {float(x3), float(y3 - Rounded(kQuarterHandle * (y3 - y0)))}, p3));
        else
            AddSegment(MakeZarnSegment(kZarnLine, p0, p0, p3, p3));
        current_[0] = pendingEnd_[0];
        current_[1] = pendingEnd_[1];
        return;
    }
    const ContourPoint& k = q[c];
    CBezierFitter fitter;
    const FitPoint p0{key.x, key.y};
    const FitPoint p3{end.x, end.y};
    // The handles start one tangent step inside the run: forward from the start along its outgoing
    // tangent, back from the end against its incoming one.
    fitter.Init(p0, {p0.x + k.outX, p0.y + k.outY}, {p3.x - end.inX, p3.y - end.inY}, p3);
    const bool startFixed = FixedStart(k, fit.intervalTolerance);
    const bool endFixed = FixedEnd(end, fit.intervalTolerance);
    if (!startFixed)
        fitter.SetStartWindow(k.outX, k.outY);
    if (!endFixed)
        fitter.SetEndWindow(-end.inX, -end.inY);
    // The run includes both key points, hence the extra one: c = 2 and e = 5 give four points.
    CFitPointArray run(SHORT(e - c + 1));
    for (SHORT i = c; i <= e; ++i)
        run.Add({q[i].x, q[i].y});
    const FitTolerances tolerances{fit.intervalTolerance, fit.distanceTolerance, fit.errorLimit};
    FitBezierRun(fitter, *this, tolerances, run, startFixed, endFixed);
}

// Stores at each segment the signed angle between the directions into and out of its end point,
// the last segment being followed by the first. The result is kept within half a turn: from 170 to
// -170 degrees the difference is -340, which becomes 20. Where either neighbouring point coincides
// with the end, the turn is 0.
void CZarnContour::ComputeTurns() {
    const SHORT n = segments_.GetSize();
    for (SHORT i = 0; i < n; ++i) {
        ZarnSegment& s = segments_[i];
        const ZarnSegment& next = segments_[SHORT((i + 1) % n)];
        const zarn::IntPoint a = zarn::PointBefore(s);
        const zarn::IntPoint b = zarn::Truncated(s.P3);
        const zarn::IntPoint c = zarn::PointAfter(next);
        constexpr double kShortest = 1e-8;
        if (std::hypot(b.x - a.x, b.y - a.y) < kShortest || std::hypot(c.x - b.x, c.y - b.y) < kShortest) {
            s.turn = 0;
            continue;
        }
        // The offset of 100 is part of the stored turns' rounding; keep it so rebuilt hints match.
        double turn = (std::atan2(c.y - b.y, c.x - b.x) + 100) - (std::atan2(b.y - a.y, b.x - a.x) + 100);
        if (turn < -std::numbers::pi)
            turn += 2 * std::numbers::pi;
        else if (turn > std::numbers::pi)
            turn -= 2 * std::numbers::pi;
        s.turn = turn;
    }
}

// Only the segments' end points count, truncated to integers, so a curve that bulges past its ends
// can reach outside the bounds. Without segments bounds_ keeps its previous value.
void CZarnContour::ComputeBounds() {
    const SHORT n = segments_.GetSize();
    for (SHORT i = 0; i < n; ++i) {
        const zarn::IntPoint e = zarn::Truncated(segments_[i].P3);
        if (i == 0) {
            bounds_ = {e.x, e.y, e.x, e.y};
            continue;
        }
        bounds_.left = std::min(bounds_.left, e.x);
        bounds_.right = std::max(bounds_.right, e.x);
        bounds_.bottom = std::min(bounds_.bottom, e.y);
        bounds_.top = std::max(bounds_.top, e.y);
    }
}

// End points lying on the bounds vote with the sign of their turn, once for each side they touch.
// The square (0, 0), (10, 0), (10, 10), (0, 10) turns left at four corners, each on two sides, so
// the sum is 8 and the orientation 1; the reverse order gives -8 and 0. A zero sum, as with no
// segments, gives 1.
void CZarnContour::ComputeOrientation() {
    const SHORT n = segments_.GetSize();
    int sum = 0;
    for (SHORT i = 0; i < n; ++i) {
        const ZarnSegment& s = segments_[i];
        const zarn::IntPoint a = zarn::PointBefore(s);
        const zarn::IntPoint e = zarn::Truncated(s.P3);
        const zarn::IntPoint c = zarn::PointAfter(segments_[SHORT((i + 1) % n)]);
        // An almost straight point has no reliable turn sign, so it votes by the direction of
        // travel along the side. Going down the left side gives 2, the same sign as a left turn.
        const bool turns = std::fabs(s.turn) >= 0.001;
        const int turnSign = s.turn >= 0 ? 1 : -1;
        // The comparison is exact, which works because bounds_ was built from the same truncated
        // end points.
        if (e.x == bounds_.left)
            sum += turns ? turnSign : Sign(a.y - e.y) + Sign(e.y - c.y);
        if (e.y == bounds_.bottom)
            sum += turns ? turnSign : Sign(c.x - e.x) - Sign(a.x - e.x);
        if (e.x == bounds_.right)
            sum += turns ? turnSign : Sign(c.y - e.y) - Sign(a.y - e.y);
        if (e.y == bounds_.top)
            sum += turns ? turnSign : Sign(a.x - e.x) - Sign(c.x - e.x);
    }
    orientation_ = sum >= 0 ? 1 : 0;
}
