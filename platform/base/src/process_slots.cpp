#include "corvane/base/process_slots.h"

#include <map>
#include <mutex>
#include <string>

namespace corvane {

void*& processSlot(std::string_view name) {
    static std::mutex mutex;
    // Never destroyed: copies of a layer may still read their slots while the process ends.
    static auto* slots = new std::map<std::string, void*, std::less<>>;
    std::lock_guard lock(mutex);
    auto found = slots->find(name);
    if (found == slots->end())
        found = slots->emplace(std::string(name), nullptr).first;
    return found->second;
}

} // namespace corvane
