// Symbol glyphs: cubic to quadratic conversion, point layout, glyph programs and the limits of the
// format's 16-bit fields.
#include "corvane/outline/glyph_program.h"
#include "corvane/outline/quadratic_split.h"
#include "corvane/outline/tt_font.h"
#include "font_fixtures.h"

#include <gtest/gtest.h>
#include <limits>

using namespace corvane;
using namespace fixtures;

namespace {

using Bytes = std::vector<uint8_t>;

std::vector<std::pair<double, double>> Pairs(const std::array<PlanePoint, 4>& points) {
    std::vector<std::pair<double, double>> out;
    for (const PlanePoint& p : points)
        out.emplace_back(p.x, p.y);
    return out;
}

TEST(CubicToQuadratic, KnownCurves) {
    // A symmetric arch: the tangent at its top meets both handle lines at three quarters.
    EXPECT_EQ(Pairs(SplitCubicToQuadratics({0, 0}, {0, 200}, {200, 200}, {200, 0})),
              (std::vector<std::pair<double, double>>{{0, 150}, {100, 150}, {200, 150}, {200, 0}}));
    // A tight bend: the best tangent split found lies 72 units off the curve, so each half of the cubic
    // gets its best-fitting control point, (3 (c1 + c2) - c0 - c3) / 4, rounded half away from zero.
    EXPECT_EQ(Pairs(SplitCubicToQuadratics({38, 32}, {189, 179}, {43, 183}, {36, 1})),
              (std::vector<std::pair<double, double>>{{138, 144}, {96, 140}, {55, 136}, {36, 1}}));
    // Handles on the chord: no tangent crosses the handle lines; the halves split again.
    EXPECT_EQ(Pairs(SplitCubicToQuadratics({0, 0}, {100, 0}, {200, 0}, {300, 0})),
              (std::vector<std::pair<double, double>>{{75, 0}, {150, 0}, {225, 0}, {300, 0}}));
}

SourceSymbol SymbolOf(std::vector<SourceContour> contours) {
    SourceSymbol s;
    s.contours = std::move(contours);
    return s;
}

TEST(SymbolGlyph, PointsContoursAndBounds) {
    TT_glyph glyph;
    ASSERT_EQ(
        glyph.BuildFromSymbol(SymbolOf({Polygon({{10, 10}, {10, 50}, {50, 50}, {50, 10}})}), {}, nullptr), 0);
    EXPECT_EQ(glyph.contourCount, 3);
    ASSERT_EQ(glyph.points.size(), 6u);
    EXPECT_EQ(glyph.points[3].x, 100);
    EXPECT_TRUE(glyph.points[3].endOfContour);
    EXPECT_FALSE(glyph.points[4].onCurve);
    EXPECT_EQ(std::make_pair(glyph.points[4].x, glyph.points[4].y), std::make_pair(4, 116));
    EXPECT_EQ(std::make_pair(glyph.points[5].x, glyph.points[5].y), std::make_pair(116, 4));
    EXPECT_EQ(std::vector<int>({glyph.xMin, glyph.yMin, glyph.xMax, glyph.yMax}),
              std::vector<int>({4, 4, 116, 116}));
    EXPECT_EQ(glyph.program, (Bytes{0x18, 0x01, 0x00, 0x30, 0x31})) << "no hint commands";

    TT_glyph empty;
    ASSERT_EQ(empty.BuildFromSymbol(SymbolOf({}), {}, nullptr), 0);
    EXPECT_TRUE(empty.Encode().empty());
}

TEST(SymbolGlyph, CubicSegmentsBecomeTwoQuadraticPieces) {
    SourceContour arch;
    SourceSegment curve;
    curve.type = SourceSegment::cubic;
    curve.points = {SourcePoint{0.9f, 0}, {0, 100}, {100, 100}, {100, 0}};
    arch.push_back(curve);
    arch.push_back(Polygon({{100, 0}, {0, 0}})[0]);
    TT_glyph glyph;
    ASSERT_EQ(glyph.BuildFromSymbol(SymbolOf({arch}), {}, nullptr), 0);
    std::vector<std::tuple<int, int, bool>> points;
    for (const GlyphPoint& p : glyph.points)
        points.emplace_back(p.x, p.y, p.onCurve);
    EXPECT_EQ(points, (std::vector<std::tuple<int, int, bool>>{{0, 0, true},
                                                               {0, 150, false},
                                                               {100, 150, true},
                                                               {200, 150, false},
                                                               {200, 0, true},
                                                               {-16, 166, false},
                                                               {216, -16, false}}))
        << "coordinates truncated toward zero, doubled; the closing point dropped";
    EXPECT_EQ(glyph.segmentEnds, (std::vector<int32_t>{4, 0})) << "the closing line ends on the start";
}

// A contour with `count` points on the line x = 100 (Zarn units) and one off it; the segments that end on
// the line carry the edge reference 0 in x. Glyph point i is the end of segment i - 1, point 0 the end of
// the last segment.
SourceSymbol PointsOnAnEdge(int count, std::vector<HintCommand> hints) {
    std::vector<std::pair<float, float>> points;
    for (int i = 0; i < count; ++i)
        points.emplace_back(100.f, float(100 + 10 * i));
    points.emplace_back(400.f, 300.f);
    SourceSymbol symbol = SymbolOf({Polygon(points)});
    for (SourceSegment& segment : symbol.contours[0])
        if (segment.points[3].x == 100.f)
            segment.edgeRef[0] = 0;
    symbol.hints[0] = std::move(hints);
    return symbol;
}

Bytes ProgramOf(const SourceSymbol& symbol) {
    TT_glyph glyph;
    EXPECT_EQ(glyph.BuildFromSymbol(symbol, {}, nullptr), 0);
    return glyph.program;
}

TEST(GlyphProgram, AnchorAndAlignAZone) {
    EXPECT_EQ(ProgramOf(PointsOnAnEdge(3, {{0, -1, 0, -1, -1}})),
              (Bytes{0x18, 0x01, 0xB8, 0, 1, 0x2F, 0xB8, 0, 2, 0x3C, 0xB8, 0, 0, 0x3C, 0x00, 0x30, 0x31}))
        << "the zone lists the edge's segment ends in the contour's order";

    const Bytes capped = ProgramOf(PointsOnAnEdge(40, {{0, -1, 0, -1, -1}}));
    ASSERT_EQ(capped.size(), 2 + 4 + 31 * 4 + 3u) << "a zone keeps its first 32 points";
    EXPECT_EQ(Bytes(capped.end() - 7, capped.end()), (Bytes{0xB8, 0, 32, 0x3C, 0x00, 0x30, 0x31}));
}

TEST(GlyphProgram, AZoneHoldsOnlyThePointsOfItsOwnEdge) {
    // Two squares side by side, their bottoms at the same height but on edges of their own (0 and 1 in
    // y): hinting the left one's bottom leaves the right one's points to their own edge.
    SourceSymbol symbol = SymbolOf({Polygon({{100, 100}, {100, 300}, {300, 300}, {300, 100}}),
                                    Polygon({{500, 100}, {500, 300}, {700, 300}, {700, 100}})});
    for (int16_t edge : {0, 1})
        for (SourceSegment& segment : symbol.contours[size_t(edge)])
            if (segment.points[3].y == 100.f)
                segment.edgeRef[1] = edge;
    symbol.hints[1] = {{0, -1, 0, -1, -1}};
    EXPECT_EQ(ProgramOf(symbol), (Bytes{0x18, 0x01, 0x00, 0xB8, 0, 3, 0x2F, 0xB8, 0, 0, 0x3C, 0x30, 0x31}))
        << "anchor (300, 100) and align (100, 100); (500, 100) and (700, 100) untouched";
}

TEST(GlyphProgram, CommandsOnEdgesWithoutPointsDoNothing) {
    const Bytes bare{0x18, 0x01, 0x00, 0x30, 0x31};
    const std::vector<HintCommand> commands = {
        {-1, -1, 0, -1, -1}, // no edge
        {5, -1, 0, -1, -1},  // an edge no segment ends on
        {0, 5, 1, -1, -1},   // stem from an edge without points
        {5, 0, 2, -1, -1},   // stem to an edge without points
        {0, -1, 3, -1, -1},  // link from no edge
        {0, -1, 5, -1, -1},  // gray link without the edge it follows
        {0, 0, 8, -1, 0},    // interpolation without its first reference
        {0, 0, 9, 0, -1},    // interpolation without its second reference
        {5, -1, 10, -1, -1}, // cvt anchor on an edge without points
        {0, -1, 7, -1, -1},  // a type without instructions
    };
    for (const HintCommand& c : commands)
        EXPECT_EQ(ProgramOf(PointsOnAnEdge(3, {c})), bare) << "type " << c.type << " e " << c.e;
}

TEST(GlyphProgram, StemsLookUpTheCvt) {
    // Two edges 400 font units apart; the cvt holds 400 at index 1.
    SourceSymbol symbol = SymbolOf({Polygon({{100, 100}, {100, 300}, {300, 300}, {300, 100}})});
    symbol.contours[0][0].edgeRef[0] = 0; // ends at x 100: point 1
    symbol.contours[0][1].edgeRef[0] = 1; // ends at x 300: point 2
    symbol.contours[0][2].edgeRef[0] = 1; // point 3
    symbol.contours[0][3].edgeRef[0] = 0; // point 0
    symbol.hints[0] = {{1, 0, 1, -1, -1}, {1, -1, 10, -1, -1}};
    TT_glyph glyph;
    ASSERT_EQ(glyph.BuildFromSymbol(symbol, {-400, 400}, nullptr), 0);
    EXPECT_EQ(glyph.program,
              (Bytes{0x18, 0x01, 0xB8, 0,    1,    0x10, // SRP0 on the first point of edge 0 (x 200)
                     0xB9, 0,    2,    0,    1,    0xFD, // MIRP point 2 (x 600) by cvt 1
                     0xB8, 0,    3,    0x3C,             // align the other point of the zone
                     0xB9, 0,    2,    0xFF, 0xFF, 0x3F, // no cvt entry for 600: MIAP with entry -1
                     0xB8, 0,    3,    0x3C, 0x00, 0x30, 0x31}));
    TT_glyph withoutCvt;
    ASSERT_EQ(withoutCvt.BuildFromSymbol(symbol, {}, nullptr), 0);
    EXPECT_EQ(Bytes(withoutCvt.program.begin() + 6, withoutCvt.program.begin() + 10),
              (Bytes{0xB8, 0, 2, 0xD1}))
        << "a stem the cvt does not hold is linked by its drawn distance (MDRP), never by cvt entry -1";
}

TEST(GlyphProgram, LinksKeepTheirDrawnDistance) {
    // Edges 0 (x 100) and 1 (x 300); edge 1 placed from edge 0 by each kind of link.
    SourceSymbol symbol = SymbolOf({Polygon({{100, 100}, {100, 300}, {300, 300}, {300, 100}})});
    for (size_t s : {0, 3})
        symbol.contours[0][s].edgeRef[0] = 0;
    for (size_t s : {1, 2})
        symbol.contours[0][s].edgeRef[0] = 1;
    const std::pair<HintCommand, uint8_t> links[] = {
        {{1, 0, 3, -1, -1}, 0xD1}, // stem side: MDRP[rp0, black], neither rounded nor held to a minimum
        {{1, 0, 4, -1, -1}, 0xD1},
        {{1, -1, 5, 0, -1}, 0xD0}, // follower: MDRP[rp0, gray], not rounded
        {{1, -1, 6, 0, -1}, 0xD0},
    };
    for (const auto& [command, opcode] : links) {
        symbol.hints[0] = {command};
        TT_glyph glyph;
        ASSERT_EQ(glyph.BuildFromSymbol(symbol, {}, nullptr), 0);
        EXPECT_EQ(glyph.program, (Bytes{0x18, 0x01, 0xB8, 0, 1, 0x10, 0xB8, 0, 2, opcode, 0xB8, 0, 3, 0x3C,
                                        0x00, 0x30, 0x31}))
            << "type " << command.type;
    }
}

TEST(GlyphProgram, OversizedProgramsAreRefused) {
    // Each command anchors and aligns 32 points: 128 bytes.
    const auto symbolWith = [](size_t commands) {
        return PointsOnAnEdge(40, std::vector<HintCommand>(commands, HintCommand{0, -1, 0, -1, -1}));
    };
    TT_glyph beyondTheLengthField;
    EXPECT_EQ(beyondTheLengthField.BuildFromSymbol(symbolWith(600), {}, nullptr), TT_ERROR_BAD_TABLE_DATA);
    TT_glyph beyondTheBuffer;
    EXPECT_EQ(beyondTheBuffer.BuildFromSymbol(symbolWith(700), {}, nullptr), TT_ERROR_NO_MEMORY);
    EXPECT_TRUE(beyondTheBuffer.program.empty());
    TT_glyph fits;
    EXPECT_EQ(fits.BuildFromSymbol(symbolWith(500), {}, nullptr), 0);
    EXPECT_EQ(fits.program.size(), 2 + 500 * 128 + 3u);
}

TEST(SymbolGlyph, GlyphsBeyondSixteenBitFieldsAreRefused) {
    std::vector<std::pair<float, float>> many;
    for (int i = 0; i < 33000; ++i)
        many.emplace_back(float(i % 2 ? 300 : 0), float(i % 7));
    const std::vector<std::pair<std::string, SourceSymbol>> cases = {
        {"coordinate", SymbolOf({Polygon({{0, 0}, {20000, 0}, {0, 10}})})},
        {"bounding box", SymbolOf({Polygon({{0, 0}, {16380, 0}, {0, 10}})})},
        {"difference", SymbolOf({Polygon({{-10000, 0}, {10000, 0}, {0, 10}})})},
        {"points", SymbolOf({Polygon(many)})},
    };
    for (const auto& [what, symbol] : cases) {
        TT_glyph glyph;
        EXPECT_EQ(glyph.BuildFromSymbol(symbol, {}, nullptr), TT_ERROR_BAD_TABLE_DATA) << what;
    }
}

TEST(SymbolGlyph, CoordinatesThatAreNotFiniteNumbersAreRefused) {
    // A square of two lines and a cubic; each case puts one value where a glyph point comes from.
    const auto square = [] {
        SourceContour contour = Polygon({{0, 0}, {0, 100}, {100, 100}, {100, 0}});
        contour[1].type = SourceSegment::cubic;
        contour[1].points = {SourcePoint{0, 100}, {30, 130}, {70, 130}, {100, 100}};
        return contour;
    };
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    const std::pair<const char*, float SourcePoint::*> axes[] = {{"x", &SourcePoint::x},
                                                                 {"y", &SourcePoint::y}};
    const std::pair<const char*, std::pair<size_t, size_t>> places[] = {{"start", {0, 0}},
                                                                        {"line end", {0, 3}},
                                                                        {"cubic start", {1, 0}},
                                                                        {"cubic handle", {1, 2}},
                                                                        {"cubic end", {1, 3}}};
    for (const float value : values) {
        for (const auto& [axis, member] : axes) {
            for (const auto& [place, at] : places) {
                SourceContour contour = square();
                contour[at.first].points[at.second].*member = value;
                TT_glyph glyph;
                EXPECT_EQ(glyph.BuildFromSymbol(SymbolOf({contour}), {}, nullptr), TT_ERROR_BAD_TABLE_DATA)
                    << value << " as " << place << " " << axis;
            }
        }
    }
    SourceContour unused = square();
    unused[0].points[1].x = std::numeric_limits<float>::quiet_NaN();
    TT_glyph glyph;
    EXPECT_EQ(glyph.BuildFromSymbol(SymbolOf({unused}), {}, nullptr), 0) << "a line's handles are not read";

    SourceContour far = square();
    far[1].points[1] = {3e38f, -3e38f};
    EXPECT_EQ(TT_glyph().BuildFromSymbol(SymbolOf({far}), {}, nullptr), TT_ERROR_BAD_TABLE_DATA)
        << "a handle far beyond 16 bits";
}

TEST(SymbolGlyph, GlyphDataBeyondShortOffsetsIsRefused) {
    std::vector<std::pair<float, float>> zigzag;
    for (int i = 0; i < 12000; ++i)
        zigzag.emplace_back(float(i % 2 ? 300 : 0), float(i % 2 ? 300 : 0));
    FontSource source;
    source.name = "big";
    source.symbols.assign(2, SymbolOf({Polygon(zigzag)}));
    TT_font fits;
    EXPECT_EQ(fits.Build(source), 0) << "two glyphs of 12000 points, 60 kB each";
    source.symbols.resize(3, source.symbols[0]);
    TT_font tooBig;
    EXPECT_EQ(tooBig.Build(source), TT_ERROR_BAD_TABLE_DATA);
}

} // namespace
