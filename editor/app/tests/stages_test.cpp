// From the bitmap stage to the symbol stage and back: the trace and its world transform, the fit
// parameters read anew, an empty bitmap refused, Back, key routing to the symbol view, and Finish.
#include "bitmap_stage/bmp_doc.h"
#include "bitmap_stage/bmp_view.h"
#include "corvane/base/profile.h"
#include "corvane/testing/scripted_runner.h"
#include "corvane/ui/doc_template.h"
#include "editor_fixture.h"
#include "frame/progress_windows.h"
#include "frame/resource_ids.h"
#include "symbol_stage/zarn_sym_edit_doc.h"
#include "symbol_stage/zarn_sym_edit_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace corvane::testing {
namespace {

class Stages : public EditorTest {
protected:
    // Opens `path` and moves on to the symbol stage; whether that worked.
    BOOL OpenAndGoOn(const std::filesystem::path& path, ScriptedRunner& runner) {
        // The answer is queued first, because the file dialog opens and closes inside
        // RouteCommand.
        runner.ExpectFile(path.string());
        frame->RouteCommand(ID_FILE_OPEN);
        // OnNextStage is called directly for its result: the routed command returns true even when
        // the bitmap is refused, as AnEmptyBitmapCannotMoveOn shows.
        return app->GetBitmapView() || frame->GetActiveFrame()->GetActiveView()
                   ? dynamic_cast<CBMPView*>(frame->GetActiveFrame()->GetActiveView())->OnNextStage()
                   : FALSE;
    }
    // A key pressed and released where the keyboard focus is, with Ctrl held when asked.
    void Key(int qtKey, bool control) {
        // The target is chosen once, so the whole sequence reaches one widget even if the first
        // key moves the focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : frame->GetSafeWidget();
        const Qt::KeyboardModifiers held = control ? Qt::ControlModifier : Qt::NoModifier;
        if (control) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Control, held);
            QApplication::sendEvent(target, &press);
        }
        QKeyEvent press(QEvent::KeyPress, qtKey, held);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, qtKey, held);
        QApplication::sendEvent(target, &release);
        if (control) {
            // Ctrl goes down first and comes up last; its own release carries no modifier, since
            // by then it is no longer held.
            QKeyEvent up(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
            QApplication::sendEvent(target, &up);
        }
    }
};

TEST_F(Stages, TheInkHeightMapsOntoTheEmAndWideInkOntoAQuarterOfItEachTime) {
    // The ink is 100 pixels high, so the starting scale is 1024 / 100 = 10.24. At 300 pixels wide
    // that gives 3072 units and stays. At 5000 it would give 51200, so the scale is quartered once
    // to 2.56, which makes 12800. At 20000 it is quartered twice, 10.24 to 2.56 to 0.64, and again
    // ends at 12800.
    const struct {
        int width;
        double scale;
    } cases[] = {{5000, 2.56}, {20000, 0.64}, {300, 10.24}};
    for (const auto& c : cases) {
        ScriptedRunner runner;
        const int width = c.width;
        // A margin of 10 pixels on each side: the ink covers rows 10 to 109 and starts at column
        // 10, which is the x origin expected below.
        const auto bar = Picture("bar.bmp", MakeImage(width + 20, 120, [width](int row, int column) {
                                     return row >= 10 && row < 110 && column >= 10 && column < 10 + width;
                                 }));
        ASSERT_TRUE(OpenAndGoOn(bar, runner)) << c.width;
        double scaleX = 0, scaleY = 0;
        SHORT originX = 0, originY = 0;
        app->GetWorldTransform(&scaleX, &scaleY, &originX, &originY);
        EXPECT_DOUBLE_EQ(scaleX, c.scale) << c.width;
        // The vertical scale is negative because bitmap rows count downwards and symbol units
        // upwards.
        EXPECT_DOUBLE_EQ(scaleY, -c.scale) << c.width;
        EXPECT_EQ(originX, 10) << c.width;
        const RECT bounds = app->GetSymbolBounds();
        EXPECT_EQ(bounds.right - bounds.left, c.width);
        EXPECT_EQ(bounds.bottom - bounds.top, 100);
        // The Zarn font's fit parameters follow the scale.
        EXPECT_FLOAT_EQ(app->GetFitParameters()->straightTolerance, float(c.scale * 0.02)) << c.width;
        EXPECT_TRUE(runner.Done());
    }
}

TEST_F(Stages, AnEmptyBitmapCannotMoveOn) {
    ScriptedRunner runner;
    const auto blank = Picture("blank.bmp", MakeImage(60, 40, [](int, int) { return false; }));
    runner.ExpectFile(blank.string());
    frame->RouteCommand(ID_FILE_OPEN);
    runner.ExpectMessageBox(" Bitmap is empty; you can't move to the next stage");
    // The command counts as handled although the stage refuses, so the result is TRUE; the refusal
    // shows in the box and in the missing symbol document and outlines.
    EXPECT_TRUE(frame->RouteCommand(ID_NEXT_STAGE));
    EXPECT_EQ(app->GetSymbolDocument(), nullptr);
    EXPECT_EQ(app->GetOutlineSet(), nullptr);
    EXPECT_EQ(frame->GetVectorizeProgress()->GetSafeWidget(), nullptr) << "the tracer closed its window";
    EXPECT_TRUE(runner.Done());
}

TEST_F(Stages, TheFitCurveSettingIsReadForEveryBuild) {
    ScriptedRunner runner;
    const auto signature = Signature("signature.bmp");
    ASSERT_TRUE(OpenAndGoOn(signature, runner));
    double s = 0, unused = 0;
    SHORT ox = 0, oy = 0;
    app->GetWorldTransform(&s, &unused, &ox, &oy);
    // The tolerance grows with the square of the scale, times the setting over 10; before this
    // test writes the setting it counts as 3. At a scale of 2 that is 4 * 3 / 10 = 1.2, and with
    // the 5 written below it becomes 2.
    EXPECT_FLOAT_EQ(app->GetFitParameters()->fitTolerance, float(s * s * 3 / 10));
    CZarnSymEditDoc* firstDocument = app->GetSymbolDocument();
    ASSERT_NE(firstDocument, nullptr);

    // Written between two builds of one session, so a value read once at the start and kept would
    // fail the second check.
    WritePrivateProfileStringA("Path_Parameter", "m_FitCurve", "5", "CorvaEd.INI");
    // The first build left the symbol view active; the bitmap's frame has to be in front again for
    // Next Stage to start from it.
    frame->MDIActivate(app->GetBitmapDocument()->GetViews().front()->GetParentFrame());
    ASSERT_TRUE(frame->RouteCommand(ID_NEXT_STAGE));
    EXPECT_FLOAT_EQ(app->GetFitParameters()->fitTolerance, float(s * s * 5 / 10));
    EXPECT_EQ(app->GetDocTemplates()[1]->GetDocuments().size(), 1u) << "the first symbol document was closed";
    EXPECT_TRUE(runner.Done());
}

TEST_F(Stages, TheSymbolStageShowsItsBarsAndBackReturnsToTheBitmapView) {
    ScriptedRunner runner;
    ASSERT_TRUE(OpenAndGoOn(Signature("signature.bmp"), runner));
    // Kept to compare after Back: the same document must still be the session's, not one built
    // anew.
    CZarnSymEditDoc* symbols = app->GetSymbolDocument();
    ASSERT_NE(symbols, nullptr);
    EXPECT_EQ(symbols->GetTitle(), "signature- Zarn Symbol View");
    EXPECT_EQ(symbols->GetSize(), app->GetBitmapSize());
    EXPECT_TRUE(frame->IsSymbolStageBarVisible());
    EXPECT_TRUE(frame->IsHintingBarVisible());
    EXPECT_TRUE(frame->IsOutlineBarVisible());
    EXPECT_EQ(dynamic_cast<CZarnSymEditView*>(frame->GetActiveFrame()->GetActiveView()),
              app->GetSymbolView());

    ASSERT_TRUE(frame->RouteCommand(ID_PREVIOUS_STAGE));
    EXPECT_FALSE(frame->IsHintingBarVisible());
    EXPECT_FALSE(frame->IsOutlineBarVisible());
    EXPECT_NE(dynamic_cast<CBMPView*>(frame->GetActiveFrame()->GetActiveView()), nullptr);
    EXPECT_EQ(app->GetSymbolDocument(), symbols) << "the symbol document stays open";
    EXPECT_TRUE(runner.Done());
}

TEST_F(Stages, WithTheSymbolViewAsKeyTargetItGetsTheKeysBeforeAnyAccelerator) {
    ScriptedRunner runner;
    ASSERT_TRUE(OpenAndGoOn(Signature("signature.bmp"), runner));
    frame->SetKeyTarget(kKeyTargetSymbolView);
    Key(Qt::Key_N, true); // no New bitmap dialog: the runner would fail on it
    EXPECT_TRUE(runner.Done());
    // The same key with no key target must now reach the accelerator; this shows that the silence
    // before came from the target and not from a key that does nothing.
    frame->SetKeyTarget(kKeyTargetNone);
    runner.ExpectDialog(IDD_NEW_BITMAP, [](ScriptedDialog& d) { d.Click(IDCANCEL); });
    Key(Qt::Key_N, true);
    EXPECT_TRUE(runner.Done());
}

TEST_F(Stages, FinishWithCtrlFInTheSymbolViewBuildsTheInkmarksFont) {
    ScriptedRunner runner;
    ASSERT_TRUE(OpenAndGoOn(Signature("signature.bmp"), runner));
    // Finish needs a valid preview; with an invalid one it would ask for a larger separation
    // factor instead of building the font.
    ASSERT_TRUE(app->IsPreviewValid());
    frame->SetKeyTarget(kKeyTargetSymbolView);
    // The font goes to the engine, which finds no signature servers here and says so once.
    runner.ExpectMessageBox(kNoSecurityComponent);
    Key(Qt::Key_F, true);
    // Waits for both ends, the font timer's first count and the engine's message, since the checks
    // below need the build to be over.
    RunEvents(3000, [&] { return frame->GetFontProgress()->GetCounter() > 0 && runner.Done(); });
    EXPECT_GT(frame->GetFontProgress()->GetCounter(), 0);
    EXPECT_EQ(frame->GetFontProgress()->GetSafeWidget(), nullptr);
    EXPECT_TRUE(TempFiles().empty());
    EXPECT_TRUE(runner.Done());
}

TEST_F(Stages, ThePreviewShapeIsTheSymbolInBitmapPixelsFromTheInksCorner) {
    ScriptedRunner runner;
    // A filled square of 40 pixels: its preview is one contour of about that size.
    const auto square = Picture("square.bmp", MakeImage(80, 80, [](int row, int column) {
                                    return row >= 20 && row < 60 && column >= 20 && column < 60;
                                }));
    ASSERT_TRUE(OpenAndGoOn(square, runner));
    ASSERT_TRUE(app->IsPreviewValid());
    const CSigShow preview = app->GetInkmarkDrawing();
    EXPECT_EQ(preview.GetContourCount(), 1u);
    // Tracing and rounding may move an edge by a pixel, hence the tolerance of 1.
    EXPECT_NEAR(preview.GetWidth(), 40, 1);
    EXPECT_NEAR(preview.GetHeight(), 40, 1);
    // Measured from the ink's corner, no coordinate passes 40 and its tolerance; measured from the
    // image's corner they would reach 60.
    for (size_t i = 0; i < preview.GetPoints().size(); ++i)
        EXPECT_LE(preview.GetPoints()[i], 41) << i;
    // The points are one flat list of x and y in turn, two numbers for each point of the contour.
    EXPECT_EQ(preview.GetPoints().size(), 2u * preview.GetContourCounts()[0]);
    EXPECT_TRUE(runner.Done());
}

} // namespace
} // namespace corvane::testing
