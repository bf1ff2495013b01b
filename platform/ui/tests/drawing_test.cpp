// Drawing on an image: the primitives against a golden image, exact pixels of the platform's rules,
// inverting modes that restore, mapping modes, saved states, 1-bit bitmaps and fonts from memory.
#include "corvane/testing/test_fonts.h"
#include "corvane/ui/dc.h"

#include <QImage>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <tuple>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// Format_RGB32 matters to the comparisons of whole images: QImage's operator== reports images of
// different formats as unequal, so an image compared with one from here needs this format too.
QImage blank(int width = 200, int height = 150) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Everything but text, which depends on the installed font's hinting.
void drawPrimitives(CDC& dc) {
    CPen dotted(PS_DOT, 1, RGB(0, 0, 128));
    CPen wide(PS_SOLID, 3, RGB(200, 0, 0));
    CBrush green(RGB(0, 160, 0));
    CBrush blue(RGB(0, 0, 255));

    // No pen is selected yet, so these two lines use the context's default one. The first covers x
    // 5..59 at y 5, the second starts on (60, 5) and ends at (60, 39);
    // PixelsFollowThePlatformRules checks both ends, so moving a point here means moving its
    // probes.
    dc.MoveTo(5, 5);
    dc.LineTo(60, 5);
    dc.LineTo(60, 40);
    CPen* old = dc.SelectObject(&dotted);
    dc.MoveTo(5, 12);
    dc.LineTo(55, 40);
    dc.SelectObject(&wide);
    dc.MoveTo(70, 5);
    dc.LineTo(120, 30);
    dc.SelectObject(old);

    CBrush* oldBrush = dc.SelectObject(&green);
    dc.Rectangle(130, 5, 190, 40);
    dc.Ellipse(5, 50, 65, 90);
    // With the null brush the next rectangle is a border alone, which the probe at (95, 70) relies
    // on. The brush to put back at the end is already held in oldBrush, so the result of this call
    // can be dropped.
    dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(70, 50, 120, 90);

    // The points visit every second tip of the star, so the edges cross and go round the centre
    // twice. An even count is outside under ALTERNATE, so the middle stays white at (150, 72).
    const POINT star[] = {{150, 50}, {162, 90}, {130, 65}, {170, 65}, {138, 90}};
    dc.SelectObject(&blue);
    dc.SetPolyFillMode(ALTERNATE);
    dc.Polygon(star, 5);

    // The first star is the one above moved by (-130, +50), the second lies 50 further right. The
    // same centre therefore falls on (20, 122), and under WINDING its nonzero count gets it
    // filled.
    const POINT twoStars[] = {{20, 100}, {32, 140}, {0, 115},  {40, 115}, {8, 140},
                              {70, 100}, {82, 140}, {50, 115}, {90, 115}, {58, 140}};
    // Splits the ten points into two closed polygons of five; the sum of the counts must not
    // exceed the points in the array.
    const INT counts[] = {5, 5};
    dc.SetPolyFillMode(WINDING);
    dc.PolyPolygon(twoStars, counts, 2);

    // One cubic curve: a start point, two control points and an end point.
    const POINT curve[] = {{100, 140}, {110, 95}, {150, 145}, {160, 100}};
    dc.PolyBezier(curve, 4);
    dc.SelectObject(oldBrush);

    dc.SelectObject(&green);
    // The two blocks overlap on purpose. This one covers x 165..194, y 100..119 and the next x
    // 175..194, y 110..139, so the inversion meets both green and white: (0, 160, 0) becomes (255,
    // 95, 255) at (180, 115), and white becomes black at (180, 135).
    dc.PatBlt(165, 100, 30, 20, PATCOPY);
    dc.PatBlt(175, 110, 20, 30, DSTINVERT);
}

std::filesystem::path goldenPath() {
    // Without the variable the path is relative to the working directory, so the test then has to
    // run from the top of the source tree.
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    return std::filesystem::path(source ? source : ".") / "platform/ui/tests/data/primitives.png";
}

TEST(Drawing, PrimitivesMatchTheGoldenImage) {
    QImage image = blank();
    CDC dc(&image);
    drawPrimitives(dc);
    const auto golden = goldenPath();
    // Setting the variable to any value, even an empty one, rewrites the golden image. The test
    // then goes on to read the file back, so such a run compares the drawing with itself and shows
    // just that the file was written and can be loaded.
    if (std::getenv("CORVANE_UPDATE_GOLDEN")) {
        std::filesystem::create_directories(golden.parent_path());
        ASSERT_TRUE(image.save(QString::fromStdString(golden.string())));
    }
    // A file that is absent or can't be decoded gives a null image; the assertion below then names
    // the path instead of reporting a mere mismatch.
    QImage expected(QString::fromStdString(golden.string()));
    ASSERT_FALSE(expected.isNull()) << "missing " << golden;
    // The PNG reader picks its own pixel format, and images of different formats never compare
    // equal, hence the conversion.
    EXPECT_EQ(image, expected.convertToFormat(QImage::Format_RGB32));
}

// QRgb keeps red in the higher byte and COLORREF keeps it in the lowest, so the channels are taken
// apart and packed again rather than the value being cast.
COLORREF at(const QImage& image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    return RGB(BYTE(qRed(p)), BYTE(qGreen(p)), BYTE(qBlue(p)));
}

// Uses the same drawing as the golden test, but names the rule behind each pixel. A golden image
// that was rewritten with wrong output would still fail here.
TEST(Drawing, PixelsFollowThePlatformRules) {
    QImage image = blank();
    CDC dc(&image);
    drawPrimitives(dc);
    struct Probe {
        int x, y;
        COLORREF colour;
        const char* why;
    };
    const Probe probes[] = {
        {5, 5, kBlack, "a line starts at its first point"},
        {59, 5, kBlack, "the line runs to just before its end"},
        {60, 5, kBlack, "the next line starts where the last one stopped"},
        {60, 40, kWhite, "a line leaves out its end point"},
        {130, 5, kBlack, "rectangle border at left/top"},
        {189, 39, kBlack, "rectangle border ends one pixel inside right/bottom"},
        {190, 40, kWhite, "right/bottom edge lies outside"},
        {160, 20, RGB(0, 160, 0), "rectangle interior takes the brush"},
        {95, 70, kWhite, "a null brush leaves the interior"},
        {150, 72, kWhite, "alternate fill leaves a star's centre empty"},
        {20, 122, RGB(0, 0, 255), "winding fill fills a star's centre"},
        {170, 105, RGB(0, 160, 0), "PATCOPY paints the brush"},
        {180, 115, RGB(255, 95, 255), "DSTINVERT inverts the pattern"},
        {180, 135, kBlack, "DSTINVERT turns white black"},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(at(image, p.x, p.y), p.colour) << p.why << " at " << p.x << "," << p.y;
    // The dotted pen leaves gaps: some of the pixels along its line stay white.
    int marked = 0;
    // The dotted line is flatter than 45 degrees and spans 50 columns, so a solid one would mark
    // about 50 pixels. Fewer than 40 proves gaps, more than 15 proves that dots were drawn; the
    // exact pattern is left open.
    for (int x = 5; x < 55; ++x)
        for (int y = 12; y <= 40; ++y)
            marked += at(image, x, y) == RGB(0, 0, 128);
    EXPECT_GT(marked, 15);
    EXPECT_LT(marked, 40);
}

TEST(Drawing, LineOfNoLengthIsADotOnlyForAWidePen) {
    QImage image = blank(40, 20);
    CDC dc(&image);
    CPen wide(PS_SOLID, 5, RGB(200, 0, 0));
    dc.MoveTo(10, 10);
    dc.LineTo(10, 10);
    EXPECT_EQ(image, blank(40, 20)) << "a 1-pixel pen draws nothing";
    dc.SelectObject(&wide);
    dc.MoveTo(30, 10);
    dc.LineTo(30, 10);
    // A pen 5 wide reaches about two and a half pixels from the point: (31, 11) lies inside the
    // dot, (34, 10) four pixels away lies outside.
    EXPECT_EQ(at(image, 30, 10), RGB(200, 0, 0));
    EXPECT_EQ(at(image, 31, 11), RGB(200, 0, 0));
    EXPECT_EQ(at(image, 34, 10), kWhite);
}

TEST(Drawing, DotsPaintWhatLinesOfNoLengthPaintEachPixelOnce) {
    // Overlapping dots, a repeated one, and dots cut by the image's edges.
    const POINT points[] = {{10, 10}, {12, 11}, {12, 11}, {30, 4}, {0, 19}, {39, 0}, {21, 15}};
    // Width 1 is the case in which lines of no length paint nothing, so there Dots must leave the
    // image blank as well and still succeed.
    for (int width : {1, 3, 5, 8}) {
        SCOPED_TRACE(width);
        CPen pen(PS_SOLID, width, RGB(200, 40, 0));
        QImage lines = blank(40, 20);
        QImage dots = lines;
        CDC lineDc(&lines), dotDc(&dots);
        for (CDC* dc : {&lineDc, &dotDc}) {
            dc->SelectObject(&pen);
            // R2_MASKPEN ANDs the pen into the image, and doing so twice gives the same as once.
            // That makes the comparison fair: the separate lines paint overlapping pixels
            // repeatedly, Dots paints them once, yet the results must be equal.
            dc->SetROP2(R2_MASKPEN);
        }
        for (const POINT& p : points) {
            lineDc.MoveTo(p);
            lineDc.LineTo(p);
        }
        ASSERT_TRUE(dotDc.Dots(points, int(std::size(points))));
        EXPECT_EQ(dots, lines);
        // MoveTo returns the position it replaces, which is how the test reads where Dots left it.
        EXPECT_EQ(dotDc.MoveTo(0, 0), CPoint(21, 15)) << "the current position is the last dot";
    }
    // Where two dots overlap the pixels are inverted once, not restored by the second dot.
    QImage image = blank(40, 20);
    CDC dc(&image);
    CPen wide(PS_SOLID, 5, RGB(0, 0, 0));
    dc.SelectObject(&wide);
    dc.SetROP2(R2_NOT);
    // Both dots, 5 pixels wide and one apart, cover x 10 and 11. R2_NOT turns white to black once;
    // a second inversion by the other dot would make these pixels white again.
    const POINT pair[] = {{10, 10}, {11, 10}};
    dc.Dots(pair, 2);
    for (int x : {10, 11})
        EXPECT_EQ(at(image, x, 10), kBlack) << x;
    // A count of zero is reported as failure, not as an empty success.
    EXPECT_FALSE(dc.Dots(pair, 0));
}

TEST(Regions, PolygonInsideByFillMode) {
    // A five-pointed star: its middle lies inside by the winding rule, outside by the alternate one.
    const POINT star[] = {{50, 0}, {80, 90}, {0, 35}, {100, 35}, {20, 90}};
    CRgn alternate, winding;
    ASSERT_TRUE(alternate.CreatePolygonRgn(star, 5, ALTERNATE));
    ASSERT_TRUE(winding.CreatePolygonRgn(star, 5, WINDING));
    // Each probe holds the point, the answer expected under ALTERNATE, the one under WINDING, and
    // a label. The two rules differ in the middle alone; the tips are enclosed once and count as
    // inside under both.
    const std::tuple<POINT, BOOL, BOOL, const char*> probes[] = {
        {{50, 50}, FALSE, TRUE, "the middle"},
        {{50, 10}, TRUE, TRUE, "the top point"},
        {{10, 36}, TRUE, TRUE, "the left point"},
        {{5, 80}, FALSE, FALSE, "outside"},
    };
    for (const auto& [point, inAlternate, inWinding, where] : probes) {
        EXPECT_EQ(alternate.PtInRegion(point), inAlternate) << where;
        EXPECT_EQ(winding.PtInRegion(point), inWinding) << where;
    }
    CRgn none;
    // A region that was never created contains no point, so the query returns FALSE.
    EXPECT_FALSE(none.PtInRegion(50, 50));
    EXPECT_FALSE(none.CreatePolygonRgn(star, 2, ALTERNATE)) << "two points make no polygon";
}

// Builds a background with varied pixels, so that a mode which restores only plain colours such as
// white would be caught. The seed is fixed, which makes a failure repeatable.
QImage noise() {
    QImage image = blank(120, 90);
    uint32_t seed = 12345;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The unsigned product wraps at 32 bits by definition. The low bits of such a
            // generator repeat after short periods, so the pixel is taken from the upper 24 and
            // the alpha byte is set to opaque.
            seed = seed * 1103515245 + 12345;
            image.setPixel(x, y, 0xFF000000u | (seed >> 8));
        }
    return image;
}

class InvertingMode : public ::testing::TestWithParam<int> {};

// Each mode undoes itself when the same pixels are painted again: with XOR, 0x33 under a pen of
// 0x5A becomes 0x69, and 0x69 under 0x5A is 0x33 again. Shapes may overlap, because the order of
// such inversions doesn't change the result, but both passes must paint identical pixels.
TEST_P(InvertingMode, DrawingTwiceRestoresTheImageExactly) {
    QImage image = noise();
    const QImage before = image;
    CDC dc(&image);
    CPen pen(PS_SOLID, 1, RGB(0x5A, 0xC3, 0x3C));
    CPen dotted(PS_DOT, 1, RGB(0x12, 0x34, 0x56));
    CPen wide(PS_SOLID, 4, RGB(0xF0, 0x0F, 0x99));
    CBrush brush(RGB(0x81, 0x18, 0xE7));
    dc.SetROP2(GetParam());
    dc.SetBkMode(TRANSPARENT);
    const POINT outline[] = {{10, 60}, {40, 85}, {70, 62}, {30, 70}, {10, 60}};
    for (int pass = 0; pass < 2; ++pass) {
        // The first pass ends with the wide pen and the solid brush selected. Both are set again
        // here, since otherwise the second pass would draw the rectangle filled and with another
        // border, and the image would not come back.
        dc.SelectObject(&pen);
        dc.SelectStockObject(NULL_BRUSH);
        dc.Rectangle(5, 5, 60, 40); // a rubber band
        dc.MoveTo(0, 0);
        dc.LineTo(119, 89);
        dc.LineTo(0, 89);
        dc.SelectObject(&dotted);
        // Polyline doesn't close the figure, so the fifth point repeats the first. Polygon closes
        // it itself and is given four points below.
        dc.Polyline(outline, 5);
        dc.SelectObject(&wide);
        dc.SelectObject(&brush);
        dc.Ellipse(70, 10, 110, 50);
        dc.Polygon(outline, 4);
        // PATINVERT is a raster operation of its own that XORs the brush into the image; it
        // doesn't depend on the mode set by SetROP2, so it must restore under all three
        // parameters.
        dc.PatBlt(80, 60, 30, 20, PATINVERT);
    }
    EXPECT_EQ(image, before);
}

// The lambda gives each parameter a readable suffix in the test name. A mode added to the values
// needs a branch here too: otherwise it is called NotXor, and googletest rejects duplicate names.
INSTANTIATE_TEST_SUITE_P(Modes, InvertingMode, ::testing::Values(R2_NOT, R2_XORPEN, R2_NOTXORPEN),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == R2_NOT ? "Not" : info.param == R2_XORPEN ? "Xor" : "NotXor";
                         });

TEST(Drawing, RasterModesCombinePenAndImage) {
    struct Case {
        int mode;
        COLORREF pen, under, expected;
    };
    // Worked per channel: R2_NOT ignores the pen, 200 gives 255 - 200 = 55. R2_XORPEN gives 0xF0 ^
    // 0xFF = 0x0F. R2_NOTXORPEN with a black pen is a plain inversion, 0x12 to 0xED. R2_MASKPEN
    // gives 0xF0 & 0x3C = 0x30.
    const Case cases[] = {
        {R2_COPYPEN, RGB(10, 20, 30), RGB(200, 200, 200), RGB(10, 20, 30)},
        {R2_NOT, RGB(10, 20, 30), RGB(200, 100, 0), RGB(55, 155, 255)},
        {R2_XORPEN, RGB(0xF0, 0x0F, 0xFF), RGB(0xFF, 0xFF, 0x00), RGB(0x0F, 0xF0, 0xFF)},
        {R2_NOTXORPEN, RGB(0, 0, 0), RGB(0x12, 0x34, 0x56), RGB(0xED, 0xCB, 0xA9)},
        {R2_MASKPEN, RGB(0xF0, 0x0F, 0xFF), RGB(0x3C, 0x3C, 0x3C), RGB(0x30, 0x0C, 0x3C)},
    };
    for (const Case& c : cases) {
        QImage image = blank(10, 10);
        CDC dc(&image);
        CBrush under(c.under);
        RECT all{0, 0, 10, 10};
        dc.FillRect(&all, &under);
        CPen pen(PS_SOLID, 1, c.pen);
        dc.SelectObject(&pen);
        dc.SetROP2(c.mode);
        dc.MoveTo(0, 5);
        dc.LineTo(10, 5);
        EXPECT_EQ(at(image, 4, 5), c.expected) << "mode " << c.mode;
        // The row above the line must keep its colour, so the mode acts on the line's pixels and
        // not on the whole image.
        EXPECT_EQ(at(image, 4, 4), c.under) << "mode " << c.mode;
    }
}

TEST(Drawing, MappingModesPlaceLogicalUnits) {
    QImage image = blank(300, 300);
    CDC dc(&image);
    dc.SetMapMode(MM_HIMETRIC); // hundredths of a millimetre, y up, 96 pixels per inch
    // 2540 hundredths of a millimetre are one inch, thus 96 pixels. Since y points up in this
    // mode, a negative logical y lands at a positive device y.
    POINT inch{2540, -2540};
    dc.LPtoDP(&inch);
    EXPECT_EQ(inch.x, 96);
    EXPECT_EQ(inch.y, 96);

    // The mode has to come before the extents, because the fixed-scale modes ignore SetWindowExt
    // and SetViewportExt.
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowOrg(100, 100);
    dc.SetWindowExt(1000, 1000);
    dc.SetViewportOrg(10, 20);
    dc.SetViewportExt(200, -100);
    // Device = (logical - window origin) * viewport extent / window extent + viewport origin. For
    // x that is 500 * 200 / 1000 + 10 = 110, for y 500 * -100 / 1000 + 20 = -30; the negative
    // extent flips the axis.
    POINT p{600, 600};
    dc.LPtoDP(&p);
    EXPECT_EQ(p.x, 110);
    EXPECT_EQ(p.y, -30);
    dc.DPtoLP(&p);
    EXPECT_EQ(p.x, 600);
    EXPECT_EQ(p.y, 600);

    // A rectangle in logical units lands on the pixels the mapping gives.
    dc.SetViewportExt(200, 100);
    CBrush black(kBlack);
    dc.SelectObject(&black);
    dc.SelectStockObject(NULL_PEN);
    // 601 maps to 110.2 and 70.1, so the device rectangle runs from (10, 20) to (110, 70) with
    // right and bottom excluded. The null pen takes off one more pixel, leaving (108, 68) as the
    // last one filled.
    dc.Rectangle(100, 100, 601, 601);
    EXPECT_EQ(at(image, 10, 20), kBlack);
    EXPECT_EQ(at(image, 108, 68), kBlack); // without a pen, one pixel short on the right and bottom
    EXPECT_EQ(at(image, 109, 69), kWhite);
}

TEST(Drawing, RestoreDCBringsBackTheSavedState) {
    QImage image = blank(20, 20);
    CDC dc(&image);
    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    dc.SelectObject(&red);
    const int level = dc.SaveDC();
    EXPECT_EQ(level, 1);
    dc.SelectStockObject(NULL_PEN);
    dc.SetROP2(R2_XORPEN);
    dc.SetMapMode(MM_HIMETRIC);
    // A second save on top of the first, so that restoring to level 1 has to skip over this one
    // and discard it as well.
    dc.SaveDC();
    dc.SetMapMode(MM_TEXT);
    EXPECT_TRUE(dc.RestoreDC(level));
    EXPECT_FALSE(dc.RestoreDC(-1)); // both saves are gone
    EXPECT_EQ(dc.GetROP2(), R2_COPYPEN);
    EXPECT_EQ(dc.GetMapMode(), MM_TEXT);
    // The line proves that the red pen itself is back: with the null pen chosen after the save
    // nothing would be drawn.
    dc.MoveTo(0, 3);
    dc.LineTo(10, 3);
    EXPECT_EQ(at(image, 5, 3), RGB(255, 0, 0));
}

TEST(Drawing, OneBitBitmapStretchesWithItsPalette) {
    // 4 x 2 pixels, rows stored bottom-up: bottom row 1010, top row 0110.
    struct {
        // BITMAPINFO declares room for one palette entry, so a struct with two entries directly
        // after the header stands in for it and is cast at the call. RGBQUAD is ordered blue,
        // green, red: entry 0 is red and entry 1 is blue.
        BITMAPINFOHEADER header;
        RGBQUAD colours[2];
    } info{{sizeof(BITMAPINFOHEADER), 4, 2, 1, 1, BI_RGB, 0, 0, 0, 2, 2}, {{0, 0, 255, 0}, {255, 0, 0, 0}}};
    // Each row is padded to four bytes and its leftmost pixel is the highest bit: 0xA0 is 1010 and
    // 0x60 is 0110 in the four bits used.
    const uint8_t bits[] = {0xA0, 0, 0, 0, 0x60, 0, 0, 0};
    QImage image = blank(40, 20);
    CDC dc(&image);
    EXPECT_EQ(dc.StretchDIBits(0, 0, 40, 20, 0, 0, 4, 2, bits, reinterpret_cast<const BITMAPINFO*>(&info),
                               DIB_RGB_COLORS, SRCCOPY),
              2);
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    const COLORREF top[] = {red, blue, blue, red}, bottom[] = {blue, red, blue, red};
    // Every source pixel becomes a block of 10 x 10, sampled at its centre so that the edges
    // between blocks play no part.
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(at(image, column * 10 + 5, 5), top[column]) << "top row, column " << column;
        EXPECT_EQ(at(image, column * 10 + 5, 15), bottom[column]) << "bottom row, column " << column;
    }
    // A negative destination height turns the bitmap upside down.
    dc.StretchDIBits(0, 20, 40, -20, 0, 0, 4, 2, bits, reinterpret_cast<const BITMAPINFO*>(&info),
                     DIB_RGB_COLORS, SRCCOPY);
    // The destination now runs upwards from y 20 to 0, so the bitmap's bottom row shows at the
    // top.
    EXPECT_EQ(at(image, 5, 5), bottom[0]);
    EXPECT_EQ(at(image, 15, 5), bottom[1]);
}

int darkPixels(const QImage& image, QRect area) {
    int dark = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence <= in
    // both loops.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    return dark;
}

TEST(Drawing, BitmapsItCannotDrawAreRefused) {
    struct Case {
        LONG width, height;
        WORD bits;
        DWORD compression;
    };
    // Each case breaks one thing: no width, no height, a depth of 4 bits, a compression other than
    // BI_RGB, and a size that overflows. In the last, a row takes 2^30 / 8 = 2^27 bytes and 2^20
    // rows make 2^47, far more than 32 bits can count or the 8 bytes in `bits` could supply.
    const Case cases[] = {
        {0, 2, 1, BI_RGB}, {4, 0, 1, BI_RGB}, {4, 2, 4, BI_RGB}, {4, 2, 1, 1}, {1 << 30, 1 << 20, 1, BI_RGB}};
    const uint8_t bits[8] = {};
    for (const Case& c : cases) {
        struct {
            BITMAPINFOHEADER header;
            RGBQUAD colours[2];
        } info{{sizeof(BITMAPINFOHEADER), c.width, c.height, 1, c.bits, c.compression, 0, 0, 0, 2, 2}, {}};
        QImage image = blank(10, 10);
        CDC dc(&image);
        EXPECT_EQ(dc.StretchDIBits(0, 0, 10, 10, 0, 0, 4, 2, bits, reinterpret_cast<const BITMAPINFO*>(&info),
                                   DIB_RGB_COLORS, SRCCOPY),
                  0)
            << c.width << "x" << c.height << " at " << c.bits << " bits";
        // A refusal must also leave the image untouched, not just return 0.
        EXPECT_EQ(darkPixels(image, image.rect()), 0);
    }
}

// `text` drawn at the top-left corner of a 120-pixel square in `font`; `extent` receives its width.
QImage DrawnIn(CFont& font, const char* text = " ", LONG* extent = nullptr, BOOL* drawn = nullptr) {
    QImage image = blank(120, 120);
    CDC dc(&image);
    dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    if (extent)
        *extent = dc.GetTextExtent(text).cx;
    const BOOL result = dc.TextOut(0, 0, text);
    if (drawn)
        *drawn = result;
    return image;
}

// The LOGFONT of an em of 100 pixels, in which a blank-glyph font's square spans x 10..90 and, below the
// top, y 0..80; `face` names it.
LOGFONT HundredPixels(const std::string& face = {}) {
    LOGFONT lf{};
    // A negative height sets the em, a positive one the whole cell of ascent plus descent.
    lf.lfHeight = -100;
    // The struct was zeroed and at most LF_FACESIZE - 1 characters are copied, so a longer name is
    // cut and still ends in a null.
    std::strncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    return lf;
}

bool ShowsTheSquare(const QImage& image) {
    // The area tested lies five pixels inside the square on every side, clear of smoothed edges.
    // Of its 4900 pixels at most nine may be light.
    return darkPixels(image, QRect(15, 5, 70, 70)) > 70 * 70 - 10;
}

TEST(Drawing, AMemoryFontDrawsItsBlankGlyphFromItsOwnBytes) {
    const std::vector<uint8_t> bytes = corvane::testing::MakeBlankGlyphFont("Corvane Test Mark");
    DWORD added = 0;
    HANDLE handle = AddFontMemResourceEx(bytes.data(), DWORD(bytes.size()), nullptr, &added);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(added, 1u);

    // The height as the em, or as the cell of this very face (ascent 80 and descent 20 of the em).
    for (const LONG height : {-100L, 100L}) {
        LOGFONT lf = HundredPixels();
        lf.lfHeight = height;
        CFont font;
        ASSERT_TRUE(font.CreateMemoryFont(handle, &lf));
        LONG extent = 0;
        BOOL drawn = FALSE;
        const QImage image = DrawnIn(font, " ", &extent, &drawn);
        EXPECT_TRUE(drawn) << height;
        EXPECT_EQ(extent, 100) << height;
        EXPECT_TRUE(ShowsTheSquare(image)) << height;
        // These two strips, below y 85 and right of x 95, start five pixels beyond the square and
        // show that nothing spills out of it.
        EXPECT_EQ(darkPixels(image, QRect(0, 85, 120, 35)), 0) << height;
        EXPECT_EQ(darkPixels(image, QRect(95, 0, 25, 120)), 0) << height;
    }

    // An installed face draws nothing for the blank, so the square above came from the glyph.
    CFont plain;
    const LOGFONT dejavu = HundredPixels("DejaVu Sans");
    plain.CreateFontIndirect(&dejavu);
    const QImage nothing = DrawnIn(plain);
    EXPECT_EQ(darkPixels(nothing, nothing.rect()), 0);

    EXPECT_TRUE(RemoveFontMemResourceEx(handle));
    // The handle is spent after the first removal, so a second one has to fail.
    EXPECT_FALSE(RemoveFontMemResourceEx(handle));
}

// A memory font is reached only through its handle: no face name finds it (its family, its full name, the
// name cut to the LOGFONT's 31 characters, as an inkmark's font is named), so a name taken from a document
// never draws in another document's font. What the font cannot draw is drawn in no other font: a character
// without a glyph, or any text once the font is removed, is not drawn and the call fails.
TEST(Drawing, AMemoryFontIsReachedOnlyByItsHandleAndDrawsOnlyWhatItHas) {
    // At 39 characters the family is longer than the 31 a LOGFONT can hold, so a lookup by name
    // can work with a cut name at best.
    const std::string family = "123456789012345678901234567890123456789";
    const std::string fullName = "Ambrel of " + family;
    const std::vector<uint8_t> bytes = corvane::testing::MakeBlankGlyphFont(family, fullName);
    HANDLE handle = AddFontMemResourceEx(bytes.data(), DWORD(bytes.size()), nullptr, nullptr);
    ASSERT_NE(handle, nullptr);
    for (const std::string& face : {family.substr(0, LF_FACESIZE - 1), fullName.substr(0, LF_FACESIZE - 1)}) {
        CFont byName;
        const LOGFONT lf = HundredPixels(face);
        byName.CreateFontIndirect(&lf);
        EXPECT_FALSE(ShowsTheSquare(DrawnIn(byName))) << face;
    }

    CFont font;
    // The face given here is one that found nothing by name just above; what makes the font draw
    // now is the handle.
    const LOGFONT lf = HundredPixels(family.substr(0, LF_FACESIZE - 1));
    ASSERT_TRUE(font.CreateMemoryFont(handle, &lf));
    EXPECT_TRUE(ShowsTheSquare(DrawnIn(font)));
    const struct {
        const char* what;
        const char* text;
        bool removed;
    } cases[] = {{"a letter the font has no glyph for", "A", false},
                 {"the blank with such a letter", " A", false},
                 {"the blank once the font is removed", " ", true}};
    for (const auto& c : cases) {
        if (c.removed) {
            ASSERT_TRUE(RemoveFontMemResourceEx(handle));
        }
        // Starts as TRUE, so the FALSE expected below has to come from TextOut.
        BOOL drawn = TRUE;
        const QImage image = DrawnIn(font, c.text, nullptr, &drawn);
        EXPECT_FALSE(drawn) << c.what;
        EXPECT_EQ(darkPixels(image, image.rect()), 0) << c.what;
        QImage boxed = blank(120, 120);
        CDC dc(&boxed);
        dc.SelectObject(&font);
        RECT box{0, 0, 120, 120};
        // DrawText normally returns the height of the text; 0 is its failure value, and it has to
        // refuse the same strings as TextOut.
        EXPECT_EQ(dc.DrawText(c.text, &box, DT_SINGLELINE), 0) << c.what;
        EXPECT_EQ(darkPixels(boxed, boxed.rect()), 0) << c.what;
    }
}

TEST(Drawing, MalformedFontBytesAreRefused) {
    std::vector<uint8_t> bytes = corvane::testing::MakeBlankGlyphFont("Broken");
    // The beginning of the font stays intact and the rest is cut off, so a look at the first bytes
    // alone would not be enough to refuse it.
    bytes.resize(40);
    EXPECT_EQ(AddFontMemResourceEx(bytes.data(), DWORD(bytes.size()), nullptr, nullptr), nullptr);
}

TEST(Drawing, EscapementTurnsTheText) {
    QImage image = blank(200, 200);
    CDC dc(&image);
    LOGFONT lf{};
    lf.lfHeight = -20;
    // Escapement counts in tenths of a degree, so 900 is 90 degrees.
    lf.lfEscapement = 900; // a quarter turn counter-clockwise: the text runs upwards from its origin
    std::strcpy(lf.lfFaceName, "DejaVu Sans");
    CFont font;
    font.CreateFontIndirect(&lf);
    dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(100, 150, "Inkmark");
    int left = 200, right = 0, top = 200, bottom = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if (qGray(image.pixel(x, y)) < 128)
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                bottom = std::max(bottom, y);
    EXPECT_GT(bottom - top, 2 * (right - left));
    // The origin is the text's top-left corner. After the quarter turn the text's downward
    // direction points right and its reading direction up, so the ink lies above y 150 and to the
    // right of x 100.
    EXPECT_LE(bottom, 150);
    EXPECT_GE(left, 100);
}

TEST(Drawing, DrawTextAlignsInItsRectangle) {
    QImage image = blank(200, 60);
    CDC dc(&image);
    LOGFONT lf{};
    lf.lfHeight = -20;
    std::strcpy(lf.lfFaceName, "DejaVu Sans");
    CFont font;
    font.CreateFontIndirect(&lf);
    dc.SelectObject(&font);
    RECT box{0, 0, 200, 60};
    // DT_CALCRECT writes the measured size into the rectangle it is given, so it gets a copy and
    // `box` keeps the full area for the centred drawing.
    RECT measured = box;
    const int height = dc.DrawText("Inkmark", &measured, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(measured.left, 0);
    EXPECT_EQ(measured.bottom - measured.top, height);
    EXPECT_EQ(measured.right, dc.GetTextExtent("Inkmark").cx);
    EXPECT_EQ(darkPixels(image, image.rect()), 0); // measuring draws nothing

    dc.SetBkMode(TRANSPARENT);
    // DT_VCENTER takes effect together with DT_SINGLELINE; without that flag the text would stay
    // at the top.
    dc.DrawText("Inkmark", &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    int left = 200, right = 0, top = 60, bottom = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            if (qGray(image.pixel(x, y)) < 128)
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                bottom = std::max(bottom, y);
    // The box is centred on (100, 30). The tolerances allow for alignment working with the text's
    // advance width and cell height, while the loop above measures its ink, which need not sit in
    // the middle of either.
    EXPECT_NEAR((left + right) / 2.0, 100, 3);
    EXPECT_NEAR((top + bottom) / 2.0, 30, 4);
}

} // namespace
