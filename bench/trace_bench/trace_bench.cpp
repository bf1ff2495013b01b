// Traces and fits 1-bit BMP images and runs potrace on each in the same run; one line per image with both
// times, their ratio, the curve segments of both and how well each re-rasterised result covers the source,
// then the ratio of the whole set and the largest ratio of one image. An image that either side refuses is
// reported and skipped; the program then ends with status 1 after the others.
// Without arguments it renders the signature corpus into a temporary folder and measures that.
#include "corvane/bitmap/bmp_file.h"
#include "corvane/bitmap/mono_dib_trace.h"
#include "corvane/signature_corpus/corpus.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace corvane::corpus;

// Each side's best of this many runs, the two taking turns so that a busy machine slows both alike.
constexpr int kRepeats = 9;

std::filesystem::path TemporaryFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/trace_bench-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    return pattern;
}

struct OurRun {
    double seconds = 0;
    OurVectors vectors;
};

// Reading the file, tracing and fitting: what the editor does between a scan and its curves.
OurRun RunOurs(const std::filesystem::path& path) {
    const auto start = std::chrono::steady_clock::now();
    CMonoDib image;
    if (corvane::LoadBmpFile(path, image) != corvane::BmpStatus::Ok)
        throw std::runtime_error("not a 1-bit BMP file");
    OurVectors vectors = TraceAndFit(corvane::TraceBitmapOf(image));
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            std::move(vectors)};
}

void TimeBoth(const std::filesystem::path& path, const std::filesystem::path& work, OurRun& ours,
              PotraceVectors& theirs) {
    for (int i = 0; i < kRepeats; ++i) {
        OurRun our = RunOurs(path);
        if (i == 0 || our.seconds < ours.seconds)
            ours = std::move(our);
        PotraceVectors their = RunPotrace(path, work);
        if (i == 0 || their.seconds < theirs.seconds)
            theirs = std::move(their);
    }
}

struct Totals {
    double ours = 0;
    double theirs = 0;
    double largestRatio = 0;
    std::string largestImage;
    int skipped = 0;
};

// Measures one image and prints its line; throws when either side cannot trace it.
void Measure(const std::filesystem::path& path, const std::filesystem::path& work, Totals& totals) {
    OurRun ours;
    PotraceVectors theirs;
    TimeBoth(path, work, ours, theirs);
    CMonoDib image;
    corvane::LoadBmpFile(path, image);
    const Raster source = InkOf(corvane::TraceBitmapOf(image));
    const double ourIou =
        IntersectionOverUnion(source, Rasterise(ours.vectors.image, source.width, source.height));
    const double theirIou =
        IntersectionOverUnion(source, Rasterise(theirs.image, source.width, source.height));
    const double ratio = ours.seconds / theirs.seconds;
    std::printf("%-36s %10.2f %10.2f %7.2f %8zu %8zu %8.4f %8.4f\n", path.filename().c_str(),
                ours.seconds * 1e3, theirs.seconds * 1e3, ratio, ours.vectors.image.SegmentCount(),
                theirs.image.SegmentCount(), ourIou, theirIou);
    totals.ours += ours.seconds;
    totals.theirs += theirs.seconds;
    if (ratio > totals.largestRatio) {
        totals.largestRatio = ratio;
        totals.largestImage = path.filename().string();
    }
}

} // namespace

int main(int argc, char** argv) {
    try {
        const std::filesystem::path work = TemporaryFolder();
        std::vector<std::filesystem::path> images(argv + 1, argv + argc);
        if (images.empty())
            images = GenerateCorpus(work);
        std::printf("%-36s %10s %10s %7s %8s %8s %8s %8s\n", "image", "ours ms", "potrace ms", "ratio",
                    "segments", "potrace", "IoU", "potrace");
        Totals totals;
        for (const std::filesystem::path& path : images) {
            try {
                Measure(path, work, totals);
            } catch (const std::exception& e) {
                std::printf("%-36s skipped: %s\n", path.filename().c_str(), e.what());
                std::fflush(stdout);
                ++totals.skipped;
            }
        }
        if (totals.theirs > 0) {
            std::printf("%-36s %10.2f %10.2f %7.2f\n", "total", totals.ours * 1e3, totals.theirs * 1e3,
                        totals.ours / totals.theirs);
            std::printf("%-36s %29.2f  %s\n", "largest ratio", totals.largestRatio,
                        totals.largestImage.c_str());
        }
        if (totals.skipped)
            std::printf("%d of %zu images skipped\n", totals.skipped, images.size());
        std::filesystem::remove_all(work);
        return totals.skipped ? 1 : 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "trace_bench: %s\n", e.what());
        return 1;
    }
}
