// Tracing every outline of an image.
#include "corvane/outline/traced_outline.h"
#include "trace/ink_grid.h"

#include <algorithm>
#include <new>

namespace {

// Passes the scan's progress for one row: y * x * 100 / (height * width) for the columns 1 .. width - 1,
// each value that differs from the last one passed. The products are 64-bit so large scans cannot
// overflow, and the columns where the value changes are computed rather than visited one by one.
void ReportRowProgress(corvane::VectorizeProgress& progress, int& last, int y, int width, int height) {
    const int64_t whole = int64_t(width) * height;
    const int64_t perColumn = int64_t(y) * 100;
    int64_t x = 1;
    while (x <= width - 1) {
        const int percent = perColumn ? int(x * perColumn / whole) : 0;
        if (percent != last) {
            progress.ProgressPreparing(percent);
            last = percent;
        }
        if (!perColumn)
            return;
        // The first column whose value is larger.
        x = std::max(x + 1, ((percent + 1) * whole + perColumn - 1) / perColumn);
    }
}

} // namespace

CTracedOutlineSet::~CTracedOutlineSet() {
    DeleteOutlines();
}

void CTracedOutlineSet::DeleteOutlines() {
    for (INT_PTR i = 0; i < outlines_.GetSize(); ++i)
        delete outlines_[i];
    outlines_.RemoveAll();
}

DWORD CTracedOutlineSet::TraceBitmapOutlines(const corvane::TraceBitmap& image,
                                             corvane::VectorizeProgress& progress) {
    const corvane::InkGrid ink(image);
    lastError_ = Trace(ink, progress);
    return lastError_;
}

DWORD CTracedOutlineSet::Trace(const corvane::InkGrid& ink, corvane::VectorizeProgress& progress) {
    bounds_ = TraceRect{32000, 32000, -32000, -32000};
    const int width = ink.Width();
    const int height = ink.Height();
    corvane::TraceMarks marks(width, height);
    DWORD result = kTraceOk;
    int lastPercent = 0;

    // Each transition starts an outline unless its lattice point already lies on a kept outline.
    for (int y = 0; y < height && result == kTraceOk; ++y) {
        ReportRowProgress(progress, lastPercent, y, width, height);
        ink.ForEachTransition(y, [&](int x) {
            if (result == kTraceOk && !marks.PointOnKeptOutline(x, y))
                result = TraceFrom(ink, marks, y, x);
        });
    }
    // An ink piece whose every starting point is a corner it shares diagonally with another outline was
    // skipped above; every crack that no walk crossed belongs to such a piece.
    for (int y = 0; y < height && result == kTraceOk; ++y) {
        ink.ForEachTransition(y, [&](int x) {
            if (result == kTraceOk && !marks.CrackWalked(x, y))
                result = TraceFrom(ink, marks, y, x);
        });
    }
    if (result != kTraceOk) {
        progress.CloseVectorizeProgress();
        return result;
    }
    progress.ProgressPreparing(100);
    if (outlines_.GetSize() == 0) {
        progress.CloseVectorizeProgress();
        return kTraceEmpty;
    }
    baseline_ = SHORT(bounds_.bottom);
    PrepareRuns(progress);
    return kTraceOk;
}

DWORD CTracedOutlineSet::TraceFrom(const corvane::InkGrid& ink, corvane::TraceMarks& marks, int y, int x) {
    CTracedOutline* outline = new (std::nothrow) CTracedOutline;
    if (!outline)
        return kTraceNoMemory;
    if (const DWORD result = outline->TraceBoundary(ink, y, x); result != kTraceOk) {
        delete outline;
        return result;
    }
    const COutlineRunArray& runs = outline->GetRuns();
    for (SHORT i = 0; i < runs.GetSize(); ++i)
        if (runs[i].direction == kNorth || runs[i].direction == kSouth)
            marks.MarkCracks(runs[i].x0, runs[i].y0, runs[i].y1);

    const TraceRect& box = outline->GetBounds();
    if (box.right - box.left <= 1 && box.bottom - box.top <= 1) {
        delete outline; // a speck, or a hole of one pixel
        return kTraceOk;
    }
    for (SHORT i = 0; i < runs.GetSize(); ++i)
        marks.MarkPoints(runs[i].x0, runs[i].y0, runs[i].x1, runs[i].y1);
    outlines_.Add(outline);
    bounds_.left = std::min(bounds_.left, box.left);
    bounds_.top = std::min(bounds_.top, box.top);
    bounds_.right = std::max(bounds_.right, box.right);
    bounds_.bottom = std::max(bounds_.bottom, box.bottom);
    return kTraceOk;
}

BOOL CTracedOutlineSet::IsOnTracedRun(LONG x, LONG y) const {
    for (INT_PTR i = 0; i < outlines_.GetSize(); ++i) {
        const CTracedOutline* outline = GetOutline(i);
        const TraceRect& box = outline->GetBounds();
        if (x < box.left || x > box.right || y < box.top || y > box.bottom)
            continue;
        const COutlineRunArray& runs = outline->GetRuns();
        for (SHORT r = 0; r < runs.GetSize(); ++r) {
            const OutlineRun& run = runs[r];
            if (std::min(run.x0, run.x1) <= x && x <= std::max(run.x0, run.x1) &&
                std::min(run.y0, run.y1) <= y && y <= std::max(run.y0, run.y1))
                return TRUE;
        }
    }
    return FALSE;
}

void CTracedOutlineSet::PrepareRuns(corvane::VectorizeProgress& progress) {
    ClassifyAllRuns(progress);
    PlaceAllRunPoints(progress);
}

void CTracedOutlineSet::ClassifyAllRuns(corvane::VectorizeProgress& progress) {
    const corvane::PathParameters parameters = corvane::ReadPathParameters();
    for (INT_PTR i = 0; i < outlines_.GetSize(); ++i) {
        progress.ProgressSettingContour(int(i));
        GetOutline(i)->ClassifyRuns(parameters);
    }
}

void CTracedOutlineSet::PlaceAllRunPoints(corvane::VectorizeProgress& progress) {
    for (INT_PTR i = 0; i < outlines_.GetSize(); ++i) {
        progress.ProgressStageAContour(int(i));
        GetOutline(i)->PlaceRunPoints();
    }
}
