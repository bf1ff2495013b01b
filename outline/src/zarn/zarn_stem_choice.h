// The choice among stem candidates: of two candidates that overlap or share a side, the one with the
// smaller ratio goes. Candidates are only a working list of the hint analysis, so their number is not
// bounded by the symbol's stem list.
#pragma once

#include "corvane/outline/zarn_symbol.h"

#include <cstddef>
#include <functional>

namespace zarn {

// Gives ratio 0 to every candidate that loses, by this rule: candidates are taken in order, a candidate
// whose ratio is 0 is skipped, and each later candidate still kept that overlaps the taken one (by
// CZarnSymbol::StemsOverlap in `direction`) or shares its side A or side B segment is compared with it:
// the smaller ratio becomes 0, on equal ratios the later one's; a taken candidate that lost compares no
// further. Only conflicting pairs are looked at, so the cost grows with the conflicts, not with the
// square of the candidates. `taking(i)` is called for every candidate in order, before it is taken.
void ChooseStems(int direction, ZarnStemCandidates& candidates,
                 const std::function<void(std::size_t)>& taking);

} // namespace zarn
