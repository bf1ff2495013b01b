// corvane-bmp2ttf IMAGE.bmp FONT.ttf: makes the TrueType font of a signature image as the editor does: the
// bitmap document's checks of the file, the image normalised as the next stage does, the trace, the symbol
// 'A', the Zarn font with its hints and the TrueType font named after FONT's file name. Exits 0, or with
// the stage that stopped (2 image, 3 trace, 4 symbol, 5 font) after the editor's message on stderr.
#include "corvane/base/text.h"
#include "corvane/bitmap/bmp_file.h"
#include "corvane/bitmap/document_file.h"
#include "corvane/outline/font_file.h"
#include "corvane/outline/symbol_font_steps.h"
#include "corvane/outline/zarn_feedback.h"
#include "corvane/outline/zarn_font.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace {

enum Status { kDone = 0, kUsage = 1, kImage = 2, kTrace = 3, kSymbol = 4, kFont = 5 };

// The editor's windows as a console program has them: no progress, messages on stderr.
struct Console final : corvane::SilentZarnProgress, corvane::FontBuildFrame {
    void StepFontProgress() override {}
    void ShowFontMessage(const char* text) override { Say(text); }
    static void Say(const std::string& ansi) {
        std::string text = corvane::ansiToUtf8(ansi);
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        std::fprintf(stderr, "%s\n", text.c_str());
    }
};

struct ConsoleMessages final : corvane::MessageSink {
    void ShowMessage(UINT, LPCSTR text) override { Console::Say(text); }
};

Status Fail(Status status, const std::string& ansiMessage) {
    Console::Say(ansiMessage);
    return status;
}

Status Run(const std::string& imagePath, const std::string& fontPath) {
    const std::optional<std::string> ansiFont = corvane::utf8ToAnsi(fontPath);
    if (!ansiFont)
        return Fail(kUsage, "The font's file name cannot be written in the ANSI code page.");
    CMonoDib image;
    if (const corvane::BmpStatus status = corvane::LoadBmpFile(imagePath, image);
        status != corvane::BmpStatus::Ok)
        return Fail(kImage, corvane::BmpRefusalMessage(status));
    image.SetInkBlack();
    image.Normalize();

    Console console;
    ConsoleMessages messages;
    corvane::SetZarnFeedback(&console, &messages);
    corvane::WorldTransform transform;
    bool transformed = false;
    const auto outlines = corvane::TraceForSymbolStage(image, console, messages, transform, transformed);
    if (!outlines)
        return kTrace; // the tracer's message is out already
    if (!transformed)
        return Fail(kTrace, corvane::kBitmapEmptyMessage);

    CPntSymbolSet symbols;
    if (corvane::BuildSymbolFromOutline(*outlines, transform, symbols) != 0)
        return Fail(kSymbol, ZarnFontErrorMessage(kZarnCannotAllocate));
    corvane::ZarnSession session;
    const std::string fileName = std::filesystem::path(*ansiFont).filename().string();
    if (!corvane::BuildSymbolDocumentFont(session, symbols, transform, CString(std::string_view(fileName))))
        return kSymbol; // the builder's box is out already
    const std::string failure =
        corvane::SaveTrueTypeFont(session.font, fileName, ansiFont->c_str(), &console);
    ZarnFontDestroy(session.font);
    return failure.empty() ? kDone : Fail(kFont, failure);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: corvane-bmp2ttf IMAGE.bmp FONT.ttf\n");
        return kUsage;
    }
    return Run(argv[1], argv[2]);
}
