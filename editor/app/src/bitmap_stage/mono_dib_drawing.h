// Drawing the editor's 1-bit image on a device context, stretched to a rectangle with its own two colours.
#pragma once

#include "corvane/base/geometry.h"

class CDC;
class CMonoDib;

void StretchDraw(const CMonoDib& image, CDC* dc, int x, int y, int width, int height);

// The largest rectangle of `width` x `height`'s proportions centred in `area`.
RECT FitInto(const RECT& area, int width, int height);
