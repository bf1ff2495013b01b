// Connect pixels: the clean-up pass that deletes isolated ink pixels and closes diagonal-only steps.
#pragma once

#include "corvane/bitmap/mono_dib.h"

#include <string>

namespace corvane {

struct AutoCorrectionReport {
    unsigned isolated = 0; // ink pixels with no ink neighbour, deleted
    unsigned repaired = 0; // diagonal steps downwards given a side-connected pixel
    bool Changed() const { return isolated != 0 || repaired != 0; }
};

inline constexpr const char* kAutoCorrectionCaption = "Auto Correction of Bitmap";

// One scan, top to bottom and left to right, over the pixels not on the image's outer row or column,
// each seeing the changes made before it.
AutoCorrectionReport AutoCorrectBitmap(CMonoDib& image);

// The message shown when the pass changed pixels.
std::string FormatAutoCorrectionReport(const AutoCorrectionReport& report);

} // namespace corvane
