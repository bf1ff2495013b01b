// The symbol view's edits of segments and contours, in the view's terms: client pixels through a view
// mapping. The view records its undo entries and redraws; these only change the model.
#pragma once

#include "corvane/outline/zarn_symbol.h"
#include "corvane/outline/zarn_view_mapping.h"

#include <memory>
#include <vector>

// Where a segment lies in its symbol.
struct ZarnSegmentPlace {
    INT_PTR contour = -1;
    SHORT segment = -1;
    bool Found() const { return contour >= 0; }
};

// The first segment, contours and segments in order, that passes closer than 10 pixels to (x, y); its
// curve (a line's too) is sampled at t = 0, 0.01, ... 1 with the samples truncated.
ZarnSegmentPlace ZarnCurveHitTest(const CZarnSymbol& symbol, const ZarnViewMapping& mapping, LONG x, LONG y);
// The segment whose end point is nearest to (x, y), when that is less than 5 pixels away; the first on a
// tie.
ZarnSegmentPlace ZarnJunctionHitTest(const CZarnSymbol& symbol, const ZarnViewMapping& mapping, LONG x,
                                     LONG y);

// A curve becomes a line and a line a curve; the points stay, so a line made a curve has its handles on
// its ends.
void ToggleZarnSegmentType(ZarnSegment& segment);
// Removes segment `index` of a contour: the next segment starts where the removed one started (a line's
// handle stays on its start). The result is the index of the segment that takes the removed one's place,
// or 0 when the removed one was the last.
SHORT DeleteZarnSegment(CZarnContour& contour, SHORT index);
// Splits segment `index` at `at`: it ends there, and a new segment of its type (a line when its handles
// make no curve) runs from there to the next segment's start.
void SplitZarnSegment(CZarnContour& contour, SHORT index, ZarnPoint at);
// A contour with the segments of `contour` in the opposite order, each one reversed.
std::unique_ptr<CZarnContour> ReversedZarnContour(const CZarnContour& contour);
// A circle-like contour of four curves, centred on the client point (x, y) with a radius of 10 bitmap
// pixels, running left, top, right, bottom on the screen; its orientation flag is 1.
std::unique_ptr<CZarnContour> NewZarnContour(const ZarnViewMapping& mapping, LONG x, LONG y);
// Moves every point of the contour by (dx, dy) client pixels, each point passing through its client pixel.
// Nothing moves, and the result is false, when an end point would leave the image of `imageSize` client
// pixels (the scroll position does not count: the image is what may be scrolled).
bool MoveZarnContour(CZarnContour& contour, const ZarnViewMapping& mapping, LONG dx, LONG dy, SIZE imageSize);

// The client points round a contour that tell whether a point lies inside it: every segment sampled at
// t = 0, 0.25, 0.5 and 0.75. At most `limit` points are given; `truncated` says whether more were left off.
std::vector<POINT> ZarnContourRegionPoints(const CZarnContour& contour, const ZarnViewMapping& mapping,
                                           size_t limit, bool* truncated);

// A junction of the view's junction editing in client pixels: where one segment ends and the next starts,
// the incoming handle (P2 of the segment ending there) and the outgoing handle (P1 of the next).
struct ZarnJunction {
    POINT junction;
    POINT incoming;
    POINT outgoing;
};
enum ZarnJunctionPart : int { kJunctionPoint = 1, kOutgoingHandle = 2, kIncomingHandle = 3 };
// Drags `part` of the junction to `to`. Without `ctrl` the junction carries both handles with it, and a
// dragged handle only turns about the junction, keeping its length, and turns the other handle with it so
// that the angle between them stays the one taken when the drag started (`angleOffset`, 0 until taken).
// With `ctrl` the handles stay where they are and a dragged handle goes to the mouse.
void DragZarnJunction(ZarnJunction& j, int part, POINT to, bool ctrl, float& angleOffset);
