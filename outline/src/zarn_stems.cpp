// Stems: facing edges of one direction paired by how much they overlap for their width; the best of
// overlapping pairs stay and mark their edges as the two sides of a stem.
#include "corvane/outline/zarn_feedback.h"
#include "corvane/outline/zarn_symbol.h"
#include "zarn_symbol_walk.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr LONG kReferenceTolerance = 10;

// Drops the link of `slot` and the returning link from the segment it pointed at.
void Unlink(ZarnEdge& slot, int otherSlot) {
    // A link is held on both sides, so the partner's must be cleared first, while `slot` still
    // leads to it. The partner keeps its kind and range.
    if (slot.linked)
        slot.linked->slots[otherSlot].linked = nullptr;
    slot.linked = nullptr;
}

// Ranges that only touch do not overlap: 0 to 10 and 10 to 20 fail on 10 < 10.
bool RangesOverlap(const ZarnStem& stem, const ZarnEdge& edge) {
    return stem.rangeStart < edge.rangeEnd && edge.rangeStart < stem.rangeEnd;
}

// The end point of a segment along a direction's axis.
float EndAlong(const ZarnSegment& s, int direction) {
    return direction == 0 ? s.P3.x : s.P3.y;
}

// True when `slot` holds an edge lying across the stem, between its two sides, within its range.
bool LiesInsideStem(const ZarnEdge& slot, const ZarnStem& stem, int direction) {
    // The end points are cut toward zero first, so a side A ending at 12.7 still admits an edge at
    // 12.
    return slot.kind != 0 && std::trunc(EndAlong(*stem.segmentA, direction)) <= slot.position &&
           slot.position <= std::trunc(EndAlong(*stem.segmentB, direction)) && RangesOverlap(stem, slot);
}

} // namespace

BOOL CZarnSymbol::TestStem(const ZarnHintParameters& parameters, ZarnStem& stem, const ZarnEdge& sideA,
                           const ZarnEdge& sideB, ZarnSegment* segmentA, ZarnSegment* segmentB) {
    // The stem is filled in before any test, so only the return value tells whether it holds.
    stem = {segmentA, segmentB, std::max(sideA.rangeStart, sideB.rangeStart),
            std::min(sideA.rangeEnd, sideB.rangeEnd), 0};
    const LONG width = sideB.position - sideA.position;
    if (width < parameters.minStemWidth)
        return FALSE;
    if (!(sideA.rangeEnd > sideB.rangeStart && sideA.rangeStart < sideB.rangeEnd))
        return FALSE;
    const LONG start = stem.rangeStart;
    const LONG end = stem.rangeEnd;
    // Each side's reference may lie up to 10 units outside the shared range: for a range of 100 to
    // 200, 90 passes and 89 does not.
    if (sideA.reference + kReferenceTolerance < start || sideA.reference - kReferenceTolerance > end ||
        sideB.reference + kReferenceTolerance < start || sideB.reference - kReferenceTolerance > end)
        return FALSE;
    // A shared range of 10 allows a width of up to 40.
    if (width > 4 * (end - start))
        return FALSE;
    // Long, narrow pairs with level references score highest: an overlap of 100, a width of 20 and
    // references 5 apart give 100 / 25 = 4.
    stem.ratio = double(end - start) / (std::abs(width) + std::abs(sideB.reference - sideA.reference));
    if (std::fabs(stem.ratio) < parameters.minStemRatio) {
        stem.ratio = 0;
        return FALSE;
    }
    return stem.ratio > 0;
}

DWORD CZarnSymbol::FindStems(const ZarnHintParameters& parameters, int direction) {
    CRecordGatherer stems(stems_[direction]); // stored at the end, with one growth of the list
    DWORD result = 0;
    zarn::ForEachSegment(*this, [&](ZarnSegment& s1) {
        corvane::GetZarnProgress().ProgressStageC();
        // The walk cannot be left early, so after a failure the remaining visits return at once.
        if (s1.slots[direction].kind == 0 || result != 0)
            return;
        zarn::ForEachSegment(*this, [&](ZarnSegment& s2) {
            // Side A is read from slot `direction` and side B from `direction + 2`, so a segment
            // can serve as both, in different pairs.
            if (s2.slots[direction + 2].kind == 0 || result != 0)
                return;
            ZarnStem stem{};
            if (!TestStem(parameters, stem, s1.slots[direction], s2.slots[direction + 2], &s1, &s2))
                return;
            if (!stems.Add(stem))
                result = kZarnCannotAllocate;
        });
    });
    stems.Store();
    return result;
}

// Unlike RangesOverlap, touching counts here, both along the stems and across them: stems spanning
// 10 to 30 and 30 to 50 overlap when their ranges meet.
bool CZarnSymbol::StemsOverlap(int direction, const ZarnStem& i, const ZarnStem& j) {
    if (i.rangeEnd < j.rangeStart || j.rangeEnd < i.rangeStart)
        return false;
    return j.segmentB->slots[direction + 2].position >= i.segmentA->slots[direction].position &&
           i.segmentB->slots[direction + 2].position >= j.segmentA->slots[direction].position;
}

// Dropped stems stay in the array with a ratio of 0, which later steps must skip. Of the stems
// left, no two overlap or share a side A or a side B.
void CZarnSymbol::RemoveOverlappingStems(int direction, CZarnStemArray& stems) {
    const SHORT n = stems.GetSize();
    for (SHORT i = 0; i < n; ++i) {
        corvane::GetZarnProgress().ProgressStageDE(i * 100 / n, direction);
        ZarnStem& first = stems[i];
        // The inner loop ends once `first` has lost. Stems it beat earlier stay dropped, so the
        // outcome depends on the order of the list.
        for (SHORT j = SHORT(i + 1); j < n && first.ratio != 0; ++j) {
            ZarnStem& second = stems[j];
            if (second.ratio == 0)
                continue;
            // On equal ratios the earlier stem stays. For three overlapping stems with ratios 3, 5
            // and 4, the first falls to the second, which then drops the third.
            if (StemsOverlap(direction, first, second) || first.segmentA == second.segmentA ||
                first.segmentB == second.segmentB)
                (first.ratio < second.ratio ? first : second).ratio = 0;
        }
    }
    corvane::GetZarnProgress().ProgressStageDE(100, direction);
}

// Run this after RemoveOverlappingStems: with no shared sides left among the kept stems, each slot
// gets at most one partner.
void CZarnSymbol::MarkStemEdges(int direction, const CZarnStemArray& stems) {
    const int a = direction;
    const int b = direction + 2;
    zarn::ForEachSegment(*this, [&](ZarnSegment& s) {
        corvane::GetZarnProgress().ProgressStageF(direction);
        if (s.slots[a].kind == 0 && s.slots[b].kind == 0)
            return;
        for (SHORT k = 0; k < stems.GetSize(); ++k) {
            const ZarnStem& stem = stems[k];
            if (stem.ratio == 0)
                continue;
            const bool sideA = stem.segmentA == &s;
            const bool sideB = stem.segmentB == &s;
            if (sideA) {
                // The old partner is released before the new link is written; otherwise it would
                // still point here. The range then shrinks to the part both sides share.
                Unlink(s.slots[a], b);
                s.slots[a].linked = stem.segmentB;
                s.slots[a].kind = kZarnStemSideA;
                s.slots[a].rangeStart = stem.rangeStart;
                s.slots[a].rangeEnd = stem.rangeEnd;
            }
            if (sideB) {
                Unlink(s.slots[b], a);
                s.slots[b].linked = stem.segmentA;
                s.slots[b].kind = kZarnStemSideB;
                s.slots[b].rangeStart = stem.rangeStart;
                s.slots[b].rangeEnd = stem.rangeEnd;
            }
            if (sideA || sideB)
                continue;
            // An edge between the two sides of a kept stem would only fight it.
            for (const int slot : {a, b}) {
                if (!LiesInsideStem(s.slots[slot], stem, direction))
                    continue;
                // The partner is released while the link is still there, then kind 0 marks the
                // slot as empty for later tests.
                Unlink(s.slots[slot], slot == a ? b : a);
                s.slots[slot].owner = nullptr;
                s.slots[slot].kind = 0;
                break;
            }
        }
    });
}
