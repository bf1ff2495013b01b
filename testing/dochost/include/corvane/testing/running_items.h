// What the running object table shows a test: the display names of the item monikers registered there, in
// this process and in its peers.
#pragma once

#include <string>
#include <vector>

namespace corvane::testing {

// Sorted; only item monikers' names (those beginning with "!").
std::vector<std::string> runningItemNames();

} // namespace corvane::testing
