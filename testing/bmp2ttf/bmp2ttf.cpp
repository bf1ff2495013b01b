// corvane-bmp2ttf IMAGE.bmp FONT.ttf: makes the TrueType font of a signature image as the editor does: the
// bitmap document's checks of the file, the image normalised as the next stage does, the trace, the symbol
// 'A', the Zarn font with its hints and the TrueType font named after FONT's file name. Exits 0, or with
// the stage that stopped (2 image, 3 trace, 4 symbol, 5 font) after the editor's message on stderr; a file
// that stopped it is named after the message with what is wrong with it.
#include "corvane/base/files.h"
#include "corvane/base/text.h"
#include "corvane/bitmap/document_file.h"
#include "corvane/bitmap/mono_dib.h"
#include "corvane/bitmap/mono_dib_trace.h"
#include "corvane/outline/font_file.h"
#include "corvane/outline/symbol_font_steps.h"
#include "corvane/outline/zarn_feedback.h"
#include "corvane/outline/zarn_font.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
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

// The editor's message, then the file and what is wrong with it.
Status FailOn(Status status, const std::string& ansiMessage, const std::string& path,
              const std::string& why) {
    Console::Say(ansiMessage);
    std::fprintf(stderr, "%s: %s\n", path.c_str(), why.c_str());
    return status;
}

// The largest 1-bit BMP file of an image the editor opens, with room to spare for what other tools put
// after the headers: a folder, a device or a larger file is refused before it is read.
constexpr size_t kLargestImageFile =
    size_t(corvane::kMaxImageSide + 31) / 32 * 4 * corvane::kMaxImageSide + (1u << 20);

// Why no font can be written at `path`, when that is plain before the work starts.
std::optional<std::string> OutputRefusal(const std::filesystem::path& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return "it is a folder";
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    if (!std::filesystem::is_directory(folder, error))
        return "its folder " + folder.string() + " does not exist";
    return std::nullopt;
}

Status Run(const std::string& imagePath, const std::string& fontPath) {
    const std::optional<std::string> ansiFont = corvane::utf8ToAnsi(fontPath);
    if (!ansiFont)
        return Fail(kUsage, "The font's file name cannot be written in the ANSI code page.");
    std::string why;
    const std::optional<std::string> file = corvane::readRegularFile(imagePath, kLargestImageFile, why);
    if (!file)
        return FailOn(kImage, corvane::kCannotOpenMessage, imagePath, why);
    CMonoDib image;
    if (const corvane::BmpStatus status =
            image.ReadBmp(std::span(reinterpret_cast<const BYTE*>(file->data()), file->size()));
        status != corvane::BmpStatus::Ok)
        return Fail(kImage, corvane::BmpRefusalMessage(status));
    if (const std::optional<std::string> refusal = OutputRefusal(fontPath))
        return FailOn(kFont, corvane::kFontMissing, fontPath, *refusal);
    image.SetInkBlack();
    image.Normalize();

    Console console;
    ConsoleMessages messages;
    corvane::SetZarnFeedback(&console, &messages);
    corvane::WorldTransform transform;
    bool transformed = false;
    const auto outlines = corvane::TraceForSymbolStage(corvane::TraceBitmapOf(image), console, messages,
                                                       transform, transformed);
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
    return failure.empty() ? kDone : FailOn(kFont, failure, fontPath, "the font cannot be written there");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: corvane-bmp2ttf IMAGE.bmp FONT.ttf\n");
        return kUsage;
    }
    return Run(argv[1], argv[2]);
}
