/*
 * Does the arithmetic of the bitmap view: converting points between client and image, choosing
 * zoom factors, tracing lines, widening selections and wording file sizes. The functions share no
 * state and work on their arguments alone. ZoomForRectangle returns a request one below the wanted
 * zoom, which ZoomInStep turns back by adding 1.
 */
#include "corvane/bitmap/view_math.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace corvane {

// Scroll is in display pixels, so it is added before dividing: client 5, scroll 6 and zoom 2 give
// 11 / 2, cut to 5.
PixelPoint ImagePointFromClient(PixelPoint client, PixelPoint scroll, float zoom) {
    return {int(float(client.x + scroll.x) / zoom), int(float(client.y + scroll.y) / zoom)};
}

PixelPoint ClientPointFromImage(PixelPoint image, PixelPoint scroll, float zoom) {
    return {int(float(image.x) * zoom) - scroll.x, int(float(image.y) * zoom) - scroll.y};
}

float ZoomInStep(float zoom) {
    if (zoom < 1.0f)
        return zoom * 2.0f;
    // Takes off the mark that ZoomForRectangle puts on requests of zero or less, which would
    // otherwise be doubled as small zooms.
    if (zoom > 99000.0f)
        zoom -= kZoomRequestMark;
    return std::round(zoom + 1.0f);
}

std::optional<float> ZoomOutStep(float zoom) {
    // Halves round away from zero: 5 becomes 3, and 2 becomes 1.
    if (zoom > 1.0f)
        return std::round(zoom / 2.0f);
    if (zoom >= kMinimumZoomOut)
        return zoom / 2.0f;
    return std::nullopt;
}

// An empty result means the zoom can stay as it is; otherwise the tighter side sets a whole-number
// zoom.
std::optional<float> LimitZoom(float zoom, int imageWidth, int imageHeight) {
    if (DisplayLength(imageWidth, zoom) <= kMaximumDisplaySide &&
        DisplayLength(imageHeight, zoom) <= kMaximumDisplaySide && zoom <= kMaximumZoom)
        return std::nullopt;
    const int fitting = std::min(kMaximumDisplaySide / std::max(imageWidth, 1),
                                 kMaximumDisplaySide / std::max(imageHeight, 1));
    return std::min(float(fitting), kMaximumZoom);
}

// Client 800 × 600 and rectangle 100 × 50 compare 2 with 1, so the width decides: ratio 8, and at
// zoom 1 the request is 7.
float ZoomForRectangle(float zoom, PixelPoint client, PixelPoint rectangle) {
    const int ratio = rectangle.x / std::max(rectangle.y, 1) >= client.x / std::max(client.y, 1)
                          ? client.x / std::max(rectangle.x, 1)
                          : client.y / std::max(rectangle.y, 1);
    // A rectangle larger than the client would give a ratio of 0 and a zoom of -1.
    float request = float(std::max(ratio, 1)) * zoom - 1.0f;
    if (request <= 0.0f)
        request += kZoomRequestMark;
    return request;
}

std::vector<PixelPoint> RasteriseLine(PixelPoint from, PixelPoint to) {
    const int x1 = from.x, y1 = from.y, x2 = to.x, y2 = to.y;
    std::vector<PixelPoint> pixels;
    // A vertical line has no finite slope; equal end points give one pixel.
    if (x1 == x2) {
        for (int row = std::min(y1, y2), steps = std::abs(y1 - y2) + 1; steps > 0; --steps, ++row)
            pixels.push_back({x1, row});
        return pixels;
    }
    const float slope = float(y1 - y2) / float(x1 - x2);
    const int offset = y1 - int(float(x1) * slope);
    // Steps along the longer axis to leave no gaps: (0,0) to (4,2) gives rows 0, 0, 1, 1, 2.
    // Pixels come in ascending order, whichever end is first.
    if (std::abs(y1 - y2) < std::abs(x1 - x2)) {
        for (int column = std::min(x1, x2), steps = std::abs(x1 - x2) + 1; steps > 0; --steps, ++column)
            pixels.push_back({column, offset + int(slope * float(column))});
    } else {
        for (int row = std::min(y1, y2), steps = std::abs(y1 - y2) + 1; steps > 0; --steps, ++row)
            pixels.push_back({int(float(row - offset) / slope), row});
    }
    return pixels;
}

// With start 100, end 103, minimum 10 and display 105, forward 110 does not fit, so the side flips
// to 90. The display length must not be negative.
int WidenSelectionSide(int start, int end, int minimum, int display) {
    if (std::abs(end - start) >= minimum)
        return end;
    const int forward = end >= start ? start + minimum : start - minimum;
    const int backward = end >= start ? start - minimum : start + minimum;
    if (forward >= 0 && forward <= display)
        return forward;
    return std::clamp(backward, 0, display);
}

std::string FileSizeText(uint64_t bytes) {
    char text[64];
    // Exactly 1000000 bytes still reads 1000.00Kb.
    if (bytes > 1000000)
        std::snprintf(text, sizeof text, "File size: %.1fMb", double(bytes) / 1000000.0);
    else
        std::snprintf(text, sizeof text, "File size: %.2fKb", double(bytes) / 1000.0);
    return text;
}

} // namespace corvane
