// Key points of traced outlines as contours in font units.
#include "corvane/outline/point_symbol.h"

#include "corvane/outline/plane_geometry.h"

#include <cmath>

IMPLEMENT_DYNAMIC(PntContour, CObject)

namespace {

constexpr double kTangentUnit = 10000;

// The unit vector from (x0, y0) to (x1, y1) times 10000; (0, 0) for a zero-length difference.
void UnitTangent(double x0, double y0, double x1, double y1, SHORT& tx, SHORT& ty) {
    const double length = PointDistance(x0, y0, x1, y1);
    if (length == 0) {
        tx = ty = 0;
        return;
    }
    // Each component lies within -10000 and 10000, so it fits a SHORT: a step of (3, 4) has length
    // 5 and gives (6000, 8000).
    tx = SHORT(RoundHalfAway((x1 - x0) / length * kTangentUnit));
    ty = SHORT(RoundHalfAway((y1 - y0) / length * kTangentUnit));
}

// A smooth point takes the direction from neighbour to neighbour, so both its tangents agree.
// Extrema lie flat on an axis, and the neighbours only choose the sign, negative when their
// coordinates are equal. Other kinds get separate tangents along the two adjoining chords.
void SetTangents(ContourPoint& point, const ContourPoint& before, const ContourPoint& after) {
    switch (point.kind) {
    case kSmoothPoint:
        UnitTangent(before.x, before.y, after.x, after.y, point.inX, point.inY);
        point.outX = point.inX;
        point.outY = point.inY;
        break;
    case kHorizontalExtremum:
        point.inX = point.outX = SHORT(after.x > before.x ? kTangentUnit : -kTangentUnit);
        point.inY = point.outY = 0;
        break;
    case kVerticalExtremum:
        point.inX = point.outX = 0;
        point.inY = point.outY = SHORT(after.y > before.y ? kTangentUnit : -kTangentUnit);
        break;
    default:
        UnitTangent(before.x, before.y, point.x, point.y, point.inX, point.inY);
        UnitTangent(point.x, point.y, after.x, after.y, point.outX, point.outY);
        break;
    }
}

} // namespace

bool PntContour::AddPoint(const ContourPoint& point) {
    const SHORT before = points_.GetSize();
    points_.Add(point);
    return points_.GetSize() != before;
}

DWORD PntContour::BuildFromOutline(const CTracedOutline& outline, double scaleX, double scaleY,
                                   double originX, double originY) {
    const COutlineRunArray& runs = outline.GetRuns();
    // Gathered first, so that the point array grows once.
    CRecordGatherer keyPoints(points_);
    for (SHORT i = 0; i < runs.GetSize(); ++i) {
        if (runs[i].keyKind == kNoKeyPoint)
            continue;
        double x = 0;
        double y = 0;
        CTracedOutline::KeyPoint(runs[i], x, y);
        ContourPoint point{};
        point.x = float((x - originX) * scaleX);
        point.y = float((y - originY) * scaleY);
        point.kind = runs[i].keyKind;
        if (!keyPoints.Add(point)) {
            keyPoints.Store();
            return kTraceNoMemory;
        }
    }
    keyPoints.Store();
    const SHORT count = points_.GetSize();
    if (count == 0)
        return 0;
    // The neighbours wrap round: with four points, point 0 has point 3 before it. This must
    // precede the closing copy below, or the first point would have its own duplicate as its
    // predecessor.
    for (SHORT i = 0; i < count; ++i)
        SetTangents(points_[i], points_[SHORT((i + count - 1) % count)], points_[SHORT((i + 1) % count)]);

    // Rotation moves the first point that is not smooth to the front, so kinds smooth, smooth,
    // extremum rotate by 2. A contour of smooth points alone keeps its start.
    SHORT firstKey = 0;
    while (firstKey < count && points_[firstKey].kind == kSmoothPoint)
        ++firstKey;
    if (firstKey < count)
        points_.RotateLeft(firstKey);
    // The start is repeated at the end with its tangents, closing the contour, so a filled contour
    // holds one point more than its key points.
    return AddPoint(points_[0]) ? 0 : kTraceNoMemory;
}

PntSymbol::~PntSymbol() {
    for (INT_PTR i = 0; i < contours_.GetSize(); ++i)
        delete contours_[i];
}

DWORD PntSymbol::BuildFromOutlines(const CTracedOutlineSet& outlines, double scaleX, double scaleY,
                                   double originX, double originY) {
    for (INT_PTR i = 0; i < outlines.GetCount(); ++i) {
        auto* contour = new PntContour;
        // The contour joins the array before it is built, so the destructor also frees one whose
        // building fails.
        contours_.Add(contour);
        if (const DWORD result =
                contour->BuildFromOutline(*outlines.GetOutline(i), scaleX, scaleY, originX, originY)) {
            error_ = result;
            return result;
        }
    }
    return 0;
}

void CPntSymbolSet::ReplaceSymbols(PntSymbol* symbol) {
    symbols_.clear();
    symbols_.emplace_back(symbol);
}
