// The symbol view's tool cursors: a cross whose centre is the hot spot, with a letter for the tool beside
// it, boxed while the tool has something under the mouse.
#include "corvane/ui/cursor.h"
#include "frame/editor_resources.h"
#include "frame/resource_ids.h"

#include <array>
#include <cstdint>

namespace {

constexpr int kSize = 32;
constexpr int kHot = 10;

// Letters of 5 x 7 pixels, one row a byte, the leftmost pixel in bit 4.
using Letter = std::array<uint8_t, 7>;
constexpr Letter kPlus = {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00};
constexpr Letter kMinus = {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00};
constexpr Letter kD = {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E};
constexpr Letter kC = {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E};
constexpr Letter kN = {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11};
constexpr Letter kS = {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E};
constexpr Letter kE = {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F};
constexpr Letter kM = {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11};
constexpr Letter kJ = {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C};
constexpr Letter kT = {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04};

struct CursorPicture {
    UINT id;
    const Letter* letter;
    bool boxed;
};

constexpr CursorPicture kCursors[] = {
    {IDC_ZOOM_IN_CURSOR, &kPlus, false},     {IDC_ZOOM_OUT_CURSOR, &kMinus, false},
    {IDC_DELETE_PATH_CURSOR, &kD, false},    {IDC_DELETE_PATH_OVER_CURSOR, &kD, true},
    {IDC_DELETE_CONTOUR_CURSOR, &kC, false}, {IDC_DELETE_CONTOUR_OVER_CURSOR, &kC, true},
    {IDC_NEW_CONTOUR_CURSOR, &kN, false},    {IDC_SPLIT_CURSOR, &kS, false},
    {IDC_SPLIT_OVER_CURSOR, &kS, true},      {IDC_EDIT_CURSOR, &kE, false},
    {IDC_DRAG_CURSOR, &kM, false},           {IDC_JUNCTION_CURSOR, &kJ, false},
    {IDC_TOGGLE_CURSOR, &kT, false},         {IDC_TOGGLE_OVER_CURSOR, &kT, true},
};

// Black pixels on a transparent ground: AND 0 and XOR 0 where black, AND 1 and XOR 0 elsewhere.
HCURSOR MakeCursor(const CursorPicture& picture) {
    std::array<uint8_t, kSize * kSize / 8> andPlane;
    std::array<uint8_t, kSize * kSize / 8> xorPlane{};
    andPlane.fill(0xFF);
    const auto black = [&](int x, int y) { andPlane[y * kSize / 8 + x / 8] &= uint8_t(~(0x80 >> (x % 8))); };
    for (int i = 0; i <= 2 * kHot; ++i)
        if (i < kHot - 1 || i > kHot + 1) {
            black(i, kHot);
            black(kHot, i);
        }
    const int left = kHot + 4, top = kHot + 4;
    for (int row = 0; row < 7; ++row)
        for (int column = 0; column < 5; ++column)
            if ((*picture.letter)[row] & (0x10 >> column))
                black(left + column, top + row);
    if (picture.boxed)
        for (int i = -2; i <= 7; ++i) {
            black(left + i, top - 2);
            black(left + i, top + 8);
            if (i <= 6) {
                black(left - 2, top - 2 + i + 1);
                black(left + 7, top - 2 + i + 1);
            }
        }
    return CreateCursor(nullptr, kHot, kHot, kSize, kSize, andPlane.data(), xorPlane.data());
}

} // namespace

void RegisterSymbolViewCursors() {
    for (const CursorPicture& picture : kCursors)
        corvane::ui::RegisterCursor(picture.id, MakeCursor(picture));
}
