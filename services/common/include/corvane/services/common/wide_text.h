// Wide texts as the service objects copy them: literal, with a terminating zero, in task memory; an empty
// or missing text is a null pointer.
#pragma once

#include "corvane/base/types.h"

#include <string>

namespace corvane::services {

size_t wideLength(const WCHAR* text);
// A copy of `text` in task memory; null for a null or empty text. `ok` is false when memory fails.
WCHAR* copyWide(const WCHAR* text, bool& ok);
// Compares two texts, a null one standing for the empty text.
bool sameWide(const WCHAR* a, const WCHAR* b);

} // namespace corvane::services
