// The shell's inkmark preview page in the test shell host: its registration, one page for one file, the
// preview in the inkmark's own font at the slider's size, an unreadable file's empty page, and the module
// unloaded once its page and object are gone.
#include "corvane/base/module.h"
#include "corvane/com/runtime.h"
#include "corvane/engine/crypt_data.h"
#include "corvane/outline/font_file.h"
#include "corvane/shellext/preview_ids.h"
#include "corvane/testing/glyph_overlap.h"
#include "corvane/testing/scripted_runner.h"
#include "corvane/testing/shell_host.h"
#include "font_fixtures.h"
#include "golden.h"
#include "program.h"
#include "registration.h"

#include <QFontDatabase>
#include <QImage>
#include <QWidget>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using corvane::services::testing::runProgram;
using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;
using corvane::testing::ShellHost;
using namespace vexel::preview;

constexpr UINT kDefinitionsSheet = 61522;
constexpr UINT kCertificateState = 13700;

std::string classesDump() {
    const auto dump = runProgram({CORVANE_REG, "dump", "HKEY_CLASSES_ROOT"});
    EXPECT_EQ(dump.exitCode, 0);
    std::string text = dump.output;
    const std::string folder = fs::path(CORVANE_SHELLEXT).parent_path().string();
    for (size_t at; (at = text.find(folder)) != std::string::npos;)
        text.replace(at, folder.size(), "<modules>");
    return text;
}

int regsvr32(std::initializer_list<std::string> options) {
    std::vector<std::string> arguments{CORVANE_REGSVR32};
    arguments.insert(arguments.end(), options);
    arguments.push_back(CORVANE_SHELLEXT);
    return runProgram(arguments).exitCode;
}

TEST(PreviewRegistration, AddsTheClassWithItsApartmentServerAndRemovesItWhole) {
    const std::string before = classesDump();
    ASSERT_EQ(regsvr32({"/s"}), 0);
    corvane::services::testing::expectGolden(classesDump(), CORVANE_GOLDEN_DIR, "registered.txt");
    ASSERT_EQ(regsvr32({"/s", "/u"}), 0);
    std::string after = classesDump();
    if (const size_t at = after.find("[HKEY_CLASSES_ROOT\\CLSID]\n"); at != std::string::npos)
        after.erase(at, std::string("[HKEY_CLASSES_ROOT\\CLSID]\n").size());
    EXPECT_EQ(after, before);
}

// The preview control of the page on show.
QWidget* previewOf(ScriptedDialog& sheet) {
    for (QWidget* child : sheet.Dialog().GetSafeWidget()->findChildren<QWidget*>())
        if (child->property("corvane.id").toInt() == kPreview)
            return child;
    return nullptr;
}

// What the preview draws inside its frame of a pixel.
QImage insideFrame(QWidget& preview) {
    return preview.grab(preview.rect().adjusted(1, 1, -1, -1)).toImage();
}

bool isLoaded(const char* path) {
    void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

class PreviewPage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        for (const char* service : {"AmbrIS.dll", "AmbrCertificates.dll", "AmbrFields.dll"})
            corvane::services::testing::registerModule(std::string(CORVANE_SERVICES_DIR) + "/" + service);
        // The control hangs the page's handler under the inkmark file class.
        corvane::services::testing::registerModule(CORVANE_TOVEK);
        corvane::services::testing::registerModule(CORVANE_SHELLEXT);
        folder = fs::temp_directory_path() / "shell";
        fs::create_directories(folder);
        sample = (folder / "plain.dmk").string();
        MakeSampleWithFont(sample);
    }
    void TearDown() override { CoUninitialize(); }

    // The sample inkmark with the font the editor writes for a new inkmark, under the face name the editor
    // gives it, in place of its font bytes.
    void MakeSampleWithFont(const std::string& path) {
        font = fixtures::EditorInkmarkFont();
        CCryptData inkmark;
        ASSERT_TRUE(
            inkmark.Open((std::string(CORVANE_INKMARK_SAMPLES) + "/plain.dmk").c_str(), FALSE, nullptr));
        ASSERT_TRUE(inkmark.GetSign()->GetFontData()->SetFontData(font.faceName.c_str(), font.bytes.data(),
                                                                  DWORD(font.bytes.size())));
        ASSERT_TRUE(inkmark.SaveToFile(CString(path)));
    }

    fs::path folder;
    std::string sample;
    fixtures::InkmarkFont font;
};

// The preview draws its "X" as the signature glyph of the inkmark's font (the font maps it so), at seven
// eighths of the slider's size, as the font file renders it alone; so it does whatever the script of the
// file's name, and however long the name (one longer than Windows' 260 bytes too). The glyph comes from the
// font's own bytes: the font is in no list of the machine's fonts.
TEST_F(PreviewPage, OneFileGivesOnePageThatPreviewsInTheInkmarksFontAtTheSlidersSize) {
    const QByteArray bytes(reinterpret_cast<const char*>(font.bytes.data()), qsizetype(font.bytes.size()));
    std::string deep;
    for (int i = 0; i < 70; ++i)
        deep += "\u6587";
    fs::create_directories(folder / deep);
    std::vector<std::string> files{sample};
    for (const std::string& name :
         {std::string("\u041f\u0451\u0442\u0440.dmk"), std::string("\u039b\u03ad\u03be\u03b7.dmk"),
          std::string("\u6587\u6863.dmk"), std::string("\U0001F600.dmk"), deep + "/sig.dmk"}) {
        files.push_back((folder / name).string());
        fs::copy_file(sample, files.back(), fs::copy_options::overwrite_existing);
    }
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        ShellHost host;
        const auto& handlers = host.Open({file});
        ASSERT_EQ(handlers.size(), 1u);
        EXPECT_EQ(handlers[0].initialized, S_OK);
        ASSERT_EQ(host.PageCount(), 1);

        ScriptedRunner runner;
        runner.ExpectDialog("Properties", [&](ScriptedDialog& sheet) {
            EXPECT_EQ(sheet.Text(kSizeLabel), "Font size: 100 pixels");
            EXPECT_EQ(sheet.Position(kSizeSlider), 100);
            QWidget* preview = previewOf(sheet);
            ASSERT_NE(preview, nullptr);
            EXPECT_FALSE(QFontDatabase::families().contains(QString::fromStdString(font.family)));
            const auto overlap = [&](int pixels) {
                const double overlap =
                    corvane::testing::GlyphOverlap(insideFrame(*preview), bytes, pixels, u'X');
                std::printf("Shell preview against the font file's glyph at %d pixels: IoU %.3f\n", pixels,
                            overlap);
                return overlap;
            };
            EXPECT_GE(overlap(88), 0.9) << "seven eighths of the size";

            sheet.SetSlider(kSizeSlider, 200);
            EXPECT_EQ(sheet.Text(kSizeLabel), "Font size: 200 pixels");
            EXPECT_GE(overlap(175), 0.9);
            sheet.Click(IDOK);
        });
        EXPECT_EQ(host.ShowSheet("Properties"), IDOK);
        EXPECT_TRUE(runner.Done());
        EXPECT_TRUE(runner.MessageBoxes().empty());

        EXPECT_EQ(host.PollUnload(), 1) << "no page and no object left: the module may go";
        if (!corvane::freedModulesStayMapped())
            EXPECT_FALSE(isLoaded(CORVANE_SHELLEXT));
    }
}

// The signature shows in the middle of the whole preview, smooth as the Preview page draws it; one larger
// than the box keeps its start in view.
TEST_F(PreviewPage, TheSignatureShowsWholeAndSmoothInTheMiddleOfItsBox) {
    ShellHost host;
    host.Open({sample});
    ASSERT_EQ(host.PageCount(), 1);
    ScriptedRunner runner;
    runner.ExpectDialog("Properties", [&](ScriptedDialog& sheet) {
        QWidget* preview = previewOf(sheet);
        ASSERT_NE(preview, nullptr);
        for (int size : {100, 150, 200}) {
            SCOPED_TRACE(size);
            sheet.SetSlider(kSizeSlider, size);
            const QImage drawn = insideFrame(*preview);
            const int background = qGray(drawn.pixel(0, 0));
            // Ink, and the shades between ink and background that smooth its edges.
            QRect ink;
            int dark = 0, between = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x) {
                    const int lightness = qGray(drawn.pixel(x, y));
                    if (lightness < 128)
                        ink |= QRect(x, y, 1, 1);
                    if (lightness <= 32)
                        ++dark;
                    else if (lightness < background - 32)
                        ++between;
                }
            ASSERT_GT(dark, 0);
            EXPECT_GT(ink.top(), 0) << "the signature's top is cut off";
            EXPECT_LT(ink.bottom(), drawn.height() - 1) << "its bottom is cut off";
            EXPECT_GT(ink.left(), 0) << "its start is cut off";
            const int middle = ink.center().y();
            EXPECT_TRUE(middle > drawn.height() / 3 && middle < drawn.height() * 2 / 3)
                << "its middle at " << middle << " in a box " << drawn.height() << " high";
            EXPECT_GT(between, dark / 20) << "its edges are smoothed";
        }
        sheet.Click(IDOK);
    });
    EXPECT_EQ(host.ShowSheet("Properties"), IDOK);
    EXPECT_TRUE(runner.Done());
}

TEST_F(PreviewPage, NoPageUnlessExactlyOneFileName) {
    const struct {
        const char* what;
        std::vector<std::string> files;
    } cases[] = {
        {"two files", {sample, sample}},
        {"no file", {}},
    };
    for (const auto& c : cases) {
        ShellHost host;
        const auto& handlers = host.Open(c.files);
        ASSERT_EQ(handlers.size(), 1u) << c.what;
        EXPECT_EQ(handlers[0].initialized, E_FAIL) << c.what;
        EXPECT_EQ(host.PageCount(), 0) << c.what;
        // An object that made no page is not kept alive by one.
        EXPECT_EQ(host.PollUnload(), 1) << c.what;
    }
}

// "More ..." then runs the sheet on the empty inkmark: the engine reports the chain it cannot check in its
// certificate-state dialog before the sheet opens.
TEST_F(PreviewPage, AFileTheEngineCannotReadGivesAnEmptyPageWhoseMoreShowsTheEnginesError) {
    const std::string damaged = (folder / "damaged.dmk").string();
    std::ofstream(damaged) << "not an inkmark";
    ShellHost host;
    host.Open({damaged});
    ASSERT_EQ(host.PageCount(), 1);
    ScriptedRunner runner;
    runner.ExpectDialog("Properties", [&](ScriptedDialog& sheet) {
        EXPECT_EQ(sheet.Text(kSizeLabel), "");
        EXPECT_EQ(sheet.Text(kPreview), "") << "no stand-in for the signature";
        const QImage drawn = insideFrame(*previewOf(sheet));
        const QRgb background = drawn.pixel(0, 0);
        int ink = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                ink += drawn.pixel(x, y) != background;
        EXPECT_EQ(ink, 0) << "the preview draws nothing";
        EXPECT_EQ(sheet.Position(kSizeSlider), 0);
        sheet.Click(kMore);
        sheet.Click(IDCANCEL);
    });
    runner.ExpectDialog(kCertificateState, [](ScriptedDialog& state) { state.Click(IDCANCEL); });
    runner.ExpectDialog(kDefinitionsSheet, [](ScriptedDialog& definitions) { definitions.Click(IDCANCEL); });
    EXPECT_EQ(host.ShowSheet("Properties"), IDCANCEL);
    EXPECT_TRUE(runner.Done());
    EXPECT_TRUE(runner.MessageBoxes().empty());
}

} // namespace
