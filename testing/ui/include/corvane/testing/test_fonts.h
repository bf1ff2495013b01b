// A tiny TrueType face made in memory for tests: the blank character maps to a filled square glyph, as an
// inkmark's font maps its one glyph.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::testing {

// The square covers x 100..900 and y 0..800 of a 1000-unit em; ascent 800, descent 200, advance 1000. The
// full name is the family unless one is given.
std::vector<uint8_t> MakeBlankGlyphFont(const std::string& family, const std::string& fullName = {});

} // namespace corvane::testing
