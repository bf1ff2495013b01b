// Whole-image operations that fill a blank target from a source: right-angle turns and flips, free
// rotation, interior copy, margins and nearest-pixel scaling.
#include "corvane/bitmap/mono_dib.h"

#include <cmath>

namespace {

// Calls `visit(row, column)` for every ink pixel of `image`.
template <typename Visit> void ForEachInk(const CMonoDib& image, Visit visit) {
    for (int row = 0; row < image.GetHeight(); ++row)
        for (int column = 0; column < image.GetWidth(); ++column)
            if (image.IsBlack(row, column))
                visit(row, column);
}

} // namespace

void CMonoDib::Rotate90(const CMonoDib& source) {
    const int h = source.GetHeight();
    ForEachInk(source, [&](int r, int c) { SetPixel(c, h - 1 - r, true); });
}

void CMonoDib::Rotate180(const CMonoDib& source) {
    const int h = source.GetHeight(), w = source.GetWidth();
    ForEachInk(source, [&](int r, int c) { SetPixel(h - 1 - r, w - 1 - c, true); });
}

void CMonoDib::Rotate270(const CMonoDib& source) {
    const int w = source.GetWidth();
    ForEachInk(source, [&](int r, int c) { SetPixel(w - 1 - c, r, true); });
}

void CMonoDib::FlipHorizontal(const CMonoDib& source) {
    Clear();
    const int w = source.GetWidth();
    ForEachInk(source, [&](int r, int c) { SetPixel(r, w - 1 - c, true); });
}

void CMonoDib::FlipVertical(const CMonoDib& source) {
    Clear();
    const int h = source.GetHeight();
    ForEachInk(source, [&](int r, int c) { SetPixel(h - 1 - r, c, true); });
}

// Each target pixel inside a 2-pixel frame samples the source at its position turned by `angle` about
// the target's middle and moved to `centre`; positions are truncated towards zero to 16-bit values.
void CMonoDib::RotateByAngle(const CMonoDib& source, float angle, int centreX, int centreY) {
    Clear();
    const int cx = GetWidth() / 2, cy = GetHeight() / 2;
    const double cosine = std::cos(double(angle)), sine = std::sin(double(angle));
    for (int y = 2; y <= GetHeight() - 3; ++y) {
        for (int x = 2; x <= GetWidth() - 3; ++x) {
            const double dx = x - cx, dy = y - cy;
            const SHORT sx = SHORT(int(std::trunc(cosine * dx - sine * dy)) + centreX);
            const SHORT sy = SHORT(int(std::trunc(sine * dx + cosine * dy)) + centreY);
            if (source.InkAt(sy, sx))
                SetPixel(y, x, true);
        }
    }
}

void CMonoDib::CopyInterior(const CMonoDib& source, int left, int top, int right, int bottom) {
    for (int row = top + 4; row <= bottom - 5; ++row)
        for (int column = left + 4; column <= right - 5; ++column)
            if (source.InkAt(row, column))
                SetPixel(row - top, column - left, true);
}

// A negative margin cuts that many source rows or columns; a positive top or left moves the copy.
void CMonoDib::CopyWithMargins(const CMonoDib& source, SHORT top, SHORT left, SHORT right, SHORT bottom) {
    const int firstRow = top < 0 ? -top : 0, firstColumn = left < 0 ? -left : 0;
    const int endRow = source.GetHeight() - (bottom < 0 ? -bottom : 0);
    const int endColumn = source.GetWidth() - (right < 0 ? -right : 0);
    const int rowShift = (top > 0 ? top : 0) - firstRow, columnShift = (left > 0 ? left : 0) - firstColumn;
    for (int row = firstRow; row < endRow; ++row)
        for (int column = firstColumn; column < endColumn; ++column)
            if (source.InkAt(row, column))
                SetPixel(row + rowShift, column + columnShift, true);
}

void CMonoDib::ScaleFromXY(float columnFactor, float rowFactor, const CMonoDib& source) {
    for (int row = 0; row < GetHeight(); ++row) {
        const int sourceRow = int(rowFactor * float(row));
        for (int column = 0; column < GetWidth(); ++column)
            if (source.InkAt(sourceRow, int(columnFactor * float(column))))
                SetPixel(row, column, true);
    }
}
