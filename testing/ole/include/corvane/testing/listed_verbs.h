// The verbs an embedded object lists for its container's menu, by number and name.
#pragma once

#include "corvane/com/memory.h"
#include "corvane/com/object.h"
#include "corvane/ole/ole_object.h"

#include <string>
#include <utility>
#include <vector>

namespace corvane::testing {

inline std::vector<std::pair<LONG, std::u16string>> ListedVerbs(IOleObject* object) {
    std::vector<std::pair<LONG, std::u16string>> listed;
    ComPtr<IEnumOLEVERB> verbs;
    if (FAILED(object->EnumVerbs(verbs.put())))
        return listed;
    OLEVERB verb{};
    while (verbs->Next(1, &verb, nullptr) == S_OK) {
        listed.emplace_back(verb.lVerb, verb.lpszVerbName);
        CoTaskMemFree(verb.lpszVerbName);
    }
    return listed;
}

} // namespace corvane::testing
