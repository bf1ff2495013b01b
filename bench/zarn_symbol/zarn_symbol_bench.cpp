// What the user waits for between a cleaned signature and its editable symbol: per corpus image, the whole
// road (trace, point symbol 'A', Zarn font with hints) and the Zarn build alone; and in the symbol view, on
// the 600 dpi images, Recalculate Hinting (the symbol measured as drawn, given its new frame and its hints
// rebuilt) and the preview shape's build. potrace's time for the same image, measured once in the same run,
// is the reference beside each; Recalculate Hinting's own reference is the whole road of its image, the
// symbol's build, and their ratios close the report.
#include "corvane/bitmap/bmp_file.h"
#include "corvane/bitmap/mono_dib_trace.h"
#include "corvane/outline/symbol_font_steps.h"
#include "corvane/outline/zarn_polygons.h"
#include "corvane/outline/zarn_rescale.h"
#include "corvane/outline/zarn_symbol_draw.h"
#include "corvane/signature_corpus/corpus.h"
#include "corvane/ui/dc.h"
#include "ratio_reporter.h"

#include <QImage>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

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
    const auto outlines = corvane::TraceForSymbolStage(corvane::TraceBitmapOf(image), progress, messages,
                                                       prepared.transform, transformed);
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

// The symbol stage of one image: its Zarn font and how the view shows it at zoom 1.
struct Stage {
    corvane::ZarnSession session;
    ZarnViewMapping shown;
    int width = 0, height = 0;
    ~Stage() { ZarnFontDestroy(session.font); }
};

std::unique_ptr<Stage> Open(const std::filesystem::path& path) {
    CMonoDib image;
    Prepared prepared;
    if (corvane::LoadBmpFile(path, image) != corvane::BmpStatus::Ok || !Prepare(image, prepared))
        return nullptr;
    auto stage = std::make_unique<Stage>();
    if (!corvane::BuildSymbolDocumentFont(stage->session, prepared.symbols, prepared.transform, "bench"))
        return nullptr;
    const corvane::WorldTransform& t = prepared.transform;
    stage->shown = ZarnViewMapping{t.scaleX, t.scaleY, t.originX, t.originY, 1, 0, 0};
    stage->width = image.GetWidth();
    stage->height = image.GetHeight();
    return stage;
}

int SegmentCount(const CZarnSymbol& symbol) {
    int segments = 0;
    for (INT_PTR c = 0; c < symbol.GetContourCount(); ++c)
        segments += symbol.GetContour(c)->GetSegmentCount();
    return segments;
}

void RecalculateHinting(benchmark::State& state, const std::filesystem::path& path, double potraceSeconds) {
    const std::unique_ptr<Stage> stage = Open(path);
    if (!stage) {
        state.SkipWithError("the symbol could not be built");
        return;
    }
    CZarnSymbol& symbol = *stage->session.currentSymbol;
    QImage screen(stage->width, stage->height, QImage::Format_RGB32);
    screen.fill(Qt::white);
    for (auto _ : state) {
        CDC dc(&screen);
        RECT bounds{999999, 999999, -999999, -999999};
        ZarnSymbolDrawSegments(&symbol, &bounds, &dc, stage->shown);
        const corvane::WorldTransform frame = corvane::RecalculateZarnHints(
            stage->session.font, &stage->session.fit, symbol, stage->shown, bounds);
        // The next recalculation starts from the frame this one made, as the view's does.
        stage->shown.scaleX = frame.scaleX;
        stage->shown.scaleY = frame.scaleY;
        stage->shown.originX = frame.originX;
        stage->shown.originY = frame.originY;
    }
    state.counters["segments"] = SegmentCount(symbol);
    state.counters["hints"] = ZarnSymbolGetHintCount(&symbol, 0) + ZarnSymbolGetHintCount(&symbol, 1);
    state.counters["potrace_ms"] = potraceSeconds * 1000;
}

void PreviewBuild(benchmark::State& state, const std::filesystem::path& path, double potraceSeconds) {
    const std::unique_ptr<Stage> stage = Open(path);
    if (!stage) {
        state.SkipWithError("the symbol could not be built");
        return;
    }
    const ZarnViewMapping m = stage->shown;
    size_t points = 0;
    bool refused = false;
    for (auto _ : state) {
        ZarnPolygons polygons;
        // The preview's limit and its separation factor of one bitmap pixel; a refusal is timed too, as the
        // user waits for it as well.
        refused = !FlattenZarnSymbol(
            *stage->session.currentSymbol, [&](const ZarnPoint& p) { return ZarnViewPoint(m, p); }, 1, 1,
            15000, polygons);
        points = polygons.points.size();
        benchmark::DoNotOptimize(polygons.points.data());
    }
    state.counters["refused"] = refused;
    state.counters["points"] = double(points);
    state.counters["potrace_ms"] = potraceSeconds * 1000;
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
    std::vector<RatioGoal> goals;
    for (const std::filesystem::path& path : corvane::corpus::GenerateCorpus(folder)) {
        const double potrace = corvane::corpus::RunPotrace(path, folder).seconds;
        const std::string name = path.stem().string();
        benchmark::RegisterBenchmark(("image_to_zarn_symbol/" + name).c_str(), WholeRoad, path, potrace)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("zarn_build/" + name).c_str(), ZarnBuildOnly, path)
            ->Unit(benchmark::kMillisecond);
        if (name.find("600dpi") == std::string::npos)
            continue;
        benchmark::RegisterBenchmark(("recalculate_hinting/" + name).c_str(), RecalculateHinting, path,
                                     potrace)
            ->Unit(benchmark::kMillisecond);
        // The recalculation waits at most half as long again as the symbol's build from the image.
        goals.push_back({"recalculate_hinting/" + name, "image_to_zarn_symbol/" + name, 1.5});
        benchmark::RegisterBenchmark(("preview_build/" + name).c_str(), PreviewBuild, path, potrace)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::move(goals));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
