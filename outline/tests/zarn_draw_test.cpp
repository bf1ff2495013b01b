// Drawing a symbol in the symbol view: inverting marks that restore, the parts each flag draws, hint
// commands, edges left behind by an edit, and the highlight that measures the symbol.
#include "corvane/outline/zarn_symbol_draw.h"
#include "corvane/ui/dc.h"
#include "zarn_test_support.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

using corvane::testing::PolygonContour;
using corvane::testing::ScopedZarnFeedback;

// 4 symbol units per bitmap pixel, the symbol's origin at bitmap pixel (10, 140).
const ZarnViewMapping kMapping{4, -4, 10, 140, 1, 0, 0};

QImage Blank() {
    QImage image(220, 160, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

bool IsWhite(const QImage& image, POINT p) {
    return image.pixel(p.x, p.y) == qRgb(255, 255, 255);
}

// Whether every pixel within one of `p` is white: a curve may pass a pixel beside its rounded point.
bool IsWhiteAround(const QImage& image, POINT p) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (!IsWhite(image, {p.x + dx, p.y + dy}))
                return false;
    return true;
}

// A square ring of lines and a bowl whose bottom is a cubic.
std::unique_ptr<CZarnSymbol> Fixture() {
    auto symbol = std::make_unique<CZarnSymbol>();
    // BowlCurve takes the bowl by index 2, and removing index 0 twice must leave the bowl alone,
    // so the order of these contours matters.
    symbol->AddContour(PolygonContour({{0, 0}, {0, 400}, {300, 400}, {300, 0}}));
    symbol->AddContour(PolygonContour({{60, 60}, {240, 60}, {240, 340}, {60, 340}}));
    auto bowl = std::make_unique<CZarnContour>();
    bowl->AddSegment(MakeZarnSegment(kZarnLine, {400, 400}, {400, 400}, {400, 200}, {400, 200}));
    // At the middle of the curve the ends weigh 1/8 and the handles 3/8, so y is (200 + 0 + 0 +
    // 200) / 8 = 50 and x is 550: the lowest point another test probes.
    bowl->AddSegment(MakeZarnSegment(kZarnCubic, {400, 200}, {400, 0}, {700, 0}, {700, 200}));
    bowl->AddSegment(MakeZarnSegment(kZarnLine, {700, 200}, {700, 200}, {700, 400}, {700, 400}));
    bowl->AddSegment(MakeZarnSegment(kZarnLine, {700, 400}, {700, 400}, {400, 400}, {400, 400}));
    symbol->AddContour(std::move(bowl));
    return symbol;
}

const ZarnSegment& BowlCurve(const CZarnSymbol& symbol) {
    return *symbol.GetContour(2)->GetSegment(1);
}

// Repeats the drawing on one image rather than a fresh one, so that with `times` at 2 the second
// pass inverts the marks of the first.
QImage Drawn(const CZarnSymbol& symbol, const ZarnDrawOptions& options, BOOL noOutline, BOOL markers,
             int times = 1) {
    QImage image = Blank();
    CDC dc(&image);
    for (int i = 0; i < times; ++i)
        ZarnSymbolDraw(&symbol, options, &dc, kMapping, noOutline, markers);
    return image;
}

TEST(ZarnSymbolDraw, InvertingDrawingTwiceRestoresTheImage) {
    const auto symbol = Fixture();
    const ZarnDrawOptions outline{
        .redLines = true, .curveHandleLines = true, .lineEndSquares = true, .curveHandleSquares = true};
    for (const auto& [options, markers] : {std::pair{ZarnDrawOptions{}, FALSE}, std::pair{outline, TRUE}}) {
        // One pass has to leave marks, or the comparison after two passes would hold for a
        // function that draws nothing.
        EXPECT_NE(Drawn(*symbol, options, FALSE, markers), Blank());
        EXPECT_EQ(Drawn(*symbol, options, FALSE, markers, 2), Blank());
    }
    // With no flag a line is black.
    const QImage plain = Drawn(*symbol, {}, FALSE, FALSE);
    // (0, 200) maps to pixel (0 / 4 + 10, 200 / -4 + 140) = (10, 90), halfway up the outer ring's
    // left side and far from its corners.
    EXPECT_EQ(plain.pixel(ZarnViewPoint(kMapping, {0, 200}).x, ZarnViewPoint(kMapping, {0, 200}).y),
              qRgb(0, 0, 0));
}

TEST(ZarnSymbolDraw, WithoutOutlineOnlyMarkersAreDrawn) {
    const auto symbol = Fixture();
    const ZarnSegment& curve = BowlCurve(*symbol);
    const ZarnDrawOptions options{.curveHandleLines = true, .curveHandleSquares = true};
    // The curve's lowest point, away from every square and handle line.
    const POINT bottom = ZarnViewPoint(kMapping, {550, 50});
    // This point lies between P0 (400, 200) and P1 (400, 0). At that height the curve has already
    // moved some 34 units to the right, about 8 pixels, so a mark here comes from the handle line.
    const POINT handleLine = ZarnViewPoint(kMapping, {400, 100});
    const POINT squareEdge = ZarnViewPoint(kMapping, curve.P1);
    const QImage withOutline = Drawn(*symbol, options, FALSE, TRUE);
    const QImage markersOnly = Drawn(*symbol, options, TRUE, TRUE);
    EXPECT_FALSE(IsWhiteAround(withOutline, bottom));
    EXPECT_TRUE(IsWhiteAround(markersOnly, bottom));
    EXPECT_FALSE(IsWhite(markersOnly, handleLine));
    // P1 lands on pixel (110, 140). Two pixels to its left is off the vertical handle line, so
    // what shows there is the side of the square.
    EXPECT_FALSE(IsWhite(markersOnly, {squareEdge.x - 2, squareEdge.y}));
    EXPECT_EQ(Drawn(*symbol, options, TRUE, FALSE), Blank()) << "no outline and no markers draw nothing";
}

TEST(ZarnSymbolDraw, AnchorOnADisabledEdgeDrawsNothing) {
    ScopedZarnFeedback feedback;
    auto symbol = Fixture();
    ASSERT_EQ(symbol->RebuildHints(), 0u);
    ASSERT_GT(symbol->GetHintCount(1), 0);
    ASSERT_EQ(symbol->GetHints(1)[0].kind, kZarnAnchor);
    // Without outline and markers these options leave just the commands of direction 1 to draw, so
    // the pixel probed below can be marked by nothing else.
    const ZarnDrawOptions commands{.hintCommands = {false, true}};
    // The edge's position is one coordinate; the full point of the anchor is the end, P3, of the
    // segment that owns the edge.
    const POINT anchored = ZarnViewPoint(kMapping, symbol->GetEdges(1)[0].owner->P3);
    const QImage drawn = Drawn(*symbol, commands, TRUE, FALSE);
    EXPECT_FALSE(IsWhite(drawn, {anchored.x - 6, anchored.y})) << "the anchor's circle";

    // Changes the edge and leaves the hint list as it is. The anchor command is still there, so
    // the circle can vanish only if drawing looks at the partner of the edge the command names.
    const_cast<CZarnEdgeArray&>(symbol->GetEdges(1))[0].partner = kZarnDisabledPartner;
    EXPECT_TRUE(IsWhite(Drawn(*symbol, commands, TRUE, FALSE), {anchored.x - 6, anchored.y}));
}

TEST(ZarnSymbolDraw, EdgesOfContoursEditedAwayAreNotFollowed) {
    ScopedZarnFeedback feedback;
    auto symbol = Fixture();
    ASSERT_EQ(symbol->RebuildHints(), 0u);
    const ZarnDrawOptions everything{.redLines = true,
                                     .curveHandleLines = true,
                                     .lineEndSquares = true,
                                     .curveHandleSquares = true,
                                     .edgeBrackets = {true, true},
                                     .stemAreas = {true, true},
                                     .hintCommands = {true, false}};
    const QImage before = Drawn(*symbol, everything, FALSE, TRUE);
    // The edges still name the removed contours' segments, which are freed now.
    symbol->RemoveContour(0).reset();
    // After the first removal the inner ring has moved down to index 0, so this takes it out and
    // leaves the bowl. The hints are not rebuilt, which keeps the old edge lists in place.
    symbol->RemoveContour(0).reset();
    const QImage after = Drawn(*symbol, everything, FALSE, TRUE);
    EXPECT_NE(before, after);
    const ZarnDrawOptions commandsOnly{.hintCommands = {false, true}};
    // The result is not compared: the call itself is the check, as it walks the commands of
    // direction 1, which `everything` leaves off.
    Drawn(*symbol, commandsOnly, TRUE, FALSE);
}

TEST(ZarnSymbolDrawSegments, HighlightMeasuresTheSymbolInBitmapPixels) {
    CZarnSymbol symbol;
    symbol.AddContour(PolygonContour({{0, 0}, {0, 400}, {300, 400}, {300, 0}}));
    // Zoom 2 and scrolled by (5, 7): the dots land 2 x bitmap pixel less the scroll.
    ZarnViewMapping mapping = kMapping;
    mapping.zoom = 2;
    mapping.scrollX = 5;
    mapping.scrollY = 7;
    QImage image = Blank();
    // At zoom 2 the bottom of the square lies at 2 * 140 - 7 = 273, below the 160 rows of a blank
    // image.
    image = image.scaled(500, 320);
    image.fill(Qt::white);
    CDC dc(&image);
    // Starts inside out, with left beyond right and top beyond bottom, so that the first point
    // taken in replaces all four sides.
    RECT bounds{999999, 999999, -999999, -999999};
    ZarnSymbolDrawSegments(&symbol, &bounds, &dc, mapping);
    // The box leaves out zoom and scroll: x from 0 / 4 + 10 = 10 to 300 / 4 + 10 = 85, y from 400
    // / -4 + 140 = 40 to 140.
    EXPECT_EQ(bounds.left, 10);
    EXPECT_EQ(bounds.top, 40);
    EXPECT_EQ(bounds.right, 85);
    EXPECT_EQ(bounds.bottom, 140);
    const QRgb yellow = qRgb(255, 240, 0);
    EXPECT_EQ(image.pixel(2 * 10 - 5, 2 * 90 - 7), yellow) << "the left side, scrolled";
    // Six pixels right of the right side, at x = 171, the image must still be white, which limits
    // how wide the dots may be.
    EXPECT_EQ(image.pixel(2 * 85 - 5 + 6, 2 * 90 - 7), qRgb(255, 255, 255));
    // The contour's own bounds stay in symbol units with y upwards, so top is 400 here while the
    // RECT above has its top at pixel 40.
    const ZarnRect& contourBounds = symbol.GetContour(0)->GetBounds();
    EXPECT_EQ(contourBounds.right, 300);
    EXPECT_EQ(contourBounds.top, 400);
}

} // namespace
