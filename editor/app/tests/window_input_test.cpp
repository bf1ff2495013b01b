// The editor driven as the window system delivers input: mouse and keys go to the main window at window
// coordinates, so that Qt routes them through grabs, modal dialogs and shortcuts as it does on a display,
// and what the user sees is checked: the image tools, help mode, the frame's shortcuts, keys after Back and
// the pixels left after a repaint.
#include "bitmap_stage/bmp_doc.h"
#include "bitmap_stage/bmp_view.h"
#include "corvane/outline/zarn_font.h"
#include "corvane/testing/display_keys.h"
#include "corvane/testing/scripted_dialog.h"
#include "corvane/testing/scripted_runner.h"
#include "corvane/ui/control_bars.h"
#include "corvane/ui/dc.h"
#include "corvane/ui/dialog.h"
#include "corvane/ui/help.h"
#include "corvane/ui/stock_icons.h"
#include "editor_fixture.h"
#include "frame/resource_ids.h"
#include "frame/splash_window.h"
#include "symbol_stage/zarn_sym_edit_view.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace corvane::testing {
namespace {

// Test points are given in a view's client coordinates and turned into main window coordinates
// before an event is sent, so a test at zoom 1:1 with no scrolling can use the same numbers for
// pointer positions and image pixels. Dialogs are answered by `runner`, which has to be told of a
// dialog before the input that opens it, because the dialog runs inside that call.
class WindowInput : public EditorTest {
protected:
    // The base fixture makes the application and its frame, so it runs first. A failed ASSERT here
    // ends the test before its body, while TearDown still runs.
    void SetUp() override {
        EditorTest::SetUp();
        frame->ShowWindow(SW_SHOWMAXIMIZED);
        frame->GetSafeWidget()->activateWindow();
        // The window handle exists only once the widget has a native window, so this wait has to
        // follow the showing of the frame.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window()));
        // A display hands the focus over when it gets round to it, later under load.
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
    }
    void TearDown() override {
        // The pointer's buttons as the test helpers remember them are left up for the next test.
        QTest::mouseRelease(Window(), Qt::LeftButton, {}, QPoint(1, 1));
        // The base goes last, since the release above still needs the main window.
        EditorTest::TearDown();
    }
    // The native window behind the frame's widget. Events sent to it pass through Qt's own choice
    // of receiver, unlike events sent straight to a view's widget, and it is null before the frame
    // is first shown.
    QWindow* Window() const { return frame->GetSafeWidget()->windowHandle(); }
    // A point of a view's client area in the main window's coordinates.
    QPoint InWindow(CWnd* view, CPoint at) const {
        // The paint widget must be a descendant of the frame's widget for mapTo to work. The point
        // is not checked against the view's size, so one outside the view lands on whatever the
        // frame has there.
        return view->GetPaintWidget()->mapTo(frame->GetSafeWidget(), QPoint(at.x, at.y));
    }
    void Move(CWnd* view, CPoint at) { QTest::mouseMove(Window(), InWindow(view, at)); }
    void Press(CWnd* view, CPoint at) { QTest::mousePress(Window(), Qt::LeftButton, {}, InWindow(view, at)); }
    void Release(CWnd* view, CPoint at) {
        QTest::mouseRelease(Window(), Qt::LeftButton, {}, InWindow(view, at));
    }
    // The pointer brought over `at` and clicked there, as a hand on the mouse does.
    void Click(CWnd* view, CPoint at) {
        Move(view, at);
        Press(view, at);
        Release(view, at);
    }
    // A disc, a contour of curves with handles at each junction, in the symbol view of a large frame; null
    // when the stage could not be reached.
    CZarnSymEditView* DiscInTheSymbolStage() {
        // The callback gets the row first. The comparison is strict, so row 100 has ink in columns
        // 41 to 159: at column 41 the square is 59 * 59 = 3481, below 3600, while column 40 gives
        // 3600 and stays white.
        CBMPView* bitmapView = OpenBitmap(MakeImage(200, 200, [](int row, int column) {
            return (row - 100) * (row - 100) + (column - 100) * (column - 100) < 60 * 60;
        }));
        // Null covers both failures, the file that did not open in a bitmap view and the stage
        // change that was refused.
        if (!bitmapView || !bitmapView->OnNextStage())
            return nullptr;
        // Resizing changes where the symbol lies in the view, so events run here before a caller
        // asks for view positions.
        frame->MoveWindow(0, 0, 1600, 900);
        RunEvents(100);
        return app->GetSymbolView();
    }
    // A drag in steps from `from` to `to`.
    void Drag(CWnd* view, CPoint from, CPoint to) {
        // The pointer is brought to the start before the button goes down, so that a tool which
        // looks at what lies under the pointer has seen it there.
        Move(view, from);
        Press(view, from);
        // Multiplying before dividing keeps the integer steps even and ends exactly on `to`. From
        // (100, 60) to (180, 150) the pointer passes (120, 82), (140, 105), (160, 127) and (180,
        // 150).
        for (int step = 1; step <= 4; ++step)
            Move(view, CPoint(from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4));
        Release(view, to);
    }
    // The window is a parameter so that a test can type into a dialog as well as into the main
    // window. Nothing is returned, so the caller checks the effect of the key.
    void Key(QWindow* window, Qt::Key key, Qt::KeyboardModifiers held = Qt::NoModifier) {
        QTest::keyClick(window, key, held);
    }

    // Goes the way of File > Open: the image is written to a file, the file dialog is scripted to
    // choose it, and the command is routed through the frame. The result is null when the active
    // view is not a bitmap view, and callers check for that before using it.
    CBMPView* OpenBitmap(const CMonoDib& image) {
        // This must come before the command, which asks for the file while it runs.
        runner.ExpectFile(Picture("picture.bmp", image).string());
        frame->RouteCommand(ID_FILE_OPEN);
        auto* view = dynamic_cast<CBMPView*>(frame->GetActiveFrame()->GetActiveView());
        QCoreApplication::processEvents();
        return view;
    }
    static CMonoDib Blank(int width, int height) {
        return MakeImage(width, height, [](int, int) { return false; });
    }
    // Two filled squares side by side: a symbol of two contours of straight paths.
    static CMonoDib Squares() {
        // Ink fills rows 30 to 69 in columns 20 to 59 and 120 to 159, which is 3200 pixels. The
        // rows from 70 down are blank, and the undo tests draw their stroke there, at row 85, so
        // that it is sure to add ink.
        return MakeImage(200, 100, [](int row, int column) {
            return row >= 30 && row < 70 &&
                   ((column >= 20 && column < 60) || (column >= 120 && column < 160));
        });
    }
    // The ASSERT leaves only this helper, not the test that called it: a refused command is
    // reported and the test goes on.
    void Command(UINT id) { ASSERT_TRUE(frame->RouteCommand(id)) << id; }
    // The status bar's screen pane once the pointer is over `at`: the frame is wide enough for every pane.
    std::string ScreenPaneAt(CWnd* view, CPoint at) {
        Move(view, at);
        return Pane(ID_INDICATOR_SCREEN);
    }
    // The text is read as it stands, with no events run here. Checks that a pane is right at once
    // depend on this, because a pending update run first would hide a late one.
    std::string Pane(UINT indicator) {
        CStatusBar* bar = frame->GetStatusBar();
        return bar->GetPaneText(bar->CommandToIndex(indicator));
    }
    // Needs an open image, as the pointer is dereferenced unchecked. Tests call this afresh after
    // each command instead of keeping the reference, since a command such as Crop or Undo may put
    // another bitmap in place.
    const CMonoDib& Image() { return *app->GetCurrentBitmap(); }
    // What the view shows once the paints pending are done.
    static QImage Shown(CWnd* view) {
        // Pending paints and updates are run before the picture is taken. The fixed format lets
        // two pictures be compared pixel by pixel without a difference in alpha or depth getting
        // in the way.
        QCoreApplication::processEvents();
        return view->GetPaintWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // A blank image open in the bitmap view with a crop selection dragged from `from` to `to`.
    CBMPView* SelectOnBlank(CPoint from, CPoint to) {
        CBMPView* view = OpenBitmap(Blank(300, 200));
        if (!view)
            return nullptr;
        // The crop tool must be chosen first, as the drag goes to whichever tool is active.
        Command(ID_CROP);
        Drag(view, from, to);
        return view;
    }

    // GoogleTest builds a new fixture object for each test, so no scripted answer is carried into
    // the next one.
    ScriptedRunner runner;
};

// Zoom, freehand line and crop are tried one after another on the same image, so each step starts
// from what the one before left.
TEST_F(WindowInput, TheBitmapToolsWorkWithTheMouse) {
    CBMPView* view = OpenBitmap(Blank(300, 200));
    ASSERT_NE(view, nullptr);

    frame->MoveWindow(0, 0, 1600, 900);
    Command(ID_ZOOM_IN);
    EXPECT_EQ(ScreenPaneAt(view, CPoint(30, 20)), "screen: 30,20 (x,y)");
    EXPECT_EQ(ScreenPaneAt(view, CPoint(40, 30)), "screen: 40,30 (x,y)") << "the panes follow the pointer";
    Click(view, CPoint(40, 30));
    EXPECT_FLOAT_EQ(view->GetZoom(), 2.0f) << "a click of the zoom tool zooms in";
    // Back at 1:1, the view points used below are image pixels again. At zoom 2 the stroke and the
    // selection would come out at half these numbers.
    Command(ID_ZOOM_ONE_TO_ONE);

    Command(ID_FREE_HAND_LINE);
    Drag(view, CPoint(40, 40), CPoint(200, 40));
    // IsBlack takes the row first: (40, 120) is the point x = 120, y = 40, halfway along the
    // stroke. Row 100 lies well away from it and must stay white.
    EXPECT_TRUE(Image().IsBlack(40, 40));
    EXPECT_TRUE(Image().IsBlack(40, 120)) << "the stroke runs along the drag";
    EXPECT_TRUE(Image().IsBlack(40, 200));
    EXPECT_FALSE(Image().IsBlack(100, 120));

    Command(ID_CROP);
    Drag(view, CPoint(100, 60), CPoint(180, 150));
    // The point lies between 100 and 180 across and between 60 and 150 down, so it is inside the
    // selection. The crop then leaves 180 - 100 = 80 columns and 150 - 60 = 90 rows.
    Click(view, CPoint(120, 100));
    EXPECT_EQ(Image().GetWidth(), 80) << "a click inside the selection crops to it";
    EXPECT_EQ(Image().GetHeight(), 90);
    EXPECT_TRUE(runner.Done());
}

// The zoom changes here without any pointer movement afterwards, so a pane refreshed only by mouse
// moves would still show the old value.
TEST_F(WindowInput, ThePanesAreRightAtOnceAfterAZoomByClickAndAfterBack) {
    CBMPView* bitmapView = OpenBitmap(Squares());
    ASSERT_NE(bitmapView, nullptr);
    frame->MoveWindow(0, 0, 1600, 900);
    Command(ID_ZOOM_IN);
    Move(bitmapView, CPoint(40, 30));
    // The starting value is asserted so that the check after the click proves a change.
    ASSERT_EQ(Pane(ID_INDICATOR_ZOOM), "zoom: 1.00");
    Click(bitmapView, CPoint(40, 30));
    ASSERT_FLOAT_EQ(bitmapView->GetZoom(), 2.0f);
    EXPECT_EQ(Pane(ID_INDICATOR_ZOOM), "zoom: 2.00") << "before the pointer moves on";
    EXPECT_EQ(Pane(ID_INDICATOR_SCREEN), "screen: 40,30 (x,y)");
    Command(ID_ZOOM_ONE_TO_ONE);

    ASSERT_TRUE(bitmapView->OnNextStage());
    QCoreApplication::processEvents();
    CZarnSymEditView* symbolView = app->GetSymbolView();
    ASSERT_NE(symbolView, nullptr);
    // With a start position of 0, rfind can match only at the beginning of the text, so the result
    // is 0 exactly when the pane starts with this prefix and npos otherwise. The coordinates after
    // it are left open.
    EXPECT_EQ(Pane(ID_INDICATOR_WORLD).rfind("ttf: ", 0), 0u) << "after Next: " << Pane(ID_INDICATOR_WORLD);
    Move(symbolView, CPoint(50, 40));
    ASSERT_EQ(Pane(ID_INDICATOR_WORLD).rfind("ttf: ", 0), 0u) << Pane(ID_INDICATOR_WORLD);
    symbolView->SendMessage(WM_COMMAND, ID_ZOOM_IN);
    Click(symbolView, CPoint(50, 40));
    ASSERT_NE(symbolView->GetZoom(), 1.0f);
    // The size of a zoom step in the symbol stage is not assumed. The expected text is built from
    // the zoom the view reports, which was just asserted to differ from 1.
    char zoomShown[32];
    std::snprintf(zoomShown, sizeof zoomShown, "zoom: %.2f", double(symbolView->GetZoom()));
    EXPECT_EQ(Pane(ID_INDICATOR_ZOOM), zoomShown) << "in the symbol stage, before the pointer moves on";
    Key(Window(), Qt::Key_B, Qt::ControlModifier);
    QCoreApplication::processEvents();
    ASSERT_EQ(frame->GetActiveFrame()->GetActiveView(), bitmapView) << "Back";
    EXPECT_EQ(Pane(ID_INDICATOR_WORLD).rfind("bmp: ", 0), 0u) << Pane(ID_INDICATOR_WORLD);
    // This is the zoom the bitmap view was left at before Next. The symbol view was zoomed since,
    // so a pane not refreshed by Back would show that other value.
    EXPECT_EQ(Pane(ID_INDICATOR_ZOOM), "zoom: 1.00");
    EXPECT_TRUE(runner.Done());
}

// The panes are right at once after Zoom 1:1 in both stages and after an image of a new size (Margins, Undo).
TEST_F(WindowInput, ThePanesAreRightAtOnceAfterZoomOneToOneAndANewImageSize) {
    CBMPView* bitmapView = OpenBitmap(Squares());
    ASSERT_NE(bitmapView, nullptr);
    frame->MoveWindow(0, 0, 1600, 900);
    Move(bitmapView, CPoint(40, 30));
    Command(ID_ZOOM_IN);
    Click(bitmapView, CPoint(40, 30));
    ASSERT_EQ(Pane(ID_INDICATOR_ZOOM), "zoom: 2.00");
    ASSERT_TRUE(PressKey(Qt::Key_1, Qt::ControlModifier));
    EXPECT_EQ(Pane(ID_INDICATOR_ZOOM), "zoom: 1.00") << "Ctrl+1 in the bitmap stage";

    // Only the top and left margins are filled in. The 200 by 100 image grows to 200 + 20 = 220
    // wide and 100 + 10 = 110 high, and Undo has to bring both numbers back.
    runner.ExpectDialog(IDD_MARGINS, [](ScriptedDialog& d) {
        d.SetText(IDC_MARGIN_TOP, "10");
        d.SetText(IDC_MARGIN_LEFT, "20");
        d.Click(IDC_MARGINS_OK);
    });
    Command(ID_MARGINS);
    ASSERT_EQ(Image().GetWidth(), 220);
    EXPECT_EQ(Pane(ID_INDICATOR_IMAGE), "Image: 220 w, 110 h") << "after Margins";
    Command(ID_UNDO);
    EXPECT_EQ(Pane(ID_INDICATOR_IMAGE), "Image: 200 w, 100 h") << "after Undo";

    ASSERT_TRUE(bitmapView->OnNextStage());
    QCoreApplication::processEvents();
    CZarnSymEditView* symbolView = app->GetSymbolView();
    ASSERT_NE(symbolView, nullptr);
    Move(symbolView, CPoint(50, 40));
    symbolView->SendMessage(WM_COMMAND, ID_ZOOM_IN);
    Click(symbolView, CPoint(50, 40));
    // Unless the click really zoomed, the check after Ctrl+1 would pass without the key doing
    // anything.
    ASSERT_NE(Pane(ID_INDICATOR_ZOOM), "zoom: 1.00");
    ASSERT_TRUE(PressKey(Qt::Key_1, Qt::ControlModifier));
    EXPECT_EQ(Pane(ID_INDICATOR_ZOOM), "zoom: 1.00") << "Ctrl+1 in the symbol stage";
    EXPECT_TRUE(runner.Done());
}

// Window > Cascade and the tiles give the only bitmap window the whole area, and a tiled window follows the
// frame's size.
TEST_F(WindowInput, ArrangedWindowsFillTheAreaAndFollowTheFrame) {
    CBMPView* view = OpenBitmap(Squares());
    ASSERT_NE(view, nullptr);
    frame->MoveWindow(0, 0, 1000, 700);
    RunEvents(100);
    QMdiArea* area = frame->GetMdiArea();
    QWidget* child = frame->GetActiveFrame()->GetSafeWidget();
    // Measured anew at each call, because the area's size changes when the frame is resized
    // further down.
    const auto whole = [area] { return QRect(QPoint(0, 0), area->viewport()->size()); };
    for (UINT arrangement : {ID_CASCADE, ID_TILE_HORIZONTAL, ID_TILE_VERTICAL}) {
        view->SendMessage(WM_COMMAND, arrangement);
        RunEvents(50);
        EXPECT_EQ(child->geometry(), whole()) << "the only window after command " << arrangement;
    }
    // The child's title stands without square brackets here, as the window is arranged and no
    // longer maximised. A maximised one shows them, as the test of the first bitmap window checks.
    EXPECT_EQ(frame->GetSafeWidget()->windowTitle().toStdString(), "DMK Editor - picture- Bitmap View");
    const QSize before = area->viewport()->size();
    frame->MoveWindow(0, 0, 1300, 850);
    // The wait ends as soon as the area has a new size. The ASSERT after it keeps the geometry
    // check from passing merely because nothing was resized.
    RunEvents(2000, [&] { return area->viewport()->size() != before; });
    ASSERT_NE(area->viewport()->size(), before);
    EXPECT_EQ(child->geometry(), whole()) << "the tiled window follows the frame";
    EXPECT_TRUE(runner.Done());
}

TEST_F(WindowInput, AnImageOfMorePixelsThanADrawingCallTakesShowsItsInk) {
    // Over 2^28 pixels, 33 MB at one bit each, with a square of ink near its top left corner.
    CMonoDib large = CMonoDib::Blank(Blank(8, 8), 16400, 16400);
    // Ink covers rows and columns 20 to 59, which puts pixel 40 inside the square and pixel 70
    // outside it.
    for (int row = 20; row < 60; ++row)
        for (int column = 20; column < 60; ++column)
            large.SetInk(row, column);
    CBMPView* view = OpenBitmap(large);
    // The view was given the image through a file, so the test's own large copy is not needed
    // while the view paints.
    large.Clear();
    ASSERT_NE(view, nullptr);
    ASSERT_FLOAT_EQ(view->GetZoom(), 1.0f);
    QImage shown = Shown(view);
    EXPECT_EQ(shown.pixelColor(40, 40), QColor(Qt::black)) << "at 1:1";
    EXPECT_EQ(shown.pixelColor(70, 40), QColor(Qt::white));
    Command(ID_ZOOM_OUT);
    Click(view, CPoint(40, 40));
    ASSERT_FLOAT_EQ(view->GetZoom(), 0.5f);
    // The pixel checks below hold only for an unscrolled view. At half size the square covers view
    // pixels 10 to 29, so 20 is ink, while 35 stands for image pixel 70 and is white.
    ASSERT_EQ(view->GetScrollPosition(), CPoint(0, 0));
    shown = Shown(view);
    EXPECT_EQ(shown.pixelColor(20, 20), QColor(Qt::black)) << "at half size";
    EXPECT_EQ(shown.pixelColor(35, 20), QColor(Qt::white));
    EXPECT_TRUE(runner.Done());
}

// The selection spans columns 100 to 179 and its right edge is dragged left. The narrowest
// selection allowed is 50 pixels, so a narrower one is widened to end in column 149.
TEST_F(WindowInput, AnEdgeDraggedTooNearShowsTheFrameItWillBeWidenedTo) {
    CBMPView* view = SelectOnBlank(CPoint(100, 60), CPoint(180, 150));
    ASSERT_NE(view, nullptr);
    // The marks in the last column of a selection 50 pixels wide from the left edge: where a narrower one
    // ends.
    const auto marksAtSmallestWidth = [view] {
        // Rows 70 to 139 keep clear of the selection's top and bottom edges at 60 and 150, so a
        // mark counted here belongs to an upright line.
        const QImage shown = Shown(view);
        int marks = 0;
        for (int row = 70; row < 140; ++row)
            marks += shown.pixelColor(149, row) != QColor(Qt::white) ? 1 : 0;
        return marks;
    };
    // With the edge still in column 179 nothing is drawn in column 149, so marks found later come
    // from the drag.
    ASSERT_EQ(marksAtSmallestWidth(), 0);
    Move(view, CPoint(179, 100));
    Press(view, CPoint(179, 100));
    Move(view, CPoint(150, 100));
    Move(view, CPoint(120, 100));
    EXPECT_GT(marksAtSmallestWidth(), 0) << "the warning frame while the selection is 20 pixels wide";
    Move(view, CPoint(170, 100));
    EXPECT_EQ(marksAtSmallestWidth(), 0) << "no frame once the selection is wide enough again";
    // The edge is let go while the selection is too narrow, at 120 - 100 = 20 pixels, which is the
    // case where it is widened.
    Move(view, CPoint(120, 100));
    Release(view, CPoint(120, 100));
    EXPECT_GT(marksAtSmallestWidth(), 0) << "the selection's edge where the frame was, the frame itself gone";
    EXPECT_TRUE(runner.Done());
}

TEST_F(WindowInput, AJunctionDraggedInTheSymbolStageMoves) {
    CBMPView* bitmapView = OpenBitmap(Squares());
    // The && keeps a null view from being used when the image did not open.
    ASSERT_TRUE(bitmapView && bitmapView->OnNextStage());
    CZarnSymEditView* view = app->GetSymbolView();
    ASSERT_NE(view, nullptr);
    frame->MoveWindow(0, 0, 1600, 900);
    QCoreApplication::processEvents();
    view->SendMessage(WM_COMMAND, ID_EDIT_PATH);
    EXPECT_EQ(ScreenPaneAt(view, CPoint(30, 20)), "screen: 30,20 (x,y)");
    EXPECT_EQ(ScreenPaneAt(view, CPoint(40, 30)), "screen: 40,30 (x,y)") << "the panes follow the pointer";
    // The junction is held in symbol coordinates, so its place in the view is worked out after the
    // resize, when zoom and scrolling are settled.
    const CPoint corner = view->SymbolToView(app->GetCurrentSymbol()->GetContour(0)->GetSegment(0)->P3);
    const CPoint to(corner.x + 8, corner.y + 4);
    Drag(view, corner, to);
    // The contour is looked up again instead of being kept from before the drag. Exact equality
    // also means that the way from view to symbol coordinates and back loses no pixel.
    EXPECT_EQ(view->SymbolToView(app->GetCurrentSymbol()->GetContour(0)->GetSegment(0)->P3), to);
    EXPECT_TRUE(runner.Done());
}

TEST_F(WindowInput, JunctionHandlesGoWhenThePointerLeavesThem) {
    CZarnSymEditView* view = DiscInTheSymbolStage();
    ASSERT_NE(view, nullptr);
    // Without the control points the path tool shows a junction's handles while the pointer is over it.
    view->SendMessage(WM_COMMAND, ID_HIDE_CONTROLS);
    view->SendMessage(WM_COMMAND, ID_EDIT_PATH);
    const QImage before = Shown(view);
    const CZarnContour& contour = *app->GetCurrentSymbol()->GetContour(0);
    // The loop below goes up to segment 2, so three segments are needed.
    ASSERT_GE(contour.GetSegmentCount(), 3);
    const CPoint empty(5, 5);
    // The order visits a new junction, the same one twice running and then an earlier one again,
    // so that drawing and removing must also pair up on a second visit.
    for (SHORT segment : {0, 2, 2, 0}) {
        const CPoint junction = view->SymbolToView(contour.GetSegment(segment)->P3);
        Move(view, junction);
        EXPECT_NE(Shown(view), before) << "the handles of junction " << segment << " under the pointer";
        Move(view, empty);
    }
    EXPECT_EQ(Shown(view), before) << "no handle stays drawn";
    EXPECT_TRUE(runner.Done());
}

// The first bitmap window opens maximised under the menu bar, with no title bar strip above its view, and
// shows the application's icon, the About box's, where the menu bar holds its controls.
TEST_F(WindowInput, TheFirstBitmapWindowFillsTheAreaAndShowsTheApplicationsIcon) {
    CBMPView* view = OpenBitmap(Squares());
    ASSERT_NE(view, nullptr);
    RunEvents(100);
    auto* child = qobject_cast<QMdiSubWindow*>(frame->GetActiveFrame()->GetSafeWidget());
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->isMaximized());
    EXPECT_EQ(frame->GetSafeWidget()->windowTitle().toStdString(), "DMK Editor - [picture- Bitmap View]");
    // The view's top left corner in the area's coordinates. Up to two pixels are allowed for a
    // border; a title bar would push the view much further down.
    const QPoint viewTop = view->GetSafeWidget()->mapTo(frame->GetMdiArea()->viewport(), QPoint(0, 0));
    EXPECT_LE(viewTop.y(), 2) << "a strip above the view";
    const QImage application = corvane::ui::FindIcon(IDR_MAINFRAME).pixmap(16, 16).toImage();
    // Two null images compare equal, so without this check a missing icon would pass the
    // comparison below.
    ASSERT_FALSE(application.isNull()) << "the application has an icon";
    EXPECT_EQ(child->windowIcon().pixmap(16, 16).toImage(), application) << "the child's icon";
    runner.ExpectDialog(IDD_ABOUTBOX, [](ScriptedDialog& d) {
        EXPECT_EQ(d.IconId(IDC_ABOUT_ICON), IDR_MAINFRAME);
        d.Click(IDOK);
    });
    Command(ID_APP_ABOUT);
    EXPECT_TRUE(runner.Done());
}

// The File menu's "Recent File" is greyed while there is none; a long path is shortened in its menu entry.
TEST_F(WindowInput, TheRecentFilesStandGreyedWhenNoneAndShowLongPathsShortened) {
    auto* bar = frame->GetSafeWidget()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    // Clicks the File menu open, then notes the text and enabled state of each visible entry that
    // is not a separator. The menu is used twice, before and after a file is opened.
    const auto fileMenuEntries = [this] {
        auto* menuBar = frame->GetSafeWidget()->findChild<QMenuBar*>();
        QAction* file = menuBar->actions().front();
        QTest::mouseClick(Window(), Qt::LeftButton, {},
                          menuBar->mapTo(frame->GetSafeWidget(), menuBar->actionGeometry(file).center()));
        std::vector<std::pair<std::string, bool>> entries;
        for (QAction* action : file->menu()->actions())
            if (action->isVisible() && !action->isSeparator())
                entries.emplace_back(action->text().toStdString(), action->isEnabled());
        // An open popup takes the mouse and the keys, so it is closed before the test sends more
        // input.
        file->menu()->close();
        return entries;
    };
    const auto entries = fileMenuEntries();
    const auto recent = std::find_if(entries.begin(), entries.end(),
                                     [](const auto& entry) { return entry.first == "Recent File"; });
    ASSERT_NE(recent, entries.end());
    EXPECT_FALSE(recent->second) << "greyed while there is none";

    const std::filesystem::path deep = folder / "signatures scanned in the spring" / "second office";
    std::filesystem::create_directories(deep);
    const std::string path = (deep / "anna & bob.bmp").string();
    // The ampersand in the file name is deliberate input: in a menu text a single one marks the
    // shortcut letter, so it must be doubled to be shown.
    WriteImage(Squares(), path);
    runner.ExpectFile(path);
    frame->RouteCommand(ID_FILE_OPEN);
    QCoreApplication::processEvents();
    const auto opened = fileMenuEntries();
    const auto first = std::find_if(opened.begin(), opened.end(),
                                    [](const auto& entry) { return entry.first.rfind("&1 ", 0) == 0; });
    ASSERT_NE(first, opened.end());
    // The entry keeps its number as the shortcut, the last folder and the file name. The folders
    // before them are shortened to "~/...".
    EXPECT_EQ(first->first, "&1 ~/.../second office/anna && bob.bmp");
    EXPECT_TRUE(runner.Done());
}

// A junction's handles are taken off the screen when a path tool's key takes over from it.
TEST_F(WindowInput, APathToolsKeyLeavesNoHandleOfTheSelectedJunction) {
    CZarnSymEditView* view = DiscInTheSymbolStage();
    ASSERT_NE(view, nullptr);
    // Paints the view into a white image of its own, with OnPrepareDC before OnDraw so that the
    // drawing is scaled and scrolled as in the window. Anything left over on the screen from
    // earlier drawing is absent here and shows up as a difference.
    const auto fresh = [view](QSize size) {
        QImage painted(size, QImage::Format_RGB32);
        painted.fill(Qt::white);
        CDC dc(&painted);
        view->OnPrepareDC(&dc);
        view->OnDraw(&dc);
        return painted;
    };
    for (Qt::Key key : {Qt::Key_T, Qt::Key_D, Qt::Key_S}) {
        view->SendMessage(WM_COMMAND, ID_HIDE_CONTROLS);
        view->SendMessage(WM_COMMAND, ID_EDIT_PATH);
        const CPoint junction = view->SymbolToView(app->GetCurrentSymbol()->GetContour(0)->GetSegment(1)->P3);
        Click(view, junction);
        // If the click had missed the junction, no handles would have been drawn and the
        // comparison after the key would prove nothing.
        ASSERT_EQ(view->GetToolState(), kToolJunctionSelected) << key;
        ASSERT_TRUE(PressKey(key));
        const QImage now = Shown(view);
        EXPECT_EQ(now, fresh(now.size())) << "handles left on the screen after key " << key;
        // Pairs with the same command at the start of the pass.
        view->SendMessage(WM_COMMAND, ID_HIDE_CONTROLS);
    }
    EXPECT_TRUE(runner.Done());
}

TEST_F(WindowInput, AfterF1TheMenuOpensByClick) {
    CBMPView* view = OpenBitmap(Blank(300, 200));
    ASSERT_NE(view, nullptr);
    // The list of requests outlives a single test, so it is emptied before the count of one is
    // checked.
    corvane::ui::ClearHelpRequests();
    Key(Window(), Qt::Key_F1);
    EXPECT_EQ(corvane::ui::HelpRequests().size(), 1u);
    auto* bar = frame->GetSafeWidget()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QAction* file = bar->actions().front();
    const QPoint at = bar->mapTo(frame->GetSafeWidget(), bar->actionGeometry(file).center());
    // A help mode that still held the mouse after F1 would take this click, and no menu would
    // open.
    QTest::mouseClick(Window(), Qt::LeftButton, {}, at);
    EXPECT_EQ(QApplication::activePopupWidget(), file->menu()) << "the click reached the menu bar";
    // Closed even when the expectation above failed, so that a stray popup does not take input
    // later.
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    EXPECT_TRUE(runner.Done());
}

TEST_F(WindowInput, TheFramesShortcutsDoNothingInAModalDialog) {
    // A single dialog is scripted. The keys are typed while it is open, and the main window's
    // Ctrl+N that opens it shows that the shortcut does work outside a dialog.
    runner.ExpectDialog(IDD_NEW_BITMAP, [this](ScriptedDialog& d) {
        QWindow* dialog = d.Dialog().GetSafeWidget()->windowHandle();
        // Open and Acquire would run nested, each asking for a file or a scanner of its own.
        Key(dialog, Qt::Key_O, Qt::ControlModifier);
        Key(dialog, Qt::Key_A, Qt::ControlModifier);
        Key(dialog, Qt::Key_N, Qt::ControlModifier);
        // Cancel ends the dialog's own event loop, and only then does the key press that opened it
        // return.
        d.Click(IDCANCEL);
    });
    Key(Window(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(runner.Done());
}

TEST_F(WindowInput, AfterBackTheKeysReachTheBitmapView) {
    CBMPView* bitmapView = OpenBitmap(Squares());
    ASSERT_TRUE(bitmapView && bitmapView->OnNextStage());
    QCoreApplication::processEvents();
    ASSERT_NE(app->GetSymbolView(), nullptr);
    Key(Window(), Qt::Key_B, Qt::ControlModifier);
    QCoreApplication::processEvents();
    ASSERT_EQ(frame->GetActiveFrame()->GetActiveView(), bitmapView) << "Back";
    const int before = InkCount(Image());
    Command(ID_FREE_HAND_LINE);
    Drag(bitmapView, CPoint(40, 85), CPoint(180, 85));
    // The stroke must have added ink; otherwise an undo that did nothing would also give the old
    // count.
    ASSERT_GT(InkCount(Image()), before);
    Key(Window(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(InkCount(Image()), before) << "Ctrl+Z undid the stroke";
    EXPECT_TRUE(runner.Done());
}

TEST_F(WindowInput, AfterADialogAndAMenuLeftWithEscapeTheKeysStillReachTheView) {
    CBMPView* view = OpenBitmap(Squares());
    ASSERT_NE(view, nullptr);
    const int before = InkCount(Image());
    Command(ID_FREE_HAND_LINE);
    Drag(view, CPoint(40, 85), CPoint(180, 85));
    ASSERT_GT(InkCount(Image()), before);
    // Cancelling leaves the parameters alone, and the stroke stays the last thing to undo.
    runner.ExpectDialog(IDD_PATH_PARAMETERS, [](ScriptedDialog& d) { d.Click(IDCANCEL); });
    ASSERT_TRUE(PressKey(Qt::Key_F)) << "F: Path Parameters";
    auto* bar = frame->GetSafeWidget()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    // The second menu of the bar is Edit.
    QAction* edit = bar->actions()[1];
    QTest::mouseClick(Window(), Qt::LeftButton, {},
                      bar->mapTo(frame->GetSafeWidget(), bar->actionGeometry(edit).center()));
    ASSERT_EQ(QApplication::activePopupWidget(), edit->menu()) << "the click opened the Edit menu";
    PressKey(Qt::Key_Escape);
    ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(PressKey(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_EQ(InkCount(Image()), before) << "Ctrl+Z undid the stroke";
    // The bar's state is noted first and only the change is checked, so the test does not depend
    // on whether the bar starts out shown.
    const bool editingBar = frame->m_lineWidthBar.IsWindowVisible();
    EXPECT_TRUE(PressKey(Qt::Key_A));
    EXPECT_NE(frame->m_lineWidthBar.IsWindowVisible(), editingBar) << "A showed or hid the editing toolbar";
    EXPECT_TRUE(runner.Done());
}

TEST_F(WindowInput, AfterNextTheKeysAndBarsAreTheSymbolStages) {
    CBMPView* bitmapView = OpenBitmap(Squares());
    ASSERT_NE(bitmapView, nullptr);
    ASSERT_TRUE(frame->m_bitmapStageBar.IsWindowVisible());
    Key(Window(), Qt::Key_N);
    // Waits until the frame sends its keys to the symbol view, or until a second has passed, in
    // which case the checks below report the failure.
    RunEvents(1000, [this] { return frame->GetKeyTarget() == kKeyTargetSymbolView; });
    CZarnSymEditView* view = app->GetSymbolView();
    ASSERT_NE(view, nullptr) << "N is Next";
    EXPECT_EQ(QApplication::focusWidget(), view->GetSafeWidget()) << "the symbol view has the keys";
    EXPECT_FALSE(frame->m_bitmapStageBar.IsWindowVisible()) << "the bitmap stage's bar went with its stage";
    const BOOL fill = view->IsFillShown();
    // The same letter opens Path Parameters in the bitmap stage. No dialog is scripted here, so F
    // has to go to the stage now in front.
    Key(Window(), Qt::Key_F);
    EXPECT_NE(view->IsFillShown(), fill) << "F is the symbol view's Fill";
    EXPECT_TRUE(runner.Done());
}

TEST_F(WindowInput, KeysWithAltAreTheMenusNotTheViews) {
    CBMPView* bitmapView = OpenBitmap(Squares());
    ASSERT_NE(bitmapView, nullptr);
    Key(Window(), Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(app->GetSymbolView(), nullptr) << "Alt+N is not the bitmap view's N (Next)";
    ASSERT_TRUE(bitmapView->OnNextStage());
    QCoreApplication::processEvents();
    CZarnSymEditView* view = app->GetSymbolView();
    ASSERT_NE(view, nullptr);
    Key(Window(), Qt::Key_B, Qt::AltModifier);
    EXPECT_TRUE(view->IsBitmapShown()) << "Alt+B is not the symbol view's B (Show BMP)";
    const BOOL fill = view->IsFillShown();
    // Alt+F comes last among the keys because it opens a menu, which would take whatever is typed
    // after it.
    Key(Window(), Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(view->IsFillShown(), fill) << "Alt+F is not the symbol view's F (Fill)";
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr) << "Alt+F opens the File menu";
    EXPECT_EQ(popup->title(), "&File");
    popup->close();
    EXPECT_TRUE(runner.Done());
}

TEST_F(WindowInput, AfterRotateAndUndoTheViewShowsWhatAFreshPaintShows) {
    // The band in rows 81 to 119 runs across the full width. A quarter turn changes both its
    // direction and the image's proportions, so leftovers of the old picture would be easy to see.
    CBMPView* view = OpenBitmap(MakeImage(300, 200, [](int row, int) { return row > 80 && row < 120; }));
    ASSERT_NE(view, nullptr);
    const auto fresh = [view](QSize size) {
        QImage painted(size, QImage::Format_RGB32);
        painted.fill(Qt::white);
        CDC dc(&painted);
        view->OnPrepareDC(&dc);
        view->OnDraw(&dc);
        return painted;
    };
    runner.ExpectDialog(IDD_ROTATE, [](ScriptedDialog& d) {
        d.Click(IDC_ROTATE_90);
        d.Click(IDOK);
    });
    Command(ID_ROTATE);
    // The fresh picture is made in the size of the shown one, since images of different sizes
    // never compare equal.
    QImage now = Shown(view);
    EXPECT_EQ(now, fresh(now.size())) << "after Rotate";
    Command(ID_UNDO);
    now = Shown(view);
    EXPECT_EQ(now, fresh(now.size())) << "after Undo";
    EXPECT_TRUE(runner.Done());
}

TEST_F(WindowInput, TheRotationCentreMarkGoesWithTheButton) {
    CBMPView* view = SelectOnBlank(CPoint(100, 50), CPoint(200, 150));
    ASSERT_NE(view, nullptr);
    // The selection from (100, 50) to (200, 150) has its centre at (150, 100), and this pixel lies
    // five to the left of it, on the arm of the cross.
    const auto centreCross = [view] { return Shown(view).pixelColor(145, 100); };
    Move(view, CPoint(200, 50));
    // The mark belongs to the state in which the pointer is on a corner, so the test first makes
    // sure that the top right one was hit.
    ASSERT_EQ(view->GetToolMode(), CBMPView::kOnCorner);
    EXPECT_EQ(centreCross(), QColor(Qt::red)) << "the mark of the centre the selection turns round";
    Press(view, CPoint(200, 50));
    // From the top right corner to the bottom right one is a quarter turn about the centre. The
    // selection is square and the image blank, so the centre must be white afterwards.
    Move(view, CPoint(200, 150));
    Release(view, CPoint(200, 150));
    EXPECT_EQ(centreCross(), QColor(Qt::white));
    EXPECT_TRUE(runner.Done());
}

TEST_F(WindowInput, ClosingTheProgressWindowGivesTheMainWindowBackItsKeys) {
    ASSERT_EQ(QApplication::activeWindow(), frame->GetSafeWidget());
    frame->OpenVectorizeProgress();
    QCoreApplication::processEvents();
    frame->CloseVectorizeProgress();
    // The result of the wait is not used, as the expectation after it makes the same test and
    // reports a failure.
    QTest::qWaitFor([&] { return QApplication::activeWindow() == frame->GetSafeWidget(); }, 2000);
    EXPECT_EQ(QApplication::activeWindow(), frame->GetSafeWidget());
}

// The start-up splash stays in front only until a dialog waits for the user: the dialog shows in front of
// it, on the screen itself (the splash goes on growing beneath it).
class StartUpSplash : public EditorTest {
protected:
    void SetUp() override {
        // Set before the base runs, so that its set-up finds the flag already there.
        keepSplash = true;
        EditorTest::SetUp();
    }
};

TEST_F(StartUpSplash, ADialogThatWaitsForTheUserShowsInFrontOfIt) {
    QWidget* splash = nullptr;
    CPoint grownFrom;
    // The splash is found among the application's top-level widgets. The cast gives null for
    // windows of other kinds, and hidden ones are passed over.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = dynamic_cast<CSplashDlg*>(CWnd::FromWidget(widget)); found && widget->isVisible()) {
            splash = widget;
            // The position is taken now because the splash goes on growing; the dialog is placed
            // by it later.
            grownFrom = found->GetPosition();
        }
    ASSERT_NE(splash, nullptr);
    ScriptedRunner runner;
    // The callback captures this test's variables by reference, which works because it runs inside
    // the File > New command below, while they still exist.
    runner.ExpectDialog(IDD_NEW_BITMAP, [&](ScriptedDialog& d) {
        // Where the start-up check's dialog stands: in the middle of the screen, as the splash.
        QWidget* dialog = d.Dialog().GetSafeWidget();
        dialog->move(grownFrom.x + 20, grownFrom.y + 20);
        // 600 ms leave room for about twenty ticks, so the splash keeps changing while the dialog
        // is open and has its chances to come back to the front.
        d.Wait(600); // the splash grows on, a tick every 30 ms
        EXPECT_FALSE(splash->windowFlags() & Qt::WindowStaysOnTopHint) << "the splash is still topmost";
        EXPECT_TRUE(AwaitKeys(dialog->windowHandle())) << "the dialog has the keys";
        // The part of the screen both windows cover. Were it empty, the comparison below would say
        // nothing about which one is in front.
        const QRect overlap = dialog->frameGeometry() & splash->frameGeometry();
        EXPECT_FALSE(overlap.isEmpty());
        // Reading back what the screen shows with its windows stacked is tried on X11 only;
        // elsewhere the window flag, the keys and the overlap are what is checked.
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            const QImage screen =
                dialog->screen()
                    ->grabWindow(0, overlap.x(), overlap.y(), overlap.width(), overlap.height())
                    .toImage()
                    .convertToFormat(QImage::Format_RGB32);
            // The same area in the dialog's own coordinates. The dialog is drawn by itself there,
            // so the two pictures agree only where nothing lies over it on the screen.
            const QRect inDialog(dialog->mapFromGlobal(overlap.topLeft()), overlap.size());
            EXPECT_EQ(screen, dialog->grab(inDialog).toImage().convertToFormat(QImage::Format_RGB32))
                << "the screen shows the splash over the dialog";
        }
        d.Click(IDCANCEL);
    });
    frame->RouteCommand(ID_FILE_NEW);
    EXPECT_TRUE(runner.Done());
}

} // namespace
} // namespace corvane::testing
