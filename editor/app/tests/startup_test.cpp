// CorvaEd's start: its command line, its frame with the start bar and seven status panes, a frame that
// cannot be made, and the program itself running offscreen until it is stopped.
#include "corvane/editor/editor_resources.h"
#include "corvane/editor/resource_ids.h"
#include "corvane/testing/scripted_runner.h"
#include "corvane/ui/gdi.h"
#include "editor_fixture.h"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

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
    for (const auto& c : cases)
        EXPECT_EQ(app->OpenInkmarkFromCommandLine(c.line), c.inkmark) << '"' << c.line << '"';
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

TEST(StartupFailures, AnInkmarkOnTheCommandLineEndsTheProgramWithoutADocument) {
    RegisterEditorResources();
    CEditorApp app;
    app.m_lpCmdLine = "a.DMK";
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.GetBitmapDocument(), nullptr);
    EXPECT_EQ(app.GetSymbolDocument(), nullptr);
}

TEST(StartupFailures, AStartBarThatCannotBeMadeEndsTheProgramAfterItsMessage) {
    RegisterEditorResources();
    static const BYTE broken[] = {'B', 'M', 0, 0};
    corvane::ui::RegisterBitmapResource(IDR_START_BAR, broken);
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

// The program's process, started offscreen in this test's home.
class Program {
public:
    explicit Program(std::vector<std::string> arguments) {
        std::vector<char*> argv{const_cast<char*>(CORVANE_EDITOR_PROGRAM)};
        for (std::string& argument : arguments_ = std::move(arguments))
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        EXPECT_EQ(posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    }
    ~Program() {
        if (pid_ > 0 && Running()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool Running() {
        if (exited_)
            return false;
        const pid_t done = waitpid(pid_, &status_, WNOHANG);
        exited_ = done == pid_;
        return done == 0;
    }
    // The exit status once it ended by itself within `seconds`; -1 otherwise.
    int WaitForExit(int seconds) {
        for (int i = 0; i < seconds * 20 && Running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return exited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }
    void Stop() {
        kill(pid_, SIGTERM);
        waitpid(pid_, &status_, 0);
        exited_ = true;
    }

private:
    std::vector<std::string> arguments_;
    pid_t pid_ = -1;
    int status_ = 0;
    bool exited_ = false;
};

TEST(Program, RunsOffscreenUntilStoppedByItsPid) {
    Program editor({});
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_TRUE(editor.Running());
    editor.Stop();
    EXPECT_FALSE(editor.Running());
}

TEST(Program, AnInkmarkOnItsCommandLineEndsIt) {
    Program editor({"sig.dmk"});
    EXPECT_EQ(editor.WaitForExit(20), 0);
}

} // namespace
} // namespace corvane::testing
