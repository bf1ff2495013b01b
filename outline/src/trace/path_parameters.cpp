#include "corvane/outline/path_parameters.h"

#include "corvane/base/profile.h"

namespace corvane {
namespace {

// A factor of 0 or less breaks every build and a fit-curve value of 0 keeps every wobble of the ink (fonts
// several times larger), so a value that is not positive, or not a number, is read as the default.
template <class Value> Value PositiveOr(LPCSTR key, Value fallback) {
    const Value value = Value(GetPrivateProfileIntA(kPathParameterSection, key, fallback, kEditorProfile));
    return value > 0 ? value : fallback;
}

} // namespace

PathParameters ReadPathParameters() {
    PathParameters parameters;
    parameters.ignoreRatio = int(GetPrivateProfileIntA(kPathParameterSection, "m_bIgnor", 0, kEditorProfile));
    parameters.ratioFactor = PositiveOr<SHORT>("m_nFactor", 5);
    parameters.fitCurve = PositiveOr<int>("m_FitCurve", 3);
    return parameters;
}

} // namespace corvane
