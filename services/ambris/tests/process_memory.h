// What someone who can read this process's memory finds: its writable mappings (the heap and every
// anonymous mapping, not the calling thread's stack) searched for the single-byte form of a text.
#pragma once

#include <string_view>

namespace corvane::services::testing {

// Whether the memory holds `text` (characters below 0x80) as one byte per character. The text is given
// in UTF-16 and compared character by character, so that the search makes no copy of what it seeks.
bool MemoryHoldsBytesOf(std::u16string_view text);

} // namespace corvane::services::testing
