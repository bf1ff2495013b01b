// CorvaEd with an issuer of the user's own (made with the test's own masters): the start-up check passes
// without a word, the program runs offscreen until it is stopped by its pid, and the issuer commands of the
// menu reach the engine; without an issuer the program waits at the "Cannot save Inkmark" dialog.
#include "frame/editor_app.h"
#include "frame/editor_resources.h"
#include "frame/main_frame.h"
#include "frame/resource_ids.h"
#include "issuer_fixture.h"

#include <chrono>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace corvane::engine::testing {
namespace {

using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;

class EditorWithIssuer : public IssuerTest {
protected:
    void SetUp() override {
        IssuerTest::SetUp();
        ASSERT_TRUE(CreateIssuer(Temp("Alice.crf"), Temp("Alice.prk"), TRUE));
        RegisterEditorResources();
    }
};

// The program's process, started offscreen in this test's home.
class Program {
public:
    explicit Program(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {
        std::vector<char*> argv{const_cast<char*>(CORVANE_EDITOR_PROGRAM)};
        for (std::string& argument : arguments_)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        EXPECT_EQ(posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    }
    ~Program() {
        if (Running())
            Stop();
    }
    bool Running() {
        if (exited_)
            return false;
        exited_ = waitpid(pid_, &status_, WNOHANG) == pid_;
        return !exited_;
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

TEST_F(EditorWithIssuer, TheStartUpCheckPassesWithoutAWord) {
    ScriptedRunner runner; // any box or dialog would fail the test
    CEditorApp app;
    EXPECT_TRUE(app.InitInstance());
    EXPECT_TRUE(dialogs.cannotSaveWithContext.empty());
    EXPECT_TRUE(runner.Done());
}

TEST_F(EditorWithIssuer, TheProgramRunsOffscreenUntilStoppedByItsPid) {
    Program editor({});
    std::this_thread::sleep_for(std::chrono::seconds(4));
    EXPECT_TRUE(editor.Running());
    editor.Stop();
    EXPECT_FALSE(editor.Running());
}

TEST_F(EditorWithIssuer, NoWindowingOptionIsReadFromTheCommandLine) {
    // Read as an option, "-platform nowhere" would stop the program at once.
    Program editor({"-platform", "nowhere"});
    std::this_thread::sleep_for(std::chrono::seconds(4));
    EXPECT_TRUE(editor.Running());
}

// Without an issuer the start-up check asks through the "Cannot save Inkmark" dialog, which the program
// shows and waits on; without the engine's dialogs linked it would be taken as Exit and the program would
// end.
class EditorWithoutIssuer : public IssuerTest {};

TEST_F(EditorWithoutIssuer, TheProgramWaitsAtTheCannotSaveDialog) {
    Program editor({});
    std::this_thread::sleep_for(std::chrono::seconds(4));
    EXPECT_TRUE(editor.Running());
}

TEST_F(EditorWithIssuer, TheIssuerCommandsOfTheMenuRunTheEngine) {
    CEditorApp app;
    ASSERT_TRUE(app.InitInstance());
    app.DestroySplash();
    ScriptedRunner runner;
    runner.ExpectDialog(61554, [](ScriptedDialog& sheet) { sheet.Click(IDCANCEL); });
    EXPECT_TRUE(app.GetMainFrame()->RouteCommand(ID_CREATE_ISSUER_CERTIFICATE));
    runner.ExpectFile("");
    EXPECT_TRUE(app.GetMainFrame()->RouteCommand(ID_USE_ISSUER_CERTIFICATE));
    EXPECT_TRUE(runner.Done());
}

} // namespace
} // namespace corvane::engine::testing
