/*
 * Measures, copies and compares wide strings, treating null and the empty text as equal; copies
 * are in task memory.
 */
#include "corvane/services/common/wide_text.h"

#include "corvane/com/memory.h"

#include <cstring>

namespace corvane::services {

size_t wideLength(const WCHAR* text) {
    return text ? std::char_traits<WCHAR>::length(text) : 0;
}

WCHAR* copyWide(const WCHAR* text, bool& ok) {
    ok = true;
    const size_t length = wideLength(text);
    // Null with ok still true means an empty text; a failed allocation also returns null but
    // clears ok.
    if (length == 0)
        return nullptr;
    auto* copy = static_cast<WCHAR*>(CoTaskMemAlloc((length + 1) * sizeof(WCHAR)));
    if (!copy) {
        ok = false;
        return nullptr;
    }
    std::memcpy(copy, text, (length + 1) * sizeof(WCHAR));
    return copy;
}

bool sameWide(const WCHAR* a, const WCHAR* b) {
    const size_t length = wideLength(a);
    // The zero-length test keeps null pointers away from compare.
    return length == wideLength(b) && (length == 0 || std::char_traits<WCHAR>::compare(a, b, length) == 0);
}

} // namespace corvane::services
