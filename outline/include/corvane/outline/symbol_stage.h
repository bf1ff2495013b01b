// The editor's steps from a cleaned image to the traced outlines in font units: the trace itself, the
// world transform that maps the ink onto the em square, and the curve-fit parameters of the session.
#pragma once

#include "corvane/base/types.h"
#include "corvane/outline/bezier_fitter.h"
#include "corvane/outline/trace_bitmap.h"
#include "corvane/outline/traced_outline.h"
#include "corvane/outline/vectorize_progress.h"

#include <memory>

namespace corvane {

inline constexpr UINT kBitmapEmptyMessageId = 40003;
inline constexpr LPCSTR kBitmapEmptyMessage = " Bitmap is empty; you can't move to the next stage";

// Font units per pixel (scaleY negative: y grows upward) and the pixel position of the font origin.
struct WorldTransform {
    double scaleX = 1.0;
    double scaleY = -1.0;
    SHORT originX = 0;
    SHORT originY = 0;
};

// Maps the ink's height onto 1024 font units (or a quarter, a sixteenth ... of it while the width would
// exceed 16000 units), origin at the ink's left and the baseline. Ink without height gives false and the
// identity with y flipped.
bool ComputeWorldTransform(const TraceRect& inkBounds, SHORT baseline, WorldTransform& transform);

// The session's curve-fit record, as the font build receives it.
struct FitParameters {
    LONG mode = 0;
    float tolerance = 0;         // search intervals
    float straightTolerance = 0; // distances, in font units
    float fitTolerance = 0;      // accepted mean squared error per point, in squared font units
};

// Fit parameters for the world scale `scaleX`, with "m_FitCurve" read from the profile now.
FitParameters InitFitParameters(double scaleX);
FitTolerances ToFitTolerances(const FitParameters& parameters);

// Traces `image` for the symbol stage. Any failure shows the empty-bitmap message and gives null; an image
// whose ink has no height gives the set with the identity transform and `transformed` false.
std::unique_ptr<CTracedOutlineSet> TraceForSymbolStage(const TraceBitmap& image, VectorizeProgress& progress,
                                                       MessageSink& messages, WorldTransform& transform,
                                                       bool& transformed);

} // namespace corvane
