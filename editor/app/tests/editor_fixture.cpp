/*
 * Builds the images and the running application that the editor tests work on. Pictures are drawn
 * in memory from a function of row and column, written as BMP files into a folder under the home
 * directory, and opened by the tests from there. SetUp starts the application and TearDown
 * destroys it, then runs the event loop briefly. The environment must supply HOME, and TMPDIR
 * where the temp folder is listed, as neither is checked for null.
 */
#include "editor_fixture.h"

#include "corvane/bitmap/dib.h"
#include "frame/editor_resources.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace corvane::testing {

int InkCount(const CMonoDib& image) {
    int ink = 0;
    for (int row = 0; row < image.GetHeight(); ++row)
        for (int column = 0; column < image.GetWidth(); ++column)
            ink += image.IsBlack(row, column) ? 1 : 0;
    return ink;
}

// A blank BMP of the wanted size is written to memory and read back, which gives the image its
// dimensions and colour table before any pixel is set.
CMonoDib MakeImage(int width, int height, const std::function<bool(int, int)>& ink) {
    std::ostringstream blank;
    WriteBlankBmp(blank, width, height);
    const std::string bytes = blank.str();
    CMonoDib image;
    image.ReadBmp(std::span(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()));
    image.SetInkBlack();
    image.SetBackgroundWhite();
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            if (ink(row, column))
                image.SetInk(row, column);
            else
                image.SetBackground(row, column);
        }
    return image;
}

void WriteImage(const CMonoDib& image, const std::filesystem::path& path) {
    std::ofstream file(path, std::ios::binary);
    // The write goes through a copy because the parameter is const.
    CMonoDib copy = image;
    ASSERT_TRUE(copy.WriteBmp(file));
}

// The condition is tested after each round of events, and the function returns the same way on
// success and on timeout, so callers must check the outcome themselves.
void RunEvents(int milliseconds, const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (done && done())
            return;
        QThread::msleep(2);
    }
}

std::vector<std::string> TempFiles() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::getenv("TMPDIR")))
        if (entry.is_regular_file())
            names.push_back(entry.path().filename().string());
    return names;
}

void ExpectGoldenImage(const QImage& shown, const std::string& name) {
    const QImage picture = shown.convertToFormat(QImage::Format_RGB32);
    const std::string path = std::string(CORVANE_EDITOR_GOLDEN_DIR) + "/" + name + ".png";
    // Any value of the variable, even an empty one, turns comparing into storing.
    if (std::getenv("CORVANE_UPDATE_GOLDEN")) {
        picture.save(QString::fromStdString(path));
        return;
    }
    const QImage stored(QString::fromStdString(path));
    ASSERT_FALSE(stored.isNull()) << path << " is missing; run with CORVANE_UPDATE_GOLDEN=1 to write it";
    EXPECT_EQ(picture, stored.convertToFormat(QImage::Format_RGB32)) << name;
}

void EditorTest::SetUp() {
    // Resources are registered before InitInstance, so they are in place when the application
    // starts.
    RegisterEditorResources();
    folder = std::filesystem::path(std::getenv("HOME")) / "pictures";
    std::filesystem::create_directories(folder);
    app = std::make_unique<CEditorApp>();
    ASSERT_TRUE(app->InitInstance());
    frame = app->GetMainFrame();
    ASSERT_NE(frame, nullptr);
    if (!keepSplash)
        app->DestroySplash();
}

void EditorTest::TearDown() {
    // The application goes first, so that events posted by its destruction run here and not in the
    // next test.
    app.reset();
    RunEvents(20);
}

std::filesystem::path EditorTest::Picture(const std::string& name, const CMonoDib& image) {
    const std::filesystem::path path = folder / name;
    WriteImage(image, path);
    return path;
}

std::filesystem::path EditorTest::Signature(const std::string& name) {
    return Picture(name, MakeImage(300, 120, [](int row, int column) {
                       // Two thick strokes and a dot, as a short signature.
                       const double wave = 60 + 30 * std::sin(column / 25.0);
                       // The curve's centre stays between rows 30 and 90, so this stroke ends
                       // above the bar, whose first row is 96. At column 150 the centre is about
                       // 51.6, which inks rows 47 to 56.
                       const bool stroke = column > 20 && column < 280 && std::abs(row - wave) < 5;
                       const bool bar = column > 40 && column < 260 && row > 95 && row < 102;
                       const bool dot = (row - 20) * (row - 20) + (column - 150) * (column - 150) < 36;
                       return stroke || bar || dot;
                   }));
}

} // namespace corvane::testing
