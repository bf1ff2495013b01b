// Closed outlines traced along the cracks between ink and background pixels of a 1-bit image, each a list
// of axis-parallel runs that carry one key point (smooth point, extremum or corner) at sub-pixel position.
#pragma once

#include "corvane/base/types.h"
#include "corvane/mfc/ob_array.h"
#include "corvane/outline/path_parameters.h"
#include "corvane/outline/record_array.h"
#include "corvane/outline/trace_bitmap.h"
#include "corvane/outline/vectorize_progress.h"

namespace corvane {
class InkGrid;
class TraceMarks;
} // namespace corvane

// Directions of travel; a left turn adds 1 (modulo 4).
enum RunDirection : BYTE { kEast = 0, kNorth = 1, kWest = 2, kSouth = 3 };

// Key point kinds.
enum KeyPointKind : BYTE {
    kNoKeyPoint = 0,
    kSmoothPoint = 1,
    kHorizontalExtremum = 2, // horizontal tangent
    kVerticalExtremum = 3,   // vertical tangent
    kCornerPoint = 4,
};

// Results of a trace. An outline with more runs than a run array holds also gives kTraceNoMemory.
inline constexpr DWORD kTraceOk = 0;
inline constexpr DWORD kTraceNoMemory = 6;
inline constexpr DWORD kTraceEmpty = 10;

// Lattice coordinates: x counts column edges from the left, y row edges from the top.
struct TraceRect {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct OutlineRun {
    LONG x0, y0; // start point
    LONG x1, y1; // end point
    WORD length; // unit steps from start to end
    BYTE direction;
    BYTE runClass;
    BYTE keyKind;
    LONG position; // key point's distance from the start along the run, in 1/64 pixel
    LONG offset;   // key point's distance to the right of the run (the background side), in 1/64 pixel
};

class COutlineRunArray : public CTypedRecordArray<OutlineRun, 32> {};

// One closed outline, ink on the left of its runs: outer boundaries run counter-clockwise on the screen,
// boundaries of holes clockwise.
class CTracedOutline : public CObject {
    DECLARE_DYNAMIC(CTracedOutline)
public:
    const TraceRect& GetBounds() const { return bounds_; }
    COutlineRunArray& GetRuns() { return runs_; }
    const COutlineRunArray& GetRuns() const { return runs_; }
    // The smallest rectangle holding the end points of all runs.
    void RecomputeBounds();

    // Walks the boundary from the ink/background transition left of pixel (x, y); kTraceNoMemory when the
    // outline has more runs than its run array holds.
    DWORD TraceBoundary(const corvane::InkGrid& ink, int y, int x);
    // Gives each run a class from its length and its neighbours' lengths and directions.
    void ClassifyRuns(const corvane::PathParameters& parameters);
    // Places each run's key point from its class.
    void PlaceRunPoints();

    // The key point of a run in pixel coordinates.
    static void KeyPoint(const OutlineRun& run, double& x, double& y);

private:
    COutlineRunArray runs_;
    TraceRect bounds_{};
};

// The outlines traced from one image, owned by the set.
class CTracedOutlineSet {
public:
    CTracedOutlineSet() = default;
    ~CTracedOutlineSet();
    CTracedOutlineSet(const CTracedOutlineSet&) = delete;
    CTracedOutlineSet& operator=(const CTracedOutlineSet&) = delete;

    // Traces the whole image and prepares the runs; kTraceOk, kTraceNoMemory or kTraceEmpty, also kept
    // as the set's error code.
    DWORD TraceBitmapOutlines(const corvane::TraceBitmap& image, corvane::VectorizeProgress& progress);

    INT_PTR GetCount() const { return outlines_.GetSize(); }
    CTracedOutline* GetOutline(INT_PTR index) const { return static_cast<CTracedOutline*>(outlines_[index]); }
    const TraceRect& GetBounds() const { return bounds_; }
    SHORT GetBaseline() const { return baseline_; }
    DWORD GetLastError() const { return lastError_; }
    SHORT GetSelectedOutline() const { return selectedOutline_; }
    SHORT GetSelectedRun() const { return selectedRun_; }

    // TRUE when lattice point (x, y) lies on a run of a kept outline.
    BOOL IsOnTracedRun(LONG x, LONG y) const;
    // Classifies the runs of every outline, then places their key points.
    void PrepareRuns(corvane::VectorizeProgress& progress);

private:
    DWORD Trace(const corvane::InkGrid& ink, corvane::VectorizeProgress& progress);
    // Walks from one transition; keeps the outline when it is larger than one pixel.
    DWORD TraceFrom(const corvane::InkGrid& ink, corvane::TraceMarks& marks, int y, int x);
    void ClassifyAllRuns(corvane::VectorizeProgress& progress);
    void PlaceAllRunPoints(corvane::VectorizeProgress& progress);
    void DeleteOutlines();

    CObArray outlines_;
    TraceRect bounds_{32000, 32000, -32000, -32000};
    SHORT baseline_ = 0;
    SHORT selectedOutline_ = -1;
    SHORT selectedRun_ = -1;
    DWORD lastError_ = 0;
};
