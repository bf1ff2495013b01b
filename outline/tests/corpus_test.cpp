// Signature images rendered from handwriting fonts, traced and fitted as the editor does, against the
// source bitmap and against potrace on the same image.
#include "corvane/signature_corpus/corpus.h"
#include "corvane/signature_corpus/corpus_image.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

using namespace corvane::corpus;

std::filesystem::path WorkFolder() {
    const char* tmp = std::getenv("TMPDIR");
    return std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / "signature-corpus";
}

TEST(SignatureCorpus, OutlinesAndAreaAgreeWithTheBitmapAndPotrace) {
    const std::filesystem::path folder = WorkFolder();
    const std::vector<std::filesystem::path> images = GenerateCorpus(folder);
    ASSERT_FALSE(images.empty());
    std::printf("%-38s %8s %8s %9s %9s\n", "image", "ours", "potrace", "outlines", "potrace");
    for (const std::filesystem::path& path : images) {
        const CorpusImage image(path);
        const Raster source = InkOf(image.Bitmap());

        const OurVectors ours = TraceAndFit(image.Bitmap());
        ASSERT_EQ(ours.traceResult, 0u) << path;
        const PotraceVectors reference = RunPotrace(path, folder);

        const double ourIou =
            IntersectionOverUnion(source, Rasterise(ours.image, source.width, source.height));
        const double theirIou =
            IntersectionOverUnion(source, Rasterise(reference.image, source.width, source.height));
        const Nesting expected = NestingOf(source);
        const Nesting ourNesting = NestingOf(ours.image);
        std::printf("%-38s %8.4f %8.4f %4d/%-4d %4d/%-4d\n", path.filename().c_str(), ourIou, theirIou,
                    ourNesting.outers, ourNesting.holes, NestingOf(reference.image).outers,
                    NestingOf(reference.image).holes);

        EXPECT_EQ(ours.image.contours.size(), std::size_t(expected.outers + expected.holes)) << path;
        EXPECT_EQ(ourNesting, expected)
            << path << ": " << ourNesting.outers << " outer, " << ourNesting.holes
            << " holes; the bitmap has " << expected.outers << " and " << expected.holes;
        // Thin hairlines at 300 dpi leave few whole pixels inside a stroke, so edge pixels weigh most there.
        EXPECT_GE(ourIou, 0.95) << path;
        EXPECT_GE(ourIou, theirIou - 0.01) << path;
    }
}

} // namespace
