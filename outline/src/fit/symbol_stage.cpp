/*
 * Prepares a bitmap for fitting: it traces the outlines, derives the transform from pixels to font
 * units out of their bounds and baseline, and scales the fitting tolerances to match. The
 * transform comes first, since its horizontal scale is what the tolerances are computed from.
 */
#include "corvane/outline/symbol_stage.h"

#include "corvane/base/profile.h"
#include "corvane/outline/path_parameters.h"

#include <cmath>
#include <new>

namespace corvane {

bool ComputeWorldTransform(const TraceRect& inkBounds, SHORT baseline, WorldTransform& transform) {
    const LONG height = inkBounds.bottom - inkBounds.top;
    if (height == 0) {
        transform = WorldTransform{};
        return false;
    }
    constexpr double kEm = 1024.0;
    constexpr double kWidestInk = 16000.0;
    double divisor = height;
    // Wide ink shrinks by fours until it fits: height 10 and width 400 give 40960 at first, then
    // 10240 with divisor 40.
    while ((inkBounds.right - inkBounds.left) * (kEm / divisor) > kWidestInk)
        divisor *= 4;
    transform.scaleX = kEm / divisor;
    transform.scaleY = -transform.scaleX;
    transform.originX = SHORT(inkBounds.left);
    transform.originY = baseline;
    return true;
}

FitParameters InitFitParameters(double scaleX) {
    const double fitCurve = ReadPathParameters().fitCurve;
    FitParameters parameters;
    parameters.mode = 2;
    parameters.tolerance = 0.00001f;
    parameters.straightTolerance = float(std::fabs(scaleX) * 0.02);
    // This limit grows with the square of the scale, the straight one linearly: scale 2 and
    // fitCurve 3 give 1.2.
    parameters.fitTolerance = float(scaleX * scaleX * fitCurve / 10);
    return parameters;
}

FitTolerances ToFitTolerances(const FitParameters& parameters) {
    return FitTolerances{parameters.tolerance, parameters.straightTolerance, parameters.fitTolerance};
}

// Null means failed allocation, without a message, or failed tracing, with one. A set may still
// come back with transformed false, when its ink has no height.
std::unique_ptr<CTracedOutlineSet> TraceForSymbolStage(const TraceBitmap& image, VectorizeProgress& progress,
                                                       MessageSink& messages, WorldTransform& transform,
                                                       bool& transformed) {
    transformed = false;
    std::unique_ptr<CTracedOutlineSet> set(new (std::nothrow) CTracedOutlineSet);
    if (!set)
        return nullptr;
    if (set->TraceBitmapOutlines(image, progress) != kTraceOk) {
        messages.ShowMessage(kBitmapEmptyMessageId, kBitmapEmptyMessage);
        return nullptr;
    }
    transformed = ComputeWorldTransform(set->GetBounds(), set->GetBaseline(), transform);
    return set;
}

} // namespace corvane
