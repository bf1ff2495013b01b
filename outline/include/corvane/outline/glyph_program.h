// The glyph program of a symbol glyph: the symbol's hint commands as TrueType instructions that move the
// glyph points on each hint edge to the pixel grid and align the rest of the edge with them.
#pragma once

#include "corvane/outline/font_build_frame.h"
#include "corvane/outline/font_source.h"
#include "corvane/outline/tt_glyph.h"

#include <cstdint>
#include <vector>

namespace corvane {

// Largest program the generator writes; a longer one leaves the glyph without a program.
inline constexpr size_t kGlyphProgramBufferSize = 81920;

// Fills glyph.program from the symbol's hint commands and returns true, or returns false (glyph.program
// left empty) when the program outgrew the buffer. One progress step per hint command.
bool GenerateGlyphProgram(TT_glyph& glyph, const SourceSymbol& symbol, const std::vector<int16_t>& cvt,
                          FontBuildFrame* frame);

} // namespace corvane
