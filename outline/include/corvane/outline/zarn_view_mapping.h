// How the symbol view shows symbol units: a symbol point lies at x / scaleX + originX bitmap pixels, and a
// bitmap pixel at zoom client pixels, less the scroll position.
#pragma once

#include "corvane/base/geometry.h"
#include "corvane/outline/zarn_records.h"

struct ZarnViewMapping {
    double scaleX = 1;  // symbol units per bitmap pixel
    double scaleY = -1; // negative: symbol y grows upwards, bitmap rows downwards
    SHORT originX = 0;  // bitmap pixel of the symbol's origin
    SHORT originY = 0;
    float zoom = 1;   // client pixels per bitmap pixel
    LONG scrollX = 0; // client pixels scrolled out of view
    LONG scrollY = 0;
};

// The client pixel of a symbol point: zoom x (value / scale + origin), rounded half away from zero and cut
// to 16 bits, less the scroll position.
POINT ZarnViewPoint(const ZarnViewMapping& mapping, const ZarnPoint& point);
// The symbol point under a client position: ((value + scroll) / zoom - origin) x scale, not rounded.
ZarnPoint ZarnSymbolPoint(const ZarnViewMapping& mapping, double x, double y);
