// A tiny TrueType face made in memory for tests: the blank character (or the one given) maps to a filled
// square glyph, as an inkmark's font maps its one glyph; no other character has a glyph.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::testing {

// The glyph: the character that shows it, and the right edge of its box.
struct TestGlyph {
    char16_t character = u' ';
    int16_t right = 900;
};

// The square covers x 100..900 (or to the glyph's right edge) and y 0..800 of a 1000-unit em; ascent 800,
// descent 200, advance 1000. The full name is the family unless one is given.
std::vector<uint8_t> MakeBlankGlyphFont(const std::string& family, const std::string& fullName = {},
                                        TestGlyph glyph = {});

} // namespace corvane::testing
