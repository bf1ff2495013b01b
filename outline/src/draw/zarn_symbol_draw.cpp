// Draw a Zarn symbol's segments, edges, stems and hint commands on a device context.
#include "corvane/outline/zarn_symbol_draw.h"

#include "corvane/outline/plane_geometry.h"
#include "corvane/ui/dc.h"

#include <cmath>
#include <unordered_set>
#include <vector>

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kStemArea = RGB(255, 170, 220);
constexpr COLORREF kHighlight = RGB(255, 240, 0);

// Half the side of the squares at points, of the marks at hint commands, and the depth of an edge bracket.
constexpr int kSquare = 2;
constexpr int kMark = 6;
constexpr int kBracket = 4;
// How far the handles of a follow command's arc lie beside its chord.
constexpr int kArcOffset = 20;

// The segments that are in the symbol now: edges keep pointers to segments, which become stale once the
// contours have been edited after the last hinting.
using LiveSegments = std::unordered_set<const ZarnSegment*>;

LiveSegments SegmentsOf(const CZarnSymbol& symbol) {
    LiveSegments live;
    for (INT_PTR c = 0; c < symbol.GetContourCount(); ++c) {
        const CZarnContour& contour = *symbol.GetContour(c);
        for (SHORT s = 0; s < contour.GetSegmentCount(); ++s)
            live.insert(contour.GetSegment(s));
    }
    return live;
}

// Maps symbol units to the context's pixels.
struct Mapper {
    ZarnViewMapping mapping;

    POINT operator()(const ZarnPoint& p) const { return ZarnViewPoint(mapping, p); }
    LONG X(double x) const { return ZarnViewPoint(mapping, {float(x), 0}).x; }
    LONG Y(double y) const { return ZarnViewPoint(mapping, {0, float(y)}).y; }
};

// The three 1-pixel pens a segment is drawn with, made for one call.
struct SegmentPens {
    CPen black{PS_SOLID, 1, kBlack};
    CPen red{PS_SOLID, 1, kRed};
    CPen blue{PS_SOLID, 1, kBlue};
};

void Square(CDC& dc, POINT p, int half) {
    dc.Rectangle(p.x - half, p.y - half, p.x + half, p.y + half);
}

void Line(CDC& dc, POINT from, POINT to) {
    dc.MoveTo(from);
    dc.LineTo(to);
}

void Polyline(CDC& dc, std::initializer_list<POINT> points) {
    dc.Polyline(points.begin(), int(points.size()));
}

void DrawOutline(CDC& dc, SegmentPens& pens, const ZarnSegment& s, const ZarnDrawOptions& o,
                 const Mapper& map, BOOL noOutline, BOOL markers) {
    const POINT p0 = map(s.P0), p1 = map(s.P1), p2 = map(s.P2), p3 = map(s.P3);
    if (s.type == kZarnLine) {
        if (o.lineEndSquares && markers) {
            dc.SelectObject(&pens.black);
            Square(dc, p3, kSquare);
        }
        dc.SelectObject(o.redLines ? &pens.red : &pens.black);
        dc.MoveTo(p0);
        if (!noOutline)
            dc.LineTo(p3);
        return;
    }
    if (o.curveHandleSquares && markers) {
        dc.SelectObject(&pens.red);
        Square(dc, p1, kSquare);
    }
    if (o.curveHandleLines && markers) {
        dc.SelectObject(&pens.black);
        Line(dc, p0, p1);
    }
    if (o.curveHandleSquares && markers) {
        dc.SelectObject(&pens.blue);
        Square(dc, p2, kSquare);
    }
    if (o.curveHandleLines && markers) {
        dc.SelectObject(&pens.black);
        Line(dc, p2, p3);
    }
    if (markers) {
        dc.SelectObject(&pens.black);
        Square(dc, p3, kSquare);
    }
    if (!noOutline) {
        dc.SelectObject(&pens.blue);
        const POINT curve[] = {p0, p1, p2, p3};
        dc.PolyBezier(curve, 4);
    }
}

void DrawEdgeBrackets(CDC& dc, const ZarnSegment& s, const ZarnDrawOptions& o, const Mapper& map) {
    for (int slot = 0; slot < 4; ++slot) {
        const ZarnEdge& e = s.edgeSlots[slot];
        if (e.kind == 0 || !o.edgeBrackets[size_t(slot % 2)])
            continue;
        const int depth = slot < 2 ? kBracket : -kBracket;
        if (slot % 2 == 0) {
            const LONG x = map.X(e.position), y0 = map.Y(e.rangeStart), y1 = map.Y(e.rangeEnd);
            Polyline(dc, {{x + depth, y0}, {x, y0}, {x, y1}, {x + depth, y1}});
        } else {
            const LONG y = map.Y(e.position), x0 = map.X(e.rangeStart), x1 = map.X(e.rangeEnd);
            // Slot 1 opens upwards on the screen, slot 3 downwards.
            Polyline(dc, {{x0, y - depth}, {x0, y}, {x1, y}, {x1, y - depth}});
        }
    }
}

// Inverts the area, then inverts it again through the stem brush: the area shows the brush's complement
// mixed with what lies under it, and drawing it again restores the screen.
void StemArea(CDC& dc, LONG x0, LONG y0, LONG x1, LONG y1) {
    CBrush brush(kStemArea);
    CBrush* old = dc.SelectObject(&brush);
    dc.PatBlt(x0, y0, x1 - x0, y1 - y0, DSTINVERT);
    dc.PatBlt(x0, y0, x1 - x0, y1 - y0, PATINVERT);
    dc.SelectObject(old);
}

void DrawStemAreas(CDC& dc, const ZarnSegment& s, const ZarnDrawOptions& o, const Mapper& map,
                   const LiveSegments& live) {
    for (int direction = 0; direction < 2; ++direction) {
        const ZarnEdge& side = s.edgeSlots[direction];
        if (!o.stemAreas[size_t(direction)] || !(side.kind & kZarnStemSideA) || !live.contains(side.linked))
            continue;
        const ZarnEdge& other = side.linked->edgeSlots[direction + 2];
        if (direction == 0)
            StemArea(dc, map.X(side.position), map.Y(other.rangeEnd), map.X(other.position),
                     map.Y(side.rangeStart));
        else
            StemArea(dc, map.X(side.rangeStart), map.Y(other.position), map.X(other.rangeEnd),
                     map.Y(side.position));
    }
}

void DrawSegment(CDC& dc, const ZarnSegment& s, const ZarnDrawOptions& o, const Mapper& map, BOOL noOutline,
                 BOOL markers, const LiveSegments& live) {
    SegmentPens pens;
    CPen* old = dc.SelectObject(&pens.black);
    dc.SetROP2(o.ShowsEdgesOrStems() ? R2_COPYPEN : R2_NOTXORPEN);
    DrawOutline(dc, pens, s, o, map, noOutline, markers);
    if (o.edgeBrackets[0] || o.edgeBrackets[1]) {
        dc.SelectObject(&pens.black);
        DrawEdgeBrackets(dc, s, o, map);
    }
    DrawStemAreas(dc, s, o, map, live);
    dc.SelectObject(old);
}

// A command's arc from its reference to its edge: a cubic whose handles lie a third and two thirds of the
// way along, moved aside by `aside`.
void Arc(CDC& dc, POINT from, POINT to, POINT aside) {
    const auto along = [&](double t) {
        return POINT{LONG(std::trunc(from.x + t * (to.x - from.x))) + aside.x,
                     LONG(std::trunc(from.y + t * (to.y - from.y))) + aside.y};
    };
    const POINT curve[] = {from, along(0.33), along(0.67), to};
    dc.PolyBezier(curve, 4);
}

int Sign(LONG v) {
    return (v > 0) - (v < 0);
}

void DrawHintCommand(CDC& dc, const ZarnHintCommand& c, int direction, POINT A, POINT B, POINT R1, POINT R2) {
    const auto marks = [&] { Square(dc, A, kMark); };
    const auto circle = [&](POINT at) { dc.Ellipse(at.x - kMark, at.y - kMark, at.x + kMark, at.y + kMark); };
    const bool vertical = direction == 1; // placements along y
    switch (c.kind) {
    case kZarnAnchor:
        circle(A);
        return;
    case kZarnShiftUp:
        vertical ? Line(dc, {B.x, B.y - kMark}, {A.x, A.y + kMark})
                 : Line(dc, {B.x + kMark, B.y}, {A.x - kMark, A.y});
        marks();
        return;
    case kZarnShiftDown:
        vertical ? Line(dc, {B.x, B.y + kMark}, {A.x, A.y - kMark})
                 : Line(dc, {B.x - kMark, B.y}, {A.x + kMark, A.y});
        marks();
        return;
    case kZarnFollowBelow:
        vertical ? Arc(dc, {R1.x, R1.y - kMark}, {A.x, A.y + kMark}, {-kArcOffset, 0})
                 : Arc(dc, {R1.x + kMark, R1.y}, {A.x - kMark, A.y}, {0, kArcOffset});
        marks();
        return;
    case kZarnFollowAbove:
        vertical ? Arc(dc, {R1.x, R1.y + kMark}, {A.x, A.y - kMark}, {-kArcOffset, 0})
                 : Arc(dc, {R1.x - kMark, R1.y}, {A.x + kMark, A.y}, {0, kArcOffset});
        marks();
        return;
    case kZarnStemBetween: {
        const POINT M{(A.x + B.x) / 2, (A.y + B.y) / 2};
        if (vertical)
            Line(dc, {A.x, R1.y}, {A.x, R2.y});
        else
            Line(dc, {R1.x, M.y}, {R2.x, M.y});
        circle(M);
        for (const POINT end : {A, B}) {
            // From beside the circle to short of the stem's side, along the axis.
            const int toward = vertical ? Sign(end.y - M.y) : Sign(end.x - M.x);
            if (vertical)
                Line(dc, {M.x, M.y + toward * kMark}, {end.x, end.y - toward * kMark});
            else
                Line(dc, {M.x + toward * kMark, M.y}, {end.x - toward * kMark, end.y});
        }
        Square(dc, A, kMark);
        Square(dc, B, kMark);
        return;
    }
    case kZarnInterpolate:
        if (vertical)
            Line(dc, {A.x, R1.y}, {A.x, R2.y});
        else
            Line(dc, {R1.x, A.y}, {R2.x, A.y});
        circle(A);
        return;
    default:
        return;
    }
}

void DrawHintCommands(CDC& dc, const CZarnSymbol& symbol, int direction, const Mapper& map,
                      const LiveSegments& live) {
    CPen pen(PS_SOLID, 3, kRed);
    CPen* old = dc.SelectObject(&pen);
    const CZarnEdgeArray& edges = symbol.GetEdges(direction);
    const CZarnHintArray& commands = symbol.GetHints(direction);
    // The point of an edge is its owner's end point; an edge whose owner has gone has none.
    const auto pointOf = [&](SHORT index, POINT& point) {
        const ZarnEdge* edge = edges.GetAt(index);
        if (!edge || !live.contains(edge->owner))
            return false;
        point = map(edge->owner->P3);
        return true;
    };
    for (SHORT i = 0; i < commands.GetSize(); ++i) {
        const ZarnHintCommand& c = commands[i];
        const ZarnEdge* a = edges.GetAt(c.edgeA);
        if (!a || !a->owner || a->kind == 0 || a->partner == kZarnDisabledPartner)
            continue;
        POINT A{}, B{}, R1{}, R2{};
        if (pointOf(c.edgeA, A) && pointOf(c.edgeB, B) && pointOf(c.reference1, R1) &&
            pointOf(c.reference2, R2))
            DrawHintCommand(dc, c, direction, A, B, R1, R2);
    }
    dc.SelectObject(old);
}

// Dots every hundredth of the way along one segment, in client pixels; see ZarnSymbolDrawSegments. A dot
// on the one before it is left out: masking the same pixels again changes nothing.
void HighlightSegment(const ZarnSegment& s, RECT& bounds, const ZarnViewMapping& mapping,
                      std::vector<POINT>& dots) {
    ZarnViewMapping unscrolled = mapping;
    unscrolled.scrollX = unscrolled.scrollY = 0;
    const POINT p[4] = {ZarnViewPoint(unscrolled, s.P0), ZarnViewPoint(unscrolled, s.P1),
                        ZarnViewPoint(unscrolled, s.P2), ZarnViewPoint(unscrolled, s.P3)};
    const double z = mapping.zoom;
    POINT previous = p[0];
    // The steps are added up, as the highlight has always sampled.
    for (double t = 0; t <= 1; t += 0.01) {
        const POINT dot{previous.x - mapping.scrollX, previous.y - mapping.scrollY};
        if (dots.empty() || dots.back().x != dot.x || dots.back().y != dot.y)
            dots.push_back(dot);
        bounds.left = std::min(bounds.left, LONG(std::ceil(previous.x / z)));
        bounds.top = std::min(bounds.top, LONG(std::ceil(previous.y / z)));
        bounds.right = std::max(bounds.right, LONG(previous.x / z));
        bounds.bottom = std::max(bounds.bottom, LONG(previous.y / z));
        previous = ZarnCurvePoint(p, t);
    }
}

} // namespace

void ZarnSymbolDraw(const CZarnSymbol* symbol, const ZarnDrawOptions& options, CDC* dc,
                    const ZarnViewMapping& mapping, BOOL noOutline, BOOL markers) {
    const Mapper map{mapping};
    const LiveSegments live = SegmentsOf(*symbol);
    for (INT_PTR c = 0; c < symbol->GetContourCount(); ++c) {
        const CZarnContour& contour = *symbol->GetContour(c);
        for (SHORT s = 0; s < contour.GetSegmentCount(); ++s)
            DrawSegment(*dc, *contour.GetSegment(s), options, map, noOutline, markers, live);
    }
    if (options.hintCommands[0])
        DrawHintCommands(*dc, *symbol, 0, map, live);
    else if (options.hintCommands[1])
        DrawHintCommands(*dc, *symbol, 1, map, live);
}

void ZarnSymbolDrawSegments(CZarnSymbol* symbol, RECT* bounds, CDC* dc, const ZarnViewMapping& mapping) {
    std::vector<POINT> dots;
    for (INT_PTR c = 0; c < symbol->GetContourCount(); ++c) {
        CZarnContour& contour = *symbol->GetContour(c);
        for (SHORT s = 0; s < contour.GetSegmentCount(); ++s)
            HighlightSegment(*contour.GetSegment(s), *bounds, mapping, dots);
        contour.ComputeBounds();
    }
    CPen pen(PS_SOLID, 5, kHighlight);
    CPen* old = dc->SelectObject(&pen);
    dc->SetROP2(R2_MASKPEN);
    dc->Dots(dots.data(), int(dots.size()));
    dc->SelectObject(old);
}
