// The bitmap view's arithmetic, kept apart from its window: between client points and image pixels,
// zoom steps and limits, the straight lines its pens paint, the smallest selection and the file-size text.
#pragma once

#include "corvane/bitmap/image_commands.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// The image pixel under client point `client` of a view scrolled to `scroll` at `zoom`:
// trunc((client + scroll) / zoom) on each axis.
PixelPoint ImagePointFromClient(PixelPoint client, PixelPoint scroll, float zoom);
// The client point of image pixel `image`: trunc(image × zoom) − scroll on each axis.
PixelPoint ClientPointFromImage(PixelPoint image, PixelPoint scroll, float zoom);
// Display pixels of an image side at `zoom`.
inline int DisplayLength(int imageLength, float zoom) {
    return int(float(imageLength) * zoom);
}

// A zoom marks the zoom rectangle's request by adding this to a zoom that would not be positive.
inline constexpr float kZoomRequestMark = 100000.0f;
inline constexpr float kMaximumZoom = 80.0f;
inline constexpr int kMaximumDisplaySide = 32000;
inline constexpr float kMinimumZoomOut = 0.1f;

// One step in: a zoom of 1 or more becomes zoom + 1 rounded half away from zero (a marked request is
// unmarked first); a smaller one doubles.
float ZoomInStep(float zoom);
// One step out: above 1 halved and rounded half away from zero; from 0.1 to 1 halved; below 0.1 none.
std::optional<float> ZoomOutStep(float zoom);
// The zoom kept within the display's 32000 pixels and 80 times: the limited zoom, or nothing when
// `zoom` is within both.
std::optional<float> LimitZoom(float zoom, int imageWidth, int imageHeight);
// The zoom that asks for a zoom rectangle of `rectangle` display pixels in a client area of `client`: the
// client's multiple of the rectangle on its closer-fitting axis (at least 1) times `zoom`, less one,
// marked when that is not positive. Zooming in at it then gives ratio × zoom.
float ZoomForRectangle(float zoom, PixelPoint client, PixelPoint rectangle);

// The pixels of the straight line from `from` (the new point) to `to` (the anchor), in image points, in
// the order the pens paint them: along the longer axis from its smaller end.
std::vector<PixelPoint> RasteriseLine(PixelPoint from, PixelPoint to);

// The smallest crop selection side, in image pixels.
inline constexpr int kMinimumSelection = 50;
// The end of a selection dragged on one axis from `start` to `end` (display pixels, within 0 to
// `display`): a drag shorter than `minimum` reaches `minimum` from the start, the way it went where the
// display leaves room, else the other way.
int WidenSelectionSide(int start, int end, int minimum, int display);

// "File size: %.1fMb" of bytes / 1 000 000 above 1 000 000 bytes, else "File size: %.2fKb" of bytes / 1000.
std::string FileSizeText(uint64_t bytes);

} // namespace corvane
