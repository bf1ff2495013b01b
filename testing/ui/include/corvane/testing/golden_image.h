// Pictures compared with stored ones: a test's drawing against a PNG kept beside the test.
#pragma once

#include <string>

class QImage;

namespace corvane::testing {

// Compares `shown` with `folder`/`name`.png, pixel for pixel; a missing picture fails. With
// CORVANE_UPDATE_GOLDEN set, the picture is stored instead.
void ExpectGoldenImage(const QImage& shown, const std::string& folder, const std::string& name);

} // namespace corvane::testing
