// Edge references: for every point of every segment, the edges of each axis it lies between and how far
// along from the lower one, so the points between edges follow when the edges are moved.
#include "corvane/outline/zarn_contour.h"
#include "corvane/outline/zarn_feedback.h"

#include <cmath>

namespace {

enum class Side { kBelow, kAbove };

// The edge nearest to coordinate `c` on one side of it, with the distance across the edge's range counted
// double; 0 when no edge lies on that side.
SHORT Nearest(const CZarnEdgeArray& edges, Side side, double c, double d) {
    SHORT best = 0;
    double bestDistance = 0;
    bool found = false;
    for (SHORT i = 0; i < edges.GetSize(); ++i) {
        const ZarnEdge& edge = edges[i];
        if ((side == Side::kBelow && edge.position > c) || (side == Side::kAbove && edge.position < c))
            continue;
        double outside = 0;
        if (d < edge.rangeStart)
            outside = edge.rangeStart - d;
        else if (d > edge.rangeEnd)
            outside = d - edge.rangeEnd;
        const double distance = std::fabs(c - edge.position) + 2 * outside;
        if (!found || distance < bestDistance) {
            found = true;
            best = i;
            bestDistance = distance;
            if (distance == 0)
                break;
        }
    }
    return best;
}

} // namespace

ZarnEdgePair LocateEdge(const CZarnEdgeArray& edges, double c, double d) {
    const SHORT n = edges.GetSize();
    if (n == 0 || c <= edges[0].position)
        return {0, 0, 0};
    const SHORT last = SHORT(n - 1);
    if (c >= edges[last].position)
        return {last, last, 0};
    const SHORT i = Nearest(edges, Side::kBelow, c, d);
    const ZarnEdge& lower = edges[i];
    if (c == lower.position)
        return {i, i, 0};
    // A stem side is held by the other side of its stem when that lies above the point.
    SHORT j = -1;
    if (lower.linked) {
        for (SHORT k = 0; k < n; ++k) {
            if (edges[k].owner == lower.linked) {
                j = edges[k].position < c ? SHORT(-1) : k;
                break;
            }
        }
    }
    if (j == -1)
        j = Nearest(edges, Side::kAbove, c, d);
    const double ratio = (c - lower.position) / double(edges[j].position - lower.position);
    return {i, j, float(ratio)};
}

DWORD CZarnContour::BuildEdgeReferences(const CZarnEdgeArray& verticalEdges,
                                        const CZarnEdgeArray& horizontalEdges) {
    edgeRefs_.RemoveAll();
    for (SHORT s = 0; s < segments_.GetSize(); ++s) {
        const ZarnSegment& segment = segments_[s];
        ZarnEdgeRef ref{};
        ref.type = segment.type;
        const ZarnPoint points[4] = {segment.P0, segment.P1, segment.P2, segment.P3};
        for (int p = 0; p < 4; ++p) {
            if (segment.type == kZarnLine && (p == 1 || p == 2))
                continue;
            ref.points[p][0] = LocateEdge(verticalEdges, points[p].x, points[p].y);
            ref.points[p][1] = LocateEdge(horizontalEdges, points[p].y, points[p].x);
        }
        const SHORT before = edgeRefs_.GetSize();
        edgeRefs_.Add(ref);
        if (edgeRefs_.GetSize() == before)
            return kZarnCannotAllocate;
        corvane::GetZarnProgress().ProgressStageH();
    }
    return 0;
}

SHORT CZarnContour::GetEdgeRef(SHORT index, int axis) const {
    const ZarnEdgeRef* ref = edgeRefs_.GetAt(index);
    if (ref == nullptr || axis < 0 || axis > 1)
        return -1;
    const ZarnEdgePair& pair = ref->points[3][axis];
    return pair.lower == pair.upper ? pair.lower : SHORT(-1);
}
