/*
 * Reads the path settings afresh from the editor's profile on each call; a key that is absent
 * yields its default of 0, 5 or 3.
 */
#include "corvane/outline/path_parameters.h"

#include "corvane/base/profile.h"

namespace corvane {

PathParameters ReadPathParameters() {
    PathParameters parameters;
    parameters.ignoreRatio = int(GetPrivateProfileIntA(kPathParameterSection, "m_bIgnor", 0, kEditorProfile));
    parameters.ratioFactor =
        SHORT(GetPrivateProfileIntA(kPathParameterSection, "m_nFactor", 5, kEditorProfile));
    parameters.fitCurve = int(GetPrivateProfileIntA(kPathParameterSection, "m_FitCurve", 3, kEditorProfile));
    return parameters;
}

} // namespace corvane
