/*
 * Covers how the control's own objects are found in RTF, counted and cut out, and what the body
 * looks like afterwards. The small searches for hexadecimal bytes and group bounds are checked
 * directly, the rest through the body scan. An object is found by its class identifier or, failing
 * that, by its ProgID, and the two routes cut and count differently. Counters start at -1 so that
 * a scan which does not set them is noticed.
 */
#include "inkmark_objects.h"
#include "own_objects.h"
#include "rtf_bytes.h"

#include <array>
#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::inkmarkObject;
using testing::testControlClassId;

TEST(RtfHexSearch, FindsBytesWrittenAsHexDigits) {
    constexpr std::array<BYTE, 3> bytes = {0xAB, 0x01, 0xFF};
    // The result is the offset of the first digit, so a leading CR LF gives 2. Line breaks may
    // fall even within a digit pair, but a blank there spoils the match. A match may start at an
    // odd offset, as "0ab01ff" shows.
    const struct {
        const char* name;
        std::string_view text;
        std::optional<size_t> found;
    } cases[] = {
        {"lower case", "xx ab01ff", 3},
        {"either case", "AB01fF", 0},
        {"line breaks before digits", "ab\r\n0\n1f\rf", 0},
        {"break at the start is skipped", "\r\nab01ff", 2},
        {"first of two", "ab01feab01ffab01ff", 6},
        {"pairs are read from the start", "0ab01ff", 1},
        {"not a digit pair", "ab0 1ff", std::nullopt},
        {"text ends inside the bytes", "xxxx ab01f", std::nullopt},
        {"absent", "0123456789abcdef", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rtf::findHexBytes(c.text, bytes), c.found) << c.name;
}

TEST(RtfOwnObjects, TwoObjectsAreCountedAndCutOut) {
    const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\viewkind4\\uc1\\pard Before " +
                            inkmarkObject() + " middle\\par\r\n" + inkmarkObject() + " after\\par}";
    std::string body;
    int objectCount = -1;
    ASSERT_TRUE(ScanRtfBody(rtfBytes(rtf), testControlClassId(), body, objectCount));
    EXPECT_EQ(objectCount, 2);
    EXPECT_EQ(body, "\\rtf1\\ansi\\fonttbl\\f0 Arial;\\uc1\\pard Before  middle\\par after\\par");
}

TEST(RtfOwnObjects, ProgIdFindsCountOnlyWithoutClassFinds) {
    // Without the class identifier in its data the object is found by its ProgID; the cut then starts at
    // the third brace before the name, here the group around the object.
    const std::string byName = "{{" + inkmarkObject(false) + "}}";
    // Counting back from the name, the braces are those of \objclass, \object and whatever
    // encloses the object. In byName that is an added wrapper, so "a" and "b" survive; in the
    // second case it is the document's own group, so the body ends up empty. In the third the
    // class find counts 1 and the name find is cut without adding to it.
    const struct {
        const char* name;
        std::string rtf;
        ControlClassId classId;
        int objectCount;
        std::string body;
    } cases[] = {
        {"found by name", "{\\rtf1 a" + byName + "b}", testControlClassId(), 1, "\\rtf1 ab"},
        {"unknown class is found by name", "{\\rtf1 a" + inkmarkObject() + "b}", ControlClassId{}, 1, ""},
        {"name finds after a class find", "{\\rtf1 a" + inkmarkObject() + byName + "b}", testControlClassId(),
         1, "\\rtf1 ab"},
    };
    for (const auto& c : cases) {
        std::string body;
        int objectCount = -1;
        ASSERT_TRUE(ScanRtfBody(rtfBytes(c.rtf), c.classId, body, objectCount)) << c.name;
        EXPECT_EQ(objectCount, c.objectCount) << c.name;
        EXPECT_EQ(body, c.body) << c.name;
    }
}

// An unknown class is all zero; searching for it would cut any picture holding 16 zero bytes.
TEST(RtfOwnObjects, UnknownClassDoesNotMatchZeroBytes) {
    const std::string rtf = "{\\rtf1 a{\\pict " + std::string(64, '0') + "}b}";
    std::string body;
    int objectCount = -1;
    ASSERT_TRUE(ScanRtfBody(rtfBytes(rtf), ControlClassId{}, body, objectCount));
    EXPECT_EQ(objectCount, 0);
    EXPECT_EQ(body, "\\rtf1 a\\pict " + std::string(64, '0') + "b");
}

TEST(RtfOwnObjects, GroupBoundsWithoutEnoughBraces) {
    // Fewer than three braces before the match: the cut starts at the text start; an unclosed group runs
    // to the text end.
    EXPECT_EQ(rtf::enclosingGroupStart("a{b{c Ambrel.1", 10), 0u);
    // Braces stand at 0 to 3; the third one back from the end is at 1.
    EXPECT_EQ(rtf::enclosingGroupStart("{{{{x", 5), 1u);
    EXPECT_EQ(rtf::groupEnd("{a{b}c", 0), 6u);
    // The end is the offset just past the closing brace, and a backslash does not shield a brace
    // here: the one at 3 gives 4.
    EXPECT_EQ(rtf::groupEnd("{a\\}b}c", 0), 4u);
}

TEST(RtfBody, FilterDropsViewWordsBreaksAndBraces) {
    const std::string rtf = "{\\rtf1\\viewkind4\\viewscale100\\outlinelevel0\\pard a\\{b\\}\r\nc{\\b d}}";
    std::string body;
    int objectCount = -1;
    ASSERT_TRUE(ScanRtfBody(rtfBytes(rtf), testControlClassId(), body, objectCount));
    EXPECT_EQ(body, "\\rtf1\\pard a\\{b\\}c\\b d");
    EXPECT_EQ(objectCount, 0);

    // The explicit length of 22 carries the object behind the NUL into the string. The scan stops
    // at the NUL, so that object is not counted, and the body left from the scan above is
    // replaced, not extended.
    const std::string stopsAtNul("{a}\0{\\object Ambrel.1}", 22);
    ASSERT_TRUE(ScanRtfBody(rtfBytes(stopsAtNul), testControlClassId(), body, objectCount));
    EXPECT_EQ(body, "a");
    EXPECT_EQ(objectCount, 0);
}

} // namespace
} // namespace corvane
