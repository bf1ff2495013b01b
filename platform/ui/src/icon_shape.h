// What an HICON points at: the icon's picture, at the size an icon static shows.
#pragma once

#include <QPixmap>

inline constexpr int kIconPixels = 32;

struct IconShape {
    QPixmap picture;
};
