/*
 * Draws a one-bit image scaled into a rectangle by building a header and two-colour table on the
 * stack for StretchDIBits; an invalid image draws nothing.
 */
#include "corvane/editor/mono_dib_drawing.h"

#include "corvane/bitmap/mono_dib.h"
#include "corvane/ui/dc.h"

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
        // RGBQUAD begins with blue, so the low byte is taken as blue: 0x00FF8000 gives blue 0,
        // green 0x80 and red 0xFF.
        info.colors[i] = {BYTE(color), BYTE(color >> 8), BYTE(color >> 16), 0};
    }
    dc->StretchDIBits(x, y, width, height, 0, 0, image.GetWidth(), image.GetHeight(), image.GetBits().data(),
                      reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
}
