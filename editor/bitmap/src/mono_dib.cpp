// Construction, sizes and single-pixel editing of the 1-bit image.
#include "corvane/bitmap/mono_dib.h"

#include <algorithm>

// Takes colours and header fields from `source` but no pixels. A source that holds no image gives
// an empty result, and negative sides become 0.
CMonoDib CMonoDib::Blank(const CMonoDib& source, int width, int height) {
    CMonoDib image;
    if (!source.valid_)
        return image;
    image.valid_ = true;
    image.fileHeader_.bfReserved1 = source.fileHeader_.bfReserved1;
    image.fileHeader_.bfReserved2 = source.fileHeader_.bfReserved2;
    image.fileHeader_.bfOffBits = source.fileHeader_.bfOffBits;
    image.info_ = source.info_;
    image.info_.biWidth = std::max(width, 0);
    image.info_.biHeight = std::max(height, 0);
    image.colors_ = source.colors_;
    // A set bit is background, so 0xFF fills the image with background, including the padding
    // bits.
    image.bits_.assign(std::size_t(GetRowBytes(image.GetWidth())) * image.GetHeight(), 0xFF);
    return image;
}

CMonoDib CMonoDib::SubImage(const CMonoDib& source, int left, int top, int right, int bottom) {
    left = std::min(left, source.GetWidth());
    CMonoDib image = Blank(source, right - left, bottom - top);
    // Copying starts at a byte boundary while the width stays right - left: left 13 and right 45
    // give 32 columns, taken from 8 to 39.
    const int firstColumn = std::max(left, 0) / 8 * 8;
    for (int row = 0; row < image.GetHeight(); ++row)
        for (int column = 0; column < image.GetWidth(); ++column)
            if (source.InkAt(top + row, firstColumn + column))
                image.SetPixel(row, column, true);
    return image;
}

void CMonoDib::Clear() {
    std::fill(bits_.begin(), bits_.end(), BYTE(0xFF));
}

int CMonoDib::GetColorCount() const {
    // Only the low 16 bits count, as in the reader's check, so 0x10002 means 2 colours.
    if (info_.biClrUsed != 0)
        return int(info_.biClrUsed & 0xFFFF);
    switch (info_.biBitCount) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

uint64_t CMonoDib::GetFileSizeFor(int width, int height) const {
    // 54 is the 14-byte file header plus the 40-byte information header.
    return uint64_t(GetRowBytes(width)) * uint64_t(height) + uint64_t(GetPaletteSize()) + 54;
}

// Ink clears the bit and background sets it. Positions outside the image are ignored, which lets
// Stamp run over the edges.
void CMonoDib::SetPixel(int row, int column, bool ink) {
    if (!Inside(row, column))
        return;
    BYTE& byte = bits_[ByteIndex(row, column)];
    byte = ink ? BYTE(byte & ~Mask(column)) : BYTE(byte | Mask(column));
}

void CMonoDib::TogglePixel(int row, int column) {
    // Only the row is clamped; a column outside the image toggles nothing.
    row = ClampRow(row);
    if (Inside(row, column))
        bits_[ByteIndex(row, column)] ^= Mask(column);
}

void CMonoDib::FillRect(int x1, int y1, int x2, int y2, BOOL background) {
    // The end row and column are exclusive and the start is at least 1, so row 0 and column 0 are
    // never filled: (0, 0) to (10, 10) paints 1 to 9 on both axes.
    x2 = std::min(x2, GetWidth());
    y2 = std::min(y2, GetHeight());
    x1 = std::max(x1, 1);
    y1 = std::max(y1, 1);
    if (x2 < 2 || y2 < 2 || x1 > GetWidth() - 1 || y1 > GetHeight() - 1)
        return;
    for (int row = y1; row < y2; ++row)
        for (int column = x1; column < x2; ++column)
            SetPixel(row, column, !background);
}

// The pen's rows run upwards from `row`; a row at or below the last image row is first moved up by one,
// so the pen never paints the last row. Row 0 is never painted.
void CMonoDib::Stamp(int size, int row, int column, bool ink) {
    if (size != 3 && size != 6 && size != 9)
        return;
    for (int i = 0; i < size; ++i) {
        int penRow = row - i;
        // In an image of 100 rows, size 3 at row 99 gives rows 98, 98 and 97, so the stamp is one
        // row shorter there.
        if (penRow >= GetHeight() - 1)
            --penRow;
        if (penRow <= 0)
            continue;
        // Columns run left from `column`: size 3 at column 10 covers 8 to 10.
        for (int penColumn = column - size + 1; penColumn <= column; ++penColumn)
            SetPixel(penRow, penColumn, ink);
    }
}
