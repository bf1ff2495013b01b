// The bitmap view's whole-image commands as functions from the current image to the new one.
#pragma once

#include "corvane/bitmap/mono_dib.h"

#include <optional>

namespace corvane {

struct PixelPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The smallest rectangle holding every ink pixel, its right and bottom inclusive; nothing without ink.
std::optional<PixelRect> InkBounds(const CMonoDib& image);

// Auto crop: the ink's bounding box, at least kAutoCropMinimumSide each way, centred in an image with
// kAutoCropMargin more on every side. Nothing when there is no ink or when the ink already reaches
// within the margin of all four borders.
inline constexpr int kAutoCropMargin = 10;
inline constexpr int kAutoCropMinimumSide = 30;
std::optional<CMonoDib> AutoCrop(const CMonoDib& image);

// Crop: the selection, given in display pixels of a view at `zoom` scrolled to `scroll`, becomes the new
// image with a 4-pixel background band along its edges.
CMonoDib CropSelection(const CMonoDib& image, PixelRect selection, float zoom, PixelPoint scroll);

// Crop with rotation: the selection turned about `centre` by `pointerAngle` (radians) less the angle at
// which the dragged corner (1 top-left, 2 top-right, 3 bottom-right, 4 bottom-left) lies from it. All
// positions in display pixels.
struct RotatedSelection {
    PixelRect selection;
    int corner = 1;
    PixelPoint centre;
    float pointerAngle = 0;
};
CMonoDib CropRotatedSelection(const CMonoDib& image, const RotatedSelection& rotated, float zoom,
                              PixelPoint scroll);

// The Rotate dialog's choices, in its own numbering.
enum class StraightTurn {
    Copy = 0,
    Rotate90 = 1,
    Rotate180 = 2,
    Rotate270 = 3,
    FlipHorizontal = 4,
    FlipVertical = 5
};
CMonoDib TurnStraight(const CMonoDib& image, StraightTurn turn);

// Margins added (positive) or cut (negative) on each side; nothing when the result would not be 1 to
// kMaxImageSide pixels each way.
std::optional<CMonoDib> AddMargins(const CMonoDib& image, int top, int left, int right, int bottom);

// Nearest-pixel resize to width × height; with `proportion` both axes use the width's factor. Nothing
// when a side is not 1 to kMaxImageSide pixels.
std::optional<CMonoDib> ResizeImage(const CMonoDib& image, int width, int height, bool proportion);

} // namespace corvane
