// What the user waits for between a cleaned signature and its editable symbol: per corpus image, the whole
// road (trace, point symbol 'A', Zarn font with hints) and the Zarn build alone, with potrace's time for
// the same image measured once in the same run as the reference.
#include "corvane/bitmap/bmp_file.h"
#include "corvane/outline/symbol_font_steps.h"
#include "corvane/signature_corpus/corpus.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

struct SilentProgress : corvane::VectorizeProgress {
    void ProgressPreparing(int) override {}
    void ProgressSettingContour(int) override {}
    void ProgressStageAContour(int) override {}
    void CloseVectorizeProgress() override {}
};

struct SilentMessages : corvane::MessageSink {
    void ShowMessage(UINT, LPCSTR) override {}
};

struct Prepared {
    CPntSymbolSet symbols;
    corvane::WorldTransform transform;
};

// Traces the image and makes its point symbol 'A'; false when the image has no ink.
bool Prepare(const CMonoDib& image, Prepared& prepared) {
    SilentProgress progress;
    SilentMessages messages;
    bool transformed = false;
    const auto outlines =
        corvane::TraceForSymbolStage(image, progress, messages, prepared.transform, transformed);
    return outlines && corvane::BuildSymbolFromOutline(*outlines, prepared.transform, prepared.symbols) == 0;
}

// Builds the font and reports its size; false when the build failed.
bool BuildFont(const Prepared& prepared, benchmark::State& state) {
    corvane::ZarnSession session;
    const bool built =
        corvane::BuildSymbolDocumentFont(session, prepared.symbols, prepared.transform, "bench");
    if (built) {
        state.counters["hints"] = ZarnSymbolGetHintCount(session.currentSymbol, 0) +
                                  ZarnSymbolGetHintCount(session.currentSymbol, 1);
        int segments = 0;
        for (int c = 0; c < ZarnSymbolGetContourCount(session.currentSymbol); ++c)
            segments += ZarnContourGetSegmentCount(ZarnSymbolGetContour(session.currentSymbol, c));
        state.counters["segments"] = segments;
    }
    ZarnFontDestroy(session.font);
    return built;
}

void WholeRoad(benchmark::State& state, const std::filesystem::path& path, double potraceSeconds) {
    CMonoDib image;
    if (corvane::LoadBmpFile(path, image) != corvane::BmpStatus::Ok) {
        state.SkipWithError("not a 1-bit BMP file");
        return;
    }
    for (auto _ : state) {
        Prepared prepared;
        if (!Prepare(image, prepared) || !BuildFont(prepared, state)) {
            state.SkipWithError("the symbol could not be built");
            return;
        }
    }
    state.counters["potrace_ms"] = potraceSeconds * 1000;
}

void ZarnBuildOnly(benchmark::State& state, const std::filesystem::path& path) {
    CMonoDib image;
    Prepared prepared;
    if (corvane::LoadBmpFile(path, image) != corvane::BmpStatus::Ok || !Prepare(image, prepared)) {
        state.SkipWithError("the image could not be traced");
        return;
    }
    for (auto _ : state) {
        if (!BuildFont(prepared, state)) {
            state.SkipWithError("the symbol could not be built");
            return;
        }
    }
}

std::filesystem::path TemporaryFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zarn_symbol_bench-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    return pattern;
}

} // namespace

int main(int argc, char** argv) {
    const std::filesystem::path folder = TemporaryFolder();
    for (const std::filesystem::path& path : corvane::corpus::GenerateCorpus(folder)) {
        const double potrace = corvane::corpus::RunPotrace(path, folder).seconds;
        const std::string name = path.stem().string();
        benchmark::RegisterBenchmark(("image_to_zarn_symbol/" + name).c_str(), WholeRoad, path, potrace)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("zarn_build/" + name).c_str(), ZarnBuildOnly, path)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
