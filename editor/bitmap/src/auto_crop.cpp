/*
 * Finds the box around an image's ink and copies that ink, centred, into a new blank image with a
 * margin on every side. The crop is built from the box alone and leaves the source unchanged. No
 * image comes back when there is no ink or when all four margins are already narrower than the
 * wanted one.
 */
#include "corvane/bitmap/image_commands.h"

#include <algorithm>

namespace corvane {

std::optional<PixelRect> InkBounds(const CMonoDib& image) {
    std::optional<PixelRect> box;
    for (int row = 0; row < image.GetHeight(); ++row) {
        for (int column = 0; column < image.GetWidth(); ++column) {
            if (!image.IsBlack(row, column))
                continue;
            if (!box)
                box = PixelRect{column, row, column, row};
            // Rows are visited downwards, so the first ink pixel fixes the top and the latest one
            // is the bottom; only left and right need comparing.
            box->left = std::min(box->left, column);
            box->right = std::max(box->right, column);
            box->bottom = row;
        }
    }
    return box;
}

std::optional<CMonoDib> AutoCrop(const CMonoDib& image) {
    const std::optional<PixelRect> box = InkBounds(image);
    if (!box)
        return std::nullopt;
    const int width = image.GetWidth(), height = image.GetHeight();
    if (box->bottom > height - kAutoCropMargin && box->top < kAutoCropMargin && box->left < kAutoCropMargin &&
        box->right > width - kAutoCropMargin)
        return std::nullopt;

    // The box edges are inclusive, so these differences are one less than the pixel count: ink in
    // columns 10 to 109 gives 99. Smaller ink is given the minimum side.
    const int inkWidth = std::max(box->right - box->left, kAutoCropMinimumSide);
    const int inkHeight = std::max(box->bottom - box->top, kAutoCropMinimumSide);
    CMonoDib cropped =
        CMonoDib::Blank(image, inkWidth + 2 * kAutoCropMargin, inkHeight + 2 * kAutoCropMargin);
    // Halving the spare room centres the ink, also when the minimum side made the image larger
    // than the ink needs.
    const int rowOffset = (cropped.GetHeight() - (box->bottom - box->top)) / 2;
    const int columnOffset = (cropped.GetWidth() - (box->right - box->left)) / 2;
    for (int row = box->top; row <= box->bottom; ++row)
        for (int column = box->left; column <= box->right; ++column)
            if (image.IsBlack(row, column))
                cropped.SetInk(row - box->top + rowOffset, column - box->left + columnOffset);
    return cropped;
}

} // namespace corvane
