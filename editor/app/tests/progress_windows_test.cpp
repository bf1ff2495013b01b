// The progress windows: the vectorisation window's counted stages, "Preparing...", a total of 0, the font
// window's moving block, and golden images of both.
#include "editor_fixture.h"
#include "frame/progress_windows.h"
#include "frame/resource_ids.h"

#include <QImage>
#include <QWidget>
#include <cstdlib>

namespace corvane::testing {
namespace {

// The tests send progress calls to the main frame and read back what its two progress windows
// show: captions, stage numbers, single pixels and whole pictures. Opening creates a window's
// widget and closing destroys it, while the dialog object stays, so a reference taken earlier can
// still be asked about its state. The vectorisation window must be open for its stage calls to
// draw.
class ProgressWindows : public EditorTest {
protected:
    // Opening a window that is already open keeps its stage and percentage, so Percent(), Title()
    // and Bar() can come through here between steps. After a close, the same call would open it
    // afresh.
    CVectorizeProgressDlg& Vectorize() {
        frame->OpenVectorizeProgress();
        return *frame->GetVectorizeProgress();
    }
    std::string Percent() { return Vectorize().GetDlgItem(IDC_PROGRESS_PERCENT)->GetWindowTextString(); }
    std::string Title() { return Vectorize().GetDlgItem(IDC_PROGRESS_TITLE)->GetWindowTextString(); }
    // The bar's own image at (x, y).
    QRgb Bar(int x, int y) {
        CWnd* bar = Vectorize().GetDlgItem(IDC_PROGRESS_BAR);
        // The control is painted now, so the pixel shows the current state and not an earlier
        // paint.
        bar->PaintIntoBuffer();
        return bar->BackBuffer().pixel(x, y);
    }
};

// Compares the window's picture with the stored one.
void ExpectGolden(CWnd& window, const std::string& name) {
    ExpectGoldenImage(window.GetSafeWidget()->grab().toImage(), name);
}

TEST_F(ProgressWindows, ACountedStageShowsItsFirstPercentThenStepsOfFive) {
    CVectorizeProgressDlg& window = Vectorize();
    frame->SetProgressTotal(40);
    std::vector<std::string> shown;
    // Call 1 of 40 is 2.5 per cent and shows as "2 %"; call 2 shows "5 %", and call 3, at 7.5,
    // still does. Only changes are recorded, which leaves 21 texts from 40 calls.
    for (int call = 1; call <= 40; ++call) {
        frame->ProgressStageB();
        if (shown.empty() || shown.back() != Percent())
            shown.push_back(Percent());
    }
    std::vector<std::string> expected{"2 %"};
    for (int p = 5; p <= 100; p += 5)
        expected.push_back(std::to_string(p) + " %");
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(Title(), "Stage B...");
    EXPECT_EQ(window.GetStage(), 3);
    EXPECT_EQ(Bar(100, 5), qRgb(0, 0, 255));
    // A further call starts the stage again.
    frame->ProgressStageB();
    EXPECT_EQ(Percent(), "2 %");
    EXPECT_EQ(window.GetLastPercent(), 2);
}

TEST_F(ProgressWindows, PreparingShowsNothingBelowFivePercent) {
    Vectorize();
    frame->ProgressPreparing(3);
    EXPECT_EQ(Title(), "");
    EXPECT_EQ(Percent(), "");
    EXPECT_EQ(Bar(2, 3), qRgb(255, 255, 255));
    frame->ProgressPreparing(7);
    EXPECT_EQ(Title(), "Preparing...");
    EXPECT_EQ(Percent(), "7 %");
    EXPECT_EQ(Bar(2, 3), qRgb(255, 0, 0));
    EXPECT_EQ(Vectorize().GetStage(), 1);
}

TEST_F(ProgressWindows, ATotalOfZeroGivesNoPercentage) {
    Vectorize();
    // No share of zero can be worked out, so the percentage stays empty while the title still
    // follows the stage calls.
    frame->SetProgressTotal(0);
    for (int call = 0; call < 3; ++call) {
        frame->ProgressStageB();
        frame->ProgressStageC();
    }
    EXPECT_EQ(Title(), "Stage C...");
    EXPECT_EQ(Percent(), "");
}

TEST_F(ProgressWindows, StagesOfOneBuildLightTheirCellsAndTheWindowGoesWithTheBuild) {
    CVectorizeProgressDlg& window = Vectorize();
    frame->SetProgressTotal(10);
    frame->ProgressStageA(0);
    frame->ProgressStageA(100);
    // Ten calls against a total of 10 take the stage to its end, so the stored picture has a fixed
    // state to match.
    for (int i = 0; i < 10; ++i)
        frame->ProgressStageB();
    for (int i = 0; i < 10; ++i)
        frame->ProgressStageC();
    frame->ProgressStageDE(0, 0);
    frame->ProgressStageDE(60, 0);
    EXPECT_EQ(Title(), "Stage D...");
    EXPECT_EQ(window.GetStage(), 5);
    ExpectGolden(window, "vectorize_progress");
    frame->CloseVectorizeProgress();
    EXPECT_EQ(window.GetSafeWidget(), nullptr);
    frame->ProgressStageB(); // a closed window draws nothing
    frame->OpenVectorizeProgress();
    EXPECT_EQ(window.GetStage(), 0) << "a new opening starts afresh";
}

TEST_F(ProgressWindows, TheFontBlockMovesOneSlotAStepAndStartsAgainAfterTen) {
    frame->OpenFontProgress();
    CFontProgressDlg& window = *frame->GetFontProgress();
    CWnd* area = window.GetDlgItem(IDC_FONT_PROGRESS_AREA);
    const RECT block = window.GetBlockArea();
    const LONG slotWidth = (block.right - block.left) / 10;
    // A slot is judged by the pixel at its centre, which counts as lit when it differs from the
    // grey background. With slots 20 pixels wide, slot 2 is read 50 pixels from the left edge.
    const auto lit = [&](int k) {
        area->PaintIntoBuffer();
        return area->BackBuffer().pixel(block.left + k * slotWidth + slotWidth / 2,
                                        (block.top + block.bottom) / 2) != qRgb(240, 240, 240);
    };
    // All ten slots are read, so a block left behind at its old place would be found too.
    const auto litSlots = [&] {
        std::vector<int> found;
        for (int k = 0; k < 10; ++k)
            if (lit(k))
                found.push_back(k);
        return found;
    };
    for (int step = 0; step < 3; ++step)
        frame->StepFontProgress();
    EXPECT_EQ(litSlots(), std::vector<int>{2});
    ExpectGolden(window, "font_progress");
    // Eight more steps make eleven. The counter runs on past ten while the block wraps: step n
    // lights slot (n - 1) mod 10, so step 3 lights slot 2, step 11 slot 0 and step 12 slot 1.
    for (int step = 3; step < 11; ++step)
        frame->StepFontProgress();
    EXPECT_EQ(window.GetCounter(), 11);
    EXPECT_EQ(litSlots(), std::vector<int>{0}) << "the eleventh step starts again at the left";
    frame->StepFontProgress();
    EXPECT_EQ(litSlots(), std::vector<int>{1});
    frame->CloseFontProgress();
    EXPECT_EQ(window.GetSafeWidget(), nullptr);
}

} // namespace
} // namespace corvane::testing
