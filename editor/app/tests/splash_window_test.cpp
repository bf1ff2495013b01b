// The splash window on its own timers: it grows for 29 ticks, reveals its strip in 33, waits 20 counts and
// goes, showing the main window maximised once; a key or a click closes it early; going twice is harmless.
#include "editor_fixture.h"
#include "frame/splash_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <map>

namespace corvane::testing {
namespace {

class SplashWindow : public EditorTest {
protected:
    // The flag is set before the fixture's own set-up runs, so that the splash is still there when
    // a test body begins.
    void SetUp() override {
        keepSplash = true;
        EditorTest::SetUp();
    }
    // Looks through the visible top-level widgets on each call and returns null once the window is
    // hidden or gone. A pointer kept across RunEvents may be stale, so ask again after events have
    // run.
    CSplashDlg* Splash() {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* splash = dynamic_cast<CSplashDlg*>(CWnd::FromWidget(widget));
                splash && widget->isVisible())
                return splash;
        return nullptr;
    }
};

// Counts the times a widget is shown.
class ShowCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show)
            ++shown;
        // False lets the event go on to the widget, so counting does not change how the window
        // behaves.
        return false;
    }
    int shown = 0;
};

TEST_F(SplashWindow, GrowsRevealsWaitsAndGoesShowingTheMainWindowOnce) {
    ShowCounter counter;
    // Installed before this test runs any events, so the show at the end of the growth cannot be
    // missed.
    frame->GetSafeWidget()->installEventFilter(&counter);
    CSplashDlg* splash = Splash();
    ASSERT_NE(splash, nullptr);
    EXPECT_FALSE(frame->IsWindowVisible()) << "the splash shows the main window, not the start";
    EXPECT_EQ(splash->GetBitmapSize(), CSize(386, 480));
    const CPoint at = splash->GetPosition();
    // Centred across the screen: on one 1920 pixels wide the left edge is at 960 - 193 = 767.
    EXPECT_EQ(at.x, GetSystemMetrics(SM_CXSCREEN) / 2 - 386 / 2);

    // The largest counter each mode reaches, and the mode the window was in when the main window showed.
    std::map<int, int> reached;
    int modeWhenShown = -1;
    RunEvents(15000, [&] {
        CSplashDlg* now = Splash();
        if (!now)
            return true;
        // The count starts again with each mode, so the maximum is kept under the mode's number; a
        // mode seen for the first time starts from 0.
        reached[now->GetMode()] = std::max(reached[now->GetMode()], int(now->GetCounter()));
        // Only the first sighting is stored: after it the mode is no longer negative.
        if (modeWhenShown < 0 && frame->IsWindowVisible())
            modeWhenShown = now->GetMode();
        return false;
    });
    EXPECT_EQ(Splash(), nullptr) << "gone after its wait";
    EXPECT_EQ(reached[1], 28) << "growth ticks before the switch (the 29th resets the count)";
    EXPECT_EQ(reached[2], 32) << "the strip is 326 pixels wide, revealed 10 a tick: the 33rd tick ends it";
    EXPECT_EQ(reached[3], 19);
    EXPECT_EQ(modeWhenShown, 2) << "the main window came with the end of the growth";
    EXPECT_TRUE(frame->IsWindowVisible());
    EXPECT_EQ(counter.shown, 1);
    frame->GetSafeWidget()->removeEventFilter(&counter);
}

TEST_F(SplashWindow, AKeySeenByTheMainFrameClosesItAndShowsTheMainWindow) {
    RunEvents(100);
    ASSERT_NE(Splash(), nullptr);
    EXPECT_EQ(Splash()->GetMode(), 1);
    // The splash is still growing and has not shown the main window yet, so the test shows it to
    // give it the focus.
    frame->ShowWindow(SW_SHOW);
    frame->SetFocus();
    RunEvents(50);
    // Without a focus widget the key goes to the frame itself; the assertion below makes sure that
    // either way it lands in the main window and not on the splash.
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : frame->GetSafeWidget();
    ASSERT_EQ(focus->window(), frame->GetSafeWidget());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QApplication::sendEvent(focus, &press);
    RunEvents(100);
    EXPECT_EQ(Splash(), nullptr);
    EXPECT_TRUE(frame->IsWindowVisible());
    RunEvents(1500);
    EXPECT_EQ(Splash(), nullptr) << "it never comes back";
}

TEST_F(SplashWindow, AKeyReleasedOnTheSplashClosesIt) {
    RunEvents(100);
    CSplashDlg* splash = Splash();
    ASSERT_NE(splash, nullptr);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    // The release goes to the picture inside the splash, with no press before it: the release
    // alone has to close the window.
    QApplication::sendEvent(splash->Picture()->GetSafeWidget(), &release);
    RunEvents(100);
    EXPECT_EQ(Splash(), nullptr);
    EXPECT_TRUE(frame->IsWindowVisible());
}

TEST_F(SplashWindow, AClickOnTheSplashClosesIt) {
    RunEvents(100);
    CSplashDlg* splash = Splash();
    ASSERT_NE(splash, nullptr);
    QWidget* picture = splash->Picture()->GetSafeWidget();
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(picture, &click);
    RunEvents(100);
    EXPECT_EQ(Splash(), nullptr);
    EXPECT_TRUE(frame->IsWindowVisible());
}

TEST_F(SplashWindow, DestroyingItTwiceIsHarmless) {
    app->DestroySplash();
    EXPECT_TRUE(frame->IsWindowVisible());
    // By now the first call has already removed the splash and shown the main window, so this one
    // finds nothing to destroy.
    app->DestroySplash();
    RunEvents(100);
    EXPECT_EQ(Splash(), nullptr);
}

TEST(SplashPictures, TheColourCountOfATableFollowsTheBitCountUnlessItIsGiven) {
    // Up to 8 bits the table has 2 to the power of the bit count, so 4 bits give 16; 24 bits give
    // none. A count in biClrUsed wins in both cases: 8 bits with 20 used give 20.
    const struct {
        WORD bits;
        DWORD used;
        int colors;
    } cases[] = {{1, 0, 2}, {4, 0, 16}, {8, 0, 256}, {8, 20, 20}, {24, 0, 0}, {24, 5, 5}};
    for (const auto& c : cases) {
        BITMAPINFOHEADER header{};
        header.biBitCount = c.bits;
        header.biClrUsed = c.used;
        EXPECT_EQ(DibColorCount(header), c.colors) << c.bits << ' ' << c.used;
    }
}

} // namespace
} // namespace corvane::testing
