#include "corvane/base/text.h"
#include "corvane/rtf/rtf_scanner.h"
#include "inkmark_objects.h"
#include "rtf_bytes.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::inkmarkObject;
using testing::testControlClassId;

struct Reading {
    bool made;
    std::string text;
    int objectCount;
};

// The text in the code page, as every test document here writes only its characters.
Reading readDocument(std::string_view rtf, std::optional<std::string_view> policy,
                     std::string initialText = "unchanged") {
    Reading r{false, {}, -1};
    std::u16string text = ansiToWide(initialText);
    r.made = ParseRtfDocumentParts(text, rtfBytes(rtf), r.objectCount, testControlClassId(), policy);
    r.text = wideToAnsi(text);
    return r;
}

// The text a reader reads, header included, without its outer blanks.
TEST(RtfDocumentParts, PlainTextWithoutPolicy) {
    const std::string rtf = "{\\rtf1 \r\n \\par{\\header Secret}\r\n \t\\par Hello\\tab world \\par\\par }";
    const Reading r = readDocument(rtf, std::nullopt);
    EXPECT_TRUE(r.made);
    EXPECT_EQ(r.text, "\x0Eheader\x0FSecret\x0E" "end\x0F \t\nHello\tworld");
    EXPECT_EQ(r.objectCount, 0);
}

// Without a policy, or with one that names none of the tags, the body is not scanned and no object is
// counted, even when the document holds some.
TEST(RtfDocumentParts, ObjectsAreCountedOnlyWhenAPolicyScansTheBody) {
    const std::string rtf = "{\\rtf1 a" + inkmarkObject() + "b" + inkmarkObject() + "c}";
    const struct {
        const char* name;
        std::optional<std::string_view> policy;
        int objectCount;
    } cases[] = {
        {"no policy", std::nullopt, 0},       {"policy without tags", "Issuer:1", 0},
        {"tag at the policy end", "Doc:", 0}, {"tag with a mode that extracts nothing", "Doc:0", 2},
        {"tag with a body mode", "Doc:1", 2},
    };
    for (const auto& c : cases) {
        const Reading r = readDocument(rtf, c.policy);
        EXPECT_EQ(r.objectCount, c.objectCount) << c.name;
        EXPECT_TRUE(r.text.starts_with("abc")) << c.name;
    }
}

TEST(RtfDocumentParts, PolicyPartsFollowThePlainTextInTheirOrder) {
    const std::string rtf = R"({\rtf1\viewkind4 {\header \pard H\par  }{\footer \pard F\par  })"
                            "\r\n"
                            R"(Body{\footnote \pard N}\par })";
    // No line breaks, no unescaped braces, "\viewkind4 " dropped up to the next backslash.
    const std::string body = R"(\rtf1\header \pard H\par  \footer \pard F\par  Body\footnote \pard N\par )";
    // What a reader reads: the header, the footer and the footnote in their marks where they stand.
    const std::string read = "\x0Eheader\x0FH\n \x0E" "end\x0F\x0E" "footer\x0F" "F\n \x0E" "end\x0F"
                             "Body\x0E" "footnote\x0FN\x0E" "end\x0F";
    const struct {
        const char* name;
        std::string_view policy;
        std::string text;
    } cases[] = {
        {"document", "Doc:1", read + body},
        {"document leaves out the other parts", "Header:1 Doc:1 Footer:2", read + body},
        {"raw header", "Header:2", read + R"({\header \pard H\par  })"},
        {"cleaned footer", "Footer:1", read + "F }"},
        {"footnote, header and footer in that order", "Footer:2;Header:1;Foot:1",
         read + "N}\\par }"
                "H }"
                R"({\footer \pard F\par  })"},
        {"other modes extract nothing", "Header:0Footer:x", read},
    };
    for (const auto& c : cases) {
        const Reading r = readDocument(rtf, c.policy);
        EXPECT_TRUE(r.made) << c.name;
        EXPECT_EQ(r.text, c.text) << c.name;
    }
}

TEST(RtfDocumentParts, FailuresLeaveTheTextAlone) {
    // A header group that does not close ends the reading before the plain text is made.
    const Reading unclosedHeader = readDocument(R"({\rtf1 Body {\header x)", "Header:2");
    EXPECT_FALSE(unclosedHeader.made);
    EXPECT_EQ(unclosedHeader.text, "unchanged");

    // A plain-text error keeps the old text, and the parts found are still appended to it.
    const Reading badEscape = readDocument(R"({\rtf1 {\header \pard H\par  }\'zz})", "Header:1");
    EXPECT_FALSE(badEscape.made);
    EXPECT_EQ(badEscape.text, "unchangedH }");
}

} // namespace
} // namespace corvane
