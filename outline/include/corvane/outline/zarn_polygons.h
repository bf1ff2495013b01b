// A Zarn symbol flattened into polygons, as the symbol view fills it on the screen and as the inkmark's
// preview shape carries it.
#pragma once

#include "corvane/base/geometry.h"
#include "corvane/outline/zarn_symbol.h"

#include <functional>
#include <vector>

struct ZarnPolygons {
    std::vector<POINT> points; // each kept contour's points in turn
    std::vector<INT> counts;   // how many points each kept contour has
    // The extent of the lines' ends, the kept curve samples and the curves' ends (not their starts).
    RECT extent{999999, 999999, 0, 0};
};

// Flattens every contour segment by segment (FlattenZarnSegment) with its points mapped to pixels by `map`;
// a contour of fewer than 3 points is left out. False, with `out` incomplete, when the points reach `limit`
// while curves are sampled: a symbol of lines alone is never refused.
bool FlattenZarnSymbol(const CZarnSymbol& symbol, const std::function<POINT(const ZarnPoint&)>& map,
                       double separation, double divisor, size_t limit, ZarnPolygons& out);
