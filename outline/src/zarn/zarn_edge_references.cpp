// Edge references: for every point of every segment, the edges of each axis it lies between and how far
// along from the lower one, so the points between edges follow when the edges are moved.
#include "corvane/outline/zarn_contour.h"
#include "corvane/outline/zarn_feedback.h"

#include <cmath>

namespace {

enum class Side { kBelow, kAbove };

// Distance from (c, d) to `edge`, with the distance across the edge's range counted double.
double Distance(const ZarnEdge& edge, double c, double d) {
    double outside = 0;
    if (d < edge.rangeStart)
        outside = edge.rangeStart - d;
    else if (d > edge.rangeEnd)
        outside = d - edge.rangeEnd;
    return std::fabs(c - edge.position) + 2 * outside;
}

// The edge nearest to coordinate `c` on one side of it (the first in the list of equally near ones); 0 when
// no edge lies on that side. The list is sorted by position, so the edges of one side are one end of it,
// searched from `c` outwards until the position alone lies farther than the nearest found.
SHORT Nearest(const CZarnEdgeArray& edges, Side side, double c, double d) {
    SHORT first = 0;
    SHORT end = edges.GetSize();
    while (first < end) {
        const SHORT middle = SHORT(first + (end - first) / 2);
        const bool before = side == Side::kBelow ? edges[middle].position <= c : edges[middle].position < c;
        if (before)
            first = SHORT(middle + 1);
        else
            end = middle;
    }
    SHORT best = 0;
    double bestDistance = 0;
    bool found = false;
    const int step = side == Side::kBelow ? -1 : 1;
    for (int i = side == Side::kBelow ? first - 1 : first; i >= 0 && i < edges.GetSize(); i += step) {
        const ZarnEdge& edge = edges[SHORT(i)];
        if (found && std::fabs(c - edge.position) > bestDistance)
            break;
        const double distance = Distance(edge, c, d);
        // Going down the list, an equally near edge lies earlier in it and takes the place.
        if (!found || distance < bestDistance || (step < 0 && distance == bestDistance)) {
            found = true;
            best = SHORT(i);
            bestDistance = distance;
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
