// Stems: facing edges of one direction paired by how much they overlap for their width; the best of
// overlapping pairs stay and mark their edges as the two sides of a stem.
#include "corvane/outline/zarn_feedback.h"
#include "corvane/outline/zarn_symbol.h"
#include "zarn/zarn_stem_choice.h"
#include "zarn/zarn_symbol_walk.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

constexpr LONG kReferenceTolerance = 10;

// Drops the link of `slot` and the returning link from the segment it pointed at.
void Unlink(ZarnEdge& slot, int otherSlot) {
    if (slot.linked)
        slot.linked->edgeSlots[otherSlot].linked = nullptr;
    slot.linked = nullptr;
}

// A side-B edge of the stem search, with its segment's place in the symbol.
struct SideB {
    SHORT position;
    SHORT rangeStart, rangeEnd;
    std::uint32_t order;
    ZarnSegment* segment;
};

bool RangesOverlap(const ZarnStem& stem, const ZarnEdge& edge) {
    return stem.rangeStart < edge.rangeEnd && edge.rangeStart < stem.rangeEnd;
}

// The end point of a segment along a direction's axis.
float EndAlong(const ZarnSegment& s, int direction) {
    return direction == 0 ? s.P3.x : s.P3.y;
}

// True when `slot` holds an edge lying across the stem, between its two sides, within its range.
bool LiesInsideStem(const ZarnEdge& slot, const ZarnStem& stem, int direction) {
    return slot.kind != 0 && std::trunc(EndAlong(*stem.segmentA, direction)) <= slot.position &&
           slot.position <= std::trunc(EndAlong(*stem.segmentB, direction)) && RangesOverlap(stem, slot);
}

} // namespace

BOOL CZarnSymbol::TestStem(const ZarnHintParameters& parameters, ZarnStem& stem, const ZarnEdge& sideA,
                           const ZarnEdge& sideB, ZarnSegment* segmentA, ZarnSegment* segmentB) {
    stem = {segmentA, segmentB, std::max(sideA.rangeStart, sideB.rangeStart),
            std::min(sideA.rangeEnd, sideB.rangeEnd), 0};
    const LONG width = sideB.position - sideA.position;
    if (width < parameters.minStemWidth)
        return FALSE;
    if (!(sideA.rangeEnd > sideB.rangeStart && sideA.rangeStart < sideB.rangeEnd))
        return FALSE;
    const LONG start = stem.rangeStart;
    const LONG end = stem.rangeEnd;
    if (sideA.reference + kReferenceTolerance < start || sideA.reference - kReferenceTolerance > end ||
        sideB.reference + kReferenceTolerance < start || sideB.reference - kReferenceTolerance > end)
        return FALSE;
    if (width > 4 * (end - start))
        return FALSE;
    stem.ratio = double(end - start) / (std::abs(width) + std::abs(sideB.reference - sideA.reference));
    if (std::fabs(stem.ratio) < parameters.minStemRatio) {
        stem.ratio = 0;
        return FALSE;
    }
    return stem.ratio > 0;
}

void CZarnSymbol::FindStems(const ZarnHintParameters& parameters, int direction,
                            ZarnStemCandidates& candidates) {
    // TestStem takes widths from the minimum stem width up to four times the overlap of the two sides,
    // which lies within side A's range; so each side A meets only the side-B edges whose positions lie in
    // that window, and takes the stems it finds in segment order.
    std::vector<SideB> sidesB;
    std::uint32_t order = 0;
    zarn::ForEachSegment(*this, [&](ZarnSegment& s) {
        if (s.edgeSlots[direction + 2].kind != 0)
            sidesB.push_back({s.edgeSlots[direction + 2].position, s.edgeSlots[direction + 2].rangeStart,
                              s.edgeSlots[direction + 2].rangeEnd, order, &s});
        ++order;
    });
    std::stable_sort(sidesB.begin(), sidesB.end(),
                     [](const SideB& x, const SideB& y) { return x.position < y.position; });
    std::vector<std::pair<std::uint32_t, ZarnStem>> found;
    zarn::ForEachSegment(*this, [&](ZarnSegment& s1) {
        corvane::GetZarnProgress().ProgressStageC();
        const ZarnEdge& sideA = s1.edgeSlots[direction];
        if (sideA.kind == 0)
            return;
        const LONG lowest = sideA.position + LONG(parameters.minStemWidth);
        const LONG highest = sideA.position + 4 * (LONG(sideA.rangeEnd) - sideA.rangeStart);
        found.clear();
        auto b = std::lower_bound(sidesB.begin(), sidesB.end(), lowest,
                                  [](const SideB& x, LONG position) { return x.position < position; });
        for (; b != sidesB.end() && b->position <= highest; ++b) {
            if (!(sideA.rangeEnd > b->rangeStart && sideA.rangeStart < b->rangeEnd))
                continue; // the ranges do not meet: no stem
            ZarnStem stem{};
            if (TestStem(parameters, stem, sideA, b->segment->edgeSlots[direction + 2], &s1, b->segment))
                found.emplace_back(b->order, stem);
        }
        std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        for (const auto& [segmentOrder, stem] : found)
            candidates.push_back(stem);
    });
}

bool CZarnSymbol::StemsOverlap(int direction, const ZarnStem& i, const ZarnStem& j) {
    if (i.rangeEnd < j.rangeStart || j.rangeEnd < i.rangeStart)
        return false;
    return j.segmentB->edgeSlots[direction + 2].position >= i.segmentA->edgeSlots[direction].position &&
           i.segmentB->edgeSlots[direction + 2].position >= j.segmentA->edgeSlots[direction].position;
}

void CZarnSymbol::RemoveOverlappingStems(int direction, ZarnStemCandidates& candidates) {
    const long long n = static_cast<long long>(candidates.size());
    zarn::ChooseStems(direction, candidates, [&](std::size_t i) {
        corvane::GetZarnProgress().ProgressStageDE(int(static_cast<long long>(i) * 100 / n), direction);
    });
    corvane::GetZarnProgress().ProgressStageDE(100, direction);
}

DWORD CZarnSymbol::KeepStems(int direction, const ZarnStemCandidates& candidates) {
    CRecordGatherer kept(stems_[direction]); // stored at the end, with one growth of the list
    DWORD result = 0;
    for (const ZarnStem& stem : candidates)
        if (stem.ratio != 0 && !kept.Add(stem)) {
            result = kZarnCannotAllocate;
            break;
        }
    kept.Store();
    return result;
}

void CZarnSymbol::MarkStemEdges(int direction, const CZarnStemArray& stems) {
    const int a = direction;
    const int b = direction + 2;
    zarn::ForEachSegment(*this, [&](ZarnSegment& s) {
        corvane::GetZarnProgress().ProgressStageF(direction);
        if (s.edgeSlots[a].kind == 0 && s.edgeSlots[b].kind == 0)
            return;
        for (SHORT k = 0; k < stems.GetSize(); ++k) {
            const ZarnStem& stem = stems[k];
            if (stem.ratio == 0)
                continue;
            const bool sideA = stem.segmentA == &s;
            const bool sideB = stem.segmentB == &s;
            if (sideA) {
                Unlink(s.edgeSlots[a], b);
                s.edgeSlots[a].linked = stem.segmentB;
                s.edgeSlots[a].kind = kZarnStemSideA;
                s.edgeSlots[a].rangeStart = stem.rangeStart;
                s.edgeSlots[a].rangeEnd = stem.rangeEnd;
            }
            if (sideB) {
                Unlink(s.edgeSlots[b], a);
                s.edgeSlots[b].linked = stem.segmentA;
                s.edgeSlots[b].kind = kZarnStemSideB;
                s.edgeSlots[b].rangeStart = stem.rangeStart;
                s.edgeSlots[b].rangeEnd = stem.rangeEnd;
            }
            if (sideA || sideB)
                continue;
            // An edge between the two sides of a kept stem would only fight it.
            for (const int slot : {a, b}) {
                if (!LiesInsideStem(s.edgeSlots[slot], stem, direction))
                    continue;
                Unlink(s.edgeSlots[slot], slot == a ? b : a);
                s.edgeSlots[slot].owner = nullptr;
                s.edgeSlots[slot].kind = 0;
                break;
            }
        }
    });
}
