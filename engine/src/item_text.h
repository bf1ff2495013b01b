// The text of a deciphered text item; an empty text has no bytes at all.
#pragma once

#include "corvane/engine/part_records.h"

namespace corvane::engine {

inline CString ItemText(const PlainItem& item) {
    return item.bytes.empty() ? CString() : item.AsText();
}

} // namespace corvane::engine
