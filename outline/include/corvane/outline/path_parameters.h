// The tracing and fitting settings of the editor's profile, section "Path_Parameter" of "CorvaEd.INI".
#pragma once

#include "corvane/base/types.h"

namespace corvane {

inline constexpr LPCSTR kEditorProfile = "CorvaEd.INI";
inline constexpr LPCSTR kPathParameterSection = "Path_Parameter";

struct PathParameters {
    // Non-zero skips the length-ratio corner test of the run classification.
    int ignoreRatio = 0;
    // A run this many times longer or shorter than a neighbour ends in a corner.
    SHORT ratioFactor = 5;
    // The accepted mean squared error of a fitted curve, in tenths of a squared pixel.
    int fitCurve = 3;
};

// Reads the keys with the tracer's and fitter's own defaults ("m_bIgnor" 0, "m_nFactor" 5,
// "m_FitCurve" 3); a factor or fit-curve value that is not a positive number reads as its default.
PathParameters ReadPathParameters();

} // namespace corvane
