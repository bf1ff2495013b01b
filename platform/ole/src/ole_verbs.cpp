/*
 * Turns a table of verbs into the enumerator a container walks, with the names loaded up front and
 * copied at each hand-out.
 */
#include "corvane/ole/ole_verbs.h"

#include "corvane/base/strings.h"
#include "corvane/base/text.h"
#include "corvane/com/enumerator.h"
#include "corvane/com/memory.h"

#include <cstring>
#include <vector>

namespace {

struct NamedVerb {
    LONG verb;
    std::u16string name;
};

// Each hand-out of a verb carries a new task-memory copy of its name.
OLEVERB handOutVerb(const NamedVerb& verb) {
    return OLEVERB{verb.verb, OleTaskString(verb.name), MF_ENABLED, OLEVERBATTRIB_ONCONTAINERMENU};
}

} // namespace

LPOLESTR OleTaskString(const std::u16string& text) {
    // One unit more for the terminator: "Edit" needs 5. The receiver frees the copy with
    // CoTaskMemFree; null means there was no memory.
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
    if (copy)
        std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(OLECHAR));
    return copy;
}

HRESULT EnumOleVerbs(std::span<const OleVerbName> verbs, IEnumOLEVERB** enumerator) {
    if (!enumerator)
        return E_POINTER;
    std::vector<NamedVerb> listed;
    for (const OleVerbName& entry : verbs)
        if (entry.nameId && entry.verb >= 0)
            listed.push_back({entry.verb, corvane::ansiToWide(corvane::loadString(entry.nameId))});
    return corvane::createListEnumerator(std::move(listed), &handOutVerb, enumerator);
}
