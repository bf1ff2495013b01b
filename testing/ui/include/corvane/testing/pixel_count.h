// How much of a picture is one exact colour, and where.
#pragma once

#include <QImage>
#include <QRect>

namespace corvane::testing {

// The number of pixels of `image` that are exactly `colour`; `bounds`, when given, receives the smallest
// rectangle holding them (empty for none).
int CountColour(const QImage& image, QRgb colour, QRect* bounds = nullptr);

} // namespace corvane::testing
