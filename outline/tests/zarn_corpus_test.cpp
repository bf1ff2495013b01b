// Every signature of the corpus becomes the symbol 'A' of group "Uppercase" with the same hints on every
// build; a summary of each image's symbol is kept beside the tests and must not drift.
#include "corvane/bitmap/bmp_file.h"
#include "corvane/outline/symbol_font_steps.h"
#include "corvane/signature_corpus/corpus.h"
#include "test_pictures.h"
#include "zarn_test_support.h"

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
    std::vector<std::string> boxes;
    ~Built() { ZarnFontDestroy(session.font); }
};

void BuildFromImage(const CMonoDib& image, Built& built) {
    corvane::testing::ScopedZarnFeedback feedback;
    corvane::testing::RecordingProgress progress;
    corvane::testing::RecordingMessages messages;
    corvane::WorldTransform transform;
    bool transformed = false;
    const auto outlines = corvane::TraceForSymbolStage(image, progress, messages, transform, transformed);
    ASSERT_NE(outlines, nullptr);
    CPntSymbolSet symbols;
    ASSERT_EQ(corvane::BuildSymbolFromOutline(*outlines, transform, symbols), 0u);
    const bool ok = corvane::BuildSymbolDocumentFont(built.session, symbols, transform, "signature");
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

TEST(ZarnCorpus, EachSignatureBuildsSymbolAWithStableHints) {
    const std::vector<std::filesystem::path> images = corvane::corpus::GenerateCorpus(WorkFolder());
    ASSERT_FALSE(images.empty());
    const bool update = std::getenv("CORVANE_UPDATE_GOLDEN") != nullptr;
    for (const std::filesystem::path& path : images) {
        SCOPED_TRACE(path.filename().string());
        CMonoDib image;
        ASSERT_EQ(corvane::LoadBmpFile(path, image), corvane::BmpStatus::Ok);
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

        const std::filesystem::path golden = GoldenFolder() / (path.stem().string() + ".txt");
        if (update) {
            std::filesystem::create_directories(golden.parent_path());
            std::ofstream(golden) << summary;
            continue;
        }
        std::ifstream stored(golden);
        EXPECT_TRUE(stored) << golden << " is missing; run with CORVANE_UPDATE_GOLDEN=1 to write it";
        std::stringstream expected;
        expected << stored.rdbuf();
        EXPECT_EQ(summary, expected.str());
    }
}

} // namespace
