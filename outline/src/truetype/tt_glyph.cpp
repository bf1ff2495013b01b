// Glyphs of the TrueType font: glyph 0, symbol glyphs made from line and cubic segments, and their
// simple-glyph encoding.
#include "corvane/outline/tt_glyph.h"

#include "corvane/outline/glyph_program.h"
#include "corvane/outline/quadratic_split.h"
#include "corvane/outline/tt_font.h"
#include "truetype/big_endian_bytes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace corvane;

namespace {

// Margin around a symbol glyph's points, held by its two bounding points.
constexpr int32_t kBoundsMargin = 16;

bool FitsInt16(int64_t v) {
    return v >= INT16_MIN && v <= INT16_MAX;
}

// A glyph coordinate from a value in font units; false for a value that is not a number or not finite,
// which no glyph can hold. Values far outside 16 bits are held at a value that the range check refuses.
bool ToGlyphCoordinate(double v, int32_t& coordinate) {
    if (!std::isfinite(v))
        return false;
    coordinate = int32_t(std::clamp(v, -1e9, 1e9));
    return true;
}

// A Zarn point in font units: each coordinate truncated toward zero and doubled.
bool FontPoint(const SourcePoint& p, PlanePoint& point) {
    int32_t x = 0, y = 0;
    if (!ToGlyphCoordinate(std::trunc(double(p.x)) * 2, x) ||
        !ToGlyphCoordinate(std::trunc(double(p.y)) * 2, y))
        return false;
    point = {double(x), double(y)};
    return true;
}

bool AddPoint(std::vector<GlyphPoint>& points, PlanePoint p, bool onCurve) {
    GlyphPoint point{0, 0, onCurve, false};
    if (!ToGlyphCoordinate(p.x, point.x) || !ToGlyphCoordinate(p.y, point.y))
        return false;
    points.push_back(point);
    return true;
}

// The points of one contour: its start, then each segment's points; the last point, which repeats the
// start, is dropped and the one before it ends the contour. Each segment's end point is recorded in `ends`,
// the last segment's being the start. False when a coordinate is not a finite number.
bool AddContour(std::vector<GlyphPoint>& points, std::vector<int32_t>& ends, const SourceContour& contour) {
    const auto start = int32_t(points.size());
    PlanePoint first;
    if (!FontPoint(contour.front().points[0], first) || !AddPoint(points, first, true))
        return false;
    for (const SourceSegment& segment : contour) {
        if (segment.type == SourceSegment::cubic) {
            PlanePoint p[4];
            for (int i = 0; i < 4; ++i)
                if (!FontPoint(segment.points[std::size_t(i)], p[i]))
                    return false;
            const auto q = SplitCubicToQuadratics(p[0], p[1], p[2], p[3]);
            if (!AddPoint(points, q[0], false) || !AddPoint(points, q[1], true) ||
                !AddPoint(points, q[2], false) || !AddPoint(points, q[3], true))
                return false;
        } else {
            PlanePoint end;
            if (!FontPoint(segment.points[3], end) || !AddPoint(points, end, true))
                return false;
        }
        ends.push_back(int32_t(points.size()) - 1);
    }
    points.pop_back();
    points.back().endOfContour = true;
    ends.back() = start;
    return true;
}

// Whether every coordinate, every difference between neighbours and the bounding box fit the format's
// signed 16-bit fields.
bool FitsSixteenBits(const TT_glyph& glyph) {
    if (!FitsInt16(glyph.xMin) || !FitsInt16(glyph.yMin) || !FitsInt16(glyph.xMax) || !FitsInt16(glyph.yMax))
        return false;
    int64_t x = 0, y = 0;
    for (const GlyphPoint& p : glyph.points) {
        if (!FitsInt16(int64_t(p.x) - x) || !FitsInt16(int64_t(p.y) - y))
            return false;
        x = p.x;
        y = p.y;
    }
    return true;
}

// Flag bits and bytes of one coordinate difference.
void EncodeDifference(int32_t d, uint8_t shortBit, uint8_t sameOrPositiveBit, uint8_t& flag,
                      BigEndianBytes& out) {
    if (d == 0) {
        flag |= sameOrPositiveBit;
    } else if (d > 0 && d <= 255) {
        flag |= shortBit | sameOrPositiveBit;
        out.u8(uint8_t(d));
    } else if (d < 0 && d >= -255) {
        flag |= shortBit;
        out.u8(uint8_t(-d));
    } else {
        out.u16(uint16_t(int16_t(d)));
    }
}

} // namespace

TT_glyph TT_glyph::NotDef() {
    TT_glyph g;
    g.xMin = 256;
    g.yMin = 0;
    g.xMax = 1280;
    g.yMax = 1280;
    g.contourCount = 2;
    const int32_t box[8][2] = {{256, 0},  {256, 1280}, {1280, 1280}, {1280, 0},
                               {288, 32}, {1248, 32},  {1248, 1248}, {288, 1248}};
    for (int i = 0; i < 8; ++i)
        g.points.push_back({box[i][0], box[i][1], true, i == 3 || i == 7});
    return g;
}

int TT_glyph::BuildFromSymbol(const SourceSymbol& symbol, const std::vector<int16_t>& cvt,
                              FontBuildFrame* frame) {
    for (const SourceContour& contour : symbol.contours) {
        // A step for counting the contour's points and one for placing them, as the progress window
        // expects, although both happen at once here.
        if (frame) {
            frame->StepFontProgress();
            frame->StepFontProgress();
        }
        if (contour.empty())
            continue;
        if (!AddContour(points, segmentEnds, contour))
            return TT_ERROR_BAD_TABLE_DATA;
        ++contourCount;
    }
    if (points.empty())
        return 0;

    const auto [left, right] =
        std::minmax_element(points.begin(), points.end(), [](auto& a, auto& b) { return a.x < b.x; });
    const auto [bottom, top] =
        std::minmax_element(points.begin(), points.end(), [](auto& a, auto& b) { return a.y < b.y; });
    xMin = left->x - kBoundsMargin;
    xMax = right->x + kBoundsMargin;
    yMin = bottom->y - kBoundsMargin;
    yMax = top->y + kBoundsMargin;
    points.push_back({xMin, yMax, false, true});
    points.push_back({xMax, yMin, false, true});
    contourCount += 2;

    // Point numbers are pushed as signed words and counted in signed 16-bit fields; every contour has a
    // point, so the contour count fits whenever the point count does.
    if (points.size() > size_t(INT16_MAX) || !FitsSixteenBits(*this))
        return TT_ERROR_BAD_TABLE_DATA;
    if (!GenerateGlyphProgram(*this, symbol, cvt, frame))
        return TT_ERROR_NO_MEMORY;
    if (program.size() > UINT16_MAX)
        return TT_ERROR_BAD_TABLE_DATA;
    return 0;
}

std::vector<uint8_t> TT_glyph::Encode() const {
    BigEndianBytes out;
    if (contourCount == 0)
        return {};
    out.u16(uint16_t(contourCount));
    out.u16(uint16_t(xMin));
    out.u16(uint16_t(yMin));
    out.u16(uint16_t(xMax));
    out.u16(uint16_t(yMax));
    if (points.empty())
        return out.bytes;
    int ends = 0;
    for (size_t i = 0; i < points.size() && ends < contourCount; ++i) {
        if (points[i].endOfContour) {
            out.u16(uint16_t(i));
            ++ends;
        }
    }
    out.u16(uint16_t(program.size()));
    out.append(program);

    std::vector<uint8_t> flags(points.size());
    BigEndianBytes xs, ys;
    int32_t x = 0, y = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        flags[i] = points[i].onCurve ? 0x01 : 0x00;
        EncodeDifference(points[i].x - x, 0x02, 0x10, flags[i], xs);
        EncodeDifference(points[i].y - y, 0x04, 0x20, flags[i], ys);
        x = points[i].x;
        y = points[i].y;
    }
    out.append(flags);
    out.append(xs.bytes);
    out.append(ys.bytes);
    return out.bytes;
}
