// Lorrim's command line, the sheet it shows for an inkmark file, and the one message of a file it cannot
// read.
#include "corvane/com/runtime.h"
#include "corvane/engine_ui/engine_ui_dialogs.h"
#include "corvane/testing/scripted_runner.h"
#include "corvane/viewer/viewer_app.h"
#include "program.h"
#include "registration.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using corvane::services::testing::runProgram;
using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;

constexpr UINT kDefinitionsSheet = 61522;
constexpr UINT kCertificateState = 13700;

TEST(ViewerCommandLine, OnlyALineEndingInDmkNamesAnInkmark) {
    const struct {
        const char* line;
        bool inkmark;
    } cases[] = {
        {"x.DMK", true},   {"/home/signer/two words.Dmk", true},
        {"a.dmk", true},   {".dmk", false},
        {"x.dmk ", false}, {"\"x.dmk\"", false},
        {"", false},       {"x.dmk.txt", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NamesInkmarkFile(c.line), c.inkmark) << '"' << c.line << '"';
}

// The program itself: each refused line ends at once, silently and successfully, whatever the file.
TEST(ViewerCommandLine, TheProgramEndsSilentlyOnARefusedLine) {
    const std::vector<std::vector<std::string>> lines = {
        {}, {"x.dmk", ""}, {"\"x.dmk\""}, {".dmk"}, {"picture.bmp"},
    };
    for (const auto& line : lines) {
        std::vector<std::string> arguments{CORVANE_LORRIM};
        arguments.insert(arguments.end(), line.begin(), line.end());
        const auto run = runProgram(arguments);
        EXPECT_EQ(run.exitCode, 0) << line.size();
        EXPECT_EQ(run.output, "");
    }
}

class Viewer : public ::testing::Test {
protected:
    void SetUp() override {
        InstallEngineUiDialogs();
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        for (const char* service : {"AmbrIS.dll", "AmbrCertificates.dll", "AmbrFields.dll"})
            corvane::services::testing::registerModule(std::string(CORVANE_SERVICES_DIR) + "/" + service);
        CoUninitialize();
        folder = fs::temp_directory_path() / "viewer";
        fs::create_directories(folder);
    }

    // Runs the viewer as its main does, on `path` as its command line; the program's exit code.
    static int RunViewer(const std::string& path) {
        CViewerApp app;
        app.m_lpCmdLine = path;
        return app.Run();
    }

    // Runs `viewer` on the sample inkmark, expecting its sheet once and no message.
    static void ExpectTheSheetOnce(const std::function<int()>& viewer) {
        ScriptedRunner runner;
        // The sample's issuer is not one this user trusts: the engine says so, and the sheet opens anyway.
        runner.ExpectDialog(kCertificateState, [](ScriptedDialog& state) { state.Click(IDCANCEL); });
        int shown = 0;
        runner.ExpectDialog(kDefinitionsSheet, [&](ScriptedDialog& sheet) {
            ++shown;
            sheet.Click(IDCANCEL);
        });
        EXPECT_EQ(viewer(), 0);
        EXPECT_EQ(shown, 1);
        EXPECT_TRUE(runner.MessageBoxes().empty());
    }

    fs::path folder;
};

TEST_F(Viewer, AnInkmarkShowsItsSheetAndCancelEndsWithoutAMessage) {
    const fs::path file = folder / "x.DMK";
    fs::copy_file(fs::path(CORVANE_INKMARK_SAMPLES) / "plain.dmk", file,
                  fs::copy_options::overwrite_existing);
    ExpectTheSheetOnce([&] { return RunViewer(file.string()); });
}

// The program's arguments, as main hands them over, open an inkmark whatever the characters of its name.
TEST_F(Viewer, AnInkmarkNamedInAnyScriptOpensFromTheArguments) {
    for (const std::string name :
         {"caf\u00e9.dmk", "\u041f\u0451\u0442\u0440.dmk", "\u039b\u03ad\u03be\u03b7.dmk",
          "\u6587\u6863/\u7b7e\u540d.dmk", "\U0001F600 two words.dmk"}) {
        SCOPED_TRACE(name);
        const fs::path file = folder / name;
        fs::create_directories(file.parent_path());
        fs::copy_file(fs::path(CORVANE_INKMARK_SAMPLES) / "plain.dmk", file,
                      fs::copy_options::overwrite_existing);
        // A name with a blank comes as two arguments when it was not quoted.
        std::vector<std::string> words{CORVANE_LORRIM};
        for (size_t at = 0, blank = 0; blank != std::string::npos; at = blank + 1) {
            blank = file.string().find(' ', at);
            words.push_back(file.string().substr(at, blank - at));
        }
        std::vector<const char*> argv;
        for (const std::string& word : words)
            argv.push_back(word.c_str());
        ExpectTheSheetOnce([&] {
            CViewerApp app;
            app.SetCommandLine(int(argv.size()), argv.data());
            return app.Run();
        });
    }
}

TEST_F(Viewer, AFileThatCannotBeReadShowsTheEnginesErrorOnce) {
    std::string sample;
    {
        std::ifstream in(fs::path(CORVANE_INKMARK_SAMPLES) / "plain.dmk", std::ios::binary);
        sample.assign(std::istreambuf_iterator<char>(in), {});
    }
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"no inkmark file at all", "not an inkmark"},
        {"an inkmark file cut short", sample.substr(0, sample.size() / 2)},
    };
    for (const auto& c : cases) {
        const fs::path file = folder / "damaged.dmk";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        ScriptedRunner runner;
        runner.ExpectMessageBox(
            "Problem reading of Inkmark data.\nPlease contact your system administrator.\n "
            "(File is not readable)");
        EXPECT_EQ(RunViewer(file.string()), 0) << c.what;
        EXPECT_TRUE(runner.Done()) << c.what;
    }
}

} // namespace
