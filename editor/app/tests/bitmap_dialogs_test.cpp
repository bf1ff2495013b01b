// The bitmap stage's dialogs driven through the modal runner as a user would: Image Size's linked fields
// and its smallest size, Margins' limits and arrow steps, Rotate's six choices, Path Parameters' default
// fit factor, and New bitmap's range.
#include "bitmap_stage/bitmap_dialogs.h"
#include "corvane/testing/scripted_runner.h"
#include "editor_fixture.h"
#include "frame/editor_dialogs.h"
#include "frame/resource_ids.h"

namespace corvane::testing {
namespace {

class BitmapDialogs : public EditorTest {
protected:
    // Makes a `width` x `height` image the session's current one.
    void Current(int width, int height) {
        image = MakeImage(width, height, [](int row, int column) { return row == column; });
        app->SetCurrentBitmap(&image);
    }
    void TearDown() override {
        app->SetCurrentBitmap(nullptr);
        EditorTest::TearDown();
    }
    // A field typed in after a key press, as the user types.
    static void Type(ScriptedDialog& d, int id, const std::string& text, UINT key = '5') {
        d.Focus(id);
        d.Key(key);
        d.SetText(id, text);
    }
    CMonoDib image;
};

TEST_F(BitmapDialogs, ImageSizeKeepsTheProportionAndRecomputesTheOtherFields) {
    Current(400, 200);
    ScriptedRunner runner;
    runner.ExpectDialog(IDD_IMAGE_SIZE, [](ScriptedDialog& d) {
        EXPECT_EQ(d.Text(IDC_SIZE_WIDTH), "400");
        EXPECT_EQ(d.Text(IDC_SIZE_HEIGHT_PERCENT), "100");
        EXPECT_TRUE(d.IsChecked(IDC_SIZE_PROPORTION));
        Type(d, IDC_SIZE_WIDTH_PERCENT, "50");
        EXPECT_EQ(d.Text(IDC_SIZE_WIDTH), "200");
        EXPECT_EQ(d.Text(IDC_SIZE_HEIGHT), "100");
        EXPECT_EQ(d.Text(IDC_SIZE_HEIGHT_PERCENT), "50");
        EXPECT_EQ(d.Text(IDC_SIZE_FILE_SIZE), "File size: 2.86Kb");
        // A minus sign typed into a field recomputes nothing.
        Type(d, IDC_SIZE_HEIGHT, "-", VK_SUBTRACT);
        EXPECT_EQ(d.Text(IDC_SIZE_WIDTH), "200");
        // Proportion off: every field back to the image's own size.
        d.Click(IDC_SIZE_PROPORTION);
        EXPECT_FALSE(d.IsChecked(IDC_SIZE_PROPORTION));
        EXPECT_EQ(d.Text(IDC_SIZE_HEIGHT), "200");
        EXPECT_EQ(d.Text(IDC_SIZE_WIDTH_PERCENT), "100");
        Type(d, IDC_SIZE_HEIGHT, "100");
        EXPECT_EQ(d.Text(IDC_SIZE_HEIGHT_PERCENT), "50");
        EXPECT_EQ(d.Text(IDC_SIZE_WIDTH), "400");
        d.Click(IDOK);
    });
    CImageSizeDlg dialog;
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_nWidth, 400u);
    EXPECT_EQ(dialog.m_nHeight, 100u);
    EXPECT_FALSE(dialog.m_bProportion);
    EXPECT_TRUE(runner.Done());
}

TEST_F(BitmapDialogs, ImageSizeBelowFiftyIsRaisedToFiftyWidthFirst) {
    Current(400, 200);
    ScriptedRunner runner;
    runner
        .ExpectDialog(IDD_IMAGE_SIZE,
                      [](ScriptedDialog& d) {
                          Type(d, IDC_SIZE_WIDTH, "40");
                          EXPECT_EQ(d.Text(IDC_SIZE_HEIGHT), "20");
                          d.Click(IDOK);
                          // Width 50 makes the height 25, which is raised in its turn and widens the width
                          // again.
                          EXPECT_TRUE(d.IsOpen());
                          EXPECT_EQ(d.Text(IDC_SIZE_WIDTH), "100");
                          EXPECT_EQ(d.Text(IDC_SIZE_HEIGHT), "50");
                          d.Click(IDOK);
                      })
        .ExpectMessageBox("Bitmap minimum width is 50 pixels.")
        .ExpectMessageBox("Bitmap minimum height is 50 pixels.");
    CImageSizeDlg dialog;
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_nWidth, 100u);
    EXPECT_EQ(dialog.m_nHeight, 50u);
    EXPECT_TRUE(runner.Done());
}

TEST_F(BitmapDialogs, MarginsStopWhereFiftyPixelsAreLeftAndArrowsMoveTwoSides) {
    Current(200, 100);
    ScriptedRunner runner;
    runner
        .ExpectDialog(IDD_MARGINS,
                      [](ScriptedDialog& d) {
                          d.Wait(150); // the preview's timer
                          EXPECT_EQ(d.Text(IDC_MARGIN_TOP), "0");
                          // Below the smallest margin: the check's message, then the value is held at the
                          // limit.
                          Type(d, IDC_MARGIN_TOP, "-30");
                          EXPECT_EQ(d.Text(IDC_MARGIN_TOP), "-25");
                          Type(d, IDC_MARGIN_LEFT, "-80");
                          EXPECT_EQ(d.Text(IDC_MARGIN_LEFT), "-75");
                          // Steps of a twentieth of the side: left grows by 10 and right shrinks by 10.
                          d.Focus(IDC_MARGIN_RIGHT);
                          d.Key(VK_LEFT);
                          EXPECT_EQ(d.Text(IDC_MARGIN_LEFT), "-65");
                          EXPECT_EQ(d.Text(IDC_MARGIN_RIGHT), "-10");
                          d.Key(VK_DOWN);
                          EXPECT_EQ(d.Text(IDC_MARGIN_BOTTOM), "5");
                          EXPECT_EQ(d.Text(IDC_MARGIN_TOP), "-25");
                          d.Click(IDC_MARGINS_OK);
                      })
        .ExpectMessageBox("Please enter an integer between -25 and 100.")
        .ExpectMessageBox("Please enter an integer between -75 and 200.")
        .ExpectMessageBox("Please enter an integer between -25 and 100.");
    CMarginsDlg dialog;
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_nTop, -25);
    EXPECT_EQ(dialog.m_nLeft, -65);
    EXPECT_EQ(dialog.m_nRight, -10);
    EXPECT_EQ(dialog.m_nBottom, 5);
    EXPECT_TRUE(runner.Done());
}

TEST_F(BitmapDialogs, RotateAnswersEachOfItsSixButtons) {
    Current(600, 300); // larger than the preview: the dialog shows a reduced copy
    const struct {
        int button;
        int operation;
    } cases[] = {{IDC_ROTATE_0, 0},   {IDC_ROTATE_90, 1},       {IDC_ROTATE_180, 2},
                 {IDC_ROTATE_270, 3}, {IDC_FLIP_HORIZONTAL, 4}, {IDC_FLIP_VERTICAL, 5}};
    for (const auto& c : cases) {
        ScriptedRunner runner;
        runner.ExpectDialog(IDD_ROTATE, [&c](ScriptedDialog& d) {
            d.Click(IDC_ROTATE_90);
            d.Click(c.button);
            d.Wait(20);
            d.Click(IDOK);
        });
        CRotateDlg dialog;
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.m_nOperation, c.operation);
        EXPECT_TRUE(runner.Done());
    }
    // The reduced copy took the tint, not the image.
    EXPECT_EQ(image.GetColor(1), kColorWhite);
}

TEST_F(BitmapDialogs, PathParametersDefaultGivesAFitFactorOfPointThree) {
    ScriptedRunner runner;
    runner.ExpectDialog(IDD_PATH_PARAMETERS, [](ScriptedDialog& d) {
        EXPECT_EQ(d.Text(IDC_FIT_FACTOR), "2.5");
        EXPECT_TRUE(d.IsChecked(IDC_STRAIGHT_IGNORE));
        d.SetText(IDC_FIT_FACTOR, "7");
        d.Click(IDC_FIT_DEFAULT);
        EXPECT_EQ(d.Text(IDC_FIT_FACTOR), "0.3");
        EXPECT_FALSE(d.IsEnabled(IDC_FIT_FACTOR));
        d.Click(IDC_STRAIGHT_IGNORE);
        d.Click(IDOK);
    });
    CPathParamDlg dialog;
    dialog.m_bIgnore = TRUE;
    dialog.m_fFitFactor = 2.5f;
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FLOAT_EQ(dialog.m_fFitFactor, 0.3f);
    EXPECT_TRUE(dialog.m_bDefault);
    EXPECT_FALSE(dialog.m_bIgnore);
    EXPECT_TRUE(runner.Done());
}

TEST_F(BitmapDialogs, NewBitmapTakesFiftyToNineThousand) {
    const struct {
        const char* typed;
        bool taken;
    } cases[] = {{"49", false}, {"50", true}, {"9000", true}, {"9001", false}};
    for (const auto& c : cases) {
        ScriptedRunner runner;
        runner.ExpectDialog(IDD_NEW_BITMAP, [&c](ScriptedDialog& d) {
            d.SetText(IDC_NEW_WIDTH, c.typed);
            d.Click(IDOK);
            if (!c.taken) {
                EXPECT_TRUE(d.IsOpen()) << c.typed;
                d.Click(IDCANCEL);
            }
        });
        if (!c.taken)
            runner.ExpectMessageBox("Please enter an integer between 50 and 9000.");
        CNewBitmapDlg dialog;
        EXPECT_EQ(dialog.DoModal(), c.taken ? IDOK : IDCANCEL) << c.typed;
        if (c.taken)
            EXPECT_EQ(std::to_string(dialog.m_nWidth), c.typed);
        EXPECT_TRUE(runner.Done()) << c.typed;
    }
}

} // namespace
} // namespace corvane::testing
