// Scanning from the main frame through SANE's "test" backend: the source's window, the scanned image's
// hand-off into a temporary bitmap document, the file commands refused while the window is open, and the
// scanning message when SANE cannot be loaded. Whether the manager can be loaded is one answer per
// process; each test case runs in a process of its own.
#include "bitmap_stage/bmp_doc.h"
#include "corvane/base/module.h"
#include "corvane/devices/twain_source_manager.h"
#include "corvane/testing/private_sane.h"
#include "corvane/testing/scripted_runner.h"
#include "corvane/ui/cmd_target.h"
#include "corvane/ui/device_wait_pump.h"
#include "editor_fixture.h"
#include "frame/resource_ids.h"

#include <QTimer>

namespace corvane::testing {
namespace {

constexpr const char* kTwainError = "A TWAIN error occurred.";

class Scanner : public EditorTest {
protected:
    // Acquire, then Scan in the source's window; the image's document, once it has opened.
    CBMPDoc* AcquireAndScan() {
        frame->RouteCommand(ID_ACQUIRE);
        CWnd* source = CMainFrame::FindScannerWindow();
        if (!source)
            return nullptr;
        // A document open before goes unmodified (a modified one would ask to be saved); the scan's, a
        // temporary document, comes modified, whatever memory it takes (the old one's, often).
        CBMPDoc* before = app->GetBitmapDocument();
        EXPECT_TRUE(!before || !before->IsModified());
        source->SendMessage(WM_COMMAND, twain::kScanButtonId);
        const auto scanned = [this] {
            CBMPDoc* now = app->GetBitmapDocument();
            return now && now->IsModified() ? now : nullptr;
        };
        RunEvents(5000, [&] { return scanned() != nullptr; });
        return scanned();
    }
    int ScannerChecked() {
        CCmdUI ui(ID_SCANNER);
        frame->OnCmdMsg(ID_SCANNER, 0, &ui);
        return ui.m_nCheck;
    }
};

TEST_F(Scanner, AScanOpensAsATemporaryModifiedDocumentOutsideTheRecentList) {
    const struct {
        const char* picture;
        bool allInk;
    } cases[] = {{"Solid black", true}, {"Solid white", false}};
    for (const auto& c : cases) {
        PrivateSane sane({std::string("test-picture=") + c.picture});
        CBMPDoc* document = AcquireAndScan();
        ASSERT_NE(document, nullptr) << c.picture;
        EXPECT_EQ(ScannerChecked(), 1);
        EXPECT_TRUE(document->IsTemporary());
        EXPECT_TRUE(document->IsModified());
        EXPECT_EQ(app->m_pRecentFileList->GetCount(), 0);
        const CMonoDib& image = *app->GetCurrentBitmap();
        ASSERT_EQ(image.GetWidth(), 944);
        ASSERT_EQ(image.GetHeight(), 1181);
        // The view whitens the image's outer border (three pixels left and top, two right and bottom).
        EXPECT_EQ(InkCount(image), c.allInk ? 939 * 1176 : 0) << c.picture;
        // Close in the source's window ends the whole session.
        CMainFrame::FindScannerWindow()->SendMessage(WM_COMMAND, twain::kCloseButtonId);
        RunEvents(2000, [&] { return frame->GetState() == 1; });
        EXPECT_EQ(frame->GetState(), 1);
        EXPECT_EQ(ScannerChecked(), 0);
        document->SetModifiedFlag(FALSE); // the next scan replaces it without asking to save it
    }
}

TEST_F(Scanner, AGridKeepsItsRowOrderAfterTheHandOff) {
    PrivateSane sane({"test-picture=Grid"});
    ASSERT_NE(AcquireAndScan(), nullptr);
    const CMonoDib& image = *app->GetCurrentBitmap();
    // A white square at the top left, 118 pixels high, a black one below it and one beside it; black
    // squares reach down to the view's whitened border.
    EXPECT_EQ(image.GetHeight(), 1181);
    EXPECT_FALSE(image.IsBlack(5, 5));
    EXPECT_FALSE(image.IsBlack(118, 5));
    EXPECT_TRUE(image.IsBlack(119, 5));
    EXPECT_TRUE(image.IsBlack(5, 119));
    EXPECT_TRUE(image.IsBlack(1178, 5));
}

TEST_F(Scanner, WhileTheSourceIsOpenAcquireAndFileCommandsAskToCloseIt) {
    PrivateSane sane;
    ScriptedRunner runner;
    frame->RouteCommand(ID_ACQUIRE);
    ASSERT_EQ(frame->GetState(), 5);
    // Cancel keeps scanning; the file command still ends there.
    runner.ExpectMessageBox("Please close your scanner...", IDCANCEL);
    frame->RouteCommand(ID_FILE_OPEN);
    EXPECT_EQ(frame->GetState(), 5);
    runner.ExpectMessageBox("Please close your scanner...", IDOK);
    frame->RouteCommand(ID_ACQUIRE);
    EXPECT_EQ(frame->GetState(), 1);
    EXPECT_EQ(CMainFrame::FindScannerWindow(), nullptr);
    EXPECT_TRUE(frame->IsAvailable()) << "the answer stays once the manager was unloaded";
    // The next Acquire loads it again.
    frame->RouteCommand(ID_ACQUIRE);
    EXPECT_EQ(frame->GetState(), 5);
    EXPECT_TRUE(runner.Done());
}

TEST_F(Scanner, SelectSourceWithoutAScannerShowsTheScanningMessage) {
    PrivateSane sane({}, PrivateSane::Backend::None);
    ScriptedRunner runner;
    runner.ExpectMessageBox(kTwainError);
    frame->RouteCommand(ID_SELECT_SOURCE);
    EXPECT_EQ(frame->GetState(), 1);
    EXPECT_TRUE(runner.Done());
}

TEST_F(Scanner, WithoutSaneBothCommandsShowTheScanningMessage) {
    twain::SaneSourceManagerLoader missing("libsane-that-is-not-there.so.1");
    twain::SourceManagerLoader* previous = twain::SetSourceManagerLoader(&missing);
    ScriptedRunner runner;
    runner.ExpectMessageBox(kTwainError).ExpectMessageBox(kTwainError);
    frame->RouteCommand(ID_ACQUIRE);
    frame->RouteCommand(ID_SELECT_SOURCE);
    EXPECT_EQ(frame->GetState(), 1);
    EXPECT_TRUE(runner.Done());
    twain::SetSourceManagerLoader(previous);
}

// With no scanner, a search that takes its time keeps the windows painting, and each command's message comes
// once its one search has found nothing.
TEST_F(Scanner, ASlowSearchForNoScannerKeepsTheWindowsAliveAndEndsInTheMessage) {
    InstallDeviceWaitPump();
    twain::SaneSourceManagerLoader slow(CORVANE_SLOW_SANE);
    twain::SourceManagerLoader* previous = twain::SetSourceManagerLoader(&slow);
    const HMODULE library = LoadLibraryA(CORVANE_SLOW_SANE);
    const auto searches = reinterpret_cast<int (*)()>(GetProcAddress(library, "slow_sane_searches"));
    ASSERT_NE(searches, nullptr);
    int ticks = 0;
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&ticks] { ++ticks; });
    clock.start(50);
    ScriptedRunner runner;
    for (UINT command : {ID_SELECT_SOURCE, ID_ACQUIRE}) {
        const int searchesBefore = searches();
        ticks = 0;
        runner.ExpectMessageBox([&](const corvane::ui::MessageBoxRequest& request) {
            EXPECT_EQ(request.text, kTwainError);
            EXPECT_EQ(searches(), searchesBefore + 1) << command << ": one search before the message";
            EXPECT_GE(ticks, 5) << command << ": the timers ran while the library searched";
            return IDOK;
        });
        frame->RouteCommand(command);
        EXPECT_EQ(frame->GetState(), 1);
    }
    EXPECT_TRUE(runner.Done());
    FreeLibrary(library);
    twain::SetSourceManagerLoader(previous);
}

} // namespace
} // namespace corvane::testing
