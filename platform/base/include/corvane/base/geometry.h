// Points, sizes and rectangles as stored in records and passed to window and drawing calls.
#pragma once

#include "corvane/base/types.h"

struct POINT {
    LONG x;
    LONG y;
};

struct SIZE {
    LONG cx;
    LONG cy;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
