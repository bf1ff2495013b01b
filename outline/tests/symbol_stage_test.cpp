/*
 * Checks the step from bitmap to symbol: settings come from the profile, the ink is traced, and a
 * transform scales it to the em. Profile values that a test writes stay for later reads of the
 * same profile, so the order of writes and reads matters.
 */
#include "corvane/base/profile.h"
#include "corvane/outline/path_parameters.h"
#include "corvane/outline/symbol_stage.h"
#include "test_pictures.h"

#include <gtest/gtest.h>

namespace {

using corvane::testing::ImageFrom;
using corvane::testing::RecordingMessages;
using corvane::testing::RecordingProgress;

TEST(SymbolStage, WorldTransformFitsTheInkHeightIntoTheEm) {
    struct Case {
        TraceRect ink;
        SHORT baseline;
        bool transformed;
        double scale;
        SHORT originX, originY;
    };
    // The scale is 1024 over the ink height: 1024 / 200 = 5.12. At height 100 it is 10.24, and a
    // width of 20000 would become 204800; quartering twice brings that to 12800, at a scale of
    // 0.64.
    const Case cases[] = {
        {{0, 0, 5000, 100}, 100, true, 2.56, 0, 100},   // 51200 units would be too wide: a quarter
        {{0, 0, 20000, 100}, 100, true, 0.64, 0, 100},  // a sixteenth
        {{10, 20, 310, 220}, 220, true, 5.12, 10, 220}, // the height alone decides
        {{3, 7, 900, 7}, 7, false, 1.0, 0, 0},          // no height
    };
    for (const Case& c : cases) {
        // Starting from sevens shows that the case without height also writes its values instead
        // of leaving the transform alone.
        corvane::WorldTransform transform{7, 7, 7, 7};
        EXPECT_EQ(corvane::ComputeWorldTransform(c.ink, c.baseline, transform), c.transformed);
        EXPECT_DOUBLE_EQ(transform.scaleX, c.scale);
        EXPECT_DOUBLE_EQ(transform.scaleY, -c.scale);
        EXPECT_EQ(transform.originX, c.originX);
        EXPECT_EQ(transform.originY, c.originY);
    }
}

TEST(SymbolStage, FitParametersReadTheProfileEachTime) {
    // Expects no stored value yet: the default of 3 gives 4 * 3 / 10 = 1.2. Once 5 is stored, the
    // same call gives 2.0.
    EXPECT_FLOAT_EQ(corvane::InitFitParameters(2.0).fitTolerance, 1.2f);
    ASSERT_TRUE(WritePrivateProfileStringA(corvane::kPathParameterSection, "m_FitCurve", "5",
                                           corvane::kEditorProfile));
    EXPECT_FLOAT_EQ(corvane::InitFitParameters(2.0).fitTolerance, 2.0f);
}

TEST(SymbolStage, SettingsThatAreNotPositiveNumbersReadAsTheirDefaults) {
    struct Case {
        const char* stored;
        int fitCurve;
        SHORT factor;
    };
    // 65536 fits the int setting but not the SHORT one, where cutting it to 16 bits would give 0,
    // so the factor falls back to 5.
    const Case cases[] = {
        {"7", 7, 7}, {"0", 3, 5}, {"-2", 3, 5}, {"many", 3, 5}, {"", 3, 5}, {"65536", 65536, 5},
    };
    for (const Case& c : cases) {
        for (const char* key : {"m_FitCurve", "m_nFactor"})
            ASSERT_TRUE(WritePrivateProfileStringA(corvane::kPathParameterSection, key, c.stored,
                                                   corvane::kEditorProfile));
        const corvane::PathParameters read = corvane::ReadPathParameters();
        EXPECT_EQ(read.fitCurve, c.fitCurve) << c.stored;
        EXPECT_EQ(read.ratioFactor, c.factor) << c.stored;
        EXPECT_FLOAT_EQ(corvane::InitFitParameters(2.0).fitTolerance, float(4.0 * c.fitCurve / 10))
            << c.stored;
    }
}

TEST(SymbolStage, EmptyImageShowsTheEmptyBitmapMessage) {
    RecordingProgress progress;
    RecordingMessages messages;
    corvane::WorldTransform transform;
    bool transformed = true;
    // A lone ink pixel is dropped as a speck, so this picture counts as empty although it is not
    // blank.
    const auto set = corvane::TraceForSymbolStage(ImageFrom({"....", "..#.", "...."}).Bitmap(), progress,
                                                  messages, transform, transformed);
    EXPECT_EQ(set, nullptr);
    EXPECT_FALSE(transformed);
    EXPECT_EQ(messages.shown,
              std::vector<std::string>{"40003: Bitmap is empty; you can't move to the next stage"});
}

TEST(SymbolStage, TracedInkGetsItsTransform) {
    RecordingProgress progress;
    RecordingMessages messages;
    corvane::WorldTransform transform;
    bool transformed = false;
    const auto set =
        corvane::TraceForSymbolStage(ImageFrom({"......", ".##...", ".####.", "......"}).Bitmap(), progress,
                                     messages, transform, transformed);
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(transformed);
    EXPECT_TRUE(messages.shown.empty());
    // The ink is two rows high, so 1024 / 2 = 512; the origin is its left edge and the lower edge
    // of its last row.
    EXPECT_DOUBLE_EQ(transform.scaleX, 512);
    EXPECT_EQ(transform.originX, 1);
    EXPECT_EQ(transform.originY, 3);
}

} // namespace
