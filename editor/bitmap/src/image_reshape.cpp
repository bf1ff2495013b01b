// Whole-image commands that give the image a new shape: right-angle turns, margins and a new size.
#include "corvane/bitmap/image_commands.h"

#include <cstdint>

namespace corvane {
namespace {

// Takes 64 bits so that sums of sides and margins can be tested before they are narrowed to int.
bool EditableSide(int64_t side) {
    return side >= 1 && side <= kMaxImageSide;
}

} // namespace

CMonoDib TurnStraight(const CMonoDib& image, StraightTurn turn) {
    const int width = image.GetWidth(), height = image.GetHeight();
    // Quarter turns exchange the sides: an image 300 wide and 200 high needs a target 200 wide and
    // 300 high.
    const bool sidesSwap = turn == StraightTurn::Rotate90 || turn == StraightTurn::Rotate270;
    CMonoDib turned =
        sidesSwap ? CMonoDib::Blank(image, height, width) : CMonoDib::Blank(image, width, height);
    switch (turn) {
    case StraightTurn::Copy:
        turned.ScaleFrom(1.0f, image);
        break;
    case StraightTurn::Rotate90:
        turned.Rotate90(image);
        break;
    case StraightTurn::Rotate180:
        turned.Rotate180(image);
        break;
    case StraightTurn::Rotate270:
        turned.Rotate270(image);
        break;
    case StraightTurn::FlipHorizontal:
        turned.FlipHorizontal(image);
        break;
    case StraightTurn::FlipVertical:
        turned.FlipVertical(image);
        break;
    }
    return turned;
}

// The new image is normalised before the copy, so its border is whitened and the copied ink may reach it.
std::optional<CMonoDib> AddMargins(const CMonoDib& image, int top, int left, int right, int bottom) {
    // CopyWithMargins takes SHORT values, so a margin outside that range would change in the cast.
    // Negative margins are allowed and cut the image: width 100 with left 10 and right -30 gives
    // 80.
    const auto fitsShort = [](int v) { return v >= INT16_MIN && v <= INT16_MAX; };
    if (!fitsShort(top) || !fitsShort(left) || !fitsShort(right) || !fitsShort(bottom))
        return std::nullopt;
    const int64_t width = int64_t(image.GetWidth()) + left + right;
    const int64_t height = int64_t(image.GetHeight()) + top + bottom;
    if (!EditableSide(width) || !EditableSide(height))
        return std::nullopt;
    CMonoDib framed = CMonoDib::Blank(image, int(width), int(height));
    framed.Normalize();
    framed.CopyWithMargins(image, SHORT(top), SHORT(left), SHORT(right), SHORT(bottom));
    return framed;
}

std::optional<CMonoDib> ResizeImage(const CMonoDib& image, int width, int height, bool proportion) {
    if (!EditableSide(width) || !EditableSide(height))
        return std::nullopt;
    CMonoDib resized = CMonoDib::Blank(image, width, height);
    resized.Normalize();
    // The factor is old side over new side, so going from 200 to 100 columns gives 2. With
    // `proportion` the width's factor serves both axes and the source height plays no part.
    const float columnFactor = float(image.GetWidth()) / float(width);
    if (proportion)
        resized.ScaleFrom(columnFactor, image);
    else
        resized.ScaleFromXY(columnFactor, float(image.GetHeight()) / float(height), image);
    // Scaling can bring ink into the border, and Normalize ends by whitening it again. AddMargins
    // leaves this second call out, so its copied ink may stay there.
    resized.Normalize();
    return resized;
}

} // namespace corvane
