// One closed outline of a Zarn symbol: a chain of straight and cubic segments in font units, made from a
// point contour by joining its key points with lines, quarter curves or fitted cubics; with the turn at
// each segment's end, its bounding box, its orientation, and per segment the edges it makes and the edges
// its points lie between.
#pragma once

#include "corvane/mfc/object.h"
#include "corvane/outline/bezier_fitter.h"
#include "corvane/outline/record_array.h"
#include "corvane/outline/zarn_records.h"

class CZarnSymbol;
class PntContour;

class CZarnSegmentArray : public CTypedRecordArray<ZarnSegment, 32> {};
class CZarnEdgeRefArray : public CTypedRecordArray<ZarnEdgeRef, 32> {};
class CZarnEdgeArray : public CTypedRecordArray<ZarnEdge, 8> {};

// The curve-fit values the font build was given.
struct ZarnFitParameters {
    double mode = 0;
    double intervalTolerance = 0;
    double distanceTolerance = 0;
    double errorLimit = 0;
};

// A segment of `type` from P0 to P3; a requested cubic whose handles make no curve becomes a line.
ZarnSegment MakeZarnSegment(LONG type, ZarnPoint p0, ZarnPoint p1, ZarnPoint p2, ZarnPoint p3);
// Stores the four points as they are; the type stays.
void SetSegmentPoints(ZarnSegment& segment, ZarnPoint p0, ZarnPoint p1, ZarnPoint p2, ZarnPoint p3);

// Where coordinate `c` (with `d` across) lies among the sorted edges of one axis.
ZarnEdgePair LocateEdge(const CZarnEdgeArray& edges, double c, double d);

class CZarnContour : public CObject, public ContourBuilder {
public:
    CZarnContour() = default;
    // Owner, bounds, orientation, working points and error code; both lists start empty.
    CZarnContour(const CZarnContour& other);
    CZarnContour& operator=(const CZarnContour&) = delete;

    // Converts the point contour into segments, then computes turns, bounds and orientation; 0, or
    // kZarnCannotAllocate when a segment cannot be stored.
    DWORD Init(CZarnSymbol* owner, const PntContour& points, const ZarnFitParameters& fit);
    // Appends a cubic from the current point, all coordinates rounded half away from zero.
    void AddCubic(const FitPoint& p1, const FitPoint& p2, const FitPoint& p3) override;
    // Appends a segment; false (and the error code set) when the list is at its limit.
    bool AddSegment(const ZarnSegment& segment);

    void ComputeTurns();
    void ComputeBounds();
    void ComputeOrientation();

    // Fills the four edge slots of every segment.
    void DetectEdges(const ZarnHintParameters& parameters);
    // One edge reference per segment against the symbol's two sorted edge lists; 0 or kZarnCannotAllocate.
    DWORD BuildEdgeReferences(const CZarnEdgeArray& verticalEdges, const CZarnEdgeArray& horizontalEdges);
    // The edge on which segment `index`'s end point lies along `axis` (0 x, 1 y), or -1.
    SHORT GetEdgeRef(SHORT index, int axis) const;

    CZarnSymbol* GetOwner() const { return owner_; }
    // An identity that no other contour of the process has had: a copy, too, gets its own.
    ULONGLONG GetId() const { return id_; }
    SHORT GetSegmentCount() const { return segments_.GetSize(); }
    ZarnSegment* GetSegment(SHORT index) const { return segments_.GetAt(index); }
    CZarnSegmentArray& GetSegments() { return segments_; }
    const CZarnSegmentArray& GetSegments() const { return segments_; }
    const CZarnEdgeRefArray& GetEdgeRefs() const { return edgeRefs_; }
    const ZarnRect& GetBounds() const { return bounds_; }
    // 1 counter-clockwise (y up), 0 clockwise; the symbol view's direction dialog may set it.
    BYTE GetOrientation() const { return orientation_; }
    void SetOrientation(BYTE orientation) { orientation_ = orientation; }
    DWORD GetLastError() const { return error_; }

private:
    void ConvertStretch(const PntContour& points, SHORT c, SHORT e, const ZarnPoint& previousKey,
                        LONG previousKind, const ZarnFitParameters& fit);

    static ULONGLONG NextId();

    ULONGLONG id_ = NextId();
    CZarnSymbol* owner_ = nullptr;
    CZarnSegmentArray segments_;
    // While Init converts: the segments made, stored in the list at its end, so that a long contour grows
    // the list once rather than once for every grow step.
    CRecordGatherer<ZarnSegment, 32>* converted_ = nullptr;
    CZarnEdgeRefArray edgeRefs_;
    ZarnRect bounds_{0, 0, 0, 0};
    BYTE orientation_ = 0;
    LONG pendingEnd_[2] = {0, 0};
    LONG current_[2] = {0, 0};
    DWORD error_ = 0;
};
