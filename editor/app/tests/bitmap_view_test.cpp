// The bitmap view driven by mouse and key events offscreen: coordinates and status panes, zoom steps and
// limits, undo, the pens, the crop selection and the zoom rectangle; and its whole-image commands end to
// end.
#include "bitmap_stage/bmp_doc.h"
#include "bitmap_stage/bmp_view.h"
#include "corvane/base/profile.h"
#include "corvane/bitmap/image_commands.h"
#include "corvane/testing/scripted_runner.h"
#include "corvane/ui/control_bars.h"
#include "corvane/ui/modal_runner.h"
#include "editor_fixture.h"
#include "frame/resource_ids.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <fstream>
#include <iterator>

namespace corvane::testing {
namespace {

// Points given to the mouse helpers are pixels of the paint widget, not of the image, so a test
// that zooms or scrolls has to convert them. The runner's script lasts for the whole test, across
// several calls of Open.
class BitmapView : public EditorTest {
protected:
    // Opens `image` as a file and shows it in a maximised frame; the view.
    CBMPView* Open(const CMonoDib& image, const std::string& name = "picture.bmp") {
        frame->ShowWindow(SW_SHOWMAXIMIZED);
        path = Picture(name, image);
        // The file dialog opens inside RouteCommand, so its answer has to be queued first. The
        // same order holds for the dialogs and message boxes scripted in the tests.
        runner.ExpectFile(path.string());
        frame->RouteCommand(ID_FILE_OPEN);
        view = dynamic_cast<CBMPView*>(frame->GetActiveFrame()->GetActiveView());
        QCoreApplication::processEvents();
        return view;
    }
    void Mouse(QEvent::Type type, CPoint at, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Qt reports the buttons still down after the event: none after a release, and none for a
        // hover, which the tests send as a move with NoButton. A move with the left button counts
        // as a drag.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease || button == Qt::NoButton
                                          ? Qt::NoButton
                                          : Qt::MouseButtons(button);
        const QPointF local(at.x, at.y);
        QMouseEvent event(type, local, view->GetPaintWidget()->mapToGlobal(local), button, held, modifiers);
        QApplication::sendEvent(view->GetPaintWidget(), &event);
    }
    void Click(CPoint at) {
        Mouse(QEvent::MouseButtonPress, at);
        Mouse(QEvent::MouseButtonRelease, at);
    }
    void Drag(CPoint from, CPoint to) {
        Mouse(QEvent::MouseButtonPress, from);
        Mouse(QEvent::MouseMove, to, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, to);
    }
    // A failed ASSERT leaves only this helper, so the test itself runs on after a refused command.
    void Command(UINT id) { ASSERT_TRUE(frame->RouteCommand(id)) << id; }
    const CMonoDib& Image() { return *app->GetCurrentBitmap(); }
    std::string Pane(int index) { return frame->GetStatusBar()->GetPaneText(index); }
    static CMonoDib Blank(int width, int height) {
        return MakeImage(width, height, [](int, int) { return false; });
    }

    ScriptedRunner runner;
    CBMPView* view = nullptr;
    std::filesystem::path path;
};

TEST_F(BitmapView, ThePointerShowsItsImagePixelInTheStatusBar) {
    ASSERT_TRUE(Open(Blank(600, 400)));
    Command(ID_ZOOM_IN);
    Click(CPoint(10, 10));
    ASSERT_FLOAT_EQ(view->GetZoom(), 2.0f);
    // With zoom 2 and a scroll of 40, the pointer at 100,50 falls on image pixel (40 + 100) / 2 =
    // 70 and (0 + 50) / 2 = 25. The screen pane shows the pointer without the scroll.
    view->ScrollToPosition(CPoint(40, 0));
    Mouse(QEvent::MouseMove, CPoint(100, 50), Qt::NoButton);
    EXPECT_EQ(Pane(3), "bmp: 70,25 (x,y)");
    EXPECT_EQ(Pane(4), "screen: 100,50 (x,y)");
    EXPECT_EQ(Pane(2), "Image: 600 w, 400 h");
    EXPECT_EQ(Pane(5), "zoom: 2.00");
    EXPECT_TRUE(runner.Done());
}

TEST_F(BitmapView, StatusPanesThatDoNotFitKeepTheirText) {
    ASSERT_TRUE(Open(Blank(200, 100)));
    // The frame leaves its maximised state before it is given a size of its own. At 260 pixels
    // wide the file size pane still fits, but the zoom pane does not.
    frame->ShowWindow(SW_SHOWNORMAL);
    frame->MoveWindow(0, 0, 260, 400);
    QCoreApplication::processEvents();
    view->MoveWindow(0, 0, 200, 100);
    Mouse(QEvent::MouseMove, CPoint(20, 20), Qt::NoButton);
    EXPECT_EQ(Pane(1).rfind("File size: ", 0), 0u);
    EXPECT_EQ(Pane(5), "ZOOM") << "the zoom pane did not fit";
}

TEST_F(BitmapView, ZoomingInStopsAtTheLimitWithItsMessage) {
    const struct {
        int width, height;
        float limit;
    } cases[] = {{3000, 2000, 10.0f}, {100, 100, 80.0f}};
    for (const auto& c : cases) {
        ASSERT_TRUE(Open(Blank(c.width, c.height)));
        Command(ID_ZOOM_IN);
        runner.ExpectMessageBox("You have reached zoom limit.");
        // The bound of 100 ends the loop should the tool never stop, and the mode check below then
        // fails. Reaching the limit has to show the message and put the tool away as well.
        for (int step = 0; step < 100 && view->GetToolMode() == CBMPView::kZoomInReady; ++step)
            Click(CPoint(5, 5));
        EXPECT_FLOAT_EQ(view->GetZoom(), c.limit) << c.width;
        EXPECT_EQ(view->GetToolMode(), CBMPView::kNone);
        // The tool again: the limit is still there.
        Command(ID_ZOOM_IN);
        runner.ExpectMessageBox("You have reached zoom limit.");
        Click(CPoint(5, 5));
        EXPECT_FLOAT_EQ(view->GetZoom(), c.limit);
        EXPECT_TRUE(runner.Done()) << c.width;
        Command(ID_ZOOM_ONE_TO_ONE);
        // A document marked as modified could ask about saving when it is closed, and the script
        // has no answer for that.
        app->GetBitmapDocument()->SetModifiedFlag(FALSE);
    }
}

TEST_F(BitmapView, ZoomingOutHalvesDownToTheMinimum) {
    ASSERT_TRUE(Open(Blank(400, 200)));
    Command(ID_ZOOM_OUT);
    // These halvings are exact in a float. At 0.0625 the 400 x 200 image is 25 pixels wide and
    // about 12 high, so the last click at 2,2 still lands on it.
    for (float expected : {0.5f, 0.25f, 0.125f, 0.0625f}) {
        Click(CPoint(5, 5));
        EXPECT_FLOAT_EQ(view->GetZoom(), expected);
    }
    runner.ExpectMessageBox("Minimum Zoom limit !");
    Click(CPoint(2, 2));
    EXPECT_FLOAT_EQ(view->GetZoom(), 0.0625f);
    EXPECT_EQ(view->GetToolMode(), CBMPView::kNone);
    EXPECT_TRUE(runner.Done());
}

TEST_F(BitmapView, AShrunkDisplayKeepsThinStrokes) {
    // One-pixel lines every fourth column: at a quarter every display column still shows ink.
    ASSERT_TRUE(Open(MakeImage(400, 200, [](int, int column) { return column % 4 == 1; })));
    Command(ID_ZOOM_OUT);
    Click(CPoint(5, 5));
    Click(CPoint(5, 5));
    ASSERT_FLOAT_EQ(view->GetZoom(), 0.25f);
    view->RedrawWindow();
    view->PaintIntoBuffer();
    const QImage& shown = view->BackBuffer();
    // The image is 100 columns wide at this zoom, and each display column stands for four image
    // columns with one of them inked. Taking one column in four could miss the lines altogether.
    // Two columns at each side are left out.
    for (int x = 2; x < 98; ++x)
        EXPECT_EQ(shown.pixelColor(x, 20), QColor(0, 0, 0)) << x;
}

TEST_F(BitmapView, UndoRestoresOnceAndThenIsDisabled) {
    ASSERT_TRUE(Open(MakeImage(200, 100, [](int row, int column) { return row == 50 && column > 20; })));
    const int before = InkCount(Image());
    Command(ID_INVERT);
    EXPECT_NE(InkCount(Image()), before);
    Command(ID_UNDO);
    EXPECT_EQ(InkCount(Image()), before);
    CCmdUI ui(ID_UNDO);
    view->OnCmdMsg(ID_UNDO, 0, &ui);
    EXPECT_FALSE(ui.m_bEnabled);
    Command(ID_UNDO);
    EXPECT_EQ(InkCount(Image()), before);
}

TEST_F(BitmapView, PensPaintOnlyWhereTheirStampFits) {
    ASSERT_TRUE(Open(Blank(200, 100)));
    frame->ShowLineWidthBar(FALSE);
    frame->m_lineWidthBar.m_comboBox.SetCurSel(3); // 9 pixels
    Command(ID_FREE_HAND_LINE);
    // A 9-pixel stamp centred on row 5 would reach up to row 1, still inside the image, yet it is
    // refused: the pen keeps farther from the edge than half its own width.
    Click(CPoint(50, 5));
    EXPECT_EQ(InkCount(Image()), 0) << "five pixels from the top";
    Click(CPoint(50, 40));
    EXPECT_EQ(InkCount(Image()), 81);
    // The background pen erases along its stroke.
    Command(ID_TOGGLE_BLACK_WHITE);
    EXPECT_EQ(view->GetToolMode(), CBMPView::kBackgroundHandReady);
    frame->m_lineWidthBar.m_comboBox.SetCurSel(2); // 6 pixels
    Drag(CPoint(30, 38), CPoint(70, 38));
    // The 9 x 9 dot covers rows 36 to 44 and columns 46 to 54, and both ends of the drag lie
    // outside it. One 6 x 6 stamp could clear at most 36 of its 81 pixels, so losing more shows
    // that the pen also erased between the ends.
    EXPECT_LT(InkCount(Image()), 81 - 6 * 6);
}

TEST_F(BitmapView, AStraightLineSnapsWithShiftAndARightClickEndsThePolyline) {
    ASSERT_TRUE(Open(Blank(200, 100)));
    frame->ShowLineWidthBar(FALSE);
    frame->m_lineWidthBar.m_comboBox.SetCurSel(0);
    Command(ID_STRAIGHT_LINE);
    Click(CPoint(20, 40));
    // Shift has to be down before both the move and the click that are to snap. The point lies 60
    // across and 5 down from the anchor, so its row 45 becomes 40.
    view->SendMessage(WM_KEYDOWN, VK_SHIFT);
    Mouse(QEvent::MouseMove, CPoint(80, 45), Qt::NoButton);
    Click(CPoint(80, 45));
    view->SendMessage(WM_KEYUP, VK_SHIFT);
    // Farther sideways than down: the segment lies on the anchor's row.
    for (int column = 20; column <= 80; ++column)
        EXPECT_TRUE(Image().IsBlack(40, column)) << column;
    EXPECT_EQ(InkCount(Image()), 61);
    EXPECT_EQ(view->GetToolMode(), CBMPView::kInkLine);
    Mouse(QEvent::MouseButtonPress, CPoint(90, 60), Qt::RightButton);
    EXPECT_EQ(view->GetToolMode(), CBMPView::kInkLineReady);
    // A new polyline starts at the next click.
    Click(CPoint(100, 20));
    Mouse(QEvent::MouseMove, CPoint(100, 30), Qt::NoButton);
    Click(CPoint(100, 30));
    // Columns 20 to 80 gave 61 pixels, and rows 20 to 30 add 11. Had the right click not ended the
    // first polyline, a segment from 80,40 to 100,20 would have added more.
    EXPECT_EQ(InkCount(Image()), 61 + 11);
}

TEST_F(BitmapView, ALineMarkDrawnTwiceRestoresTheWindow) {
    ASSERT_TRUE(Open(MakeImage(200, 100, [](int row, int) { return row % 7 == 0; })));
    frame->ShowLineWidthBar(FALSE);
    frame->m_lineWidthBar.m_comboBox.SetCurSel(3);
    Command(ID_STRAIGHT_LINE);
    Click(CPoint(30, 30));
    view->RedrawWindow();
    view->PaintIntoBuffer();
    const QImage before = view->BackBuffer().copy();
    Mouse(QEvent::MouseMove, CPoint(120, 70), Qt::NoButton);
    EXPECT_NE(view->BackBuffer(), before) << "the preview is shown";
    // Too near the top for the pen: the preview is erased and no new one is drawn.
    Mouse(QEvent::MouseMove, CPoint(150, 5), Qt::NoButton);
    // Comparing the whole buffer catches even one pixel left behind by the erased preview.
    EXPECT_EQ(view->BackBuffer(), before);
}

TEST_F(BitmapView, AShortCropSelectionWidensToFiftyPixelsAndKeepsABand) {
    ASSERT_TRUE(Open(MakeImage(300, 200, [](int, int) { return true; })));
    Command(ID_CROP);
    Drag(CPoint(100, 60), CPoint(110, 150));
    // The drag is only 10 wide, so the right edge moves from 110 to 150 while the left stays. The
    // height of 90 is above the minimum and is kept.
    EXPECT_EQ(view->GetSelection(), CRect(100, 60, 150, 150));
    Click(CPoint(120, 100));
    ASSERT_EQ(Image().GetWidth(), 50);
    ASSERT_EQ(Image().GetHeight(), 90);
    // Ink inside, a 4-pixel background band along each edge.
    EXPECT_FALSE(Image().IsBlack(3, 20));
    EXPECT_TRUE(Image().IsBlack(4, 20));
    EXPECT_FALSE(Image().IsBlack(45, 46));
    EXPECT_TRUE(Image().IsBlack(45, 45));
    EXPECT_EQ(view->GetToolMode(), CBMPView::kNone);
}

TEST_F(BitmapView, ACropSelectionTurnedByItsCornerCropsWithTheRotation) {
    ASSERT_TRUE(Open(MakeImage(300, 200, [](int row, int) { return row >= 95 && row < 105; })));
    Command(ID_CROP);
    Drag(CPoint(100, 50), CPoint(200, 150));
    ASSERT_EQ(view->GetToolMode(), CBMPView::kSelection);
    // From the top-right corner a quarter turn round the centre (150, 100).
    Mouse(QEvent::MouseMove, CPoint(200, 50), Qt::NoButton);
    ASSERT_EQ(view->GetToolMode(), CBMPView::kOnCorner);
    Mouse(QEvent::MouseButtonPress, CPoint(200, 50));
    Mouse(QEvent::MouseMove, CPoint(200, 150), Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, CPoint(200, 150));
    EXPECT_EQ(view->GetToolMode(), CBMPView::kSelection);
    Click(CPoint(150, 100));
    ASSERT_EQ(Image().GetWidth(), 100);
    ASSERT_EQ(Image().GetHeight(), 100);
    // The horizontal band now stands upright through the middle.
    EXPECT_TRUE(Image().IsBlack(20, 50));
    EXPECT_FALSE(Image().IsBlack(50, 20));
}

TEST_F(BitmapView, AZoomRectangleFitsTheWindowUnlessItIsTooThin) {
    ASSERT_TRUE(Open(Blank(600, 400)));
    Command(ID_ZOOM_IN);
    Drag(CPoint(100, 100), CPoint(105, 200)); // 5 x 100: one step at its end
    EXPECT_FLOAT_EQ(view->GetZoom(), 2.0f);
    Command(ID_ZOOM_ONE_TO_ONE);
    Command(ID_ZOOM_IN);
    RECT client;
    view->GetClientRect(&client);
    // The rectangle is a third of the client area each way, so fitting it to the window gives zoom
    // 3 without the test knowing the window's size.
    Drag(CPoint(10, 10), CPoint(10 + client.right / 3, 10 + client.bottom / 3));
    EXPECT_FLOAT_EQ(view->GetZoom(), 3.0f);
    EXPECT_TRUE(runner.Done());
}

TEST_F(BitmapView, AutoCropThenSaveWritesTheCentredInk) {
    const CMonoDib picture = MakeImage(300, 200, [](int row, int column) {
        return row >= 80 && row < 120 && column >= 100 && column < 180;
    });
    ASSERT_TRUE(Open(picture));
    Command(ID_AUTO_CROP);
    // The ink is 80 x 40, so the crop leaves 19 more pixels each way.
    ASSERT_EQ(Image().GetWidth(), 99);
    ASSERT_EQ(Image().GetHeight(), 59);
    Command(ID_FILE_SAVE);
    // The expected file is made by the same AutoCrop from the source picture. Whole files are
    // compared, colour table included, so the ink colour has to be set before writing.
    CMonoDib expected = *AutoCrop(picture);
    std::ostringstream bytes;
    expected.SetInkBlack();
    ASSERT_TRUE(expected.WriteBmp(bytes));
    std::ifstream saved(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), bytes.str());
}

TEST_F(BitmapView, TurnsMarginsSizeAndStrokeWidthCommands) {
    const CMonoDib picture =
        MakeImage(120, 100, [](int row, int column) { return row > 10 && row < 50 && column == 30 + row; });
    ASSERT_TRUE(Open(picture));
    const CMonoDib original = Image();
    const auto rotate = [&](int button) {
        runner.ExpectDialog(IDD_ROTATE, [button](ScriptedDialog& d) {
            d.Click(button);
            d.Click(IDOK);
        });
        Command(ID_ROTATE);
    };
    rotate(IDC_ROTATE_90);
    EXPECT_EQ(Image().GetWidth(), 100);
    // A quarter turn and three quarters make a full turn, so each pixel has to be back in its
    // place.
    rotate(IDC_ROTATE_270);
    ASSERT_EQ(Image().GetWidth(), 120);
    for (int row = 0; row < 100; ++row)
        for (int column = 0; column < 120; ++column)
            ASSERT_EQ(Image().IsBlack(row, column), original.IsBlack(row, column)) << row << "," << column;
    EXPECT_EQ(Image().GetColor(1), kColorWhite);

    runner.ExpectDialog(IDD_MARGINS, [](ScriptedDialog& d) {
        d.SetText(IDC_MARGIN_TOP, "10");
        d.SetText(IDC_MARGIN_LEFT, "10");
        d.Click(IDC_MARGINS_OK);
    });
    Command(ID_MARGINS);
    ASSERT_EQ(Image().GetWidth(), 130);
    ASSERT_EQ(Image().GetHeight(), 110);
    // The ink at row 20, column 50 moves down and right by the two margins of 10.
    EXPECT_TRUE(Image().IsBlack(10 + 20, 10 + 50));

    runner.ExpectDialog(IDD_IMAGE_SIZE, [](ScriptedDialog& d) {
        // The focus and the key press come before the text so that the dialog takes it as typed
        // and recomputes the linked height: half of 130 x 110 is 65 x 55.
        d.Focus(IDC_SIZE_WIDTH_PERCENT);
        d.Key('5');
        d.SetText(IDC_SIZE_WIDTH_PERCENT, "50");
        d.Click(IDOK);
    });
    Command(ID_IMAGE_SIZE);
    EXPECT_EQ(Image().GetWidth(), 65);
    EXPECT_EQ(Image().GetHeight(), 55);
    EXPECT_FLOAT_EQ(view->GetZoom(), 1.0f);

    const int ink = InkCount(Image());
    Command(ID_THICKEN);
    EXPECT_GT(InkCount(Image()), ink);
    Command(ID_THIN);
    Command(ID_THIN);
    // Two thinnings follow one thickening, so the ink may come back to the earlier count but not
    // exceed it.
    EXPECT_LT(InkCount(Image()), ink + 1);
    EXPECT_TRUE(runner.Done());
}

TEST_F(BitmapView, AMarginCutAskedNoKeepsTheImageAndTheEarlierUndo) {
    ASSERT_TRUE(Open(MakeImage(200, 100, [](int row, int) { return row == 50; })));
    Command(ID_INVERT); // the earlier undo step: back to the line
    runner
        .ExpectDialog(IDD_MARGINS,
                      [](ScriptedDialog& d) {
                          d.SetText(IDC_MARGIN_TOP, "-10");
                          d.Click(IDC_MARGINS_OK);
                      })
        .ExpectMessageBox("You are cropping the bitmap. Continue?", IDNO);
    Command(ID_MARGINS);
    EXPECT_EQ(Image().GetHeight(), 100);
    // A refused cut must leave the undo step alone as well as the image. If the command stored its
    // undo copy before asking, this would bring back the inverted image and not the line.
    Command(ID_UNDO);
    EXPECT_EQ(InkCount(Image()), 195) << "the undo step of the invert, line within the whitened border";
    EXPECT_TRUE(runner.Done());
}

TEST_F(BitmapView, PathParametersWriteTheFitFactorInTenths) {
    ASSERT_TRUE(Open(Blank(100, 100)));
    // The profile holds tenths as a whole number: 25 is shown as 2.5, and 4.7 goes back as 47.
    // Since 4.7 has no exact binary form, cutting the product off instead of rounding it could
    // write 46.
    WritePrivateProfileStringA("Path_Parameter", "m_FitCurve", "25", "CorvaEd.INI");
    WritePrivateProfileStringA("Path_Parameter", "m_bFit", "0", "CorvaEd.INI");
    runner.ExpectDialog(IDD_PATH_PARAMETERS, [](ScriptedDialog& d) {
        EXPECT_EQ(d.Text(IDC_FIT_FACTOR), "2.5");
        d.SetText(IDC_FIT_FACTOR, "4.7");
        d.Click(IDOK);
    });
    Command(ID_PATH_PARAMETERS);
    EXPECT_EQ(GetPrivateProfileIntA("Path_Parameter", "m_FitCurve", 0, "CorvaEd.INI"), 47u);
    EXPECT_TRUE(runner.Done());
}

// The view's picture over the image, with a little room beyond its frame.
QImage Shown(CBMPView& view) {
    return view.BackBuffer().copy(0, 0, view.GetDisplaySize().cx + 4, view.GetDisplaySize().cy + 4);
}

// A disc of radius 20 about row 40, column 40, and a one-pixel line in column 90 from row 21 to
// 59, so the pictures hold both a curve and a thin stroke.
CMonoDib Shapes() {
    return MakeImage(120, 80, [](int row, int column) {
        return (row - 40) * (row - 40) + (column - 40) * (column - 40) < 400 ||
               (row > 20 && row < 60 && column == 90);
    });
}

TEST_F(BitmapView, GoldenSelectionsAtTwoZoomsAndTheLinePreview) {
    const struct {
        const char* golden;
        int zoomSteps; // from 1
        bool line;
    } cases[] = {{"selection_zoom1", 0, false}, {"selection_zoom4", 3, false}, {"line_preview", 0, true}};
    for (const auto& c : cases) {
        ASSERT_TRUE(Open(Shapes()));
        if (c.zoomSteps) {
            Command(ID_ZOOM_IN);
            for (int step = 0; step < c.zoomSteps; ++step)
                Click(CPoint(10, 10));
        }
        const float zoom = view->GetZoom();
        if (c.line) {
            frame->ShowLineWidthBar(FALSE);
            frame->m_lineWidthBar.m_comboBox.SetCurSel(1);
            Command(ID_STRAIGHT_LINE);
            Click(CPoint(20, 70));
            // No second click follows, so the picture holds the line only as a preview.
            Mouse(QEvent::MouseMove, CPoint(100, 15), Qt::NoButton);
        } else {
            Command(ID_CROP);
            // The points are scaled so that both selections cover the same image pixels: at zoom 4
            // the drag runs from 60,40 to 340,280.
            Drag(CPoint(int(15 * zoom), int(10 * zoom)), CPoint(int(85 * zoom), int(70 * zoom)));
        }
        ExpectGoldenImage(Shown(*view), c.golden);
        Command(ID_ZOOM_ONE_TO_ONE);
    }
}

TEST_F(BitmapView, GoldenTracedOutlinesOverTheImage) {
    ASSERT_TRUE(Open(Shapes()));
    ASSERT_TRUE(view->OnNextStage());
    // Going to the next stage leaves the symbol view in front, so the bitmap frame is made active
    // again before its view gets the command.
    frame->MDIActivate(view->GetParentFrame());
    view->SendMessage(WM_COMMAND, ID_SHOW_TRACED_OUTLINES);
    ExpectGoldenImage(Shown(*view), "traced_outlines");
    EXPECT_TRUE(runner.Done());
}

TEST_F(BitmapView, TheLineWidthSurvivesATripToTheSymbolView) {
    ASSERT_TRUE(Open(Shapes()));
    frame->ShowLineWidthBar(FALSE);
    frame->m_lineWidthBar.m_comboBox.SetCurSel(2);
    Command(ID_LINE_WIDTH_READ);
    ASSERT_EQ(view->GetLineWidth(), 6);
    ASSERT_TRUE(view->OnNextStage());
    view->OnKillFocus(nullptr); // the symbol view has the keyboard now
    // The box changes while the view is without the focus. On return the view must keep its own 6
    // and not take the new choice. The focus handlers are called directly, so the test does not
    // depend on real focus changes offscreen.
    frame->m_lineWidthBar.m_comboBox.SetCurSel(0);
    ASSERT_TRUE(frame->RouteCommand(ID_PREVIOUS_STAGE));
    view->OnSetFocus(nullptr);
    EXPECT_EQ(view->GetLineWidth(), 6);
}

TEST_F(BitmapView, PrintingIntoAPdfFileHoldsTheImage) {
    ASSERT_TRUE(
        Open(MakeImage(300, 120, [](int row, int column) { return (row / 10 + column / 10) % 2 == 0; })));
    const std::filesystem::path pdf = folder / "printed.pdf";
    runner.ExpectPrint([&](corvane::ui::PrintRequest& request) {
        EXPECT_EQ(request.kind, corvane::ui::PrintRequest::Kind::Dialog);
        // The output goes to a file in place of a printer. Returning true lets the printing go on;
        // the preview below returns false to stand for a user who closes it.
        request.outputFile = pdf.string();
        return true;
    });
    Command(ID_FILE_PRINT);
    std::ifstream file(pdf, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);
    // An image object in the PDF shows that the page holds the picture and is not blank.
    EXPECT_NE(bytes.find("/Subtype /Image"), std::string::npos);
    // A preview the user closes prints nothing more.
    runner.ExpectPrint([](corvane::ui::PrintRequest& request) {
        EXPECT_EQ(request.kind, corvane::ui::PrintRequest::Kind::Preview);
        return false;
    });
    Command(ID_FILE_PRINT_PREVIEW);
    EXPECT_TRUE(runner.Done());
}

} // namespace
} // namespace corvane::testing
