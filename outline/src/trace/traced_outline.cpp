// Walking one boundary between ink and background.
#include "corvane/outline/traced_outline.h"

#include "trace/ink_grid.h"

#include <algorithm>
#include <cstdlib>

IMPLEMENT_DYNAMIC(CTracedOutline, CObject)

namespace {

constexpr int kStepX[4] = {1, 0, -1, 0};
constexpr int kStepY[4] = {0, -1, 0, 1};
// The pixel ahead on the left of a point, per direction of travel, as an offset from the point; the pixel
// ahead on the right is the next entry clockwise.
constexpr int kAheadLeftX[4] = {0, -1, -1, 0};
constexpr int kAheadLeftY[4] = {-1, -1, 0, 0};
constexpr int kAheadRightX[4] = {0, 0, -1, -1};
constexpr int kAheadRightY[4] = {0, -1, -1, 0};

WORD RunLength(const OutlineRun& run) {
    return WORD(std::abs(run.x1 - run.x0) + std::abs(run.y1 - run.y0));
}

OutlineRun OpenRun(LONG x0, LONG y0, LONG x1, LONG y1, int direction) {
    OutlineRun run{};
    run.x0 = x0;
    run.y0 = y0;
    run.x1 = x1;
    run.y1 = y1;
    run.direction = BYTE(direction);
    return run;
}

void Widen(TraceRect& rect, LONG x, LONG y) {
    rect.left = std::min(rect.left, x);
    rect.top = std::min(rect.top, y);
    rect.right = std::max(rect.right, x);
    rect.bottom = std::max(rect.bottom, y);
}

} // namespace

DWORD CTracedOutline::TraceBoundary(const corvane::InkGrid& ink, int y, int x) {
    const bool startsSouth = ink.Ink(x, y);
    const LONG startX = x;
    const LONG startY = startsSouth ? y : y + 1;
    const int firstDirection = startsSouth ? kSouth : kNorth;
    int direction = firstDirection;
    LONG cx = startX;
    LONG cy = startY + kStepY[direction];
    OutlineRun open = OpenRun(startX, startY, cx, cy, direction);
    bounds_ = TraceRect{x, y, x, y};

    // The runs are stored once the walk is done, so a long outline grows its run array once rather than
    // once for every grow step.
    CRecordGatherer walked(runs_);
    const auto close = [&walked](OutlineRun& run) {
        run.length = RunLength(run);
        return walked.Add(run);
    };

    for (;;) {
        Widen(bounds_, cx, cy);
        const bool aheadLeft = ink.Ink(cx + kAheadLeftX[direction], cy + kAheadLeftY[direction]);
        int turned;
        if (!aheadLeft)
            turned =
                (direction + 1) & 3; // around the corner of the ink; pixels meeting at a corner part here
        else if (ink.Ink(cx + kAheadRightX[direction], cy + kAheadRightY[direction]))
            turned = (direction + 3) & 3; // ink ahead
        else
            turned = direction;
        // Where background meets at a corner the boundary passes through a point twice; it is closed only
        // when it is about to take its first step again.
        if (cx == startX && cy == startY && turned == firstDirection)
            break;
        const LONG nx = cx + kStepX[turned];
        const LONG ny = cy + kStepY[turned];
        if (turned == direction) {
            open.x1 = nx;
            open.y1 = ny;
        } else {
            if (!close(open))
                return kTraceNoMemory;
            open = OpenRun(cx, cy, nx, ny, turned);
            direction = turned;
        }
        cx = nx;
        cy = ny;
    }

    std::vector<OutlineRun>& runs = walked.Gathered();
    if (!runs.empty() && runs.front().direction == open.direction) {
        OutlineRun& first = runs.front();
        first.x0 = open.x0;
        first.y0 = open.y0;
        first.length = RunLength(first);
    } else if (!close(open)) {
        return kTraceNoMemory;
    }
    walked.Store();
    return kTraceOk;
}

void CTracedOutline::RecomputeBounds() {
    const SHORT count = runs_.GetSize();
    if (count == 0)
        return;
    bounds_ = TraceRect{runs_[0].x1, runs_[0].y1, runs_[0].x1, runs_[0].y1};
    for (SHORT i = 1; i < count; ++i)
        Widen(bounds_, runs_[i].x1, runs_[i].y1);
}

void CTracedOutline::KeyPoint(const OutlineRun& run, double& x, double& y) {
    const double p = run.position / 64.0;
    const double o = run.offset / 64.0;
    switch (run.direction) {
    case kEast:
        x = run.x0 + p;
        y = run.y0 + o;
        break;
    case kNorth:
        x = run.x0 + o;
        y = run.y0 - p;
        break;
    case kWest:
        x = run.x0 - p;
        y = run.y0 - o;
        break;
    default:
        x = run.x0 - o;
        y = run.y0 + p;
        break;
    }
}
