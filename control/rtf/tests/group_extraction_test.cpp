/*
 * Checks two ways of taking keyword groups out of RTF source: copied as they stand, or reduced to
 * their text. Each table row goes through a small wrapper that joins the call's return value and
 * its out parameter into one value, so a single comparison covers both. Finding nothing is a
 * success without a part, while a group left open is a failure. The cleaner is also called
 * directly, to see that it reaches the end of awkward input.
 */
#include "corvane/rtf/rtf_scanner.h"
#include "group_cleaner.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

struct Extraction {
    bool ok;
    std::optional<std::string> part;
    // Both members count, so a success without a part does not pass for a failure without one.
    friend bool operator==(const Extraction&, const Extraction&) = default;
    // gtest prints a mismatch through this operator; the brackets make blanks at the ends of a
    // part visible.
    friend std::ostream& operator<<(std::ostream& out, const Extraction& e) {
        return out << (e.ok ? "ok " : "failed ") << (e.part ? "[" + *e.part + "]" : "none");
    }
};

Extraction raw(std::string_view source, std::string_view keyword) {
    Extraction e{};
    e.ok = ExtractGroupsRaw(source, keyword, e.part);
    return e;
}

Extraction cleaned(std::string_view source, std::string_view keyword) {
    Extraction e{};
    e.ok = ExtractGroupsCleaned(source, keyword, e.part);
    return e;
}

TEST(RtfGroupExtraction, RawGroupsAreCollectedWhole) {
    // The keyword matches as a prefix, so {\header also takes {\headerl. A nested header comes out
    // twice, once inside its parent and once alone. One unclosed group voids the result, even the
    // complete {\header x} before it.
    const struct {
        const char* name;
        std::string_view source;
        std::string_view keyword;
        Extraction expected;
    } cases[] = {
        {"two groups",
         R"(a{\header x}b{\headerl {y}}c)",
         R"({\header)",
         {true, R"({\header x}{\headerl {y}})"}},
        {"escaped braces do not count",
         R"({\footer a\}b\{c}d)",
         R"({\footer)",
         {true, R"({\footer a\}b\{c})"}},
        {"nested find is taken again",
         R"({\header {\header x}})",
         R"({\header)",
         {true, R"({\header {\header x}}{\header x})"}},
        {"nothing found", R"({\rtf1 text})", R"({\header)", {true, std::nullopt}},
        {"keyword at the very end", R"(ab{\header)", R"({\header)", {true, std::nullopt}},
        {"empty keyword", "abc", "", {true, std::nullopt}},
        {"keyword as long as the text", "{\\header", "{\\header", {true, std::nullopt}},
        {"group does not close", R"({\header x}{\header y)", R"({\header)", {false, std::nullopt}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(raw(c.source, c.keyword), c.expected) << c.name;
}

// The cleaner keeps what follows the blank after a run of control words. Its rules are heuristics for the
// way word processors write headers; what they give is what signatures made with a cleaning policy cover.
TEST(RtfGroupExtraction, CleanedGroupsBecomeText) {
    // The dropped ending is \par, two blanks and the brace, 4 + 2 + 1 = 7 characters, of which the
    // second blank and the brace stay, as in "A }". With one blank there are six, and \par
    // remains.
    const struct {
        const char* name;
        std::string_view source;
        std::string_view keyword;
        Extraction expected;
    } cases[] = {
        {"header words",
         R"({\rtf1{\header \pard\plain \s15\qc Running header\par  }body})",
         R"({\header)",
         {true, "Running header }"}},
        {"a closing paragraph needs seven characters to be dropped",
         R"({\header \pard Running header\par })",
         R"({\header)",
         {true, R"(Running header\par })"}},
        {"escaped characters",
         R"({\footer \pard Fee \{3\} \\ net\par  }x)",
         R"({\footer)",
         {true, R"(Fee \3\} \\ net })"}},
        {"line breaks are dropped",
         "{\\header \\pard First\r\nSecond}",
         R"({\header)",
         {true, "FirstSecond}"}},
        {"two groups", R"({\footer \pard A\par  }{\footer \pard B\par  })", R"({\footer)", {true, "A }B }"}},
        {"footnote runs to the source end",
         R"({\footnote \pard Note.} after)",
         R"({\footnote)",
         {true, "Note.} after"}},
        {"group does not close", R"({\footer \pard x)", R"({\footer)", {false, std::nullopt}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cleaned(c.source, c.keyword), c.expected) << c.name;
}

// A blank before a control word or a group while skipping gives the blank rule nothing to step over; the
// walk still moves on.
TEST(RtfGroupExtraction, CleanerAlwaysAdvances) {
    EXPECT_EQ(rtf::cleanGroup(R"({\header {\b x}})"), "x");
    // Holds control words alone, so the expected text is empty.
    std::string controlWords = "{\\header";
    for (int i = 0; i < 10'000; ++i)
        controlWords += " \\pard";
    EXPECT_EQ(rtf::cleanGroup(controlWords), "");
}

} // namespace
} // namespace corvane
