// Every signature of the corpus becomes the symbol 'A' of group "Uppercase" with the same hints on every
// build; a summary of each image's symbol is kept beside the tests and must not drift. So is what the symbol
// view's hinting recalculation makes of each symbol: the highlight it draws, the bounds it measures and the
// hints rebuilt in the new frame.
#include "corvane/outline/symbol_font_steps.h"
#include "corvane/outline/zarn_rescale.h"
#include "corvane/outline/zarn_symbol_draw.h"
#include "corvane/signature_corpus/corpus.h"
#include "corvane/signature_corpus/corpus_image.h"
#include "corvane/ui/dc.h"
#include "test_pictures.h"
#include "zarn_test_support.h"

#include <QImage>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace {

using corvane::testing::DescribeHintData;

std::filesystem::path WorkFolder() {
    const char* tmp = std::getenv("TMPDIR");
    return std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / "signature-corpus";
}

std::filesystem::path GoldenFolder() {
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    return std::filesystem::path(source ? source : ".") / "outline" / "tests" / "golden" / "zarn";
}

std::uint64_t Fnv1a(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// What a person checking the symbol would look at: its outline's size and shape counts, how many edges,
// stems and commands of each kind each direction has, and a fingerprint of all hint data.
std::string Summary(const CZarnSymbol& symbol) {
    std::ostringstream text;
    int lines = 0;
    int cubics = 0;
    for (INT_PTR c = 0; c < symbol.GetContourCount(); ++c)
        for (SHORT s = 0; s < symbol.GetContour(c)->GetSegmentCount(); ++s)
            (symbol.GetContour(c)->GetSegment(s)->type == kZarnLine ? lines : cubics)++;
    const ZarnRect& b = symbol.GetBounds();
    text << "contours " << symbol.GetContourCount() << "\nsegments " << lines << " lines, " << cubics
         << " cubics\nbounds " << b.left << ' ' << b.bottom << ' ' << b.right << ' ' << b.top << '\n';
    for (int direction = 0; direction < 2; ++direction) {
        int stems = 0;
        for (SHORT i = 0; i < symbol.GetStems(direction).GetSize(); ++i)
            stems += symbol.GetStems(direction)[i].ratio != 0;
        std::map<LONG, int> kinds;
        for (SHORT i = 0; i < symbol.GetHintCount(direction); ++i)
            ++kinds[symbol.GetHints(direction)[i].kind];
        text << "direction " << direction << ": " << symbol.GetEdges(direction).GetSize() << " edges, "
             << stems << " stems, commands";
        for (const auto& [kind, count] : kinds)
            text << ' ' << kind << 'x' << count;
        text << '\n';
    }
    text << "fingerprint " << std::hex << Fnv1a(DescribeHintData(symbol)) << '\n';
    return text.str();
}

struct Built {
    corvane::ZarnSession session;
    corvane::WorldTransform transform;
    std::vector<std::string> boxes;
    ~Built() { ZarnFontDestroy(session.font); }
};

void BuildFromImage(const corvane::corpus::CorpusImage& image, Built& built) {
    corvane::testing::ScopedZarnFeedback feedback;
    corvane::testing::RecordingProgress progress;
    corvane::testing::RecordingMessages messages;
    bool transformed = false;
    const auto outlines =
        corvane::TraceForSymbolStage(image.Bitmap(), progress, messages, built.transform, transformed);
    ASSERT_NE(outlines, nullptr);
    CPntSymbolSet symbols;
    ASSERT_EQ(corvane::BuildSymbolFromOutline(*outlines, built.transform, symbols), 0u);
    const bool ok = corvane::BuildSymbolDocumentFont(built.session, symbols, built.transform, "signature");
    built.boxes = feedback.boxes.shown;
    EXPECT_EQ(ok, built.boxes.empty());
}

// The summary of a build that failed: the boxes the user saw.
std::string FailureSummary(const std::vector<std::string>& boxes) {
    std::string text = "build failed:";
    for (const std::string& box : boxes)
        text += " " + box;
    return text;
}

// Compares `summary` with the one kept as `golden`, or writes it there when the golden files are updated.
void ExpectGolden(const std::filesystem::path& golden, const std::string& summary) {
    if (std::getenv("CORVANE_UPDATE_GOLDEN")) {
        std::filesystem::create_directories(golden.parent_path());
        std::ofstream(golden) << summary;
        return;
    }
    std::ifstream stored(golden);
    EXPECT_TRUE(stored) << golden << " is missing; run with CORVANE_UPDATE_GOLDEN=1 to write it";
    std::stringstream expected;
    expected << stored.rdbuf();
    EXPECT_EQ(summary, expected.str());
}

// The hinting recalculation as the symbol view runs it at zoom 1, the symbol shown in the frame it was built
// in: the highlight drawn over a white client area of the image's size, the bounds it measured, the new frame
// and the symbol with its rebuilt hints.
std::string RecalculationSummary(Built& built, const corvane::corpus::CorpusImage& image) {
    CZarnSymbol& symbol = *built.session.currentSymbol;
    const corvane::WorldTransform& t = built.transform;
    const ZarnViewMapping shown{t.scaleX, t.scaleY, t.originX, t.originY, 1, 0, 0};
    QImage client(image.Width(), image.Height(), QImage::Format_RGB32);
    client.fill(Qt::white);
    RECT bounds{999999, 999999, -999999, -999999};
    {
        CDC dc(&client);
        ZarnSymbolDrawSegments(&symbol, &bounds, &dc, shown);
    }
    const corvane::WorldTransform frame =
        corvane::RecalculateZarnHints(built.session.font, &built.session.fit, symbol, shown, bounds);
    std::ostringstream text;
    text << "highlight " << std::hex
         << Fnv1a(
                std::string(reinterpret_cast<const char*>(client.constBits()), size_t(client.sizeInBytes())))
         << std::dec << "\nmeasured " << bounds.left << ' ' << bounds.top << ' ' << bounds.right << ' '
         << bounds.bottom << "\nframe " << frame.scaleX << ' ' << frame.scaleY << ' ' << frame.originX << ' '
         << frame.originY << '\n'
         << Summary(symbol);
    return text.str();
}

TEST(ZarnCorpus, EachSignatureBuildsSymbolAWithStableHints) {
    const std::vector<std::filesystem::path> images = corvane::corpus::GenerateCorpus(WorkFolder());
    ASSERT_FALSE(images.empty());
    for (const std::filesystem::path& path : images) {
        SCOPED_TRACE(path.filename().string());
        const corvane::corpus::CorpusImage image(path);
        Built first;
        Built second;
        BuildFromImage(image, first);
        BuildFromImage(image, second);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(first.boxes, second.boxes);

        std::string summary;
        if (CZarnSymbol* symbol = first.session.currentSymbol) {
            CZarnFontBuilder* font = first.session.font;
            ASSERT_EQ(font->GetEntryCount(), 1);
            EXPECT_STREQ(font->GetEntry(0)->GetName(), "Uppercase");
            EXPECT_EQ(ZarnSymbolGetNumber(symbol), 1);
            EXPECT_EQ(ZarnSymbolGetCharCode(symbol), 'A');

            const std::string data = DescribeHintData(*symbol);
            ASSERT_NE(second.session.currentSymbol, nullptr);
            EXPECT_EQ(DescribeHintData(*second.session.currentSymbol), data) << "two builds differ";
            ZarnSymbolClearHints(symbol);
            ASSERT_EQ(ZarnSymbolRebuildHints(symbol), 0u);
            EXPECT_EQ(DescribeHintData(*symbol), data) << "rebuilt hints differ";
            summary = Summary(*symbol);
        } else {
            summary = FailureSummary(first.boxes);
        }

        ExpectGolden(GoldenFolder() / (path.stem().string() + ".txt"), summary);
        // The second build is untouched: the symbol view recalculates its hinting.
        if (second.session.currentSymbol)
            ExpectGolden(GoldenFolder() / "recalculated" / (path.stem().string() + ".txt"),
                         RecalculationSummary(second, image));
    }
}

} // namespace
