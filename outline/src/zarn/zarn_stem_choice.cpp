// Choosing among stem candidates without comparing every pair: a tree over the candidates in their order
// finds those whose boxes can meet a given one, and lists per side segment find those sharing a side.
#include "zarn/zarn_stem_choice.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <unordered_map>
#include <utility>

namespace zarn {
namespace {

// Where a candidate lies: across the edges from its side A to its side B, along them over its range;
// two candidates overlap only where their boxes meet.
struct StemBox {
    int low = INT_MAX, high = INT_MIN, start = INT_MAX, end = INT_MIN;
};

StemBox BoxOf(const ZarnStem& stem, int direction) {
    return {stem.segmentA->edgeSlots[direction].position, stem.segmentB->edgeSlots[direction + 2].position,
            stem.rangeStart, stem.rangeEnd};
}

// Whether some box inside `bounds` (the union of boxes) could overlap `box`.
bool MayOverlap(const StemBox& bounds, const StemBox& box) {
    return bounds.start <= box.end && bounds.end >= box.start && bounds.high >= box.low &&
           bounds.low <= box.high;
}

StemBox Union(const StemBox& a, const StemBox& b) {
    return {std::min(a.low, b.low), std::max(a.high, b.high), std::min(a.start, b.start),
            std::max(a.end, b.end)};
}

// A tree over the candidates in order; each node holds the union of the boxes of its candidates still kept.
class KeptBoxTree {
public:
    explicit KeptBoxTree(const std::vector<StemBox>& boxes) {
        while (leaves_ < boxes.size())
            leaves_ *= 2;
        nodes_.resize(2 * leaves_);
        std::copy(boxes.begin(), boxes.end(), nodes_.begin() + std::ptrdiff_t(leaves_));
        for (std::size_t node = leaves_ - 1; node > 0; --node)
            nodes_[node] = Union(nodes_[2 * node], nodes_[2 * node + 1]);
    }

    void Remove(std::size_t index) {
        std::size_t node = leaves_ + index;
        nodes_[node] = StemBox{};
        for (node /= 2; node > 0; node /= 2)
            nodes_[node] = Union(nodes_[2 * node], nodes_[2 * node + 1]);
    }

    // Visits, in order, the kept candidates after `after` and before `before` whose boxes may overlap
    // `box`, until `visit` answers false; `before` may shrink meanwhile.
    template <class Visit>
    void Walk(std::size_t after, const std::size_t& before, const StemBox& box, Visit&& visit) const {
        Walk(1, 0, leaves_, after, before, box, visit);
    }

private:
    template <class Visit>
    bool Walk(std::size_t node, std::size_t first, std::size_t last, std::size_t after,
              const std::size_t& before, const StemBox& box, Visit& visit) const {
        if (last <= after + 1)
            return true;
        if (first >= before)
            return false;
        if (!MayOverlap(nodes_[node], box))
            return true;
        if (last - first == 1)
            return visit(first);
        const std::size_t middle = first + (last - first) / 2;
        return Walk(2 * node, first, middle, after, before, box, visit) &&
               Walk(2 * node + 1, middle, last, after, before, box, visit);
    }

    std::size_t leaves_ = 1;
    std::vector<StemBox> nodes_;
};

// The candidates grouped by one of their side segments, each group in candidate order, with the removed
// ones skipped.
class SideGroups {
public:
    SideGroups(const ZarnStemCandidates& candidates, ZarnSegment* ZarnStem::*side) {
        // Groups numbered by first appearance, then the candidates sorted by group, keeping their order.
        const std::size_t n = candidates.size();
        std::unordered_map<const ZarnSegment*, std::uint32_t> groups;
        std::vector<std::uint32_t> groupOf(n);
        for (std::size_t i = 0; i < n; ++i)
            groupOf[i] = groups.try_emplace(candidates[i].*side, std::uint32_t(groups.size())).first->second;
        std::vector<std::uint32_t> groupStart(groups.size() + 1);
        for (const std::uint32_t group : groupOf)
            ++groupStart[group + 1];
        for (std::size_t g = 1; g < groupStart.size(); ++g)
            groupStart[g] += groupStart[g - 1];
        order_.resize(n);
        place_.resize(n);
        groupEnd_.resize(n);
        std::vector<std::uint32_t> filled(groupStart.begin(), groupStart.end() - 1);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t p = filled[groupOf[i]]++;
            order_[p] = std::uint32_t(i);
            place_[i] = p;
            groupEnd_[p] = groupStart[groupOf[i] + 1];
        }
        next_.resize(n + 1);
        for (std::size_t p = 0; p <= n; ++p)
            next_[p] = std::uint32_t(p);
    }

    void Remove(std::size_t index) { next_[place_[index]] = place_[index] + 1; }

    // Visits, in order, the kept candidates of `index`'s group after it until `visit` answers false.
    template <class Visit> void Scan(std::size_t index, Visit&& visit) {
        const std::uint32_t end = groupEnd_[place_[index]];
        for (std::uint32_t p = Find(place_[index] + 1); p < end; p = Find(p + 1))
            if (!visit(order_[p]))
                return;
    }

private:
    // The first kept place at or after `p`.
    std::uint32_t Find(std::uint32_t p) {
        std::uint32_t root = p;
        while (next_[root] != root)
            root = next_[root];
        while (next_[p] != root)
            p = std::exchange(next_[p], root);
        return root;
    }

    std::vector<std::uint32_t> order_;
    std::vector<std::uint32_t> place_;
    std::vector<std::uint32_t> groupEnd_;
    std::vector<std::uint32_t> next_;
};

} // namespace

void ChooseStems(int direction, ZarnStemCandidates& candidates,
                 const std::function<void(std::size_t)>& taking) {
    const std::size_t n = candidates.size();
    std::vector<StemBox> boxes(n);
    for (std::size_t i = 0; i < n; ++i)
        if (candidates[i].ratio != 0)
            boxes[i] = BoxOf(candidates[i], direction);
    KeptBoxTree tree(boxes);
    SideGroups sharingA(candidates, &ZarnStem::segmentA);
    SideGroups sharingB(candidates, &ZarnStem::segmentB);
    const auto remove = [&](std::size_t index) {
        candidates[index].ratio = 0;
        tree.Remove(index);
        sharingA.Remove(index);
        sharingB.Remove(index);
    };
    for (std::size_t i = 0; i < n; ++i)
        if (candidates[i].ratio == 0)
            remove(i);

    std::vector<std::size_t> losers;
    for (std::size_t i = 0; i < n; ++i) {
        taking(i);
        if (candidates[i].ratio == 0)
            continue;
        // The first conflicting candidate with a larger ratio ends the comparisons of `i`, and `i` loses
        // to it; every conflicting candidate before it loses to `i`.
        std::size_t winner = n;
        losers.clear();
        const auto compare = [&](std::size_t j) {
            if (j >= winner)
                return false;
            if (candidates[j].ratio > candidates[i].ratio) {
                winner = j;
                return false;
            }
            losers.push_back(j);
            return true;
        };
        sharingA.Scan(i, compare);
        sharingB.Scan(i, compare);
        tree.Walk(i, winner, boxes[i], [&](std::size_t j) {
            return !CZarnSymbol::StemsOverlap(direction, candidates[i], candidates[j]) || compare(j);
        });
        for (const std::size_t j : losers)
            if (j < winner && candidates[j].ratio != 0)
                remove(j);
        if (winner < n)
            remove(i);
    }
}

} // namespace zarn
