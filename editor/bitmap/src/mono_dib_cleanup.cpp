// In-place clean-up of the 1-bit image: colour normalisation, inversion, thickening and thinning.
#include "corvane/bitmap/mono_dib.h"

#include <algorithm>

namespace {

// Perceived brightness of a 0x00RRGGBB colour-table entry (ITU-R BT.601 weights, scaled by 1000).
int Luminance(DWORD color) {
    const int red = int(color >> 16 & 0xFF), green = int(color >> 8 & 0xFF), blue = int(color & 0xFF);
    return 299 * red + 587 * green + 114 * blue;
}

} // namespace

using corvane::kColorBlack;
using corvane::kColorWhite;

void CMonoDib::InvertAllBits() {
    for (BYTE& byte : bits_)
        byte = BYTE(~byte);
}

void CMonoDib::ResetHeaderImageSize() {
    info_.biSizeImage = DWORD(GetRowBytes(GetWidth()) * GetHeight() + GetPaletteSize() + 40);
}

// The first three and the last two rows and columns become background.
void CMonoDib::WhitenBorder() {
    const int width = GetWidth(), height = GetHeight();
    for (int row = 0; row < height; ++row) {
        const bool borderRow = row <= 2 || row >= height - 2;
        for (int column = 0; column < width; ++column)
            if (borderRow || column <= 2 || column >= width - 2)
                SetPixel(row, column, false);
    }
}

// Ink ends up on entry 0 in black and background on entry 1 in white. The darker entry is the ink: when
// that is entry 1 the pixels are inverted so the image keeps its look. A table whose two entries are the
// same colour shows no ink at all, so the image is cleared.
void CMonoDib::Normalize() {
    const bool sameColor = (colors_[0] & 0x00FFFFFF) == (colors_[1] & 0x00FFFFFF);
    if (colors_[0] != kColorBlack && !sameColor) {
        if (Luminance(colors_[1]) < Luminance(colors_[0]))
            InvertAllBits();
        colors_ = {kColorBlack, kColorWhite};
        ResetHeaderImageSize();
    }
    if (sameColor) {
        colors_ = {kColorBlack, 0xFFFFFFFF};
        Clear();
        ResetHeaderImageSize();
    }
    WhitenBorder();
}

void CMonoDib::Invert() {
    InvertAllBits();
    WhitenBorder();
}

// One pass along every row, then one along every column. At each pixel of colour `ink` (ink when
// thickening, background when thinning) past the line's start, the previous pixel takes that colour when
// it lies at or after `firstChanged`; a next pixel of the other colour takes it too and the scan jumps
// past it.
void CMonoDib::SpreadPass(bool ink, int firstChanged) {
    const auto spread = [&](int lines, int length, auto at) {
        for (int line = 0; line < lines; ++line) {
            for (int i = 1; i < length;) {
                const auto [row, column] = at(line, i);
                if (InkAt(row, column) != ink) {
                    ++i;
                    continue;
                }
                if (i - 1 >= firstChanged) {
                    const auto [previousRow, previousColumn] = at(line, i - 1);
                    SetPixel(previousRow, previousColumn, ink);
                }
                const auto [nextRow, nextColumn] = at(line, i + 1);
                if (i < length - 1 && InkAt(nextRow, nextColumn) != ink) {
                    SetPixel(nextRow, nextColumn, ink);
                    i += 3;
                } else {
                    ++i;
                }
            }
        }
    };
    spread(GetHeight(), GetWidth(), [](int row, int column) { return std::pair{row, column}; });
    spread(GetWidth(), GetHeight(), [](int column, int row) { return std::pair{row, column}; });
}

void CMonoDib::Thicken() {
    SpreadPass(true, 1);
}

void CMonoDib::Thin() {
    SpreadPass(false, 0);
}
