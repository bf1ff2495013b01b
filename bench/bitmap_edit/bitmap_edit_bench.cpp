// The bitmap stage's slow image commands on a clean 600 dpi corpus signature: a turn by an angle about
// the middle, thicken, thin and the connect-pixels pass; beside PIL rotating the same file by the same
// angle in the same run.
#include "corvane/bitmap/auto_correction.h"
#include "corvane/bitmap/bmp_file.h"
#include "corvane/signature_corpus/corpus.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace corvane;

constexpr float kAngle = 0.2f; // radians, a signature written at a slant

struct Corpus {
    std::filesystem::path folder;
    std::filesystem::path path;
    CMonoDib image;

    Corpus() {
        char pattern[] = "/tmp/bitmap-edit-bench-XXXXXX";
        folder = mkdtemp(pattern);
        for (const auto& file : corpus::GenerateCorpus(folder / "corpus"))
            if (file.filename().string().find("600dpi-clean") != std::string::npos) {
                path = file;
                break;
            }
        if (path.empty() || LoadBmpFile(path, image) != BmpStatus::Ok)
            throw std::runtime_error("the corpus has no clean 600 dpi signature");
    }
    ~Corpus() { std::filesystem::remove_all(folder); }
    std::string Label() const {
        return path.filename().string() + ", " + std::to_string(image.GetWidth()) + " x " +
               std::to_string(image.GetHeight());
    }
};

Corpus& TheCorpus() {
    static Corpus corpus;
    return corpus;
}

void RotateByAngle(benchmark::State& state) {
    const CMonoDib& image = TheCorpus().image;
    for (auto _ : state) {
        CMonoDib turned = CMonoDib::Blank(image, image.GetWidth(), image.GetHeight());
        turned.RotateByAngle(image, kAngle, image.GetWidth() / 2, image.GetHeight() / 2);
        benchmark::DoNotOptimize(turned.GetBits().data());
    }
    state.SetLabel(TheCorpus().Label());
}
BENCHMARK(RotateByAngle)->Unit(benchmark::kMillisecond);

// Each in-place command on a fresh copy; the copy is not timed.
template <void (CMonoDib::*Command)()> void InPlace(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        CMonoDib copy = TheCorpus().image;
        state.ResumeTiming();
        (copy.*Command)();
        benchmark::DoNotOptimize(copy.GetBits().data());
    }
    state.SetLabel(TheCorpus().Label());
}
BENCHMARK(InPlace<&CMonoDib::Thicken>)->Name("Thicken")->Unit(benchmark::kMillisecond);
BENCHMARK(InPlace<&CMonoDib::Thin>)->Name("Thin")->Unit(benchmark::kMillisecond);

void ConnectPixels(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        CMonoDib copy = TheCorpus().image;
        state.ResumeTiming();
        benchmark::DoNotOptimize(AutoCorrectBitmap(copy));
    }
    state.SetLabel(TheCorpus().Label());
}
BENCHMARK(ConnectPixels)->Unit(benchmark::kMillisecond);

// PIL's own time for the turn, inside one process (its start-up and the file read are not counted).
constexpr const char* kPilRotate = R"(
import sys, time, math
from PIL import Image
image = Image.open(sys.argv[1]); image.load()
start = time.perf_counter()
image.rotate(math.degrees(float(sys.argv[2])), resample=Image.NEAREST)
print(time.perf_counter() - start)
)";

double PilRotate(const std::string& path) {
    return corpus::TimedPythonScript(kPilRotate, {path, std::to_string(kAngle)});
}

void PilRotateSameImage(benchmark::State& state) {
    for (auto _ : state) {
        const double seconds = PilRotate(TheCorpus().path.string());
        if (seconds < 0) {
            state.SkipWithError("PIL could not turn the image");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.SetLabel("PIL, same image");
}
BENCHMARK(PilRotateSameImage)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
