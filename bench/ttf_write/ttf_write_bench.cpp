// Writing the font of a corpus signature (build every table from the working Zarn font, write and checksum
// the file) beside fontTools loading every table of that same file and saving it, in the same run.
#include "corvane/bitmap/bmp_file.h"
#include "corvane/bitmap/mono_dib_trace.h"
#include "corvane/outline/symbol_font_steps.h"
#include "corvane/outline/tt_font.h"
#include "corvane/signature_corpus/corpus.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace corvane;

struct Silent : VectorizeProgress, MessageSink {
    void ProgressPreparing(int) override {}
    void ProgressSettingContour(int) override {}
    void ProgressStageAContour(int) override {}
    void CloseVectorizeProgress() override {}
    void ShowMessage(UINT, LPCSTR) override {}
};

// One corpus signature as the editor holds it when the font is written: the working Zarn font.
struct Signature {
    std::filesystem::path folder;
    std::string image;
    ZarnSession session;

    Signature() {
        char pattern[] = "/tmp/ttf-write-bench-XXXXXX";
        folder = mkdtemp(pattern);
        const auto images = corpus::GenerateCorpus(folder / "corpus");
        image = images.front().filename().string();
        CMonoDib dib;
        LoadBmpFile(images.front(), dib);
        Silent silent;
        WorldTransform transform;
        bool transformed = false;
        const auto outlines = TraceForSymbolStage(TraceBitmapOf(dib), silent, silent, transform, transformed);
        CPntSymbolSet symbols;
        if (!outlines || BuildSymbolFromOutline(*outlines, transform, symbols) != 0 ||
            !BuildSymbolDocumentFont(session, symbols, transform, "signature"))
            throw std::runtime_error("the corpus signature gives no Zarn font");
    }
    ~Signature() {
        ZarnFontDestroy(session.font);
        std::filesystem::remove_all(folder);
    }
    std::string FontPath() const { return (folder / "signature.ttf").string(); }
};

Signature& TheSignature() {
    static Signature signature;
    return signature;
}

void BuildAndWriteFont(benchmark::State& state) {
    Signature& signature = TheSignature();
    for (auto _ : state) {
        TT_font* font = TTFontCreate();
        if (TTFontBuild(font, signature.session.font, nullptr) != 0 ||
            TTFontWrite(font, signature.FontPath().c_str()) != 0)
            state.SkipWithError("the font was not written");
        TTFontDestroy(font);
    }
    state.SetLabel(signature.image + ", " + std::to_string(std::filesystem::file_size(signature.FontPath())) +
                   " bytes");
}
BENCHMARK(BuildAndWriteFont)->Unit(benchmark::kMillisecond);

// fontTools reads post format 2.5 no more, so the glyph order is given; post is copied as it stands.
constexpr const char* kLoadAndSave = R"(
import sys, time
from fontTools.ttLib import TTFont
start = time.perf_counter()
font = TTFont(sys.argv[1])
font.setGlyphOrder(['.notdef', 'g1', 'g2', 'g3', 'symbol'])
for tag in font.reader.keys():
    if tag != 'post':
        font[tag]
font.save(sys.argv[2])
print(time.perf_counter() - start)
)";

// Seconds fontTools took inside one process (its start-up is not counted); negative on failure.
double FontToolsLoadAndSave(const std::string& path, const std::string& out) {
    return corpus::TimedPythonScript(kLoadAndSave, {path, out});
}

void FontToolsLoadAndSaveSameFile(benchmark::State& state) {
    Signature& signature = TheSignature();
    TT_font* font = TTFontCreate();
    TTFontBuild(font, signature.session.font, nullptr);
    TTFontWrite(font, signature.FontPath().c_str());
    TTFontDestroy(font);
    const std::string saved = (signature.folder / "saved.ttf").string();
    for (auto _ : state) {
        const double seconds = FontToolsLoadAndSave(signature.FontPath(), saved);
        if (seconds < 0) {
            state.SkipWithError("fontTools could not load and save the font");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.SetLabel("fontTools, same file");
}
BENCHMARK(FontToolsLoadAndSaveSameFile)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
