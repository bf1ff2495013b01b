// The bitmap view's tool cursors besides the zoom cursors it shares with the symbol view, drawn here as black
// shapes with a white rim on a 32 x 32 grid.
#include "corvane/ui/cursor.h"
#include "frame/editor_resources.h"
#include "frame/resource_ids.h"

#include <array>
#include <cstdlib>
#include <functional>

namespace {

constexpr int kSide = 32;
// Bytes in one row of a plane, at one bit per pixel.
constexpr int kStride = kSide / 8;

using Shape = std::function<bool(int x, int y)>;

// A band two pixels thick, tested on squared distances so that no root is needed: radius 8 accepts
// values from 36 to 64.
bool Ring(int x, int y, int cx, int cy, int radius) {
    const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
    return d <= radius * radius && d >= (radius - 2) * (radius - 2);
}

// Black where `shape` holds, white one pixel around it, transparent elsewhere.
HCURSOR MakeCursor(const Shape& shape, int hotX, int hotY) {
    // Zero in both planes shows as black, so pixels of the shape itself need no write below.
    std::array<unsigned char, kStride * kSide> andPlane{}, xorPlane{};
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // Also true for the shape's own pixels, as the offset 0, 0 is among those tried. The
            // neighbours run from -1 to 32, so a shape has to cope with coordinates outside the
            // grid.
            bool rim = false;
            for (int dy = -1; dy <= 1 && !rim; ++dy)
                for (int dx = -1; dx <= 1 && !rim; ++dx)
                    rim = shape(x + dx, y + dy);
            // The highest bit is the leftmost pixel: x = 10, y = 2 falls in byte 9 with bit 0x20.
            const int byte = y * kStride + x / 8, bit = 0x80 >> (x % 8);
            if (!rim)
                andPlane[byte] |= bit; // transparent
            else if (!shape(x, y))
                xorPlane[byte] |= bit; // white rim
        }
    return CreateCursor(nullptr, hotX, hotY, kSide, kSide, andPlane.data(), xorPlane.data());
}

} // namespace

void RegisterToolCursors() {
    // A diagonal stroke that starts at 1, not 0, to leave room for the white rim at the top and
    // left. Its upper tip is the hot spot.
    const auto pencil = [](int x, int y) { return x >= 1 && y >= 1 && x <= 14 && std::abs(x - y) <= 1; };
    const struct {
        UINT id;
        Shape shape;
        int hotX, hotY;
    } cursors[] = {
        {IDC_PENCIL, pencil, 1, 1},
        {IDC_BACKGROUND_PENCIL,
         [pencil](int x, int y) {
             // The same stroke plus a hollow 7 x 7 square near its lower end, which tells the two
             // pencils apart.
             return pencil(x, y) ||
                    (x >= 10 && x <= 16 && y >= 10 && y <= 16 && (x == 10 || x == 16 || y == 10 || y == 16));
         },
         1, 1},
        {IDC_MOVE,
         [](int x, int y) {
             // A cross with a small diamond on each of its four ends as arrowheads; the hot spot
             // is where the lines meet.
             return (std::abs(x - 10) <= 0 && y >= 2 && y <= 18) ||
                    (std::abs(y - 10) <= 0 && x >= 2 && x <= 18) || std::abs(x - 10) + std::abs(y - 2) <= 2 ||
                    std::abs(x - 10) + std::abs(y - 18) <= 2 || std::abs(x - 2) + std::abs(y - 10) <= 2 ||
                    std::abs(x - 18) + std::abs(y - 10) <= 2;
         },
         10, 10},
        {IDC_CROP,
         [](int x, int y) {
             // Two right angles that overlap to enclose the square from 4 to 16, with arms running
             // past its corners. The hot spot is the square's upper left corner.
             return (x == 4 && y >= 0 && y <= 16) || (y == 16 && x >= 4 && x <= 20) ||
                    (y == 4 && x >= 0 && x <= 16) || (x == 16 && y >= 4 && y <= 20);
         },
         4, 4},
        {IDC_ROTATE, [](int x, int y) { return Ring(x, y, 10, 10, 8) && !(x > 10 && y < 10); }, 10, 10},
        {IDC_ERASER,
         [](int x, int y) {
             // A square outline with one diagonal across it.
             return x >= 1 && y >= 1 && x <= 12 && y <= 12 &&
                    (x == 1 || y == 1 || x == 12 || y == 12 || x == y);
         },
         1, 1},
        {IDC_ADJUST,
         [](int x, int y) { return (x == 8 && y >= 0 && y <= 16) || (y == 8 && x >= 0 && x <= 16); }, 8, 8},
    };
    for (const auto& cursor : cursors)
        corvane::ui::RegisterCursor(cursor.id, MakeCursor(cursor.shape, cursor.hotX, cursor.hotY));
}
