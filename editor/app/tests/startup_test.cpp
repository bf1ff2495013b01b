// CorvaEd's start: its command line, its frame with the start bar and seven status panes, the start-up
// check, and a frame that cannot be made.
#include "corvane/testing/scripted_runner.h"
#include "corvane/ui/gdi.h"
#include "editor_fixture.h"
#include "frame/editor_resources.h"
#include "frame/resource_ids.h"

namespace corvane::testing {
namespace {

class Startup : public EditorTest {};

TEST_F(Startup, ACommandLineEndingInDmkNamesAnInkmark) {
    const struct {
        const char* line;
        BOOL inkmark;
    } cases[] = {
        {"a.DMK", TRUE}, {"/home/signer/sig.dmk", TRUE}, {"\"x.dmk\"", FALSE},    {".dmk", FALSE},
        {"", FALSE},     {"picture.bmp", FALSE},         {"two words.Dmk", TRUE}, {"a.dmk ", FALSE},
    };
    for (const auto& c : cases) {
        // None of the files exists: the engine's one box.
        ScriptedRunner runner;
        if (c.inkmark)
            runner.ExpectMessageBox(kInkmarkNotReadable);
        EXPECT_EQ(app->OpenInkmarkFromCommandLine(c.line), c.inkmark) << '"' << c.line << '"';
        EXPECT_TRUE(runner.Done());
    }
}

TEST_F(Startup, TheFrameHasTheStartBarAndSevenPanes) {
    EXPECT_TRUE(frame->m_startBar.IsWindowVisible());
    EXPECT_EQ(frame->m_startBar.GetCount(), 3);
    EXPECT_EQ(frame->m_startBar.GetItemID(2), ID_SCANNER);
    CStatusBar* status = frame->GetStatusBar();
    ASSERT_EQ(status->GetCount(), 7);
    const char* const panes[] = {"", "SIZE", "IMAGE", "WORLD", "SCREEN", "ZOOM", "EXT"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(status->GetPaneText(i), panes[i]);
    EXPECT_EQ(status->GetItemID(4), ID_INDICATOR_SCREEN);
    EXPECT_EQ(frame->GetKeyTarget(), kKeyTargetNone);
    // The other bars are made when a stage first asks for them.
    EXPECT_EQ(frame->m_bitmapStageBar.GetSafeWidget(), nullptr);
    EXPECT_EQ(frame->m_lineWidthBar.GetSafeWidget(), nullptr);
}

TEST_F(Startup, TheStartUpCheckRanOnceBeforeTheMessageLoop) {
    // A fresh home has no issuer: the check asks how to go on, and Continue goes on.
    EXPECT_EQ(startup.asked, 1);
}

TEST(StartupFailures, ExitInTheStartUpCheckEndsTheProgram) {
    RegisterEditorResources();
    StartupAnswers startup;
    startup.answer = IDCANCEL;
    CEditorApp app;
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(startup.asked, 1);
}

TEST(StartupFailures, AnInkmarkOnTheCommandLineEndsTheProgramWithoutADocument) {
    RegisterEditorResources();
    StartupAnswers startup;
    CEditorApp app;
    app.m_lpCmdLine = "a.DMK";
    ScriptedRunner runner;
    runner.ExpectMessageBox(kInkmarkNotReadable);
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(runner.Done());
    EXPECT_EQ(startup.asked, 0) << "the start-up check does not run";
    EXPECT_EQ(app.GetBitmapDocument(), nullptr);
    EXPECT_EQ(app.GetSymbolDocument(), nullptr);
}

TEST(StartupFailures, AStartBarThatCannotBeMadeEndsTheProgramAfterItsMessage) {
    RegisterEditorResources();
    static const BYTE broken[] = {'B', 'M', 0, 0};
    corvane::ui::RegisterBitmapResource(IDR_START_BAR, broken);
    StartupAnswers startup;
    ScriptedRunner runner;
    runner.ExpectMessageBox([](const corvane::ui::MessageBoxRequest& box) {
        EXPECT_EQ(box.text, "Failed to create main toolbar");
        EXPECT_EQ(box.type & MB_TYPEMASK, MB_OKCANCEL);
        return IDOK;
    });
    {
        CEditorApp app;
        EXPECT_FALSE(app.InitInstance());
        EXPECT_EQ(app.m_pMainWnd, nullptr);
    }
    EXPECT_TRUE(runner.Done());
    RegisterEditorResources();
}

} // namespace
} // namespace corvane::testing
