// Cropping a selection made in the view, straight or turned, into a new image.
#include "corvane/bitmap/image_commands.h"

#include <cmath>
#include <cstdlib>

namespace corvane {
namespace {

// Truncates towards zero, so display 7 at zoom 2 becomes image pixel 3. The zoom must not be zero.
int ToImage(int display, float zoom) {
    return int(float(display) / zoom);
}

PixelPoint ToImage(PixelPoint p, float zoom) {
    return {ToImage(p.x, zoom), ToImage(p.y, zoom)};
}

PixelRect ToImage(PixelRect r, float zoom) {
    return {ToImage(r.left, zoom), ToImage(r.top, zoom), ToImage(r.right, zoom), ToImage(r.bottom, zoom)};
}

// Numbers run clockwise from the top left; anything but 2, 3 or 4 counts as the top left.
PixelPoint Corner(const PixelRect& r, int corner) {
    switch (corner) {
    case 2:
        return {r.right, r.top};
    case 3:
        return {r.right, r.bottom};
    case 4:
        return {r.left, r.bottom};
    default:
        return {r.left, r.top};
    }
}

} // namespace

// CopyInterior skips a four-pixel frame, so a 20-pixel side keeps offsets 4 to 15 and a side of 8
// or less comes out blank.
CMonoDib CropSelection(const CMonoDib& image, PixelRect selection, float zoom, PixelPoint scroll) {
    const PixelRect r = ToImage(selection, zoom);
    const PixelPoint s = ToImage(scroll, zoom);
    CMonoDib cropped = CMonoDib::Blank(image, r.right - r.left, r.bottom - r.top);
    cropped.CopyInterior(image, r.left + s.x, r.top + s.y, r.right + s.x, r.bottom + s.y);
    return cropped;
}

CMonoDib CropRotatedSelection(const CMonoDib& image, const RotatedSelection& rotated, float zoom,
                              PixelPoint scroll) {
    const PixelPoint s = ToImage(scroll, zoom);
    const PixelRect r = ToImage(rotated.selection, zoom);
    const PixelPoint centre = ToImage(rotated.centre, zoom);
    // The edges may be in reverse order, so the size takes absolute differences.
    CMonoDib turned = CMonoDib::Blank(image, std::abs(r.right - r.left), std::abs(r.bottom - r.top));
    const PixelPoint corner = Corner(r, rotated.corner);
    // The turn is the pointer's angle less the corner's own: a corner at pi/4 with the pointer at
    // pi/2 gives pi/4. Scroll only moves the sampling centre.
    const double cornerAngle = std::atan2(double(corner.y - centre.y), double(corner.x - centre.x));
    const float angle = float(rotated.pointerAngle - cornerAngle);
    turned.RotateByAngle(image, angle, centre.x + s.x, centre.y + s.y);
    return turned;
}

} // namespace corvane
