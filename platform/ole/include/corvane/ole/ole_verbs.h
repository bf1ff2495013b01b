// The verb lists an embedded object hands its container: each verb's number with the string id of its
// label, enumerated in the order the object keeps them.
#pragma once

#include "corvane/ole/ole_object.h"

#include <span>
#include <string>

struct OleVerbName {
    LONG verb;
    UINT nameId; // 0: not listed
};

// An enumerator over the named verbs of `verbs` that are not negative, each label read from the calling
// module's string table.
HRESULT EnumOleVerbs(std::span<const OleVerbName> verbs, IEnumOLEVERB** enumerator);

// A copy of `text` in task memory, for an out-parameter the caller frees; null when out of memory.
LPOLESTR OleTaskString(const std::u16string& text);
