// The symbol's two edge lists: every edge a segment owns, sorted by position, with the two sides of each
// stem pointing at each other and stem sides left without their other side disabled.
#include "corvane/outline/zarn_feedback.h"
#include "corvane/outline/zarn_symbol.h"
#include "zarn/zarn_symbol_walk.h"

#include <algorithm>
#include <vector>

namespace {

// Sorts by position. Edges at the same position keep the order in which the segments made them, so one
// outline always gives the same lists.
void SortByPosition(CZarnEdgeArray& edges) {
    const SHORT n = edges.GetSize();
    if (n < 2)
        return;
    std::vector<ZarnEdge> sorted(edges.GetAt(0), edges.GetAt(0) + n);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ZarnEdge& a, const ZarnEdge& b) { return a.position < b.position; });
    std::copy(sorted.begin(), sorted.end(), edges.GetAt(0));
}

void PairStemSides(CZarnEdgeArray& edges) {
    const SHORT n = edges.GetSize();
    for (SHORT j = 0; j < n; ++j) {
        ZarnEdge& edge = edges[j];
        edge.index = j;
        edge.partner = kZarnNoPartner;
        if (!(edge.kind & kZarnStemSideB))
            continue;
        for (SHORT k = 0; k < j; ++k) {
            ZarnEdge& lower = edges[k];
            if ((lower.kind & kZarnStemSideA) && lower.linked == edge.owner) {
                lower.partner = j;
                edge.partner = k;
                break;
            }
        }
    }
    for (SHORT j = 0; j < n; ++j) {
        ZarnEdge& edge = edges[j];
        if (edge.partner == kZarnNoPartner && (edge.kind & (kZarnStemSideA | kZarnStemSideB))) {
            edge.kind = 0;
            edge.partner = kZarnDisabledPartner;
        }
    }
}

} // namespace

DWORD CZarnSymbol::BuildEdgeLists() {
    DWORD result = 0;
    // Stored at the end, with one growth of each list.
    CRecordGatherer<ZarnEdge, 8> gathered[2] = {CRecordGatherer(edges_[0]), CRecordGatherer(edges_[1])};
    zarn::ForEachSegment(*this, [&](ZarnSegment& s) {
        corvane::GetZarnProgress().ProgressStageG();
        for (int slot = 0; slot < 4 && result == 0; ++slot) {
            const ZarnEdge& edge = s.edgeSlots[slot];
            if (edge.kind != 0 && edge.owner == &s && !gathered[slot % 2].Add(edge))
                result = kZarnCannotAllocate;
        }
    });
    gathered[0].Store();
    gathered[1].Store();
    if (result != 0)
        return result;
    const SHORT ranges[2][2] = {{SHORT(bounds_.bottom), SHORT(bounds_.top)},
                                {SHORT(bounds_.left), SHORT(bounds_.right)}};
    for (int direction = 0; direction < 2; ++direction) {
        CZarnEdgeArray& edges = edges_[direction];
        SortByPosition(edges);
        const SHORT n = edges.GetSize();
        if (n == 0)
            continue;
        for (ZarnEdge* outer : {edges.GetAt(0), edges.GetAt(SHORT(n - 1))}) {
            outer->rangeStart = ranges[direction][0];
            outer->rangeEnd = ranges[direction][1];
        }
        PairStemSides(edges);
    }
    return 0;
}
