/*
 * Checks the Zarn font model from a traced picture to the finished hint data. The picture tests
 * let TracedSymbol turn text art into a CPntSymbolSet and fit parameters, pass both to
 * ZarnFontBuild and examine the symbol numbered 1; others feed PntSymbol objects straight to
 * AddPointSymbol. Progress and message boxes reach the tests through one shared registration,
 * SetZarnFeedback, so a recorder must be registered before the build it watches and stay alive
 * while builds report to it. The last tests build through a ZarnSession, which holds a plain font
 * pointer.
 */
#include "corvane/mfc/exception.h"
#include "corvane/outline/plane_geometry.h"
#include "corvane/outline/symbol_font_steps.h"
#include "test_pictures.h"
#include "zarn_test_support.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

using corvane::testing::DescribeHintData;
using corvane::testing::ImageFrom;
using corvane::testing::Picture;
using corvane::testing::RecordingMessages;
using corvane::testing::RecordingProgress;
using corvane::testing::ScopedZarnFeedback;

// Fonts come from ZarnFontCreate and go back through ZarnFontDestroy, also when an ASSERT leaves a
// test early.
struct FontDeleter {
    void operator()(CZarnFontBuilder* font) const { ZarnFontDestroy(font); }
};
using Font = std::unique_ptr<CZarnFontBuilder, FontDeleter>;

Font NewFont(const char* name = "sign") {
    const CString fontName(name);
    return Font(ZarnFontCreate(&fontName));
}

// The bar in the seventh row closes off the blank area above it, which gives the letter a second,
// inner contour. A blank border surrounds the ink.
const Picture kLetter = {
    "..............", "......##......", ".....####.....", ".....#..#.....",
    "....##..##....", "....#....#....", "...########...", "...##....##...",
    "..##......##..", "..#........#..", "..............",
};

// The outlines of `picture` as the point symbol 'A', with the transform the editor would use.
struct TracedSymbol {
    // EXPECT is used because gtest's ASSERT macros return from the function and can't stand in a
    // constructor.
    explicit TracedSymbol(const Picture& picture) {
        RecordingProgress progress;
        RecordingMessages messages;
        bool transformed = false;
        outlines = corvane::TraceForSymbolStage(ImageFrom(picture).Bitmap(), progress, messages, transform,
                                                transformed);
        EXPECT_TRUE(transformed);
        EXPECT_EQ(corvane::BuildSymbolFromOutline(*outlines, transform, symbols), 0u);
        // The fit depends on the scale that the trace above has written into transform, so it has
        // to come after it.
        fit = corvane::InitFitParameters(transform.scaleX);
    }
    std::unique_ptr<CTracedOutlineSet> outlines;
    corvane::WorldTransform transform;
    CPntSymbolSet symbols;
    corvane::FitParameters fit;
};

// Thin bars side by side: every left side pairs with the right sides of many bars, more stems than a
// record array holds.
Picture Bars() {
    // The bars are two pixels wide with two-pixel gaps: x runs 1, 5, 9 up to 1997, which makes 500
    // bars and 499 gaps. Pairing every left side with every right side beyond it would give 500 *
    // 501 / 2 = 125250 pairs.
    Picture picture(102, std::string(2002, '.'));
    for (std::size_t y = 1; y <= 100; ++y)
        for (std::size_t x = 1; x + 1 < 2001; x += 4)
            picture[y][x] = picture[y][x + 1] = '#';
    return picture;
}

TEST(ZarnFont, LetterBuildsSymbolAInGroupUppercase) {
    TracedSymbol traced(kLetter);
    ASSERT_EQ(traced.symbols.GetCount(), 1);
    const PntSymbol& points = *traced.symbols.GetSymbol(0);
    EXPECT_STREQ(points.GetGroup(), "Uppercase");
    EXPECT_STREQ(points.GetName(), "A");
    ScopedZarnFeedback feedback;
    const Font font = NewFont();
    ASSERT_EQ(ZarnFontBuild(font.get(), &traced.symbols, &traced.fit, 5), 0u);
    EXPECT_TRUE(feedback.boxes.shown.empty());
    ASSERT_EQ(ZarnFontGetSymbolCount(font.get()), 1);
    ASSERT_EQ(font->GetEntryCount(), 1);
    EXPECT_STREQ(font->GetEntry(0)->GetName(), "Uppercase");
    CZarnSymbol* symbol = ZarnFontFindSymbol(font.get(), 1);
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(ZarnSymbolGetCharCode(symbol), 65);
    EXPECT_EQ(ZarnSymbolGetContourCount(symbol), 2); // the letter and its counter
    EXPECT_GT(ZarnSymbolGetHintCount(symbol, 0), 0);
    EXPECT_GT(ZarnSymbolGetHintCount(symbol, 1), 0);
    EXPECT_EQ(ZarnFontFindSymbol(font.get(), 2), nullptr);

    // Every counted stage steps once per segment (stems and stem marks once per direction).
    const int total = feedback.progress.totals.at(0);
    EXPECT_EQ(feedback.progress.counted[0], total);
    EXPECT_EQ(feedback.progress.counted[1], 2 * total);
    EXPECT_EQ(feedback.progress.counted[2], 2 * total);
    EXPECT_EQ(feedback.progress.counted[3], total);
    EXPECT_EQ(feedback.progress.counted[4], total);

    // An end point that lies on an edge names that edge.
    int onEdges = 0;
    for (int c = 0; c < ZarnSymbolGetContourCount(symbol); ++c) {
        const CZarnContour* contour = ZarnSymbolGetContour(symbol, c);
        for (int s = 0; s < ZarnContourGetSegmentCount(contour); ++s) {
            ZarnPoint end{};
            ZarnSegmentGetEndPoint(&end, ZarnContourGetSegment(contour, s));
            for (int axis = 0; axis < 2; ++axis) {
                const SHORT edge = ZarnContourGetEdgeRef(contour, s, axis);
                if (edge < 0)
                    continue;
                ++onEdges;
                const float along = axis == 0 ? end.x : end.y;
                const ZarnEdge& named = symbol->GetEdges(axis)[edge];
                // SHORT() drops the fraction, so an end point at 12.7 matches an edge at 12. The
                // first and last edges are accepted at any position, because LocateEdge gives the
                // end edge for a point beyond the list.
                EXPECT_TRUE(named.position == SHORT(along) || edge == 0 ||
                            edge == symbol->GetEdges(axis).GetSize() - 1)
                    << "segment " << s << " axis " << axis;
            }
        }
    }
    // Without this the loops would also pass if every reference were negative.
    EXPECT_GT(onEdges, 0);
}

// Comparing DescribeHintData texts makes edges, stems, commands and edge references all agree. The
// first text has to be taken before ZarnSymbolClearHints, which empties the same symbol.
TEST(ZarnFont, RebuildingHintsGivesWhatAFreshBuildGives) {
    TracedSymbol traced(kLetter);
    const Font first = NewFont();
    ASSERT_EQ(ZarnFontBuild(first.get(), &traced.symbols, &traced.fit, 1), 0u);
    CZarnSymbol* symbol = ZarnFontFindSymbol(first.get(), 1);
    const std::string built = DescribeHintData(*symbol);
    ZarnSymbolClearHints(symbol);
    EXPECT_EQ(ZarnSymbolGetHintCount(symbol, 0), 0);
    ASSERT_EQ(ZarnSymbolRebuildHints(symbol), 0u);
    EXPECT_EQ(DescribeHintData(*symbol), built);

    // New parameters, then clear and rebuild: the same as a fresh build with them.
    ZarnFontSetParameters(first.get(), &traced.fit, 400);
    ZarnSymbolClearHints(symbol);
    ASSERT_EQ(ZarnSymbolRebuildHints(symbol), 0u);
    const Font second = NewFont();
    ASSERT_EQ(ZarnFontBuild(second.get(), &traced.symbols, &traced.fit, 400), 0u);
    const std::string fresh = DescribeHintData(*ZarnFontFindSymbol(second.get(), 1));
    EXPECT_EQ(DescribeHintData(*symbol), fresh);
    // A minimum of 400 in place of 1 must change the text; otherwise the equality above would also
    // hold if the parameter were ignored.
    EXPECT_NE(fresh, built); // the wider minimum drops stems
}

TEST(ZarnFont, PointSymbolsAreGatheredByGroupName) {
    corvane::FitParameters fit;
    struct Case {
        // Group names in the order the symbols are added; entries follow the first appearance of
        // each name. For Uppercase, Digits, Uppercase the third symbol joins entry 0, which gives
        // {2, 1}.
        std::vector<const char*> groups;
        std::vector<INT_PTR> symbolsPerEntry;
    };
    const Case cases[] = {
        {{}, {}},
        {{"Uppercase", "Uppercase"}, {2}},
        {{"Uppercase", "Digits", "Uppercase"}, {2, 1}},
    };
    for (const Case& c : cases) {
        const Font font = NewFont();
        CPntSymbolSet empty;
        ASSERT_EQ(ZarnFontBuild(font.get(), &empty, &fit, 1), 0u);
        std::vector<std::unique_ptr<PntSymbol>> points;
        for (const char* group : c.groups) {
            points.push_back(std::make_unique<PntSymbol>(group, "A"));
            ASSERT_EQ(font->AddPointSymbol(*points.back()), 0u);
        }
        ASSERT_EQ(font->GetEntryCount(), INT_PTR(c.symbolsPerEntry.size()));
        for (INT_PTR i = 0; i < font->GetEntryCount(); ++i) {
            EXPECT_EQ(font->GetEntry(i)->GetCode(), i);
            EXPECT_EQ(font->GetEntry(i)->GetSymbolCount(), c.symbolsPerEntry[std::size_t(i)]);
        }
        EXPECT_EQ(ZarnFontGetSymbolCount(font.get()), int(c.groups.size()));
    }
}

TEST(ZarnFont, NumberAndCharacterCodeAreIndependent) {
    const Font font = NewFont();
    // ZarnFontFindSymbol goes by number, while values[1] becomes the code that
    // ZarnSymbolGetCharCode returns. Both symbols get number 7 to show which one a duplicate
    // number finds.
    PntSymbol first("Uppercase", "B");
    first.number = 7;
    first.values[1] = 66;
    PntSymbol second("Uppercase", "C");
    second.number = 7;
    second.values[1] = 67;
    ASSERT_EQ(font->AddPointSymbol(first), 0u);
    ASSERT_EQ(font->AddPointSymbol(second), 0u);
    CZarnSymbol* found = ZarnFontFindSymbol(font.get(), 7);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(ZarnSymbolGetCharCode(found), 66); // the first of the two numbered 7
    EXPECT_EQ(ZarnFontFindSymbol(font.get(), 66), nullptr);
    // A symbol without contours has no bounds and no hints.
    ZarnRect bounds{1, 1, 1, 1};
    ZarnSymbolGetBounds(found, &bounds);
    // The bounds start as ones, so they must be written; the bitwise OR is 0 only when all four
    // sides are 0.
    EXPECT_EQ(bounds.left | bounds.top | bounds.right | bounds.bottom, 0);
    EXPECT_EQ(ZarnSymbolGetHintCount(found, 0) + ZarnSymbolGetHintCount(found, 1), 0);
}

TEST(ZarnFont, ValueListsAreEmptyAndReadAsOneSequence) {
    const Font font = NewFont();
    PntSymbol a("Uppercase", "A");
    PntSymbol b("Digits", "1");
    ASSERT_EQ(font->AddPointSymbol(a), 0u);
    ASSERT_EQ(font->AddPointSymbol(b), 0u);
    SHORT counts[6] = {9, 9, 9, 9, 9, 9};
    ZarnFontGetSlotCounts(font.get(), &counts[0], &counts[1], &counts[2], &counts[3], &counts[4], &counts[5]);
    for (SHORT count : counts)
        EXPECT_EQ(count, 0);
    EXPECT_EQ(ZarnFontGetGuideSlot(font.get(), 2, 0), -1);
    EXPECT_EQ(ZarnFontGetHintSlot(font.get(), 0, 0), -1);
    EXPECT_EQ(font->GetEntry(0)->FindHintSlot(1, 0), -1);
    EXPECT_EQ(font->GetEntry(0)->FindGuideSlot(3, 0), -1);

    // Guide list 1 holds 11 in the first entry and 22, 33 in the second, which the font reads in
    // entry order as 11, 22, 33. The fourth count belongs to this list and sums over the entries,
    // 1 + 2 = 3.
    font->GetEntry(0)->GetGuideSlots(1).Add(11);
    font->GetEntry(1)->GetGuideSlots(1).Add(22);
    font->GetEntry(1)->GetGuideSlots(1).Add(33);
    ZarnFontGetSlotCounts(font.get(), &counts[0], &counts[1], &counts[2], &counts[3], &counts[4], &counts[5]);
    EXPECT_EQ(counts[3], 3);
    EXPECT_EQ(ZarnFontGetGuideSlot(font.get(), 1, 0), 11);
    EXPECT_EQ(ZarnFontGetGuideSlot(font.get(), 1, 2), 33);
    EXPECT_EQ(ZarnFontGetGuideSlot(font.get(), 1, 3), -1); // the total size of the list
}

TEST(ZarnFont, NameAndDirectionComeFromCreationAndTheSet) {
    const Font font = NewFont("Jane");
    EXPECT_STREQ(ZarnFontGetName(font.get()), "Jane");
    CPntSymbolSet set;
    corvane::FitParameters fit;
    // The same font is built twice: each build takes the direction from the set's header again, so
    // the second replaces the result of the first.
    ASSERT_EQ(ZarnFontBuild(font.get(), &set, &fit, 1), 0u);
    EXPECT_FALSE(ZarnFontIsRightToLeft(font.get()));
    set.header.direction = 1;
    ASSERT_EQ(ZarnFontBuild(font.get(), &set, &fit, 1), 0u);
    EXPECT_TRUE(ZarnFontIsRightToLeft(font.get()));
}

TEST(ZarnFont, ErrorBoxesShowTheMessageOfTheirCode) {
    ScopedZarnFeedback feedback;
    // Codes 9 and 0 have no text and still show a box, with just the line break. The text for 8
    // differs from the one ZarnFontBuild shows for an exception, so the two expected strings
    // aren't interchangeable.
    for (DWORD code : {1u, 5u, 8u, 9u, 0u})
        ZarnFontShowError(code);
    EXPECT_EQ(feedback.boxes.shown,
              (std::vector<std::string>{"Initialization Error\n", "Cannot Allocate Memory\n",
                                        "An Unhandled Exception in ZarnFont DLL\n", "\n", "\n"}));
    EXPECT_EQ(feedback.boxes.ids, std::vector<UINT>(5, 0));
}

// Throws on the 100 that closes stage A, after the contours have been reported, so the build is
// interrupted part way through a symbol.
struct ThrowingProgress : corvane::testing::RecordingZarnProgress {
    void ProgressStageA(int percent) override {
        if (percent == 100)
            throw CArchiveException(CArchiveException::generic);
    }
};

TEST(ZarnFont, ExceptionDuringABuildShowsOneBoxAndGivesEight) {
    TracedSymbol traced(kLetter);
    ThrowingProgress progress;
    corvane::testing::RecordingBoxes boxes;
    // Registered by hand because ScopedZarnFeedback brings its own recorder, which doesn't throw.
    // The registration holds addresses of locals, so it is cleared before they end.
    corvane::SetZarnFeedback(&progress, &boxes);
    const Font font = NewFont();
    EXPECT_EQ(ZarnFontBuild(font.get(), &traced.symbols, &traced.fit, 1), kZarnUnhandledException);
    corvane::SetZarnFeedback(nullptr, nullptr);
    EXPECT_EQ(boxes.shown, std::vector<std::string>{"An Unhandled Exception in Zarn DLL\n"});
    EXPECT_EQ(ZarnFontGetSymbolCount(font.get()), 0);
}

TEST(ZarnFont, StageAReportsEachContourThenAHundred) {
    struct Case {
        Picture picture;
        // Contour i of n reports 100 * i / n in whole numbers, so three blocks give 0, 33, 66 and
        // then the closing 100.
        std::vector<int> stageA;
    };
    const Case cases[] = {
        {{"..........", ".##.##.##.", ".##.##.##.", ".........."}, {0, 33, 66, 100}},
        {{"....", ".##.", ".##.", "...."}, {0, 100}},
    };
    for (const Case& c : cases) {
        TracedSymbol traced(c.picture);
        ScopedZarnFeedback feedback;
        const Font font = NewFont();
        ASSERT_EQ(ZarnFontBuild(font.get(), &traced.symbols, &traced.fit, 1), 0u);
        EXPECT_EQ(feedback.progress.stageA, c.stageA);
    }
    ScopedZarnFeedback feedback;
    const Font font = NewFont();
    PntSymbol empty("Uppercase", "A");
    ASSERT_EQ(font->AddPointSymbol(empty), 0u);
    // With no contours only the closing 100 is reported, and AddPointSymbol does so without a
    // ZarnFontBuild call.
    EXPECT_EQ(feedback.progress.stageA, std::vector<int>{100});
}

TEST(ZarnFont, MoreStemCandidatesThanAStemListHoldsStillBuild) {
    TracedSymbol traced(Bars());
    ScopedZarnFeedback feedback;
    const Font font = NewFont();
    ASSERT_EQ(ZarnFontBuild(font.get(), &traced.symbols, &traced.fit, 1), 0u);
    EXPECT_TRUE(feedback.boxes.shown.empty());
    CZarnSymbol* symbol = ZarnFontFindSymbol(font.get(), 1);
    ASSERT_NE(symbol, nullptr);
    // Stems across single bars and gaps stay; the pairs across several bars were only candidates.
    EXPECT_GE(symbol->GetStems(0).GetSize(), 500);
    // 500 bars and the 499 gaps between them make 999, which leaves room for hardly any pair
    // across several bars.
    EXPECT_LE(symbol->GetStems(0).GetSize(), 1000);
    EXPECT_GT(ZarnSymbolGetHintCount(symbol, 0), 0);
}

// Ordinary pictures with a great many edges build symbol 'A' with hints of both directions.
void ExpectSymbolWithHints(const Picture& picture) {
    TracedSymbol traced(picture);
    ScopedZarnFeedback feedback;
    const Font font = NewFont();
    // The minimum stem width is the rounded scale, the same value BuildSymbolDocumentFont sets.
    EXPECT_EQ(ZarnFontBuild(font.get(), &traced.symbols, &traced.fit,
                            SHORT(RoundHalfAway(traced.transform.scaleX))),
              0u);
    EXPECT_TRUE(feedback.boxes.shown.empty());
    const CZarnSymbol* symbol = ZarnFontFindSymbol(font.get(), 1);
    ASSERT_NE(symbol, nullptr);
    EXPECT_GT(ZarnSymbolGetHintCount(symbol, 0), 0);
    EXPECT_GT(ZarnSymbolGetHintCount(symbol, 1), 0);
}

TEST(ZarnFont, FortyEightRingsBuild) {
    Picture rings(600, std::string(600, '.'));
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; ++x) {
            // Distance from the centre, halfway between pixels 299 and 300. The bands are 6.25
            // pixels wide, 300 / 6.25 = 48 in all, and the even ones are ink: r = 10 falls in band
            // 1 and stays blank, r = 13 falls in band 2 and is filled.
            const double r = std::hypot(x - 299.5, y - 299.5);
            if (r < 300 && int(r / 6.25) % 2 == 0)
                rings[std::size_t(y)][std::size_t(x)] = '#';
        }
    ExpectSymbolWithHints(rings);
}

TEST(ZarnFont, NoiseBuilds) {
    ExpectSymbolWithHints(corvane::testing::RandomPicture(1, 400, 300, 50));
}

TEST(ZarnFont, TwoPixelCheckerboardBuilds) {
    Picture checkerboard(300, std::string(400, '.'));
    // Whole-number halves make blocks of two by two pixels: (2, 1) gives 1 + 0, odd, and is ink,
    // while (2, 2) gives 1 + 1 and stays blank. Ink blocks meet only at their corners.
    for (int y = 1; y < 299; ++y)
        for (int x = 1; x < 399; ++x)
            if ((x / 2 + y / 2) % 2)
                checkerboard[std::size_t(y)][std::size_t(x)] = '#';
    ExpectSymbolWithHints(checkerboard);
}

TEST(ZarnSymbolDocument, BuildsTheSessionFontAndItsCurrentSymbol) {
    TracedSymbol traced(kLetter);
    ScopedZarnFeedback feedback;
    corvane::ZarnSession session;
    ASSERT_TRUE(corvane::BuildSymbolDocumentFont(session, traced.symbols, traced.transform, "letter"));
    ASSERT_NE(session.font, nullptr);
    EXPECT_STREQ(ZarnFontGetName(session.font), "letter");
    EXPECT_EQ(session.currentSymbol, ZarnFontFindSymbol(session.font, 1));
    EXPECT_FLOAT_EQ(session.fit.straightTolerance, float(traced.transform.scaleX * 0.02));
    EXPECT_EQ(feedback.progress.closed, 1);
    // The minimum stem width is the rounded scale.
    EXPECT_EQ(session.font->GetHintParameters().minStemWidth, SHORT(RoundHalfAway(traced.transform.scaleX)));

    // Opening again replaces the font; the first is destroyed (the leak checker watches).
    ASSERT_TRUE(corvane::BuildSymbolDocumentFont(session, traced.symbols, traced.transform, "again"));
    EXPECT_STREQ(ZarnFontGetName(session.font), "again");
    ZarnFontDestroy(session.font);
}

TEST(ZarnSymbolDocument, FailedBuildLeavesNoFontAndOneBox) {
    TracedSymbol letter(kLetter);
    ScopedZarnFeedback feedback;
    corvane::ZarnSession session;
    // A first successful build gives the session a font, so the failure below must also remove an
    // existing one.
    ASSERT_TRUE(corvane::BuildSymbolDocumentFont(session, letter.symbols, letter.transform, "first"));
    ThrowingProgress progress;
    // The boxes recorder stays registered, so the single box expected below also shows that the
    // first build raised none. The destructor of feedback clears the registration at the end.
    corvane::SetZarnFeedback(&progress, &feedback.boxes);
    EXPECT_FALSE(corvane::BuildSymbolDocumentFont(session, letter.symbols, letter.transform, "second"));
    EXPECT_EQ(session.font, nullptr);
    EXPECT_EQ(session.currentSymbol, nullptr);
    EXPECT_EQ(feedback.boxes.shown, std::vector<std::string>{"An Unhandled Exception in Zarn DLL\n"});
    // Progress is closed once even when the build fails; the first build was counted by the other
    // recorder.
    EXPECT_EQ(progress.closed, 1);
}

} // namespace
