// How the symbol view shows symbol units: a symbol point lies at x / scaleX + originX bitmap pixels, and a
// bitmap pixel at zoom client pixels, less the scroll position. With the curves the view samples in pixels
// and the polygons it flattens them into.
#pragma once

#include "corvane/base/geometry.h"
#include "corvane/outline/zarn_records.h"

#include <functional>
#include <vector>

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

// The point at `t` of the cubic through four pixel positions, in Bernstein form, each coordinate truncated.
POINT ZarnCurvePoint(const POINT (&points)[4], double t);

// Appends a segment given in pixels as polygon points: a line gives its two ends; a curve gives its start,
// then each of its points at t = 0, 0.01, ... 0.99 (truncated) that lies farther than `separation` from the
// last point kept (the distance divided by `divisor`), then its end. `keptSample` hears each kept curve
// point after it was appended and may stop the flattening by returning false; the result is then false.
bool FlattenZarnSegment(const POINT (&points)[4], bool curve, double separation, double divisor,
                        std::vector<POINT>& out, const std::function<bool(POINT)>& keptSample);
