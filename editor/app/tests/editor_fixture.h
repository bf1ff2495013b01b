// A CorvaEd application made for each test in the test's own home, its splash gone unless a test keeps it,
// with helpers to make images, open them, run the event loop and look into the temp folder.
#pragma once

#include "corvane/bitmap/mono_dib.h"
#include "corvane/engine/engine_dialogs.h"
#include "frame/editor_app.h"
#include "frame/main_frame.h"

#include <QImage>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvane::testing {

// What the engine says when an inkmark is to be made here, where no signature servers are registered.
inline constexpr const char* kNoSecurityComponent =
    "There is a problem with the security component.\nPlease contact your system administrator.\n (Can't "
    "create security instance)";

// What the engine says of an inkmark file it cannot read.
inline constexpr const char* kInkmarkNotReadable =
    "Problem reading of Inkmark data.\nPlease contact your system administrator.\n (File is not readable)";

// A 1-bit image of `width` x `height`, background everywhere but where `ink` says.
CMonoDib MakeImage(int width, int height, const std::function<bool(int row, int column)>& ink);
// How many pixels of `image` are ink.
int InkCount(const CMonoDib& image);
// Writes `image` as a BMP file.
void WriteImage(const CMonoDib& image, const std::filesystem::path& path);
// Runs timers and posted messages for `milliseconds`, or until `done` holds.
void RunEvents(int milliseconds, const std::function<bool()>& done = {});
// Compares `shown` with the stored picture `name` (CORVANE_UPDATE_GOLDEN=1 stores it instead).
void ExpectGoldenImage(const QImage& shown, const std::string& name);
// The names of the files in the temp folder.
std::vector<std::string> TempFiles();

// The start-up check's "Cannot save Inkmark" dialog answered as the user chooses (Continue unless told).
class StartupAnswers : public CEngineDialogs {
public:
    StartupAnswers() : previous_(SetEngineDialogs(this)) {}
    ~StartupAnswers() override { SetEngineDialogs(previous_); }
    INT_PTR RunCannotSave(CWnd*, CSecurityContext*) override {
        ++asked;
        return answer;
    }
    INT_PTR answer = IDOK;
    int asked = 0;

private:
    CEngineDialogs* previous_;
};

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes a picture into the test's folder; its path.
    std::filesystem::path Picture(const std::string& name, const CMonoDib& image);
    // A signature-like picture: strokes of ink over a 300 x 120 image.
    std::filesystem::path Signature(const std::string& name);

    StartupAnswers startup;
    std::unique_ptr<CEditorApp> app;
    CMainFrame* frame = nullptr;
    std::filesystem::path folder;
    // Leaves the splash window running (for its own tests).
    bool keepSplash = false;
};

} // namespace corvane::testing
