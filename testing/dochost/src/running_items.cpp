/*
 * Collects the display names of the item monikers in the running object table; a failure to reach
 * or enumerate the table yields an empty list, the same as no items.
 */
#include "corvane/testing/running_items.h"

#include "corvane/base/text.h"
#include "corvane/com/moniker.h"
#include "corvane/com/runtime.h"

#include <algorithm>

namespace corvane::testing {

std::vector<std::string> runningItemNames() {
    std::vector<std::string> names;
    ComPtr<IRunningObjectTable> table;
    ComPtr<IEnumMoniker> running;
    if (FAILED(GetRunningObjectTable(0, table.put())) || FAILED(table->EnumRunning(running.put())))
        return names;
    for (ComPtr<IMoniker> moniker; running->Next(1, moniker.put(), nullptr) == S_OK;) {
        LPOLESTR name = nullptr;
        if (FAILED(moniker->GetDisplayName(nullptr, nullptr, &name)))
            continue;
        std::string text = wideToUtf8(name);
        // GetDisplayName hands over task memory, freed here once text holds its own copy.
        CoTaskMemFree(name);
        if (text.starts_with("!"))
            names.push_back(std::move(text));
    }
    // The table promises no enumeration order; duplicates stay.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace corvane::testing
