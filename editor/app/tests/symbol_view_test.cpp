// The symbol view driven offscreen: its dialogs, zoom limits, undo and redo, the hinting recalculation and
// its views, the fill and the preview shape, editing with the mouse tools, and Finish.
#include "bitmap_stage/bmp_view.h"
#include "corvane/base/data_folder.h"
#include "corvane/outline/zarn_font.h"
#include "corvane/testing/scripted_runner.h"
#include "corvane/ui/cursor.h"
#include "editor_fixture.h"
#include "font_readers.h"
#include "frame/progress_windows.h"
#include "frame/resource_ids.h"
#include "symbol_stage/symbol_stage_dialogs.h"
#include "symbol_stage/zarn_sym_edit_doc.h"
#include "symbol_stage/zarn_sym_edit_view.h"

#include <QApplication>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace corvane::testing {
namespace {

class SymbolView : public EditorTest {
protected:
    // Opens a picture of `width` x `height` with ink where `ink` says and moves on to the symbol stage.
    CZarnSymEditView* Open(int width, int height, const std::function<bool(int, int)>& ink) {
        // The file dialog is answered from the fixture's own runner, so expectations queued here
        // and in the test body share one runner that lasts for the whole test.
        runner.ExpectFile(Picture("picture.bmp", MakeImage(width, height, ink)).string());
        frame->RouteCommand(ID_FILE_OPEN);
        auto* bitmapView = dynamic_cast<CBMPView*>(frame->GetActiveFrame()->GetActiveView());
        // A failed build ends in null, which each test asserts on before it touches the view.
        if (!bitmapView || !bitmapView->OnNextStage())
            return nullptr;
        CZarnSymEditView* view = app->GetSymbolView();
        if (view && zoom != 1) {
            // The view starts at the session's zoom.
            app->SetZoom(zoom);
            // The view is already open at this point, so its initial update is run by hand to make
            // it take over the new zoom.
            view->OnInitialUpdate();
        }
        return view;
    }
    // Two filled squares of 40 pixels side by side on a 200 x 100 image.
    CZarnSymEditView* OpenSquares() {
        return Open(200, 100, [](int row, int column) {
            return row >= 30 && row < 70 &&
                   ((column >= 20 && column < 60) || (column >= 120 && column < 160));
        });
    }
    // Sends the command straight to the view, past the frame's routing and its accelerators.
    void Command(CZarnSymEditView* view, UINT id) { view->SendMessage(WM_COMMAND, id); }
    // Ctrl is down before the key and up after it, so the view takes the key as a combination;
    // this matters for S, which with Ctrl writes the dump file.
    void CtrlKey(CZarnSymEditView* view, UINT key) {
        view->SendMessage(WM_KEYDOWN, VK_CONTROL);
        view->SendMessage(WM_KEYDOWN, key);
        view->SendMessage(WM_KEYUP, key);
        view->SendMessage(WM_KEYUP, VK_CONTROL);
    }
    // Read from the session on each call. It is null once the session has no symbol, so Segments,
    // Contours, SegmentCount and Along need a current symbol.
    CZarnSymbol* Symbol() { return app->GetCurrentSymbol(); }
    // The client position of a symbol point.
    CPoint At(CZarnSymEditView* view, const ZarnPoint& p) { return view->SymbolToView(p); }
    // A click of the current tool at a symbol point.
    void Click(CZarnSymEditView* view, const ZarnPoint& p, UINT flags = MK_LBUTTON) {
        const CPoint at = At(view, p);
        view->OnLButtonDown(flags, at);
        view->OnLButtonUp(0, at);
    }
    std::vector<ZarnSegment> Segments(INT_PTR contour) {
        // The segments are copied, so the snapshot stays valid after the contour is edited,
        // deleted or replaced.
        std::vector<ZarnSegment> segments;
        const CZarnContour* c = Symbol()->GetContour(contour);
        for (SHORT s = 0; s < c->GetSegmentCount(); ++s)
            segments.push_back(*c->GetSegment(s));
        return segments;
    }
    // Compares the types and all four points exactly, with no tolerance: undo has to bring back
    // the stored values, not values computed back from the change.
    static bool SamePoints(const std::vector<ZarnSegment>& a, const std::vector<ZarnSegment>& b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].type != b[i].type || a[i].P0.x != b[i].P0.x || a[i].P0.y != b[i].P0.y ||
                a[i].P1.x != b[i].P1.x || a[i].P1.y != b[i].P1.y || a[i].P2.x != b[i].P2.x ||
                a[i].P2.y != b[i].P2.y || a[i].P3.x != b[i].P3.x || a[i].P3.y != b[i].P3.y)
                return false;
        return true;
    }

    // A click of the current tool at a client point.
    void ClickAt(CZarnSymEditView* view, CPoint at, UINT flags = MK_LBUTTON) {
        // The handlers are called directly. The press carries the button and any Shift or Ctrl;
        // the release carries 0, since the button is up by then.
        view->OnLButtonDown(flags, at);
        view->OnLButtonUp(0, at);
    }
    static CPoint Plus(CPoint p, LONG dx, LONG dy) { return CPoint(p.x + dx, p.y + dy); }
    INT_PTR Contours() { return Symbol()->GetContourCount(); }
    SHORT SegmentCount(INT_PTR contour) { return Symbol()->GetContour(contour)->GetSegmentCount(); }
    // A point on segment `s` of contour `c`, `t` of the way from its start to its end.
    ZarnPoint Along(INT_PTR c, SHORT s, float t) {
        // Goes straight from P0 to P3 and ignores P1 and P2, so the result lies on the segment
        // only when that is a line. From (0, 0) to (100, 40), a t of 0.5 gives (50, 20).
        const ZarnSegment& segment = *Symbol()->GetContour(c)->GetSegment(s);
        return {segment.P0.x + t * (segment.P3.x - segment.P0.x),
                segment.P0.y + t * (segment.P3.y - segment.P0.y)};
    }
    void ExpectBox(const std::string& text, int answer = IDOK) { runner.ExpectMessageBox(text, answer); }

    // The ring of SeparationFactor's test: contours of curves.
    CZarnSymEditView* OpenRing() {
        return Open(120, 120, [](int row, int column) {
            // Ink between the radii 25 and 45 around the middle, which gives an outer and an inner
            // contour.
            const double r = std::hypot(row - 60.0, column - 60.0);
            return r < 45 && r > 25;
        });
    }
    // The image part of the view as it is painted now.
    void ExpectPicture(CZarnSymEditView* view, const std::string& name) {
        // Painted afresh first, because the buffer may still hold the picture from before the last
        // command.
        view->PaintIntoBuffer();
        const CSize size = view->GetScaledSize();
        // Only the scaled image and one pixel more each way are compared, so the golden image does
        // not depend on the window's size: the ring at zoom 2 gives 241 x 241.
        ExpectGoldenImage(view->BackBuffer().copy(0, 0, size.cx + 1, size.cy + 1), name);
    }

    ScriptedRunner runner;
    // Must be set before Open is called; changing it later has no effect on a view that is already
    // open.
    float zoom = 1;
};

TEST_F(SymbolView, SeparationAndDirectionDialogs) {
    struct Case {
        const char* typed;
        bool accepted;
    };
    // 0 and 10 are both accepted, and 10.5 is just past the upper end.
    for (const Case c : {Case{"10.5", false}, Case{"0", true}, Case{"10", true}}) {
        CSeparationFactorDlg dialog;
        dialog.m_factor = 1;
        bool refused = false;
        runner.ExpectDialog(IDD_SEPARATION_FACTOR, [&](ScriptedDialog& d) {
            d.SetText(IDC_SEPARATION_FACTOR, c.typed);
            d.Click(IDOK);
            // After OK a refused value leaves the dialog open. It then has to be cancelled, or
            // DoModal would not return.
            refused = d.IsOpen();
            if (refused)
                d.Click(IDCANCEL);
        });
        // The message's text is not checked here, only that a refused value brings one.
        if (!c.accepted)
            runner.ExpectMessageBox([](const corvane::ui::MessageBoxRequest&) { return IDOK; });
        const INT_PTR result = dialog.DoModal();
        EXPECT_EQ(result == IDOK, c.accepted) << c.typed;
        EXPECT_TRUE(runner.Done()) << c.typed;
    }

    // With neither direction set, OK is accepted and leaves both off; the dialog does not pick one
    // by itself.
    CContourDirectionDlg neither;
    runner.ExpectDialog(IDD_CONTOUR_DIRECTION, [](ScriptedDialog& d) {
        EXPECT_FALSE(d.IsChecked(IDC_DIRECTION_CW));
        EXPECT_FALSE(d.IsChecked(IDC_DIRECTION_CCW));
        d.Click(IDOK);
    });
    ASSERT_EQ(neither.DoModal(), IDOK);
    EXPECT_FALSE(neither.m_clockwise);
    EXPECT_FALSE(neither.m_counterClockwise);

    CContourDirectionDlg turned;
    turned.m_clockwise = TRUE;
    runner.ExpectDialog(IDD_CONTOUR_DIRECTION, [](ScriptedDialog& d) {
        EXPECT_TRUE(d.IsChecked(IDC_DIRECTION_CW));
        // The two buttons exclude each other: choosing one clears the other, and both members
        // follow when OK is pressed.
        d.Click(IDC_DIRECTION_CCW);
        EXPECT_FALSE(d.IsChecked(IDC_DIRECTION_CW));
        d.Click(IDOK);
    });
    ASSERT_EQ(turned.DoModal(), IDOK);
    EXPECT_FALSE(turned.m_clockwise);
    EXPECT_TRUE(turned.m_counterClockwise);
    EXPECT_TRUE(runner.Done());
}

TEST_F(SymbolView, ElevenEditsAndElevenUndos) {
    CZarnSymEditView* view = OpenSquares();
    ASSERT_NE(view, nullptr);
    const SHORT before = SegmentCount(0);
    // The points to split at, all on the first segment as it is now.
    std::vector<CPoint> at;
    // The positions are worked out before the first split, as each split shortens segment 0. They
    // lie at 1/13 to 11/13 of the original segment, clear of both its ends, and each later click
    // falls on the part behind the earlier ones.
    for (int i = 1; i <= 11; ++i)
        at.push_back(At(view, Along(0, 0, i / 13.0f)));
    Command(view, ID_SPLIT_PATH);
    for (const CPoint& p : at) {
        ClickAt(view, p);
        EXPECT_TRUE(view->IsModifiedSinceHinting());
    }
    // Each split adds one segment, and the tool stays on between the clicks.
    ASSERT_EQ(SegmentCount(0), before + 11);
    for (int undo = 1; undo <= 11; ++undo) {
        Command(view, ID_UNDO);
        // The stack keeps ten: the eleventh undo finds nothing.
        EXPECT_EQ(SegmentCount(0), before + 11 - std::min(undo, 10)) << undo;
    }
    EXPECT_FALSE(view->GetUndoStack().HasEntry());
    // Undo also puts the current tool away, so the split tool has to be chosen again below.
    EXPECT_EQ(view->GetToolState(), kToolNone);

    // Redo, then a new edit: the redo stack is emptied.
    Command(view, ID_REDO);
    // Ten undos left one split standing, before + 1; the redo adds one back.
    EXPECT_EQ(SegmentCount(0), before + 2);
    // Makes sure there is still something to redo, otherwise the emptiness checked after the next
    // edit would prove nothing.
    ASSERT_TRUE(view->GetRedoStack().HasEntry());
    Command(view, ID_SPLIT_PATH);
    ClickAt(view, At(view, Along(0, 0, 0.5f)));
    EXPECT_FALSE(view->GetRedoStack().HasEntry());

    // After a recalculation there is nothing to undo.
    Command(view, ID_RECALCULATE_HINTING);
    // The recalculation counts as a new starting point: it clears the modified mark, and the undo
    // below must leave the segment count alone.
    EXPECT_FALSE(view->IsModifiedSinceHinting());
    const SHORT recalculated = SegmentCount(0);
    Command(view, ID_UNDO);
    EXPECT_EQ(SegmentCount(0), recalculated);
    EXPECT_TRUE(runner.Done());
}

TEST_F(SymbolView, ADeletedContourComesBackAndGoesAgain) {
    CZarnSymEditView* view = OpenSquares();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(Contours(), 2);
    const std::vector<ZarnSegment> first = Segments(0);
    Command(view, ID_DELETE_CONTOUR);
    // The box opens inside the click, so its answer has to be queued before it.
    ExpectBox("Delete this contour?", IDCANCEL);
    ClickAt(view, At(view, Along(0, 0, 0.5f)));
    EXPECT_EQ(Contours(), 2) << "Cancel keeps it";
    ExpectBox("Delete this contour?");
    ClickAt(view, At(view, Along(0, 0, 0.5f)));
    ASSERT_EQ(Contours(), 1);

    Command(view, ID_UNDO);
    ASSERT_EQ(Contours(), 2);
    // The deleted contour was number 0. It comes back as number 1, while the other square has
    // moved down to 0; code that keeps a contour's index across an undo would reach the wrong one.
    EXPECT_TRUE(SamePoints(Segments(1), first)) << "it returns at the end, with its segments";
    // No box is queued: redo deletes the contour again without asking.
    Command(view, ID_REDO);
    ASSERT_EQ(Contours(), 1);
    Command(view, ID_UNDO);
    ASSERT_EQ(Contours(), 2);
    EXPECT_TRUE(SamePoints(Segments(1), first));
    EXPECT_TRUE(runner.Done());
}

TEST_F(SymbolView, ANewContourLosesPathsDownToThree) {
    zoom = 2;
    CZarnSymEditView* view = OpenSquares();
    ASSERT_NE(view, nullptr);
    Command(view, ID_NEW_CONTOUR);
    // 100 client pixels to the right, which is 50 bitmap pixels at zoom 2, so the click lands
    // clear of the first square's outline.
    const CPoint centre = Plus(At(view, Along(0, 0, 0.5f)), 100, 0);
    ClickAt(view, centre);
    ASSERT_EQ(Contours(), 3);
    // New contours go to the end, so this one is number 2. Its first segment starts at the
    // leftmost point, level with the click.
    const CPoint start = At(view, Symbol()->GetContour(2)->GetSegment(0)->P0);
    // Ten bitmap pixels at zoom 2.
    EXPECT_EQ(start.x, centre.x - 20);
    EXPECT_EQ(start.y, centre.y);
    EXPECT_EQ(SegmentCount(2), 4);

    Command(view, ID_DELETE_PATH);
    const CPoint top = At(view, Symbol()->GetContour(2)->GetSegment(1)->P0);
    // Two pixels past the start of segment 1, so the click falls on that path rather than exactly
    // on the junction it shares with segment 0.
    ClickAt(view, Plus(top, 2, 0));
    EXPECT_EQ(SegmentCount(2), 3);
    // At three paths the deletion is refused with this box and the contour stays as it is.
    ExpectBox("Contour can't have less then 3 paths!");
    ClickAt(view, At(view, Symbol()->GetContour(2)->GetSegment(0)->P3));
    EXPECT_EQ(SegmentCount(2), 3);

    // Undo takes the deletion back, then the new contour.
    Command(view, ID_UNDO);
    // The refused deletion left nothing on the undo stack, so the first undo already brings back
    // the fourth path and the second removes the contour.
    EXPECT_EQ(SegmentCount(2), 4);
    Command(view, ID_UNDO);
    EXPECT_EQ(Contours(), 2);
    EXPECT_TRUE(runner.Done());
}

TEST_F(SymbolView, UndoAfterADragRestoresTheContourAsAtThePress) {
    CZarnSymEditView* view = OpenSquares();
    ASSERT_NE(view, nullptr);
    const std::vector<ZarnSegment> before = Segments(0);
    Command(view, ID_EDIT_PATH);
    ASSERT_EQ(view->GetToolState(), kToolPoints);
    // The end of segment 0 is also the start of segment 1, so dragging it has to move both.
    const CPoint corner = At(view, Symbol()->GetContour(0)->GetSegment(0)->P3);
    view->OnLButtonDown(MK_LBUTTON, corner);
    EXPECT_EQ(view->GetToolState(), kToolJunctionDrag);
    // Four moves end at (8, 4) from the corner. They are one edit: the single undo below returns
    // to the state at the press, not to the third move.
    for (int step = 1; step <= 4; ++step)
        view->OnMouseMove(MK_LBUTTON, Plus(corner, 2 * step, step));
    view->OnLButtonUp(0, Plus(corner, 8, 4));
    EXPECT_EQ(view->GetToolState(), kToolPoints);
    EXPECT_FALSE(SamePoints(Segments(0), before));
    EXPECT_EQ(At(view, Symbol()->GetContour(0)->GetSegment(0)->P3), Plus(corner, 8, 4));
    EXPECT_EQ(At(view, Symbol()->GetContour(0)->GetSegment(1)->P0), Plus(corner, 8, 4))
        << "the next segment starts where the dragged one ends";
    Command(view, ID_UNDO);
    EXPECT_TRUE(SamePoints(Segments(0), before));
    EXPECT_TRUE(runner.Done());
}

TEST_F(SymbolView, ZoomStepsAndTheirLimits) {
    // Half of 0.15 is 0.075, which is still allowed; the next half, 0.0375, is refused with the
    // message.
    zoom = 0.15f;
    CZarnSymEditView* view = OpenSquares();
    ASSERT_NE(view, nullptr);
    ASSERT_FLOAT_EQ(view->GetZoom(), 0.15f);
    Command(view, ID_ZOOM_OUT);
    ClickAt(view, CPoint(5, 5));
    EXPECT_FLOAT_EQ(view->GetZoom(), 0.075f);
    ExpectBox("Minimum Zoom limit !");
    ClickAt(view, CPoint(5, 5));
    EXPECT_FLOAT_EQ(view->GetZoom(), 0.075f);
    // Reaching the limit also puts the zoom tool away.
    EXPECT_EQ(view->GetToolState(), kToolNone);

    Command(view, ID_ZOOM_ONE_TO_ONE);
    EXPECT_FLOAT_EQ(view->GetZoom(), 1);
    Command(view, ID_ZOOM_IN);
    // A rectangle under 10 pixels is one step.
    view->OnLButtonDown(MK_LBUTTON, CPoint(20, 20));
    // The rectangle is 5 pixels wide and 40 high: one side under 10 is enough to make it a plain
    // step, here from 1 to 2.
    view->OnMouseMove(MK_LBUTTON, CPoint(25, 60));
    view->OnLButtonUp(0, CPoint(25, 60));
    EXPECT_FLOAT_EQ(view->GetZoom(), 2);
    // A rectangle larger than the client keeps the zoom it has rather than dropping to 0.
    CRect client;
    view->GetClientRect(&client);
    view->OnLButtonDown(MK_LBUTTON, CPoint(1, 1));
    view->OnLButtonUp(0, CPoint(client.right + 300, client.bottom + 300));
    EXPECT_FLOAT_EQ(view->GetZoom(), 2);

    // With the bitmap shown, past 7000 scaled pixels the bitmap is hidden.
    ExpectBox("You have reached zoom limit with bitmap\nBitmap will be hidden...");
    // The upper bound only stops the loop if the bitmap is never hidden; the checks below then
    // fail instead of the test hanging. The zoom-in tool chosen above stays on for all these
    // clicks.
    while (view->IsBitmapShown() && view->GetZoom() < 40)
        ClickAt(view, CPoint(5, 5));
    EXPECT_FALSE(view->IsBitmapShown());
    // 35 x 200 is exactly 7000 and so not past the limit; 36 x 200 is 7200.
    EXPECT_FLOAT_EQ(view->GetZoom(), 36) << "200 pixels x 36 is the first past 7000";
    // Hiding the bitmap is the first limit only: the flag for the final one is still off, and
    // zooming goes on.
    EXPECT_FALSE(view->IsZoomLimitReached());
    // Hidden, the zoom goes on to 32000 scaled pixels.
    ExpectBox("You have reached zoom limit.");
    // 32000 / 200 is a zoom of 160, so the bound of 200 is met only if the limit fails to stop the
    // zoom.
    while (!view->IsZoomLimitReached() && view->GetZoom() < 200)
        ClickAt(view, CPoint(5, 5));
    EXPECT_TRUE(view->IsZoomLimitReached());
    const float limited = view->GetZoom();
    // Each further click at the limit brings the message again and leaves the zoom alone, so a
    // second box is queued.
    ExpectBox("You have reached zoom limit.");
    ClickAt(view, CPoint(5, 5));
    EXPECT_FLOAT_EQ(view->GetZoom(), limited) << "the zoom-in tool only tells";
    Command(view, ID_ZOOM_ONE_TO_ONE);
    EXPECT_FALSE(view->IsZoomLimitReached());
    EXPECT_TRUE(runner.Done());
}

TEST_F(SymbolView, GuideAndHintViews) {
    CZarnSymEditView* view = OpenSquares();
    ASSERT_NE(view, nullptr);
    Command(view, ID_HORIZONTAL_GUIDELINES);
    EXPECT_EQ(view->GetEditMode(), kEditGuides);
    // Axis 1 goes with the horizontal views and axis 0 with the vertical ones, for guides and
    // hints alike.
    EXPECT_EQ(view->GetAxis(), 1);
    EXPECT_EQ(frame->GetOutlineBar()->GetViewMode(), 2);
    // Set by hand as a marker. If the repeated command did its work again it would put the bar
    // back to 2.
    frame->GetOutlineBar()->SetViewMode(4);
    Command(view, ID_HORIZONTAL_GUIDELINES);
    EXPECT_EQ(frame->GetOutlineBar()->GetViewMode(), 4) << "the same view twice does nothing";
    Command(view, ID_VERTICAL_HINTING);
    EXPECT_EQ(view->GetEditMode(), kEditHints);
    EXPECT_EQ(view->GetAxis(), 0);
    // No segment tool in the hint view.
    Command(view, ID_SPLIT_PATH);
    // The command is ignored without a message: no box is queued and no tool is chosen.
    EXPECT_EQ(view->GetToolState(), kToolNone);
    Command(view, ID_REVERT_TO_OUTLINE);
    EXPECT_EQ(view->GetEditMode(), kEditOutline);
    EXPECT_EQ(frame->GetOutlineBar()->GetViewMode(), 4);
    EXPECT_TRUE(runner.Done());
}

TEST_F(SymbolView, RecalculatingTwiceWithoutEditsKeepsTheUnits) {
    CZarnSymEditView* view = OpenSquares();
    ASSERT_NE(view, nullptr);
    // The first recalculation may still change the traced units, so the comparison is between the
    // first and the second, with no edit between them.
    ASSERT_TRUE(view->RecalculateHinting());
    const std::vector<ZarnSegment> once = Segments(1);
    const RECT bounds = app->GetSymbolBounds();
    ASSERT_TRUE(view->RecalculateHinting());
    // Exact equality: scaling the units to the bitmap and back on each recalculation would let
    // small errors add up.
    EXPECT_TRUE(SamePoints(Segments(1), once));
    EXPECT_EQ(app->GetSymbolBounds().bottom, bounds.bottom);
    double scaleX = 0, scaleY = 0;
    SHORT originX = 0, originY = 0;
    app->GetWorldTransform(&scaleX, &scaleY, &originX, &originY);
    // The squares' ink is 40 pixels high: 1024 units for it.
    EXPECT_NEAR(scaleX, 1024.0 / (bounds.bottom - bounds.top), 1e-9);
    EXPECT_NEAR(bounds.bottom - bounds.top, 40, 1);
    EXPECT_TRUE(runner.Done());
}

TEST_F(SymbolView, ThePreviewShapeDoesNotDependOnTheScrollPosition) {
    // At zoom 8 the image is 1600 x 800 pixels, large enough to be scrolled; the check after the
    // scroll makes sure it really moved.
    zoom = 8;
    CZarnSymEditView* view = OpenSquares();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(app->IsPreviewValid());
    const CSigShow atStart = view->GetPreviewShape();
    view->ScrollToPosition(CPoint(300, 120));
    ASSERT_NE(view->GetScrollPosition(), CPoint(0, 0));
    // Forces a new build at the scrolled position; without it the two shapes would be the same
    // stored one.
    Command(view, ID_REBUILD_PREVIEW);
    const CSigShow scrolled = view->GetPreviewShape();
    EXPECT_EQ(scrolled.GetPoints(), atStart.GetPoints());
    EXPECT_EQ(scrolled.GetContourCounts(), atStart.GetContourCounts());
    EXPECT_EQ(scrolled.GetWidth(), atStart.GetWidth());
    EXPECT_EQ(scrolled.GetHeight(), atStart.GetHeight());
    EXPECT_TRUE(runner.Done());
}

TEST_F(SymbolView, TheSeparationFactorThinsCurvesOfAnInvalidPreviewOnly) {
    // A ring is used because its contours are curves; the factor has no samples to drop from the
    // straight sides of the squares.
    CZarnSymEditView* view = OpenRing();
    ASSERT_NE(view, nullptr);
    const CSigShow fine = view->GetPreviewShape();
    // Answers the dialog that Ctrl+P opens. The answer is queued before the key, because the
    // dialog runs inside the key message.
    const auto separation = [&](const char* factor) {
        runner.ExpectDialog(IDD_SEPARATION_FACTOR, [factor](ScriptedDialog& d) {
            d.SetText(IDC_SEPARATION_FACTOR, factor);
            d.Click(IDOK);
        });
        CtrlKey(view, 'P');
    };
    separation("6");
    EXPECT_FLOAT_EQ(view->GetSeparationFactor(), 6);
    EXPECT_EQ(view->GetPreviewShape().GetPoints(), fine.GetPoints()) << "a valid preview is kept";
    // Only an invalid preview is built again, so the same factor of 6 that changed nothing above
    // takes effect now.
    app->SetPreviewValid(FALSE);
    separation("6");
    ASSERT_TRUE(app->IsPreviewValid());
    const CSigShow coarse = view->GetPreviewShape();
    EXPECT_LT(coarse.GetPoints().size(), fine.GetPoints().size());
    EXPECT_EQ(coarse.GetContourCount(), fine.GetContourCount()) << "every contour keeps its end points";
    EXPECT_TRUE(runner.Done());
}

TEST_F(SymbolView, FinishRefusesAnEmptySymbolAndWaitsForAValidPreview) {
    CZarnSymEditView* view = OpenSquares();
    ASSERT_NE(view, nullptr);
    app->SetPreviewValid(FALSE);
    ExpectBox("inkmark is too complex... preview could not initialize!\nPlease increase separation factor.");
    // Cancel gives up on Finish, so the font timer must not start.
    runner.ExpectDialog(IDD_SEPARATION_FACTOR, [](ScriptedDialog& d) { d.Click(IDCANCEL); });
    CtrlKey(view, 'F');
    // Gives a timer that was started by mistake time to tick before its counter is checked.
    RunEvents(300);
    EXPECT_EQ(frame->GetFontProgress()->GetCounter(), 0) << "no timer while the preview is invalid";

    ExpectBox("inkmark is too complex... preview could not initialize!\nPlease increase separation factor.");
    // OK with the factor as it stands builds the preview again. Once it is valid the same Finish
    // goes on to the font, which brings the engine's box.
    runner.ExpectDialog(IDD_SEPARATION_FACTOR, [](ScriptedDialog& d) { d.Click(IDOK); });
    ExpectBox(kNoSecurityComponent);
    CtrlKey(view, 'F');
    RunEvents(3000, [&] { return frame->GetFontProgress()->GetCounter() > 0 && runner.Done(); });
    EXPECT_GT(frame->GetFontProgress()->GetCounter(), 0);

    // Every contour deleted: Finish says the symbol is empty.
    Command(view, ID_DELETE_CONTOUR);
    // Contour 0 is deleted each time and the next one moves into its place. Every deletion asks,
    // so a box is queued for each round.
    while (Contours() > 0) {
        ExpectBox("Delete this contour?");
        ClickAt(view, At(view, Along(0, 0, 0.5f)));
    }
    ExpectBox("Can't recalculate hinting or create a font, Symbol is empty !");
    CtrlKey(view, 'F');
    EXPECT_TRUE(runner.Done());
}

TEST_F(SymbolView, SaveTrueTypeAndTheDumpFile) {
    CZarnSymEditView* view = OpenSquares();
    ASSERT_NE(view, nullptr);
    const std::filesystem::path font = folder / "squares.ttf";
    // A script that answers the file dialog: it checks that this is a save dialog, chooses the
    // path and returns true for OK.
    runner.ExpectFile([&](corvane::ui::FileRequest& request) {
        EXPECT_EQ(request.title, "Save TrueType Font...");
        EXPECT_FALSE(request.open);
        request.chosenPath = font.string();
        return true;
    });
    Command(view, ID_SAVE_TRUETYPE);
    ASSERT_TRUE(std::filesystem::exists(font));
    // The written font is checked under FreeType's TrueType interpreter versions 35 and 40, which
    // treat hinting instructions differently.
    for (const int version : {35, 40}) {
        const auto lint = fixtures::Ftlint(font, 24, version);
        EXPECT_NE(lint.output.find("OK."), std::string::npos) << lint.output;
    }

    const std::filesystem::path dump = corvane::dataFolder() / "preview.dmp";
    // Removes a file from an earlier run, so that its existence afterwards proves that this key
    // wrote it.
    std::filesystem::remove(dump);
    CtrlKey(view, 'S');
    EXPECT_TRUE(std::filesystem::exists(dump));
    EXPECT_EQ(view->GetToolState(), kToolNone) << "Ctrl+S is not the split tool";
    EXPECT_TRUE(runner.Done());
}

// The dump file goes only where no other user could have put something of theirs or chosen where it leads.
TEST_F(SymbolView, TheDumpFileStaysOutOfADataFolderOthersCanWrite) {
    CZarnSymEditView* view = OpenSquares();
    ASSERT_NE(view, nullptr);
    const std::filesystem::path data = corvane::dataFolder();
    // The folder may not exist yet, and it has to before its permissions can be opened to
    // everybody.
    std::filesystem::create_directories(data);
    std::filesystem::remove(data / "preview.dmp");
    std::filesystem::permissions(data, std::filesystem::perms::all);
    // The refusal is silent: no file appears and no box is expected.
    CtrlKey(view, 'S');
    EXPECT_FALSE(std::filesystem::exists(data / "preview.dmp"));
    // With the folder back to its owner alone the same key writes the file, so the permissions
    // were what stopped it.
    std::filesystem::permissions(data, std::filesystem::perms::owner_all);
    CtrlKey(view, 'S');
    EXPECT_TRUE(std::filesystem::exists(data / "preview.dmp"));
    EXPECT_TRUE(runner.Done());
}

TEST_F(SymbolView, WithoutACurrentSymbolTheStageRefusesWith964) {
    CZarnSymEditView* view = OpenSquares();
    ASSERT_NE(view, nullptr);
    // As after a failed build: the session keeps no symbol.
    app->SetCurrentSymbol(nullptr);
    const char* empty = "Can't recalculate hinting or create a font, Symbol is empty !";
    ExpectBox(empty);
    CtrlKey(view, 'F');
    ExpectBox(empty);
    Command(view, ID_HORIZONTAL_HINTING);
    // The hint view is not entered, as there is nothing to work out hints for.
    EXPECT_EQ(view->GetEditMode(), kEditOutline);
    // The save dialog still asks for a name; the refusal comes after it and leaves no file behind.
    runner.ExpectFile((folder / "none.ttf").string());
    ExpectBox(empty);
    Command(view, ID_SAVE_TRUETYPE);
    EXPECT_FALSE(std::filesystem::exists(folder / "none.ttf"));
    // The tools find nothing and the view paints the image only.
    Command(view, ID_NEW_CONTOUR);
    // Nothing is checked after the click and the repaint except that both get by without a symbol
    // and without a further box.
    ClickAt(view, CPoint(100, 50));
    view->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_TRUE(runner.Done());
}

TEST_F(SymbolView, ScrollingPaintsTheOutlineAloneUntilItEnds) {
    zoom = 8;
    CZarnSymEditView* view = OpenSquares();
    ASSERT_NE(view, nullptr);
    // The first scroll message hides the bitmap and the points and remembers whether they were
    // shown.
    view->OnHScroll(SB_THUMBTRACK, 40, nullptr);
    EXPECT_FALSE(view->IsBitmapShown());
    EXPECT_FALSE(view->ArePointsShown());
    // A second scroll message before the end must not store the hidden state as the one to
    // restore; otherwise the points would stay hidden after SB_ENDSCROLL.
    view->OnVScroll(SB_LINEDOWN, 0, nullptr);
    EXPECT_FALSE(view->ArePointsShown())
        << "the points shown before the scroll are kept, not the hidden state";
    view->OnHScroll(SB_ENDSCROLL, 0, nullptr);
    EXPECT_TRUE(view->IsBitmapShown());
    EXPECT_TRUE(view->ArePointsShown());
    EXPECT_TRUE(runner.Done());
}

TEST_F(SymbolView, StatusPanesAtAKnownPoint) {
    CZarnSymEditView* view = OpenSquares();
    ASSERT_NE(view, nullptr);
    frame->MoveWindow(0, 0, 1600, 900);
    // Lets the resize reach the view and the status bar before the panes are read.
    QApplication::processEvents();
    Command(view, ID_ZOOM_ONE_TO_ONE);
    view->OnMouseMove(0, CPoint(30, 40));
    CStatusBar* bar = frame->GetStatusBar();
    const auto pane = [&](UINT id) { return bar->GetPaneText(bar->CommandToIndex(id)); };
    // The expected position comes from the view's own mapping; the pane shows it cut to whole
    // numbers, not rounded.
    const ZarnPoint world = view->ViewToSymbol(30, 40);
    EXPECT_EQ(pane(ID_INDICATOR_IMAGE), "Image: 200 w, 100 h");
    EXPECT_EQ(pane(ID_INDICATOR_SCREEN), "screen: 30,40 (x,y)");
    EXPECT_EQ(pane(ID_INDICATOR_WORLD),
              "ttf: " + std::to_string(int(world.x)) + "," + std::to_string(int(world.y)) + " (x,y)");
    EXPECT_EQ(pane(ID_INDICATOR_ZOOM), "zoom: 1.00");
    // 200 x 100 one-bit pixels: rows of 28 bytes, a two-entry colour table and the headers.
    EXPECT_EQ(pane(ID_INDICATOR_SIZE), "File size: 2.86Kb");
    EXPECT_TRUE(runner.Done());
}

TEST_F(SymbolView, OkInTheDirectionDialogReversesTheContourEvenUnchanged) {
    CZarnSymEditView* view = OpenSquares();
    ASSERT_NE(view, nullptr);
    const std::vector<ZarnSegment> before = Segments(0);
    const BYTE orientation = Symbol()->GetContour(0)->GetOrientation();
    Command(view, ID_EDIT_PATH);
    // Shift with a click on a point selects the contour; Ctrl with a click inside it asks for its direction.
    ClickAt(view, At(view, before[0].P3), MK_LBUTTON | MK_SHIFT);
    ASSERT_EQ(view->GetToolState(), kToolContourSelected);
    runner.ExpectDialog(IDD_CONTOUR_DIRECTION, [&](ScriptedDialog& d) {
        // Orientation 0 appears as clockwise and 1 as counter-clockwise.
        EXPECT_EQ(d.IsChecked(IDC_DIRECTION_CW), orientation == 0);
        EXPECT_EQ(d.IsChecked(IDC_DIRECTION_CCW), orientation == 1);
        d.Click(IDOK);
    });
    // The middle of the first square in client pixels: the square is 40 pixels wide from column 20.
    ClickAt(view, CPoint(40, 50), MK_LBUTTON | MK_CONTROL);
    // The count stays at 2, but the reversed contour now stands at the end, so it is read from
    // index 1.
    ASSERT_EQ(Contours(), 2);
    const std::vector<ZarnSegment> reversed = Segments(1);
    ASSERT_EQ(reversed.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        // The segments run in the opposite order with their ends swapped: of four, the new number
        // 0 is the old number 3 taken from its P3 to its P0.
        const ZarnSegment& was = before[before.size() - 1 - i];
        EXPECT_EQ(reversed[i].P0.x, was.P3.x);
        EXPECT_EQ(reversed[i].P0.y, was.P3.y);
        EXPECT_EQ(reversed[i].P3.x, was.P0.x);
    }
    // The stored orientation stays as the dialog was confirmed, although the points now run the
    // other way.
    EXPECT_EQ(Symbol()->GetContour(1)->GetOrientation(), orientation);
    EXPECT_TRUE(runner.Done());
}

TEST_F(SymbolView, FillRefusesTooManyContoursAndTooManyPoints) {
    CZarnSymEditView* view = OpenSquares();
    ASSERT_NE(view, nullptr);
    // Lines only are never refused, however fine the separation.
    Command(view, ID_SHOW_FILL);
    ASSERT_TRUE(view->IsFillShown());
    view->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_TRUE(view->IsFillShown());

    // Round contours of 10 pixels keep about 70 points each when every sample is kept: 300 pass 15000.
    app->SetPreviewValid(FALSE);
    // The dialog comes up for the invalid preview; a factor of 0 keeps every sample, which the
    // point limit below relies on.
    runner.ExpectDialog(IDD_SEPARATION_FACTOR, [](ScriptedDialog& d) {
        d.SetText(IDC_SEPARATION_FACTOR, "0");
        d.Click(IDOK);
    });
    CtrlKey(view, 'P');
    // 300 contours of about 70 points make some 21000, well past 15000. They are added to the
    // symbol directly, so no undo entry or preview build comes between.
    for (int i = 0; i < 300; ++i)
        Symbol()->AddContour(NewZarnContour(view->Mapping(), 50, 50));
    ExpectBox("Too many points! Can't show preview...\nPlease increase separation factor.");
    // The fill's message is followed by the factor dialog; Cancel keeps the factor at 0, so the
    // points stay too many.
    runner.ExpectDialog(IDD_SEPARATION_FACTOR, [](ScriptedDialog& d) { d.Click(IDCANCEL); });
    view->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_TRUE(runner.Done());

    // More than 2000 contours: no fill at all.
    for (int i = 0; i < 1700; ++i)
        Symbol()->AddContour(NewZarnContour(view->Mapping(), 50, 50));
    // 2 squares, 300 and 1700 round contours make 2002, just past the limit.
    ExpectBox("Too many contours... unable to show fill.");
    view->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // The refusal switches the fill off, which is why the next repaint brings no second box.
    EXPECT_FALSE(view->IsFillShown());
    view->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_TRUE(runner.Done()) << "the message comes once";
}

TEST_F(SymbolView, PicturesOfEachEditModeWithFillAndHighlight) {
    zoom = 2;
    CZarnSymEditView* view = OpenRing();
    ASSERT_NE(view, nullptr);
    ExpectPicture(view, "symbol_outline");
    Command(view, ID_HIDE_CONTROLS);
    ASSERT_EQ(view->GetEditMode(), kEditJunctions);
    ExpectPicture(view, "symbol_junctions");
    Command(view, ID_HORIZONTAL_GUIDELINES);
    ExpectPicture(view, "symbol_horizontal_guides");
    Command(view, ID_VERTICAL_HINTING);
    ExpectPicture(view, "symbol_vertical_hints");
    Command(view, ID_REVERT_TO_OUTLINE);
    ASSERT_EQ(view->GetEditMode(), kEditJunctions)
        << "with the edit bar shown, Revert goes on to Show Controls";
    Command(view, ID_SHOW_FILL);
    ASSERT_TRUE(view->IsFillShown());
    ExpectPicture(view, "symbol_fill");
    // The command is a switch: the second call turns the fill off again, so the last picture shows
    // the highlight alone.
    Command(view, ID_SHOW_FILL);
    view->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // Shift with a click on a junction selects its contour, which is drawn highlighted.
    Command(view, ID_EDIT_PATH);
    // In the junction mode the edit tool waits over junctions; in the outline mode, as in the drag
    // test, it starts with kToolPoints.
    ASSERT_EQ(view->GetToolState(), kToolJunctionHover);
    const CPoint junction = At(view, Symbol()->GetContour(0)->GetSegment(0)->P3);
    // The pointer is moved onto the junction first, so the tool has found it before the press.
    view->OnMouseMove(0, junction);
    view->OnLButtonDown(MK_LBUTTON | MK_SHIFT, junction);
    // The contour is selected by the press itself; no release is sent before the picture is taken.
    ASSERT_EQ(view->GetToolState(), kToolContourSelected);
    ExpectPicture(view, "symbol_highlighted");
    EXPECT_TRUE(runner.Done());
}

} // namespace
} // namespace corvane::testing
