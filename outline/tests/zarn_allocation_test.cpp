// Memory running out at every allocation of a Zarn font build in turn: each failure is reported once with
// the builder's "cannot allocate memory" code and leaves nothing behind (the leak checker watches).
#include "corvane/outline/symbol_font_steps.h"
#include "test_pictures.h"
#include "zarn_test_support.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>

namespace {

// Counts down the allocations of the program; the one that reaches 0 fails, the later ones succeed.
std::atomic<long> allocationsBeforeFailure{0};

} // namespace

// Drives the countdown for the whole program. The counter is tested for being above 0 before it is
// decremented, so 0 means switched off. With a start of 3, the first two calls leave 2 and 1 and
// succeed; the third brings it to 0 and throws. Later calls stop at the first test, so the counter
// rests at 0 and a single allocation fails.
void* operator new(std::size_t size) {
    if (allocationsBeforeFailure.load() > 0 && --allocationsBeforeFailure == 0)
        throw std::bad_alloc();
    // malloc may return null for a size of 0, which would look like exhausted memory, so at least
    // one byte is requested.
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) {
    return operator new(size);
}

// Goes through the throwing form so that these allocations are counted in the same countdown; the
// exception becomes the null that nothrow callers expect.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}

// Each replaced form of new takes its block from malloc, so the matching deletes have to give it
// to free.
void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

void operator delete[](void* block) noexcept {
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}

namespace {

using corvane::testing::ImageFrom;
using corvane::testing::ScopedZarnFeedback;

// Fails allocation `n` from now on.
class InjectedFailure {
public:
    // `n` must be at least 1: with 0 nothing would fail, yet Happened() would be true at once.
    explicit InjectedFailure(long n) { allocationsBeforeFailure = n; }
    // Also disarms a countdown that was not used up; otherwise the rest of it would strike an
    // allocation in the cleanup or in the test framework.
    ~InjectedFailure() { allocationsBeforeFailure = 0; }
    InjectedFailure(const InjectedFailure&) = delete;
    InjectedFailure& operator=(const InjectedFailure&) = delete;
    // True when the failing allocation has happened.
    static bool Happened() { return allocationsBeforeFailure.load() == 0; }
};

// Runs the tracing steps once with no failure armed, so that every round of a test starts from the
// same symbols and fit. The order matters: tracing fills `transform`, which the symbol build and
// the fit then use.
struct Traced {
    Traced() {
        corvane::testing::RecordingProgress progress;
        corvane::testing::RecordingMessages messages;
        bool transformed = false;
        outlines = corvane::TraceForSymbolStage(
            ImageFrom({"..........", "...####...", "..##..##..", "..######..", "..##..##..", ".........."})
                .Bitmap(),
            progress, messages, transform, transformed);
        corvane::BuildSymbolFromOutline(*outlines, transform, symbols);
        fit = corvane::InitFitParameters(transform.scaleX);
    }
    std::unique_ptr<CTracedOutlineSet> outlines;
    corvane::WorldTransform transform;
    CPntSymbolSet symbols;
    corvane::FitParameters fit;
};

constexpr long kMostAllocations = 100000;

TEST(ZarnAllocation, EveryFailedAllocationOfABuildGivesCodeFiveOnce) {
    const Traced traced;
    long n = 1;
    int reported = 0;
    // Ends at the first build that succeeds with its countdown still running, which means that `n`
    // has passed the number of allocations a build makes.
    for (; n < kMostAllocations; ++n) {
        ScopedZarnFeedback feedback;
        const CString name("sign");
        CZarnFontBuilder* font = ZarnFontCreate(&name);
        ASSERT_NE(font, nullptr);
        DWORD result = 0;
        bool failed = false;
        {
            // The font is created before this scope and destroyed after it, so only the build
            // itself meets the failure. Happened() has to be read inside, because the destructor
            // sets the counter to 0, which would read as true.
            InjectedFailure failure(n);
            result = ZarnFontBuild(font, &traced.symbols, &traced.fit, 3);
            failed = InjectedFailure::Happened();
        }
        // Comes before the checks, since a failing ASSERT leaves the test at once and would leak
        // the font.
        ZarnFontDestroy(font);
        // A sort whose scratch buffer cannot be had sorts in place instead, so some failures are harmless.
        if (result == 0) {
            EXPECT_TRUE(feedback.boxes.shown.empty()) << n;
            if (!failed)
                break;
            continue;
        }
        ++reported;
        ASSERT_EQ(result, kZarnCannotAllocate) << "allocation " << n;
        ASSERT_EQ(feedback.boxes.shown, std::vector<std::string>{"Cannot Allocate Memory\n"}) << n;
    }
    // Keeps the test from passing without having seen real failures; the next check fails if the
    // loop ran to its cap.
    EXPECT_GT(reported, 10);
    EXPECT_LT(n, kMostAllocations);
}

TEST(ZarnAllocation, SymbolDocumentKeepsNoFontAfterAFailedAllocation) {
    const Traced traced;
    for (long n = 1; n < kMostAllocations; ++n) {
        ScopedZarnFeedback feedback;
        corvane::ZarnSession session;
        bool built = false;
        bool failed = false;
        {
            // Font creation happens within the countdown here, unlike in the test above, so
            // `session` starts empty in each round.
            InjectedFailure failure(n);
            try {
                built = corvane::BuildSymbolDocumentFont(session, traced.symbols, traced.transform, "sign");
            } catch (const std::bad_alloc&) {
                // Reading the profile ran out before anything was built.
            }
            failed = InjectedFailure::Happened();
        }
        // Font and current symbol must be set together or not at all; a session holding one of
        // them would be half built.
        EXPECT_EQ(built, session.font != nullptr) << n;
        EXPECT_EQ(built, session.currentSymbol != nullptr) << n;
        ZarnFontDestroy(session.font);
        if (!failed)
            return;
        // Creation that fails is quiet; a failed build shows its box once.
        EXPECT_LE(feedback.boxes.shown.size(), 1u) << n;
    }
    ADD_FAILURE() << "the build never ran out of allocations to fail";
}

TEST(ZarnAllocation, FailedRebuildLeavesTheHintsEmpty) {
    const Traced traced;
    const CString name("sign");
    CZarnFontBuilder* font = ZarnFontCreate(&name);
    ASSERT_EQ(ZarnFontBuild(font, &traced.symbols, &traced.fit, 3), 0u);
    CZarnSymbol* symbol = ZarnFontFindSymbol(font, 1);
    for (long n = 1; n < kMostAllocations; ++n) {
        // One font serves all rounds, so the hints of the last successful rebuild are removed
        // first; otherwise they could be taken for leftovers of a failed one.
        ZarnSymbolClearHints(symbol);
        DWORD result = 0;
        bool failed = false;
        {
            InjectedFailure failure(n);
            result = ZarnSymbolRebuildHints(symbol);
            failed = InjectedFailure::Happened();
        }
        if (result == 0) {
            EXPECT_GT(ZarnSymbolGetHintCount(symbol, 0), 0) << n;
            if (!failed)
                break;
            continue;
        }
        EXPECT_EQ(result, kZarnCannotAllocate) << n;
        // The sum covers both directions, so hints finished for one direction before the failure
        // must be gone too.
        EXPECT_EQ(ZarnSymbolGetHintCount(symbol, 0) + ZarnSymbolGetHintCount(symbol, 1), 0) << n;
    }
    ZarnFontDestroy(font);
}

} // namespace
