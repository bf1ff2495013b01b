// The driver's states, return codes and error codes against a scripted source manager, and a whole scan
// through SANE's "test" backend. Whether the manager can be loaded is one answer per process; each test
// case runs in a process of its own.
#include "corvane/devices/twain_source_manager.h"
#include "corvane/scanner/twain_driver.h"
#include "corvane/testing/private_sane.h"
#include "scripted_source_manager.h"

#include <QCoreApplication>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace {

using corvane::testing::ScriptedSourceManager;

// A driver that keeps what reaches its virtual operations.
class RecordingDriver : public CTwainDriver {
public:
    // Width and height follow the four-byte size field at the start of the DIB header. They are
    // read before the base class frees the block, and the lock is released first.
    void OnImage(HGLOBAL image) override {
        uint32_t size[2] = {};
        std::memcpy(size, static_cast<const BYTE*>(GlobalLock(image)) + 4, sizeof size);
        images.push_back({int(size[0]), int(size[1])});
        GlobalUnlock(image);
        CTwainDriver::OnImage(image);
    }
    void OnError(int code) override { errors.push_back(code); }

    std::vector<std::pair<int, int>> images; // width, height
    std::vector<int> errors;
};

// The scripted manager answers from its event queue and does not look at the message, so one fixed
// message serves all its tests.
MSG SourceMessage() {
    return MSG{nullptr, corvane::twain::kSourceEventMessage, 0, 0};
}

// Each call of the protocol and its return codes: the state the driver is in afterwards.
struct Transition {
    const char* what;
    int from; // reached by successful calls first
    TW_UINT16 argument, message;
    // Scripted for the one call named by `argument` and `message`; other calls made on the way
    // succeed.
    TW_UINT16 code;
    std::function<BOOL(CTwainDriver&)> run;
    int expected;
};

// Climbs by the driver's own operations, so the scripted manager sees the same calls as in a real
// session. Usable for 1, 3, 4 and 5: state 2 has no branch and would fail the last check. A failed
// ASSERT leaves only this helper, not the test that called it.
void Reach(CTwainDriver& driver, int state) {
    if (state >= 3)
        ASSERT_TRUE(driver.OpenSourceManager(nullptr));
    if (state >= 4)
        ASSERT_TRUE(driver.OpenDefaultSource());
    if (state >= 5)
        ASSERT_TRUE(driver.EnableSource(nullptr));
    ASSERT_EQ(driver.GetState(), state);
}

// Runs one call per row on a fresh driver. A refused call must leave the state where it was, with
// one difference for opening the manager from state 1: the library has been loaded by then, so the
// driver is left in 2.
TEST(TwainDriver, EachCallLeadsToItsStateByItsReturnCode) {
    const auto open = [](CTwainDriver& d) { return d.OpenSourceManager(nullptr); };
    const auto openSource = [](CTwainDriver& d) { return d.OpenDefaultSource(); };
    const auto enable = [](CTwainDriver& d) { return d.EnableSource(nullptr); };
    const auto disable = [](CTwainDriver& d) { return d.DisableSource(); };
    const auto closeSource = [](CTwainDriver& d) { return d.CloseSource(); };
    const auto close = [](CTwainDriver& d) { return d.CloseSourceManager(nullptr); };
    const Transition table[] = {
        {"open manager", 1, DAT_PARENT, MSG_OPENDSM, TWRC_SUCCESS, open, 3},
        {"open manager refused", 1, DAT_PARENT, MSG_OPENDSM, TWRC_FAILURE, open, 2},
        {"open source", 3, DAT_IDENTITY, MSG_OPENDS, TWRC_SUCCESS, openSource, 4},
        {"open source refused", 3, DAT_IDENTITY, MSG_OPENDS, TWRC_FAILURE, openSource, 3},
        {"open source cancelled", 3, DAT_IDENTITY, MSG_OPENDS, TWRC_CANCEL, openSource, 3},
        {"enable", 4, DAT_USERINTERFACE, MSG_ENABLEDS, TWRC_SUCCESS, enable, 5},
        {"enable refused", 4, DAT_USERINTERFACE, MSG_ENABLEDS, TWRC_FAILURE, enable, 4},
        {"disable", 5, DAT_USERINTERFACE, MSG_DISABLEDS, TWRC_SUCCESS, disable, 4},
        {"disable refused", 5, DAT_USERINTERFACE, MSG_DISABLEDS, TWRC_FAILURE, disable, 5},
        {"close source", 4, DAT_IDENTITY, MSG_CLOSEDS, TWRC_SUCCESS, closeSource, 3},
        {"close source refused", 4, DAT_IDENTITY, MSG_CLOSEDS, TWRC_FAILURE, closeSource, 4},
        {"close source while enabled", 5, DAT_IDENTITY, MSG_CLOSEDS, TWRC_SUCCESS, closeSource, 3},
        {"close manager", 3, DAT_PARENT, MSG_CLOSEDSM, TWRC_SUCCESS, close, 2},
        {"close manager refused", 3, DAT_PARENT, MSG_CLOSEDSM, TWRC_FAILURE, close, 3},
    };
    for (const Transition& t : table) {
        SCOPED_TRACE(t.what);
        // Declared before the driver, so it outlives it and still answers the calls of the
        // driver's destructor. The scripted refusal has been used up by then, and a source or
        // manager left open by a refused close is closed after all.
        ScriptedSourceManager manager;
        RecordingDriver driver;
        Reach(driver, t.from);
        manager.Answer(t.argument, t.message, t.code);
        // Closing an enabled source takes two calls, MSG_DISABLEDS and MSG_CLOSEDS; only the
        // second is scripted, and its code is the one left behind.
        EXPECT_EQ(t.run(driver), t.code == TWRC_SUCCESS);
        EXPECT_EQ(driver.GetState(), t.expected);
        EXPECT_EQ(driver.GetLastReturnCode(), t.code);
    }
}

// Refuses each of the three steps in turn. The state to return to is the one PrepareToAcquire was
// called in, so a driver that began in 1 must also have unloaded the library.
TEST(TwainDriver, PreparingFailsWithItsErrorCodeAndGoesBackToWhereItStarted) {
    const struct {
        TW_UINT16 argument, message;
        int error;
    } failures[] = {
        {DAT_PARENT, MSG_OPENDSM, 0},
        {DAT_IDENTITY, MSG_OPENDS, 1},
        {DAT_USERINTERFACE, MSG_ENABLEDS, 2},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.error);
        ScriptedSourceManager manager;
        RecordingDriver driver;
        manager.Answer(failure.argument, failure.message, TWRC_FAILURE);
        EXPECT_FALSE(driver.PrepareToAcquire(nullptr));
        // Exactly one error is reported, although stepping down makes further calls.
        EXPECT_EQ(driver.errors, std::vector<int>{failure.error});
        EXPECT_EQ(driver.GetState(), 1);
        EXPECT_EQ(manager.loads, 1);
        // Even when opening the manager is refused the library was loaded, so it has to be given
        // back once.
        EXPECT_EQ(manager.frees, 1);
    }
    // From an open manager it goes back to the open manager.
    ScriptedSourceManager manager;
    RecordingDriver driver;
    // Starting in 3, the failed enabling happens in state 4: the source opened on the way is
    // closed, while the manager stays open.
    Reach(driver, 3);
    manager.Answer(DAT_USERINTERFACE, MSG_ENABLEDS, TWRC_FAILURE);
    EXPECT_FALSE(driver.PrepareToAcquire(nullptr));
    EXPECT_EQ(driver.errors, std::vector<int>{2});
    EXPECT_EQ(driver.GetState(), 3);
}

TEST(TwainDriver, ManagerThatCannotBeLoadedStaysUnavailable) {
    ScriptedSourceManager manager;
    manager.loadable = false;
    RecordingDriver driver;
    EXPECT_FALSE(driver.IsAvailable());
    // Loading would work from here on. The count of 0 below shows that the second question did not
    // try, since a successful load would have been counted.
    manager.loadable = true;
    EXPECT_FALSE(driver.IsAvailable()); // the first answer is kept
    EXPECT_EQ(manager.loads, 0);
    // PrepareToAcquire loads without asking for the kept answer, so loading has to be refused
    // again for it to fail with code 0.
    manager.loadable = false;
    EXPECT_FALSE(driver.PrepareToAcquire(nullptr));
    EXPECT_EQ(driver.errors, std::vector<int>{0});
    EXPECT_EQ(driver.GetState(), 1);
}

// The answer to IsAvailable outlives the library. After unloading it comes from the kept value,
// which the unchanged load count shows, and only opening the manager loads a second time.
TEST(TwainDriver, AfterUnloadingItStaysAvailableAndLoadsAgain) {
    ScriptedSourceManager manager;
    RecordingDriver driver;
    EXPECT_TRUE(driver.IsAvailable());
    EXPECT_EQ(driver.GetState(), 2);
    EXPECT_TRUE(driver.UnloadSourceManager());
    EXPECT_EQ(driver.GetState(), 1);
    EXPECT_EQ(manager.frees, 1);
    EXPECT_TRUE(driver.IsAvailable());
    EXPECT_EQ(manager.loads, 1);
    EXPECT_TRUE(driver.OpenSourceManager(nullptr));
    EXPECT_EQ(manager.loads, 2);
    EXPECT_EQ(driver.GetState(), 3);
}

// One MSG_XFERREADY covers both images: the first leaves one pending, which returns the driver to
// state 6 and makes the loop ask again; the second leaves none and ends in state 5.
TEST(TwainDriver, PendingImagesArriveInTurnFromOneEvent) {
    ScriptedSourceManager manager;
    RecordingDriver driver;
    ASSERT_TRUE(driver.PrepareToAcquire(nullptr));
    manager.QueueEvent(MSG_XFERREADY);
    manager.QueueImage(11, 1);
    manager.QueueImage(22, 0);
    MSG msg = SourceMessage();
    EXPECT_TRUE(driver.ProcessEvent(&msg));
    // The height is 1 for both, as the scripted images have a single row.
    EXPECT_EQ(driver.images, (std::vector<std::pair<int, int>>{{11, 1}, {22, 1}}));
    EXPECT_EQ(driver.GetState(), 5);
    EXPECT_EQ(manager.CountOf(DAT_IMAGENATIVEXFER, MSG_GET), 2);
    EXPECT_EQ(manager.CountOf(DAT_PENDINGXFERS, MSG_ENDXFER), 2);
}

TEST(TwainDriver, TransfersWithoutAnImageEndTheTransfer) {
    ScriptedSourceManager manager;
    RecordingDriver driver;
    ASSERT_TRUE(driver.PrepareToAcquire(nullptr));
    // Cancelled: state 7, then the transfer ends as usual.
    manager.QueueEvent(MSG_XFERREADY);
    // The cancelled transfer uses this image up without delivering it, and its count of 0 lets
    // MSG_ENDXFER lead back to state 5.
    manager.QueueImage(5, 0);
    manager.Answer(DAT_IMAGENATIVEXFER, MSG_GET, TWRC_CANCEL);
    MSG msg = SourceMessage();
    driver.ProcessEvent(&msg);
    EXPECT_TRUE(driver.images.empty());
    EXPECT_EQ(driver.GetState(), 5);
    EXPECT_EQ(manager.CountOf(DAT_PENDINGXFERS, MSG_ENDXFER), 1);
    // Failed outright: the source still waits in state 6; the pending images are given up once.
    manager.QueueEvent(MSG_XFERREADY);
    manager.Answer(DAT_IMAGENATIVEXFER, MSG_GET, TWRC_FAILURE);
    driver.ProcessEvent(&msg);
    EXPECT_TRUE(driver.images.empty());
    EXPECT_EQ(driver.GetState(), 5);
    // One request from the cancelled round and one from this one: the failed transfer was not
    // asked for again.
    EXPECT_EQ(manager.CountOf(DAT_IMAGENATIVEXFER, MSG_GET), 2);
    EXPECT_EQ(manager.CountOf(DAT_PENDINGXFERS, MSG_RESET), 1);
}

// A message is kept from the frame only if the source claims it and also has something to tell the
// application. The three cases that must pass it on are no enabled source, a message that is not
// the source's, and a claimed one that carries MSG_NULL.
TEST(TwainDriver, OnlyAnAnswerOfTheSourceKeepsAMessageFromTheFrame) {
    ScriptedSourceManager manager;
    RecordingDriver driver;
    MSG msg = SourceMessage();
    EXPECT_FALSE(driver.ProcessEvent(&msg)); // nothing enabled yet: not even offered
    EXPECT_EQ(manager.CountOf(DAT_EVENT, MSG_PROCESSEVENT), 0);
    ASSERT_TRUE(driver.PrepareToAcquire(nullptr));
    EXPECT_FALSE(driver.ProcessEvent(&msg)); // not the source's
    manager.QueueEvent(MSG_NULL);            // the source's, but nothing for the application
    EXPECT_FALSE(driver.ProcessEvent(&msg));
    EXPECT_EQ(driver.GetState(), 5);
}

// The request closes source, manager and library in one go, from inside ProcessEvent. The answer
// is still TRUE because the source's return code was judged before the closing calls replaced it.
TEST(TwainDriver, CloseRequestEndsTheWholeSession) {
    ScriptedSourceManager manager;
    RecordingDriver driver;
    ASSERT_TRUE(driver.PrepareToAcquire(nullptr));
    manager.QueueEvent(MSG_CLOSEDSREQ);
    MSG msg = SourceMessage();
    EXPECT_TRUE(driver.ProcessEvent(&msg));
    EXPECT_EQ(driver.GetState(), 1);
    EXPECT_EQ(manager.CountOf(DAT_USERINTERFACE, MSG_DISABLEDS), 1);
    // Closing the source is tried twice, by OnCloseDsReq and again by CloseSourceManager, but the
    // second finds state 3 and sends nothing.
    EXPECT_EQ(manager.CountOf(DAT_IDENTITY, MSG_CLOSEDS), 1);
    EXPECT_EQ(manager.CountOf(DAT_PARENT, MSG_CLOSEDSM), 1);
    EXPECT_EQ(manager.frees, 1);
}

TEST(TwainDriver, SelectingAsksForTheDefaultThenTheUsersChoiceAndUnloads) {
    ScriptedSourceManager manager;
    RecordingDriver driver;
    EXPECT_TRUE(driver.SelectSource(nullptr));
    EXPECT_EQ(driver.GetState(), 1);
    // Open the manager, get the default, let the user select, close the manager. Loading and
    // unloading are not calls to the entry point. ASSERT stops the test before the indexes below
    // could run past the end.
    ASSERT_EQ(manager.calls.size(), 4u);
    EXPECT_EQ(manager.calls[1].message, MSG_GETDEFAULT);
    EXPECT_EQ(manager.calls[2].message, MSG_USERSELECT);
    manager.Answer(DAT_IDENTITY, MSG_USERSELECT, TWRC_CANCEL);
    EXPECT_FALSE(driver.SelectSource(nullptr));
    EXPECT_EQ(driver.GetState(), 1);
    EXPECT_TRUE(driver.errors.empty()) << "a cancelled choice is no error";
    // No source to choose from.
    manager.Answer(DAT_IDENTITY, MSG_USERSELECT, TWRC_FAILURE);
    EXPECT_FALSE(driver.SelectSource(nullptr));
    // An error is reported for a failure but not for the cancelled choice before it; the list is
    // never cleared, so the next failure adds a second 0.
    EXPECT_EQ(driver.errors, std::vector<int>{0});
    EXPECT_EQ(driver.GetState(), 1);
    // Here the selection is not reached: the manager refuses to open, and the library is unloaded
    // again.
    manager.Answer(DAT_PARENT, MSG_OPENDSM, TWRC_FAILURE);
    EXPECT_FALSE(driver.SelectSource(nullptr));
    EXPECT_EQ(driver.errors, (std::vector<int>{0, 0}));
    EXPECT_EQ(driver.GetState(), 1);
}

// The driver is destroyed in state 5 without any closing call from the test, so the calls counted
// below come from its destructor. The manager lives on outside the inner block to be asked
// afterwards.
TEST(TwainDriver, DestroyingTheDriverClosesTheSession) {
    ScriptedSourceManager manager;
    {
        RecordingDriver driver;
        ASSERT_TRUE(driver.PrepareToAcquire(nullptr));
    }
    EXPECT_EQ(manager.CountOf(DAT_USERINTERFACE, MSG_DISABLEDS), 1);
    EXPECT_EQ(manager.CountOf(DAT_PARENT, MSG_CLOSEDSM), 1);
    EXPECT_EQ(manager.frees, 1);
}

// The application's window, which offers what the source posts to it to the driver.
class OwnerWindow : public CWnd {
public:
    explicit OwnerWindow(CTwainDriver& driver) : m_driver(driver) {}
    // Rebuilds the thread message from its parts, as ProcessEvent expects one. A message the
    // source took ends here with 0; others get the usual handling of the window.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        MSG msg{GetSafeWidget(), message, wParam, lParam};
        if (m_driver.ProcessEvent(&msg))
            return 0;
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    CTwainDriver& m_driver;
};

// No scripted manager is created here, so the driver goes through the regular loader to SANE's
// test device. The test presses the buttons of the source's window by sending their commands, and
// the images and the close request come back as messages to the owner window.
TEST(TwainDriver, ScansThroughSane) {
    corvane::testing::PrivateSane sane({"test-picture=Solid black"});
    RecordingDriver driver;
    OwnerWindow owner(driver);
    ASSERT_TRUE(owner.Create(nullptr, "Editor", 0, RECT{0, 0, 100, 100}, nullptr, 0));
    ASSERT_TRUE(driver.IsAvailable());
    ASSERT_TRUE(driver.PrepareToAcquire(&owner));
    CWnd* source = CWnd::FindWindow(corvane::twain::kSourceWindowClass, nullptr);
    ASSERT_NE(source, nullptr);
    source->SendMessage(WM_COMMAND, corvane::twain::kScanButtonId);
    // The answers arrive through the event loop, which has to be run by hand. The limit of 50
    // rounds makes a source that stays silent fail the check below instead of hanging the test.
    for (int i = 0; i < 50 && driver.images.empty(); ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(driver.images, (std::vector<std::pair<int, int>>{{944, 1181}}));
    // After the scan the source stays enabled with its window open, ready for another one.
    EXPECT_EQ(driver.GetState(), 5);
    source->SendMessage(WM_COMMAND, corvane::twain::kCloseButtonId);
    // The close request also arrives as an event; handling it takes the driver down to state 1,
    // after which the source's window must be gone.
    for (int i = 0; i < 50 && driver.GetState() != 1; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(driver.GetState(), 1);
    EXPECT_EQ(CWnd::FindWindow(corvane::twain::kSourceWindowClass, nullptr), nullptr);
}

} // namespace
