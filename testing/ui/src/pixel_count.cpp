/*
 * Counts the pixels that equal a colour exactly, alpha included, and can report the smallest
 * rectangle around them, which is null without a match.
 */
#include "corvane/testing/pixel_count.h"

namespace corvane::testing {

int CountColour(const QImage& image, QRgb colour, QRect* bounds) {
    int count = 0;
    QRect found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour) {
                ++count;
                found |= QRect(x, y, 1, 1);
            }
    if (bounds)
        *bounds = found;
    return count;
}

} // namespace corvane::testing
