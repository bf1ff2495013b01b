// The working Zarn font as the TrueType font builder reads it, through the Zarn font's flat interface.
#pragma once

#include "corvane/outline/font_source.h"
#include "corvane/outline/zarn_font.h"

namespace corvane {

// The font's name, direction, slot values and its symbols numbered 1 to the symbol count (a number no
// symbol has is skipped).
FontSource ReadZarnFont(const CZarnFontBuilder* font);

} // namespace corvane
