// Hands the editor's image to the tracer: its stored rows already have the layout the tracer reads.
#pragma once

#include "corvane/bitmap/mono_dib.h"
#include "corvane/outline/trace_bitmap.h"

namespace corvane {

// A view of `image`'s rows, valid while `image` lives unchanged.
inline TraceBitmap TraceBitmapOf(const CMonoDib& image) {
    return TraceBitmap{image.GetBits(), image.GetWidth(), image.GetHeight(),
                       std::size_t(CMonoDib::GetRowBytes(image.GetWidth()))};
}

} // namespace corvane
