// The editor's inkmark commands against the engine and its own dialogs, with an issuer whose certificate
// the test's administration signed: the main road from a corpus image to "Inkmark has been created
// successfully." and the new file read back, the definitions sheet cancelled, the command line, Update
// inkmark properties, Duplicate only after the owner's log-in, and the issuer's X509 certificate and
// signable data from the menu.
//
// The definitions sheet is the engine's own; of its pages only the Certificate page has controls so far,
// so the scripts type into those and set the Primary and Options pages' values as the typing would.
#include "bitmap_stage/bmp_view.h"
#include "corvane/bitmap/bmp_file.h"
#include "corvane/bitmap/mono_dib_trace.h"
#include "corvane/engine/settings.h"
#include "corvane/engine/user_data.h"
#include "corvane/engine_ui/definitions.h"
#include "corvane/engine_ui/engine_ui_dialogs.h"
#include "corvane/engine_ui/signable_data_dlg.h"
#include "corvane/engine_ui/verify_password_dlg.h"
#include "corvane/signature_corpus/corpus.h"
#include "corvane/testing/glyph_overlap.h"
#include "corvane/testing/login_script.h"
#include "create_fixture.h"
#include "editor_fixture.h"
#include "font_readers.h"
#include "frame/editor_resources.h"
#include "frame/progress_windows.h"
#include "frame/resource_ids.h"
#include "inkmark_fixture.h"
#include "symbol_stage/zarn_sym_edit_view.h"

#include <QFile>
#include <gmock/gmock.h>

namespace corvane::engine::testing {
namespace {

using corvane::testing::kInkmarkNotReadable;
using corvane::testing::RunEvents;
using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;

constexpr UINT kDefinitionsSheet = 61522;
constexpr UINT kImportSystemCertificate = 281;

// A new inkmark's sheet as its user fills it and saves it (the file is chosen next).
void SaveNewSheet(ScriptedDialog& dialog) {
    auto& sheet = dynamic_cast<CDefinitions&>(dialog.Dialog());
    sheet.userPage.SetSignerName("Dana Signer");
    sheet.userPage.SetDescription("Dana's inkmark");
    sheet.SignerPage().SetPassword(kPassword);
    dialog.SelectPage(sheet.GetPageIndex(&sheet.certPage));
    dialog.SetText(10030, "Dana Signer");
    dialog.SetText(10036, "Dana Signer");
    dialog.SetText(10034, "dana@example.org");
    dialog.SelectPage(sheet.GetPageIndex(&sheet.userPage));
    dialog.Click(IDOK);
}

// The Preview page of a new inkmark's sheet draws the signature glyph of the inkmark's own font (the
// blank, at seven eighths of the cell the slider chooses), as the font file renders it alone; at 60 pixels
// the whole signature fits the page.
void ExpectPreviewDrawsTheInkmarksFont(ScriptedDialog& dialog) {
    auto& sheet = dynamic_cast<CDefinitions&>(dialog.Dialog());
    dialog.SelectPage(sheet.GetPageIndex(&sheet.previewPage));
    EXPECT_TRUE(sheet.previewPage.IsFontLoaded());
    dialog.SetSlider(CSignPreview::kSlider, 60);
    CInkmarkSample& sample = sheet.previewPage.Sample();
    sample.Invalidate();
    sample.PaintIntoBuffer();
    const QImage& buffer = sample.BackBuffer();
    QFile file(QString::fromStdString(sheet.previewPage.GetFontPath().str()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Inside the sunken frame.
    const double overlap = corvane::testing::GlyphOverlap(buffer.copy(buffer.rect().adjusted(1, 1, -1, -1)),
                                                          file.readAll(), 53, u' ');
    std::printf("Preview page against the font file's glyph: IoU %.3f\n", overlap);
    EXPECT_GE(overlap, 0.9);
}

class InkmarkCommands : public CreateTest {
protected:
    void SetUp() override {
        CreateTest::SetUp();
        if (HasFatalFailure())
            return;
        RegisterEditorResources();
        standIns_ = SetEngineDialogs(&engineUi_);
    }
    void TearDown() override {
        app.reset();
        RunEvents(20);
        SetEngineDialogs(standIns_);
        CreateTest::TearDown();
    }

    // The editor started with `commandLine` as its one argument (none when empty), handed over as main
    // hands it; InitInstance's result.
    BOOL Start(const std::string& commandLine = {}) {
        app.reset();
        app = std::make_unique<CEditorApp>();
        const char* const arguments[] = {"CorvaEd", commandLine.c_str()};
        app->SetCommandLine(commandLine.empty() ? 1 : 2, arguments);
        const BOOL started = app->InitInstance();
        app->DestroySplash();
        frame = app->GetMainFrame();
        return started;
    }

    // An inkmark file made by the engine with its own stand-in sheet.
    std::string MakeInkmark(const std::string& name) {
        const std::string dmk = Temp(name);
        SetEngineDialogs(&dialogs);
        CCryptData ink;
        EXPECT_TRUE(CreateInkmark(ink, dmk));
        SetEngineDialogs(&engineUi_);
        return dmk;
    }

    // A file the storage reads but whose records end before the drawing.
    std::string MakeBrokenInkmark(const std::string& whole) {
        const std::string dmk = Temp("broken.dmk");
        std::vector<Bytes> records = LoadFileRecords(whole);
        records.pop_back();
        SaveFileRecords(dmk, records);
        return dmk;
    }

    // The corpus image the road starts from.
    std::filesystem::path CorpusImage() {
        const auto images = corvane::corpus::GenerateCorpus(Temp("corpus"));
        for (const auto& image : images)
            if (image.filename() == "dancingscript-300dpi-clean.bmp")
                return image;
        ADD_FAILURE() << "no clean 300 dpi image in the corpus";
        return {};
    }

    // A small signature-like picture.
    std::filesystem::path Picture() {
        const std::filesystem::path path = Temp("signature.bmp");
        corvane::testing::WriteImage(corvane::testing::MakeImage(300, 120,
                                                                 [](int row, int column) {
                                                                     return column > 20 && column < 280 &&
                                                                            std::abs(row - 60 - column / 10) <
                                                                                6;
                                                                 }),
                                     path);
        return path;
    }

    // Opens the image through File Open; its bitmap view.
    CBMPView* OpenImage(ScriptedRunner& runner, const std::filesystem::path& image) {
        runner.ExpectFile(image.string());
        EXPECT_TRUE(frame->RouteCommand(ID_FILE_OPEN));
        return frame->GetActiveFrame() ? dynamic_cast<CBMPView*>(frame->GetActiveFrame()->GetActiveView())
                                       : nullptr;
    }

    // The new file: it opens, its password checks, its face name is the title, and its font drawn
    // through U+0020 covers the image as well as the fitted curves do, less a hundredth (or 0.95).
    void ExpectInkmarkOfImage(const std::string& dmk, const std::filesystem::path& image) {
        CCryptData ink;
        ASSERT_TRUE(ink.Open(dmk.c_str(), FALSE, nullptr)) << ink.GetLastError();
        EXPECT_TRUE(ink.CheckPassword(kPassword));
        EXPECT_FALSE(ink.CheckPassword("Secret 2"));
        CUserInfo user;
        ASSERT_TRUE(ink.GetUserData(&user));
        EXPECT_EQ(user.signerName.str(), "Dana Signer");
        CFontInfo font;
        ASSERT_TRUE(ink.GetFontData(&font));
        EXPECT_THAT(font.faceName.str(), ::testing::MatchesRegex("Ambrel of [0-9]{39}"));

        CMonoDib source;
        ASSERT_EQ(LoadBmpFile(image, source), BmpStatus::Ok);
        const corvane::TraceBitmap sourceBits = corvane::TraceBitmapOf(source);
        const corvane::corpus::Raster imageInk = corvane::corpus::InkOf(sourceBits);
        const double fitted = corvane::corpus::IntersectionOverUnion(
            imageInk, corvane::corpus::Rasterise(corvane::corpus::TraceAndFit(sourceBits).image,
                                                 imageInk.width, imageInk.height));
        FT_Library library = nullptr;
        ASSERT_EQ(FT_Init_FreeType(&library), 0);
        FT_Face face = nullptr;
        ASSERT_EQ(FT_New_Memory_Face(library, font.fontBytes, FT_Long(font.fontLength), 0, &face), 0);
        const corvane::WorldTransform& t = app->Session().transform;
        const corvane::corpus::Raster drawn{imageInk.width, imageInk.height,
                                            fixtures::RenderAtSourceScale(face, 0x20, t.scaleX, t.scaleY,
                                                                          t.originX, t.originY,
                                                                          imageInk.width, imageInk.height)};
        const double iou = corvane::corpus::IntersectionOverUnion(imageInk, drawn);
        std::printf("IoU of the inkmark's font %.4f, of the fitted curves %.4f\n", iou, fitted);
        EXPECT_GE(iou, std::min(0.95, fitted - 0.01));
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }

    // No temporary font or bitmap file left.
    static void ExpectNoTemporaryFile() {
        for (const std::string& name : corvane::testing::TempFiles()) {
            EXPECT_FALSE(name.starts_with("~~~")) << name;
            EXPECT_FALSE(name.starts_with("yrv")) << name;
        }
    }

    std::unique_ptr<CEditorApp> app;
    CMainFrame* frame = nullptr;

private:
    CEngineUiDialogs engineUi_;
    CEngineDialogs* standIns_ = nullptr;
};

// The road from the image to the file, started from the bitmap view's Create inkmark or from the symbol
// view's Finish (Ctrl+F).
struct RoadStart {
    const char* name;
    std::function<void(CMainFrame&, CEditorApp&, CBMPView&)> start;
};

TEST_F(InkmarkCommands, TheMainRoadEndsInAnInkmarkFileThatDrawsTheSignature) {
    const std::filesystem::path image = CorpusImage();
    ASSERT_FALSE(image.empty());
    const RoadStart starts[] = {
        {"Create inkmark in the bitmap view",
         [](CMainFrame& frame, CEditorApp&, CBMPView&) { frame.RouteCommand(ID_CREATE_INKMARK); }},
        {"Finish in the symbol view",
         [](CMainFrame&, CEditorApp& app, CBMPView& bitmapView) {
             ASSERT_TRUE(bitmapView.OnNextStage());
             CZarnSymEditView* view = app.GetSymbolView();
             ASSERT_NE(view, nullptr);
             view->SendMessage(WM_KEYDOWN, VK_CONTROL);
             view->SendMessage(WM_KEYDOWN, 'F');
             view->SendMessage(WM_KEYUP, 'F');
             view->SendMessage(WM_KEYUP, VK_CONTROL);
         }},
    };
    int made = 0;
    for (const RoadStart& road : starts) {
        SCOPED_TRACE(road.name);
        ASSERT_TRUE(Start());
        const std::string dmk = Temp("dana-" + std::to_string(++made) + ".dmk");
        ScriptedRunner runner;
        CBMPView* view = OpenImage(runner, image);
        ASSERT_NE(view, nullptr);
        runner.ExpectDialog(kDefinitionsSheet, [](ScriptedDialog& sheet) {
            ExpectPreviewDrawsTheInkmarksFont(sheet);
            SaveNewSheet(sheet);
        });
        runner.ExpectFile(dmk);
        runner.ExpectMessageBox(kCreated);
        road.start(*frame, *app, *view);
        EXPECT_TRUE(app->IsPreviewValid());
        EXPECT_EQ(frame->GetVectorizeProgress()->GetSafeWidget(), nullptr) << "closed after the build";
        RunEvents(120000, [&] { return runner.Done(); });
        EXPECT_TRUE(runner.Done());
        EXPECT_GT(frame->GetFontProgress()->GetCounter(), 0) << "the font was built";
        EXPECT_EQ(frame->GetFontProgress()->GetSafeWidget(), nullptr);
        ExpectInkmarkOfImage(dmk, image);
        ExpectNoTemporaryFile();
    }
}

TEST_F(InkmarkCommands, ACancelledDefinitionsSheetWritesNoFileAndShowsNothing) {
    ASSERT_TRUE(Start());
    ScriptedRunner runner;
    CBMPView* view = OpenImage(runner, Picture());
    ASSERT_NE(view, nullptr);
    runner.ExpectDialog(kDefinitionsSheet, [](ScriptedDialog& sheet) { sheet.Click(IDCANCEL); });
    frame->RouteCommand(ID_CREATE_INKMARK);
    RunEvents(60000, [&] { return runner.Done() && !view->IsCreateInkmarkPending(); });
    RunEvents(200);
    EXPECT_TRUE(runner.Done());
    EXPECT_TRUE(runner.MessageBoxes().empty());
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::getenv("HOME")))
        EXPECT_NE(entry.path().extension(), ".dmk") << entry.path();
    ExpectNoTemporaryFile();
}

// Command lines: an inkmark file's sheet, after which the program ends, with one box for a file that
// cannot be opened; anything else starts the editor.
TEST_F(InkmarkCommands, TheCommandLineOpensAnInkmarkFileAndEnds) {
    const std::string good = MakeInkmark("good.dmk");
    const std::string broken = MakeBrokenInkmark(good);
    // The same file under names in other scripts.
    std::vector<std::string> renamed;
    for (const char* name :
         {"\u041f\u0451\u0442\u0440.dmk", "\u039b\u03ad\u03be\u03b7.dmk", "\u6587\u6863 \U0001F600.dmk"}) {
        renamed.push_back(Temp(name));
        std::filesystem::copy_file(good, renamed.back(), std::filesystem::copy_options::overwrite_existing);
    }
    struct Case {
        std::string commandLine;
        BOOL started;
        bool sheet;
        bool notReadable;
    };
    const Case cases[] = {
        {good, FALSE, true, false},
        {renamed[0], FALSE, true, false},
        {renamed[1], FALSE, true, false},
        {renamed[2], FALSE, true, false},
        {Temp("a.DMK"), FALSE, false, true}, // no such file: the engine's error, shown by the editor
        {broken, FALSE, false, true},        // the trial load's own box, and no second one
        {"\"" + good + "\"", TRUE, false, false},
        {".dmk", TRUE, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        ScriptedRunner runner;
        if (c.sheet)
            runner.ExpectDialog(kDefinitionsSheet, [](ScriptedDialog& sheet) {
                EXPECT_EQ(dynamic_cast<CDefinitions&>(sheet.Dialog()).GetMode(), kDefinitionsOwner);
                sheet.Click(IDCANCEL);
            });
        if (c.notReadable)
            runner.ExpectMessageBox(kInkmarkNotReadable);
        EXPECT_EQ(Start(c.commandLine), c.started);
        EXPECT_TRUE(runner.Done());
        EXPECT_EQ(runner.MessageBoxes().size(), c.notReadable ? 1u : 0u);
    }
}

TEST_F(InkmarkCommands, UpdateInkmarkPropertiesOpensTheOwnersSheetOrShowsOneBox) {
    const std::string good = MakeInkmark("good.dmk");
    const std::string broken = MakeBrokenInkmark(good);
    ASSERT_TRUE(Start());
    ScriptedRunner runner;
    runner.ExpectFile(good);
    runner.ExpectDialog(kDefinitionsSheet, [](ScriptedDialog& sheet) {
        auto& definitions = dynamic_cast<CDefinitions&>(sheet.Dialog());
        EXPECT_EQ(definitions.GetMode(), kDefinitionsOwner);
        EXPECT_EQ(definitions.GetOwner()->GetFileName().str(), Temp("good.dmk"));
        EXPECT_TRUE(definitions.GetOwner()->GetEditorMode());
        sheet.Click(IDCANCEL);
    });
    EXPECT_TRUE(frame->RouteCommand(ID_UPDATE_INKMARK_PROPERTIES));
    runner.ExpectFile(broken);
    runner.ExpectMessageBox(kInkmarkNotReadable);
    EXPECT_TRUE(frame->RouteCommand(ID_UPDATE_INKMARK_PROPERTIES));
    runner.ExpectFile("");
    EXPECT_TRUE(frame->RouteCommand(ID_UPDATE_INKMARK_PROPERTIES));
    EXPECT_TRUE(runner.Done());
    EXPECT_EQ(runner.MessageBoxes().size(), 1u);
}

TEST_F(InkmarkCommands, DuplicateRunsOnlyAfterTheOwnersLogIn) {
    const std::string source = MakeInkmark("source.dmk");
    const std::string copy = Temp("copy.dmk");
    ASSERT_TRUE(Start());
    ScriptedRunner runner;
    // The log-in cancelled: no sheet, no file.
    runner.ExpectFile(source);
    runner.ExpectDialog(CVerifyPasswordDlg::kTemplateId,
                        [](ScriptedDialog& login) { login.Click(IDCANCEL); });
    EXPECT_TRUE(frame->RouteCommand(ID_DUPLICATE_INKMARK));
    EXPECT_TRUE(runner.Done());

    // With the owner's password: the sheet of a new inkmark, the source's password already in place.
    runner.ExpectFile(source);
    runner.ExpectDialog(CVerifyPasswordDlg::kTemplateId, [](ScriptedDialog& login) {
        EXPECT_TRUE(corvane::testing::LogInWithPassword(login, kPassword));
    });
    runner.ExpectDialog(kDefinitionsSheet, [](ScriptedDialog& sheet) {
        auto& definitions = dynamic_cast<CDefinitions&>(sheet.Dialog());
        EXPECT_EQ(definitions.GetMode(), kDefinitionsNew);
        EXPECT_EQ(definitions.signerPage.GetPassword().str(), kPassword);
        EXPECT_EQ(definitions.userPage.GetSignerName().str(), "Dana Signer");
        sheet.Click(IDOK);
    });
    runner.ExpectFile(copy);
    runner.ExpectMessageBox(kCreated);
    EXPECT_TRUE(frame->RouteCommand(ID_DUPLICATE_INKMARK));
    EXPECT_TRUE(runner.Done());
    CCryptData duplicate;
    ASSERT_TRUE(duplicate.Open(copy.c_str(), FALSE, nullptr)) << duplicate.GetLastError();
    EXPECT_TRUE(duplicate.CheckPassword(kPassword));

    // A copy that cannot be written: the engine leaves its failure to the editor, which shows it.
    runner.ExpectFile(source);
    runner.ExpectDialog(CVerifyPasswordDlg::kTemplateId, [](ScriptedDialog& login) {
        EXPECT_TRUE(corvane::testing::LogInWithPassword(login, kPassword));
    });
    runner.ExpectDialog(kDefinitionsSheet, [](ScriptedDialog& sheet) { sheet.Click(IDOK); });
    runner.ExpectFile(Temp("no such folder/copy.dmk"));
    runner.ExpectMessageBox("Problem writing of Inkmark data.");
    EXPECT_TRUE(frame->RouteCommand(ID_DUPLICATE_INKMARK));
    EXPECT_TRUE(runner.Done());

    // A source that is not a whole inkmark: its one box, and no log-in.
    runner.ExpectFile(MakeBrokenInkmark(source));
    runner.ExpectMessageBox(kInkmarkNotReadable);
    EXPECT_TRUE(frame->RouteCommand(ID_DUPLICATE_INKMARK));
    EXPECT_TRUE(runner.Done());
}

TEST_F(InkmarkCommands, TheCertificateMenuRunsTheEnginesDialogs) {
    ASSERT_TRUE(Start());
    ScriptedRunner runner;
    // Select Issuer's X509 certificate, from the menu and from a window of the program.
    runner.ExpectDialog(kImportSystemCertificate, [](ScriptedDialog& d) { d.Click(IDCANCEL); });
    EXPECT_TRUE(frame->RouteCommand(ID_SELECT_X509_CERTIFICATE));
    runner.ExpectDialog(kImportSystemCertificate, [](ScriptedDialog& d) { d.Click(IDCANCEL); });
    frame->PostMessage(WM_USER + 100, 0, 0);
    RunEvents(2000, [&] { return runner.Done(); });
    EXPECT_TRUE(runner.Done());

    // Set signable data: the user's default policy, stored by OK.
    runner.ExpectDialog(CSignableDataDlg::kTemplateId, [](ScriptedDialog& d) {
        auto& dialog = dynamic_cast<CSignableDataDlg&>(d.Dialog());
        EXPECT_TRUE(dialog.IsDefaultPolicy());
        d.Click(IDOK);
    });
    EXPECT_TRUE(frame->RouteCommand(ID_SET_SIGNABLE_DATA));
    BYTE* policy = nullptr;
    DWORD size = 0;
    EXPECT_TRUE(ReadSignPolicy(&policy, &size));
    EXPECT_GT(size, 0u);
    delete[] policy;

    // Update certificate in inkmark files asks for the file to renew.
    runner.ExpectFile("");
    EXPECT_TRUE(frame->RouteCommand(ID_UPDATE_CERTIFICATE_IN_FILES));
    EXPECT_TRUE(runner.Done());
}

} // namespace
} // namespace corvane::engine::testing
