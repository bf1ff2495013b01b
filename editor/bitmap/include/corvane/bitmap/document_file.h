// What the bitmap document says when it refuses a file: one text per reason a BMP file is refused.
#pragma once

#include "corvane/bitmap/mono_dib.h"

namespace corvane {

inline constexpr const char* kNotBmpMessage = "Cannot load or file is not BMP type";
inline constexpr const char* kNotBlackWhiteMessage = "Bitmap is not a black\\white file";
inline constexpr const char* kSizeOutOfRangeMessage = "F";
inline constexpr const char* kCannotOpenMessage = "Failed to open document.";

// The text shown for `status`; empty for BmpStatus::Ok.
const char* BmpRefusalMessage(BmpStatus status);

} // namespace corvane
