// The blank template font a program draws its blank with before the inkmark's own glyph: a TrueType font
// made at build time by the suite's own font writer and compiled into the program that draws with it.
#pragma once

#include "corvane/base/types.h"

#include <span>

namespace corvane {

inline constexpr const char* kTemplateFontFace = "Yarv of Blank";

// The font file's bytes.
std::span<const BYTE> TemplateFontBytes();

} // namespace corvane
