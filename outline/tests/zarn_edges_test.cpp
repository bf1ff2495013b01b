/*
 * Checks the steps that turn segments into hint edges: detecting edges at segment ends, pairing
 * facing edges into stems, choosing among competing stems, storing and marking the chosen ones,
 * and listing the edges by position. The steps share the four edge slots of a segment: for
 * direction d, slot d holds a possible side A and slot d + 2 a possible side B, with direction 0
 * for vertical edges and 1 for horizontal ones. A stem that loses the choice stays in the
 * candidate list with ratio 0, and storing skips it. Two tests with random input compare the stem
 * search and the choice with plain loops over pairs, including the order of the results.
 */
#include "corvane/outline/zarn_symbol.h"
#include "zarn_test_support.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

using corvane::testing::PolygonContour;

const ZarnHintParameters kParameters{};

// What one slot should hold. For slots 0 and 2 `position` is an x and `reference` and the range
// are y values; for slots 1 and 3 it is the other way round.
struct SlotEdge {
    int slot;
    SHORT position, reference, start, end;
    LONG kind;
};

// The owner is compared by address, so `s` has to be the segment inside the contour and not a copy
// of it.
void ExpectSlot(const ZarnSegment& s, const SlotEdge& e, const char* what) {
    const ZarnEdge& slot = s.edgeSlots[e.slot];
    EXPECT_EQ(slot.owner, &s) << what << " slot " << e.slot;
    EXPECT_EQ(slot.position, e.position) << what << " slot " << e.slot;
    EXPECT_EQ(slot.reference, e.reference) << what << " slot " << e.slot;
    EXPECT_EQ(slot.rangeStart, e.start) << what << " slot " << e.slot;
    EXPECT_EQ(slot.rangeEnd, e.end) << what << " slot " << e.slot;
    EXPECT_EQ(slot.kind, e.kind) << what << " slot " << e.slot;
}

TEST(ZarnEdges, SegmentEndsMakeEdgesInTheSlotOfTheirTravel) {
    struct Case {
        const char* what;
        std::vector<ZarnPoint> outline; // the end of segment 0 (outline[1]) is examined
        std::vector<SlotEdge> edges;    // every slot not listed stays empty
    };
    // Slots 0 to 3 stand for travel down, right, up and left. A drift of 1 in 30 still counts as
    // straight and 2 in 30 does not. For "straight down" the two segments cover y from 0 to 100
    // and the range goes 40 further at both ends, -40 to 140. At the left turn the half of the
    // side nearest the corner, x from 50 to 100, gets 40 on the far side and 35 past the corner:
    // 10 to 135. A U-turn fills three slots at one point.
    const Case cases[] = {
        {"straight down",
         {{10, 100}, {10, 20}, {10, 0}, {60, -20}, {80, 120}, {-10, 130}},
         {{0, 10, 20, -40, 140, kZarnStraightEdge}}},
        {"one across for thirty along",
         {{11, 50}, {10, 20}, {10, 0}, {60, -20}, {80, 120}, {-10, 130}},
         {{0, 10, 20, -40, 90, kZarnStraightEdge}}},
        {"two across for thirty along", {{12, 50}, {10, 20}, {10, 0}, {60, -20}, {80, 120}, {-10, 130}}, {}},
        {"left turn after going right",
         {{0, 50}, {100, 50}, {100, 150}, {200, 150}, {200, -50}, {-50, -50}},
         {{1, 50, 100, 10, 135, kZarnStraightEdge}, {2, 100, 50, 15, 140, kZarnStraightEdge}}},
        {"U-turn to the left",
         {{0, 50}, {100, 50}, {0, 60}, {-10, 200}, {300, 200}, {300, -100}, {-10, -100}},
         {{1, 50, 100, 10, 135, kZarnStraightEdge},
          {3, 50, 100, 10, 135, kZarnStraightEdge},
          {2, 100, 50, 15, 140, kZarnStraightEdge}}},
        {"bottom-left corner of the box, counter-clockwise",
         {{0, 100}, {0, 0}, {100, 0}, {100, 100}},
         {{0, 0, 0, -40, 90, kZarnStraightEdge | kZarnExtremumEdge},
          {1, 0, 0, -40, 90, kZarnStraightEdge | kZarnExtremumEdge}}},
    };
    for (const Case& c : cases) {
        const auto contour = PolygonContour(c.outline);
        contour->DetectEdges(kParameters);
        const ZarnSegment& s = *contour->GetSegment(0);
        // Keeps track of the slots a case names, so that an edge appearing in one it does not name
        // fails the test too.
        bool listed[4] = {false, false, false, false};
        for (const SlotEdge& e : c.edges) {
            ExpectSlot(s, e, c.what);
            listed[e.slot] = true;
        }
        for (int slot = 0; slot < 4; ++slot) {
            if (!listed[slot]) {
                EXPECT_EQ(s.edgeSlots[slot].kind, 0) << c.what << " slot " << slot;
            }
        }
    }
}

// The reference comes last here but second in SlotEdge. Owner and link stay null, so a test that
// needs them has to set them afterwards.
ZarnEdge SideEdge(SHORT position, SHORT start, SHORT end, SHORT reference) {
    ZarnEdge edge{};
    edge.kind = kZarnStraightEdge;
    edge.position = position;
    edge.rangeStart = start;
    edge.rangeEnd = end;
    edge.reference = reference;
    return edge;
}

TEST(ZarnStems, FacingEdgesPairedByOverlapForWidth) {
    struct Case {
        const char* what;
        ZarnEdge a, b;
        SHORT minWidth;
        BOOL accepted;
        double ratio;
    };
    // In the first case the ranges share 10 to 90, which is 80, and the sides are 40 - 10 = 30
    // apart, giving 80 / 30. A width of 350 exceeds 4 * 80 = 320 and fails. A reference may lie 10
    // outside the shared range: 100 passes and 101 does not. With the references 50 apart the
    // divisor grows from 30 to 80, so the ratio falls to 1. Ranges that merely touch at 100 make
    // no stem.
    const Case cases[] = {
        {"overlap 80 for width 30", SideEdge(10, 0, 100, 50), SideEdge(40, 10, 90, 50), 30, TRUE, 80.0 / 30},
        {"narrower than the minimum", SideEdge(10, 0, 100, 50), SideEdge(40, 10, 90, 50), 31, FALSE, 0},
        {"wider than four overlaps", SideEdge(10, 0, 100, 50), SideEdge(360, 10, 90, 50), 30, FALSE, 0},
        {"reference off the overlap", SideEdge(10, 0, 100, 101), SideEdge(40, 10, 90, 50), 30, FALSE, 0},
        {"reference within tolerance", SideEdge(10, 0, 100, 100), SideEdge(40, 10, 90, 50), 30, TRUE,
         80.0 / 80},
        {"ranges apart", SideEdge(10, 0, 100, 50), SideEdge(40, 100, 190, 150), 30, FALSE, 0},
    };
    for (const Case& c : cases) {
        ZarnHintParameters parameters;
        parameters.minStemWidth = c.minWidth;
        ZarnSegment segments[2]{};
        ZarnStem stem{};
        EXPECT_EQ(CZarnSymbol::TestStem(parameters, stem, c.a, c.b, &segments[0], &segments[1]), c.accepted)
            << c.what;
        if (c.accepted) {
            EXPECT_DOUBLE_EQ(stem.ratio, c.ratio) << c.what;
            EXPECT_EQ(stem.segmentA, &segments[0]);
            EXPECT_EQ(stem.segmentB, &segments[1]);
        }
    }
    ZarnStem stem{};
    ZarnHintParameters parameters;
    parameters.minStemWidth = 30;
    // Null segments are allowed because TestStem judges the edges it is given. The stem's range is
    // the shared part: the larger start, 10, and the smaller end, 90.
    CZarnSymbol::TestStem(parameters, stem, SideEdge(10, 0, 100, 50), SideEdge(40, 10, 90, 50), nullptr,
                          nullptr);
    EXPECT_EQ(stem.rangeStart, 10);
    EXPECT_EQ(stem.rangeEnd, 90);
}

TEST(ZarnStems, OfStemsSharingASideTheBetterRatioStays) {
    ZarnSegment segments[4]{};
    // Direction 0 reads side A from slot 0 and side B from slot 2, so both get a position in every
    // segment, whichever side it serves on.
    for (ZarnSegment& s : segments)
        s.edgeSlots[0] = s.edgeSlots[2] = SideEdge(0, 0, 0, 0);
    segments[2].edgeSlots[0].position = 500; // the third stem lies far from the others
    segments[3].edgeSlots[2].position = 530;
    struct Case {
        double first, second;
        bool firstStays;
    };
    // With 2.0 against 3.0 the second stem removes the first and then the third, whose ratio is
    // 1.0. With 3.0 against 2.0 the second goes first, and a removed stem no longer competes, so
    // the third survives although its ratio is the lowest. An equal ratio favours the earlier
    // stem.
    for (const Case& c : {Case{2.0, 3.0, false}, Case{3.0, 2.0, true}, Case{2.0, 2.0, true}}) {
        ZarnStemCandidates stems{
            {&segments[0], &segments[1], 0, 100, c.first},
            {&segments[0], &segments[3], 200, 300, c.second}, // same side A, ranges apart
            {&segments[2], &segments[3], 0, 100, 1.0},        // same side B as the second
        };
        CZarnSymbol::RemoveOverlappingStems(0, stems);
        EXPECT_EQ(stems[0].ratio != 0, c.firstStays);
        EXPECT_EQ(stems[1].ratio != 0, !c.firstStays);
        // The third shares side B with the second: it goes when the second stays, and stays otherwise.
        EXPECT_EQ(stems[2].ratio != 0, c.firstStays);
    }
}

TEST(ZarnStems, OverlapNeedsRangesAndPositionsToMeet) {
    ZarnSegment a1{}, b1{}, a2{}, b2{};
    a1.edgeSlots[1].position = 0;
    b1.edgeSlots[3].position = 40;
    a2.edgeSlots[1].position = 30;
    b2.edgeSlots[3].position = 60;
    // In direction 1 the first stem covers positions 0 to 40 and the second 30 to 60. A range
    // starting at 101 misses the end at 100 by one.
    const ZarnStem first{&a1, &b1, 0, 100, 1};
    EXPECT_TRUE(CZarnSymbol::StemsOverlap(1, first, {&a2, &b2, 50, 150, 1}));
    EXPECT_FALSE(CZarnSymbol::StemsOverlap(1, first, {&a2, &b2, 101, 150, 1}));
    // Changes the segment that the stems above point to, so this has to come after them. Position
    // 41 is one past the first stem's side B at 40, while the ranges still meet.
    a2.edgeSlots[1].position = 41;
    EXPECT_FALSE(CZarnSymbol::StemsOverlap(1, first, {&a2, &b2, 50, 150, 1}));
}

// The choice rule as written: each candidate in order against every later one, quadratic in the list.
void ChooseByTheRule(int direction, ZarnStemCandidates& stems) {
    // The inner loop ends once candidate i has been removed, so a loser cannot take out later
    // ones. The strict comparison makes the later candidate lose on a tie.
    for (std::size_t i = 0; i < stems.size(); ++i)
        for (std::size_t j = i + 1; j < stems.size() && stems[i].ratio != 0; ++j)
            if (stems[j].ratio != 0 &&
                (CZarnSymbol::StemsOverlap(direction, stems[i], stems[j]) ||
                 stems[i].segmentA == stems[j].segmentA || stems[i].segmentB == stems[j].segmentB))
                (stems[i].ratio < stems[j].ratio ? stems[i] : stems[j]).ratio = 0;
}

TEST(ZarnStems, ChoiceAmongManyCandidatesFollowsTheRule) {
    // The fixed seed repeats the same rounds from run to run with one standard library; the
    // distribution's results may differ between libraries.
    std::mt19937 random(7);
    const auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    for (int round = 0; round < 60; ++round) {
        const int direction = round % 2;
        // With as few as 2 segments for up to 700 candidates, many stems share a side. The vector
        // is not resized afterwards, because the candidates keep pointers into it.
        std::vector<ZarnSegment> segments(std::size_t(pick(2, 40)));
        for (ZarnSegment& s : segments) {
            s.edgeSlots[direction].position = SHORT(pick(-50, 400));
            s.edgeSlots[direction + 2].position = SHORT(pick(-50, 400)); // some stems have negative widths
        }
        ZarnStemCandidates candidates(std::size_t(pick(0, 700)));
        for (ZarnStem& stem : candidates) {
            stem.segmentA = &segments[std::size_t(pick(0, int(segments.size()) - 1))];
            stem.segmentB = &segments[std::size_t(pick(0, int(segments.size()) - 1))];
            stem.rangeStart = SHORT(pick(-100, 900));
            // The end may lie up to 20 before the start, so backward ranges are compared as well.
            stem.rangeEnd = SHORT(stem.rangeStart + pick(-20, 150));
            // About one in ten starts out removed. The others are multiples of one half from 0.5
            // to 3.0, which a double holds exactly, so ties are true ties.
            stem.ratio = pick(0, 9) == 0 ? 0.0 : pick(1, 6) * 0.5; // removed ones and many equal ratios
        }
        // Copied before either version runs, since both mark removals in the list they are given.
        ZarnStemCandidates expected = candidates;
        ChooseByTheRule(direction, expected);
        CZarnSymbol::RemoveOverlappingStems(direction, candidates);
        for (std::size_t i = 0; i < candidates.size(); ++i)
            ASSERT_EQ(candidates[i].ratio, expected[i].ratio) << "round " << round << " candidate " << i;
    }
}

TEST(ZarnStems, OnlyKeptStemsAreStoredAndOnlyTheyCanOverflow) {
    ZarnSegment a{}, b{};
    // More candidates than a record array can hold, all with ratio 0 to begin with.
    ZarnStemCandidates candidates(CRecordArray::kMaxRecords + 100, ZarnStem{&a, &b, 0, 10, 0});
    for (std::size_t i = 0; i < candidates.size(); i += 2)
        candidates[i].ratio = 1; // half of them kept
    CZarnSymbol symbol;
    ASSERT_EQ(symbol.KeepStems(0, candidates), 0u);
    // The loop keeps indexes 0, 2, 4 and so on, which is half rounded up: 5 candidates would keep
    // 3, or (5 + 1) / 2.
    EXPECT_EQ(symbol.GetStems(0).GetSize(), SHORT((candidates.size() + 1) / 2));
    EXPECT_EQ(symbol.GetStems(1).GetSize(), 0);

    for (ZarnStem& stem : candidates)
        stem.ratio = 1;
    // Empties the symbol first. Now 100 more stems than fit have a ratio, and storing them reports
    // an error instead of cutting the list short.
    symbol.ClearHints();
    EXPECT_EQ(symbol.KeepStems(1, candidates), kZarnCannotAllocate);
}

// A symbol of one contour whose segment slots are set by hand.
class HandMadeSymbol {
public:
    explicit HandMadeSymbol(int segmentCount) {
        std::vector<ZarnPoint> corners;
        for (int i = 0; i < segmentCount; ++i)
            corners.push_back({float(i * 10), float(i % 2 * 10)});
        auto contour = PolygonContour(corners);
        // Taken before the move. The symbol owns the contour from then on, and the pointer holds
        // as long as the contour stays in it.
        contour_ = contour.get();
        symbol.AddContour(std::move(contour));
        // BuildEdgeLists stretches the outermost edges to the symbol's bounds, so these must be
        // known before a test calls it.
        symbol.ComputeBounds();
    }
    ZarnSegment& Segment(SHORT i) { return contour_->GetSegments()[i]; }
    // The default range of 2 to 8 lies inside the height of 0 to 10, so an edge stretched to the
    // bounds can be told from one left alone. The whole slot is overwritten, including an earlier
    // link.
    void SetSlot(SHORT i, int slot, SHORT position, LONG kind, ZarnSegment* linked = nullptr, SHORT start = 2,
                 SHORT end = 8) {
        ZarnEdge& edge = Segment(i).edgeSlots[slot];
        edge = SideEdge(position, start, end, SHORT((start + end) / 2));
        edge.owner = &Segment(i);
        edge.kind = kind;
        edge.linked = linked;
    }

    CZarnSymbol symbol;

private:
    CZarnContour* contour_;
};

TEST(ZarnStems, SearchFindsWhatTestingEveryPairFinds) {
    std::mt19937 random(11);
    const auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    for (int round = 0; round < 40; ++round) {
        const SHORT count = SHORT(pick(3, 120));
        HandMadeSymbol made(count);
        const int direction = round % 2;
        for (SHORT i = 0; i < count; ++i)
            for (const int slot : {direction, direction + 2})
                if (pick(0, 3) != 0) {
                    // About one slot in four is skipped and stays empty, which the search has to
                    // pass over.
                    const SHORT start = SHORT(pick(-200, 600));
                    made.SetSlot(i, slot, SHORT(pick(-300, 300)), kZarnStraightEdge, nullptr, start,
                                 SHORT(start + pick(-30, 250))); // some ranges run backwards
                    // Replaces the midpoint that SetSlot chose, so that some references fall
                    // outside their range and are refused.
                    made.Segment(i).edgeSlots[slot].reference = SHORT(start + pick(-20, 200));
                }
        ZarnHintParameters parameters;
        parameters.minStemWidth = SHORT(pick(-5, 40));
        ZarnStemCandidates expected;
        // Side A runs in the outer loop and side B in the inner one, and a segment may be paired
        // with itself. The search must report its stems in this same order, as they are compared
        // one by one below.
        for (SHORT i = 0; i < count; ++i)
            for (SHORT j = 0; j < count; ++j) {
                ZarnSegment& a = made.Segment(i);
                ZarnSegment& b = made.Segment(j);
                ZarnStem stem{};
                if (a.edgeSlots[direction].kind != 0 && b.edgeSlots[direction + 2].kind != 0 &&
                    CZarnSymbol::TestStem(parameters, stem, a.edgeSlots[direction],
                                          b.edgeSlots[direction + 2], &a, &b))
                    expected.push_back(stem);
            }
        ZarnStemCandidates found;
        made.symbol.FindStems(parameters, direction, found);
        // Stops the test on a differing count, because the loop below indexes both lists.
        ASSERT_EQ(found.size(), expected.size()) << "round " << round;
        for (std::size_t k = 0; k < found.size(); ++k) {
            EXPECT_EQ(found[k].segmentA, expected[k].segmentA) << "round " << round << " stem " << k;
            EXPECT_EQ(found[k].segmentB, expected[k].segmentB) << "round " << round << " stem " << k;
            EXPECT_EQ(found[k].ratio, expected[k].ratio) << "round " << round << " stem " << k;
        }
    }
}

TEST(ZarnEdgeLists, SortedByPositionWithStemSidesPaired) {
    HandMadeSymbol made(5);
    made.SetSlot(0, 0, 10, kZarnStraightEdge);
    made.SetSlot(1, 0, 10, kZarnStemSideA, &made.Segment(2)); // equal positions keep segment order
    made.SetSlot(2, 2, 30, kZarnStemSideB, &made.Segment(1));
    // Segment 0 is a plain edge with no link back, so this side B has no counterpart. It keeps its
    // place in the list, with kind 0 and a disabled partner.
    made.SetSlot(3, 2, 5, kZarnStemSideB, &made.Segment(0)); // no side A links to segment 3
    made.SetSlot(4, 1, 7, kZarnExtremumEdge);
    ASSERT_EQ(made.symbol.BuildEdgeLists(), 0u);

    // Direction 0 gathers slots 0 and 2. A partner is an index into the sorted list: segments 1
    // and 2 land at 2 and 3 and name each other.
    const CZarnEdgeArray& vertical = made.symbol.GetEdges(0);
    ASSERT_EQ(vertical.GetSize(), 4);
    const struct {
        ZarnSegment* owner;
        SHORT position, partner;
        LONG kind;
    } expected[] = {
        {&made.Segment(3), 5, kZarnDisabledPartner, 0},
        {&made.Segment(0), 10, kZarnNoPartner, kZarnStraightEdge},
        {&made.Segment(1), 10, 3, kZarnStemSideA},
        {&made.Segment(2), 30, 2, kZarnStemSideB},
    };
    for (SHORT i = 0; i < 4; ++i) {
        EXPECT_EQ(vertical[i].owner, expected[i].owner) << i;
        EXPECT_EQ(vertical[i].index, i);
        EXPECT_EQ(vertical[i].position, expected[i].position) << i;
        EXPECT_EQ(vertical[i].partner, expected[i].partner) << i;
        EXPECT_EQ(vertical[i].kind, expected[i].kind) << i;
    }
    // The outermost edges reach across the whole symbol.
    const ZarnRect& bounds = made.symbol.GetBounds();
    // Their slots had 2 to 8; stretched, they run from 0 to 10. The edge at index 1 lies between
    // others and keeps its end at 8.
    for (SHORT i : {0, 3}) {
        EXPECT_EQ(vertical[i].rangeStart, bounds.bottom);
        EXPECT_EQ(vertical[i].rangeEnd, bounds.top);
    }
    EXPECT_EQ(vertical[1].rangeEnd, 8);
    ASSERT_EQ(made.symbol.GetEdges(1).GetSize(), 1);
    // A single edge is first and last at once, so it is stretched too: its start goes from 2 to
    // the left bound, 0.
    EXPECT_EQ(made.symbol.GetEdges(1)[0].rangeStart, bounds.left);
}

TEST(ZarnEdgeLists, NoVerticalEdgeLeavesTheListEmpty) {
    HandMadeSymbol made(3);
    made.SetSlot(0, 1, 4, kZarnStraightEdge);
    // An empty direction is no error: there is no outermost edge to stretch, and the other
    // direction is still built.
    ASSERT_EQ(made.symbol.BuildEdgeLists(), 0u);
    EXPECT_EQ(made.symbol.GetEdges(0).GetSize(), 0);
    EXPECT_EQ(made.symbol.GetEdges(1).GetSize(), 1);
}

TEST(ZarnStems, MarkingKeepsStemSidesAndDropsEdgesBetweenThem) {
    HandMadeSymbol made(4);
    ZarnSegment& a = made.Segment(0);
    ZarnSegment& b = made.Segment(1);
    a.P3.x = 10; // the stem's sides lie at the ends of its segments
    b.P3.x = 40;
    made.SetSlot(0, 0, 10, kZarnStraightEdge);
    made.SetSlot(1, 2, 40, kZarnStraightEdge);
    made.SetSlot(2, 0, 25, kZarnStraightEdge); // inside the stem
    made.SetSlot(3, 2, 60, kZarnStraightEdge); // outside it
    CZarnStemArray stems;
    stems.Add({&a, &b, 0, 10, 1.0});
    // The stem spans x from 10 to 40. Its sides change from straight edges to linked stem sides,
    // the edge at 25 between them is cleared together with its owner, and the one at 60 stays as
    // it was.
    made.symbol.MarkStemEdges(0, stems);
    EXPECT_EQ(a.edgeSlots[0].kind, kZarnStemSideA);
    EXPECT_EQ(a.edgeSlots[0].linked, &b);
    EXPECT_EQ(b.edgeSlots[2].kind, kZarnStemSideB);
    EXPECT_EQ(b.edgeSlots[2].linked, &a);
    EXPECT_EQ(made.Segment(2).edgeSlots[0].kind, 0);
    EXPECT_EQ(made.Segment(2).edgeSlots[0].owner, nullptr);
    EXPECT_EQ(made.Segment(3).edgeSlots[2].kind, kZarnStraightEdge);
}

} // namespace
