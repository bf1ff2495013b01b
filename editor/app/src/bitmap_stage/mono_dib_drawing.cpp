/*
 * Paints a 1-bit image over a given rectangle and works out the centred rectangle that keeps an
 * image's proportions; neither function holds any state.
 */
#include "bitmap_stage/mono_dib_drawing.h"

#include "corvane/bitmap/mono_dib.h"
#include "corvane/ui/dc.h"

#include <algorithm>

void StretchDraw(const CMonoDib& image, CDC* dc, int x, int y, int width, int height) {
    if (!image.IsValid())
        return;
    // A header with the image's two colours behind it, as the drawing call reads a packed DIB.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[2];
    } info{};
    const corvane::BmpInfoHeader& source = image.GetInfoHeader();
    info.header = {sizeof(BITMAPINFOHEADER), source.biWidth, source.biHeight, 1, 1, BI_RGB, 0, 0, 0, 2, 0};
    for (int i = 0; i < 2; ++i) {
        const DWORD color = image.GetColor(i);
        // RGBQUAD begins with blue, so the lowest byte goes first: 0x112233 gives blue 0x33, green
        // 0x22 and red 0x11.
        info.colors[i] = {BYTE(color), BYTE(color >> 8), BYTE(color >> 16), 0};
    }
    dc->StretchDIBits(x, y, width, height, 0, 0, image.GetWidth(), image.GetHeight(), image.GetBits().data(),
                      reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
}

RECT FitInto(const RECT& area, int width, int height) {
    const int areaWidth = area.right - area.left, areaHeight = area.bottom - area.top;
    if (width <= 0 || height <= 0 || areaWidth <= 0 || areaHeight <= 0)
        return area;
    // The smaller ratio makes both sides fit. For 200 x 100 in a 100 x 100 area it is 0.5, giving
    // 100 x 50 with 25 pixels free above and below.
    const float scale = std::min(float(areaWidth) / float(width), float(areaHeight) / float(height));
    const int shownWidth = int(float(width) * scale), shownHeight = int(float(height) * scale);
    const int left = area.left + (areaWidth - shownWidth) / 2,
              top = area.top + (areaHeight - shownHeight) / 2;
    return {left, top, left + shownWidth, top + shownHeight};
}
