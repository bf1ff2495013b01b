/*
 * Checks the arithmetic between window and image: scroll and zoom conversion, zoom steps and their
 * limit, the zoom for a dragged rectangle, line pixels, selection widening and the file size text.
 * The tests call free functions with fixed numbers and need no window or image. Two of the zoom
 * tests chain functions, so a change to ZoomInStep shows up in them too.
 */
#include "corvane/bitmap/view_math.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

void PrintTo(PixelPoint p, std::ostream* out) {
    *out << "(" << p.x << ", " << p.y << ")";
}

TEST(ViewMath, ClientPointsAndImagePixelsGoThroughScrollAndZoom) {
    // Scroll is added before the zoom divides: (100 + 40) / 2 = 70. Fractions are cut off, so 5 /
    // 3 gives pixel 1.
    EXPECT_EQ(ImagePointFromClient({100, 50}, {40, 0}, 2.0f), (PixelPoint{70, 25}));
    EXPECT_EQ(ImagePointFromClient({3, 3}, {0, 0}, 0.5f), (PixelPoint{6, 6}));
    EXPECT_EQ(ImagePointFromClient({5, 5}, {0, 0}, 3.0f), (PixelPoint{1, 1}));
    EXPECT_EQ(ClientPointFromImage({70, 25}, {40, 0}, 2.0f), (PixelPoint{100, 50}));
    EXPECT_EQ(ClientPointFromImage({7, 7}, {0, 0}, 0.5f), (PixelPoint{3, 3}));
    EXPECT_EQ(DisplayLength(3000, 10.0f), 30000);
    EXPECT_EQ(DisplayLength(301, 0.5f), 150);
}

TEST(ViewMath, ZoomStepsInAndOut) {
    // Stepping in doubles a zoom below 1 and goes to a whole zoom from 1 up, so 2.5 leads to 4.
    // Inputs near 100000 lead back to small zooms.
    const std::pair<float, float> in[] = {{1.0f, 2.0f}, {2.0f, 3.0f},      {2.5f, 4.0f},    {0.25f, 0.5f},
                                          {0.5f, 1.0f}, {100002.0f, 3.0f}, {99999.5f, 1.0f}};
    for (const auto& [from, to] : in)
        EXPECT_FLOAT_EQ(ZoomInStep(from), to) << from;
    const std::pair<float, std::optional<float>> out[] = {
        {4.0f, 2.0f},      {3.0f, 2.0f},  {2.0f, 1.0f},           {1.0f, 0.5f},
        {0.125f, 0.0625f}, {0.1f, 0.05f}, {0.0625f, std::nullopt}};
    // Halving a float is exact, so plain equality holds even for 0.1f, and it also compares the
    // empty result at 0.0625.
    for (const auto& [from, to] : out)
        EXPECT_EQ(ZoomOutStep(from), to) << from;
}

TEST(ViewMath, ZoomStopsAtTheDisplayLimitOrEighty) {
    float zoom = 1.0f;
    std::optional<float> limited;
    // Zoom 10 makes 3000 pixels 30000 long and passes; 11 would make 33000 and is cut back to 10.
    while (!(limited = LimitZoom(zoom, 3000, 2000)))
        zoom = ZoomInStep(zoom);
    EXPECT_FLOAT_EQ(zoom, 11.0f);
    EXPECT_FLOAT_EQ(*limited, 10.0f);
    EXPECT_FALSE(LimitZoom(80.0f, 100, 100));
    EXPECT_FLOAT_EQ(LimitZoom(81.0f, 100, 100).value(), 80.0f);
    EXPECT_FLOAT_EQ(LimitZoom(2.0f, 20000, 10).value(), 1.0f);
}

TEST(ViewMath, ZoomRectangleFitsTheClientOnItsCloserAxis) {
    const struct {
        float zoom;
        PixelPoint client, rectangle;
        float result; // after the zoom-in step the request leads to
    } cases[] = {
        {1.0f, {800, 600}, {200, 150}, 4.0f},
        {1.0f, {800, 600}, {100, 300}, 2.0f}, // taller: 600 / 300
        {2.0f, {800, 600}, {390, 100}, 4.0f},
        {0.5f, {800, 600}, {400, 300}, 1.0f},  // 2 × 0.5 - 1 is not positive: marked
        {2.0f, {800, 600}, {1000, 100}, 2.0f}, // wider than the client: one times, not zero
        {1.0f, {800, 600}, {100, 1000}, 1.0f},
    };
    // For 390 x 100 at zoom 2 the client holds 800 / 390 = 2 and 600 / 100 = 6 rectangles; the
    // smaller count gives 2 × 2 - 1 = 3, which the step raises to 4.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(ZoomInStep(ZoomForRectangle(c.zoom, c.client, c.rectangle)), c.result)
            << c.rectangle.x << " x " << c.rectangle.y << " at " << c.zoom;
}

// Pixels come in the same order whichever way the line was drawn. From (0, 4) to (4, 0) both axes
// are equally long and y leads, so the list begins at (4, 0).
TEST(ViewMath, StraightLinesFollowTheLongerAxisFromItsSmallerEnd) {
    const struct {
        PixelPoint from, to;
        std::vector<PixelPoint> pixels;
    } cases[] = {
        {{3, 3}, {3, 3}, {{3, 3}}},
        {{2, 5}, {2, 1}, {{2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}}},
        {{0, 0}, {4, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {{4, 2}, {0, 0}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {{0, 0}, {2, 4}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}},
        {{0, 4}, {4, 0}, {{4, 0}, {3, 1}, {2, 2}, {1, 3}, {0, 4}}},
        {{1, 0}, {4, 2}, {{1, 0}, {2, 1}, {3, 2}, {4, 2}}},
        {{5, 7}, {1, 7}, {{1, 7}, {2, 7}, {3, 7}, {4, 7}, {5, 7}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RasteriseLine(c.from, c.to), c.pixels)
            << "(" << c.from.x << "," << c.from.y << ") to (" << c.to.x << "," << c.to.y << ")";
}

TEST(ViewMath, ShortSelectionsWidenFromTheirStart) {
    EXPECT_EQ(WidenSelectionSide(100, 110, 50, 400), 150);
    EXPECT_EQ(WidenSelectionSide(100, 90, 50, 400), 50);
    // 380 + 50 = 430 passes the limit of 400, so the side goes to 380 - 50 = 330.
    EXPECT_EQ(WidenSelectionSide(380, 390, 50, 400), 330); // no room the way it went
    EXPECT_EQ(WidenSelectionSide(20, 10, 50, 400), 70);
    EXPECT_EQ(WidenSelectionSide(100, 100, 100, 400), 200);
    EXPECT_EQ(WidenSelectionSide(100, 300, 50, 400), 300);
    EXPECT_EQ(WidenSelectionSide(10, 20, 50, 40), 0); // a display narrower than the minimum
}

TEST(ViewMath, FileSizeInKilobytesOrMegabytes) {
    EXPECT_EQ(FileSizeText(8062), "File size: 8.06Kb");
    EXPECT_EQ(FileSizeText(1000000), "File size: 1000.00Kb");
    // Units are powers of 1000, and 1.250001 lies just above the rounding tie at 1.25.
    EXPECT_EQ(FileSizeText(1250001), "File size: 1.3Mb");
}

} // namespace
} // namespace corvane
