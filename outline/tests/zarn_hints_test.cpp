/*
 * Tests two steps of hinting on edge lists made by hand, without tracing a picture.
 * WriteHintCommands turns a sorted edge list and an entry's slot values into commands, which are
 * compared as text with a table. LocateEdge finds the edges that hold a point; it is checked
 * against a plain search over random lists and then on three edges with known answers. The lists
 * must be sorted by position, and an edge's index must match its place in the list.
 */
#include "corvane/outline/zarn_symbol.h"
#include "corvane/outline/zarn_symbol_entry.h"
#include "zarn_test_support.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace {

using corvane::testing::DescribeHints;
using corvane::testing::FillEdgeList;
using corvane::testing::ListEdge;

// Short names for the table. In it an A edge names as partner a B edge at a higher position, which
// names it back, and an E edge has partner -1.
constexpr LONG A = kZarnStemSideA;
constexpr LONG B = kZarnStemSideB;
constexpr LONG E = kZarnStraightEdge;

struct Slots {
    std::vector<SHORT> hint; // hint slot list 0
    std::vector<SHORT> guides[4];
};

struct Case {
    const char* what;
    std::vector<ZarnEdge> edges;
    Slots slots;
    std::vector<std::string> commands; // "kind A B r1 r2 list index"
};

// The order of commands is part of the result, since each refers to edges placed by earlier ones.
// Edge 0 comes first, followed by its partner if it has one, then the last edge and its partner,
// then what lies between them.
TEST(ZarnHintCommands, EdgeListsGiveTheirCommands) {
    // Two cases in numbers. The stem from 40 to 50 is 10 wide; with hint slots {7, 10} its command
    // changes from kind 8 to kind 7 and carries value index 1. Beside the interpolated edge at 50,
    // the edge at 70 takes edge 2 as its reference, because it is 20 away from it and 30 from the
    // edge at 100.
    const Case cases[] = {
        {"one edge", {ListEdge(0, 10, E, -1)}, {}, {"0 0 0 0 0 0 0"}},
        {"one stem", {ListEdge(0, 10, A, 1), ListEdge(1, 40, B, 0)}, {}, {"0 0 0 0 0 0 0", "3 1 0 0 0 0 0"}},
        {"three plain edges",
         {ListEdge(0, 0, E, -1), ListEdge(1, 50, E, -1), ListEdge(2, 100, E, -1)},
         {},
         {"0 0 0 0 0 0 0", "5 2 0 0 0 0 0", "9 1 0 0 2 0 0"}},
        {"lower side whose partner lies beyond the gap",
         {ListEdge(0, 0, A, 1), ListEdge(1, 10, B, 0), ListEdge(2, 30, A, 4), ListEdge(3, 50, A, 5),
          ListEdge(4, 70, B, 2, 50, 50), ListEdge(5, 100, B, 3)},
         {},
         {"0 0 0 0 0 0 0", "3 1 0 0 0 0 0", "5 5 0 0 0 0 0", "4 3 5 0 0 0 0", "5 2 0 1 0 0 0",
          "3 4 2 1 0 0 0"}},
        {"upper side whose partner lies below the gap",
         {ListEdge(0, 0, E, -1), ListEdge(1, 30, A, 3), ListEdge(2, 50, A, 4), ListEdge(3, 70, B, 1),
          ListEdge(4, 100, B, 2)},
         {},
         {"0 0 0 0 0 0 0", "5 4 0 0 0 0 0", "4 2 4 0 0 0 0", "6 3 0 4 0 0 0", "4 1 3 4 0 0 0"}},
        {"upper side with edges between it and its partner",
         {ListEdge(0, 0, E, -1), ListEdge(1, 10, A, 3, 0, 10), ListEdge(2, 20, E, -1),
          ListEdge(3, 30, B, 1, 0, 1000), ListEdge(4, 100, E, -1)},
         {},
         {"0 0 0 0 0 0 0", "5 4 0 0 0 0 0", "5 1 0 0 0 0 0", "3 3 1 0 0 0 0", "9 2 0 1 3 0 0"}},
        {"narrow stem between placed edges",
         {ListEdge(0, 0, E, -1), ListEdge(1, 40, A, 2), ListEdge(2, 50, B, 1), ListEdge(3, 100, E, -1)},
         {},
         {"0 0 0 0 0 0 0", "5 3 0 0 0 0 0", "8 1 2 0 3 0 0"}},
        // An edge rounded after an interpolation has its own grid offset: what lies between it and another
        // reference follows the nearer of the two.
        {"plain edges beside an interpolated edge",
         {ListEdge(0, 0, E, -1), ListEdge(1, 30, E, -1), ListEdge(2, 50, E, -1), ListEdge(3, 70, E, -1),
          ListEdge(4, 100, E, -1)},
         {},
         {"0 0 0 0 0 0 0", "5 4 0 0 0 0 0", "9 2 0 0 4 0 0", "5 3 0 2 0 0 0", "6 1 0 2 0 0 0"}},
        {"narrow stem beside an interpolated edge",
         {ListEdge(0, 0, E, -1), ListEdge(1, 50, E, -1), ListEdge(2, 70, A, 3, 0, 10), ListEdge(3, 76, B, 2),
          ListEdge(4, 100, E, -1)},
         {},
         {"0 0 0 0 0 0 0", "5 4 0 0 0 0 0", "9 1 0 0 4 0 0", "5 2 0 1 0 0 0", "3 3 2 1 0 0 0"}},
        {"the same stem at a hint slot width",
         {ListEdge(0, 0, E, -1), ListEdge(1, 40, A, 2), ListEdge(2, 50, B, 1), ListEdge(3, 100, E, -1)},
         {{7, 10}, {}},
         {"0 0 0 0 0 0 0", "5 3 0 0 0 0 0", "7 1 2 0 3 0 1"}},
        {"first edge on a guide, its stem at a hint slot width",
         {ListEdge(0, 0, A, 1), ListEdge(1, 30, B, 0)},
         {{30}, {{0}, {}, {}, {}}},
         {"10 0 0 0 0 0 0", "1 1 0 0 0 0 0"}},
        {"last edge on a guide, its partner at a hint slot width",
         {ListEdge(0, 0, E, -1), ListEdge(1, 70, A, 2), ListEdge(2, 100, B, 1)},
         {{30}, {{}, {}, {5, 100}, {}}},
         {"0 0 0 0 0 0 0", "10 2 0 0 0 2 1", "2 1 2 0 0 0 0"}},
        {"last edge at a hint slot distance from the first",
         {ListEdge(0, 0, E, -1), ListEdge(1, 100, E, -1)},
         {{100}, {}},
         {"0 0 0 0 0 0 0", "1 1 0 0 0 0 0"}},
    };
    for (const Case& c : cases) {
        // A new entry for each case, so slot values of one case can't match widths or positions in
        // the next.
        CZarnSymbolEntry entry(nullptr);
        for (SHORT value : c.slots.hint)
            entry.GetHintSlots(0).Add(value);
        for (int list = 0; list < 4; ++list)
            for (SHORT value : c.slots.guides[list])
                entry.GetGuideSlots(list).Add(value);
        CZarnEdgeArray edges;
        FillEdgeList(edges, c.edges);
        CZarnHintArray commands;
        EXPECT_EQ(WriteHintCommands(edges, &entry, 0, commands), 0u);
        EXPECT_EQ(DescribeHints(commands), c.commands) << c.what;
    }
}

TEST(ZarnHintCommands, EmptyListMakesNone) {
    CZarnEdgeArray edges;
    CZarnHintArray commands;
    // The entry is null here, so an empty list has to be answered without any slot lists.
    EXPECT_EQ(WriteHintCommands(edges, nullptr, 1, commands), 0u);
    EXPECT_EQ(commands.GetSize(), 0);
}

// The nearest edge on one side by looking at every edge: the first of the nearest in list order.
SHORT NearestByEveryEdge(const CZarnEdgeArray& edges, bool below, double c, double d) {
    SHORT best = 0;
    double bestDistance = -1;
    for (SHORT i = 0; i < edges.GetSize(); ++i) {
        const ZarnEdge& e = edges[i];
        // An edge exactly at c counts for both sides.
        if (below ? e.position > c : e.position < c)
            continue;
        const double outside = d < e.rangeStart ? e.rangeStart - d : d > e.rangeEnd ? d - e.rangeEnd : 0;
        // Distance outside the edge's range weighs double. For c = 22 and d = 50 an edge at 20
        // with range 500 to 600 scores 2 + 2 * 450 = 902 and loses to an edge at 10 whose range
        // holds d, which scores 12.
        const double distance = std::fabs(c - e.position) + 2 * outside;
        // The strict comparison keeps the first of equally near edges.
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

TEST(ZarnEdgeReferences, NearestEdgesAreThoseOfAFullSearch) {
    std::mt19937 random(5);
    const auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    for (int round = 0; round < 200; ++round) {
        std::vector<ZarnEdge> made;
        SHORT position = SHORT(pick(-100, 0));
        for (int i = pick(2, 60); i > 0; --i) {
            // The step is never negative, so the list stays sorted. ListEdge leaves linked null,
            // so the nearest edge alone decides on both sides.
            position = SHORT(position + pick(0, 3) * pick(0, 8)); // many equal positions
            const SHORT start = SHORT(pick(-50, 300));
            made.push_back(ListEdge(SHORT(made.size()), position, E, -1, start, SHORT(start + pick(0, 200))));
        }
        CZarnEdgeArray edges;
        FillEdgeList(edges, made);
        for (int probe = 0; probe < 20; ++probe) {
            const double c = pick(-120, 250) + pick(0, 3) * 0.25;
            const double d = pick(-100, 500);
            const ZarnEdgePair pair = LocateEdge(edges, c, d);
            if (pair.lower == pair.upper)
                continue; // at or outside the ends, or on an edge
            EXPECT_EQ(pair.lower, NearestByEveryEdge(edges, true, c, d)) << round << ' ' << c << ' ' << d;
            EXPECT_EQ(pair.upper, NearestByEveryEdge(edges, false, c, d)) << round << ' ' << c << ' ' << d;
        }
    }
}

TEST(ZarnEdgeReferences, PointsAreLocatedBetweenEdges) {
    ZarnSegment stemOther{};
    ZarnSegment owners[3]{};
    CZarnEdgeArray edges;
    FillEdgeList(edges, {ListEdge(0, 10, E, -1), ListEdge(1, 20, E, -1), ListEdge(2, 30, E, -1)});
    // Each edge gets an owner of its own, so that a linked segment can be matched to exactly one
    // edge.
    for (SHORT i = 0; i < 3; ++i)
        edges[i].owner = &owners[i];
    struct Expect {
        double c;
        SHORT lower, upper;
        float ratio;
    };
    for (const Expect& e : {Expect{5, 0, 0, 0}, Expect{10, 0, 0, 0}, Expect{20, 1, 1, 0},
                            Expect{25, 1, 2, 0.5f}, Expect{30, 2, 2, 0}, Expect{99, 2, 2, 0}}) {
        const ZarnEdgePair pair = LocateEdge(edges, e.c, 50);
        EXPECT_EQ(pair.lower, e.lower) << e.c;
        EXPECT_EQ(pair.upper, e.upper) << e.c;
        EXPECT_FLOAT_EQ(pair.ratio, e.ratio) << e.c;
    }
    // A stem side is held by its other side rather than by the nearest edge above.
    edges[0].linked = &owners[2];
    // Edge 1 at 20 is nearer, but edge 0 is linked to the owner of edge 2. The ratio follows from
    // that pair: (15 - 10) / (30 - 10) = 0.25.
    const ZarnEdgePair held = LocateEdge(edges, 15, 50);
    EXPECT_EQ(held.lower, 0);
    EXPECT_EQ(held.upper, 2);
    EXPECT_FLOAT_EQ(held.ratio, 0.25f);
    // An edge whose range lies far from the point counts as farther away.
    edges[1].rangeStart = 500;
    edges[1].rangeEnd = 600;
    // stemOther owns no edge in the list, so the link leads nowhere and the upper edge comes from
    // the search by distance.
    edges[0].linked = &stemOther;
    const ZarnEdgePair across = LocateEdge(edges, 22, 50);
    EXPECT_EQ(across.lower, 0);
    EXPECT_EQ(across.upper, 2);
    CZarnEdgeArray none;
    const ZarnEdgePair empty = LocateEdge(none, 15, 0);
    // Both indexes are 0 although there is no edge 0, so a caller has to check the list's size
    // before using them.
    EXPECT_EQ(empty.lower, 0);
    EXPECT_EQ(empty.upper, 0);
}

} // namespace
