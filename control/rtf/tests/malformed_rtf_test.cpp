/*
 * Feeds the reader broken, oversized and merely odd input, and pins which error or text comes out.
 * The error code is read from the reader itself, while the public conversion shows the same
 * failure as an empty optional, so the error table checks both. The last test goes through the
 * whole-document call and looks at what a failure does to the caller's variables.
 */
#include "corvane/base/text.h"
#include "corvane/rtf/rtf_scanner.h"
#include "rtf_bytes.h"
#include "rtf_reader.h"

#include <gtest/gtest.h>
#include <string>

namespace corvane {
namespace {

using rtf::ReadError;

ReadError readError(std::string_view rtf) {
    rtf::RtfReader reader;
    return reader.read(rtfBytes(rtf));
}

TEST(RtfMalformed, ErrorsGiveNoText) {
    // The first error met is the one reported: "}{" is an underflow although a group is also left
    // open. With a huge \bin length the closing brace is swallowed as data, so the input ends
    // inside the data instead of with an unmatched brace.
    const struct {
        const char* name;
        std::string_view rtf;
        ReadError error;
    } cases[] = {
        {"unclosed group", R"({\rtf1 text)", ReadError::UnmatchedBrace},
        {"group closed twice", R"({\rtf1 text}})", ReadError::StackUnderflow},
        {"close before open", R"(}{)", ReadError::StackUnderflow},
        {"not a hexadecimal digit", R"({\'zz})", ReadError::InvalidHex},
        {"brace inside an escape", R"({\'4})", ReadError::InvalidHex},
        {"group inside an escape", R"({\'4{}})", ReadError::InvalidHex},
        {"control word inside an escape", R"({\'4\par})", ReadError::InvalidHex},
        {"input ends after a backslash", "{a}\\", ReadError::EndOfFile},
        {"input ends after a minus sign", "\\li-", ReadError::EndOfFile},
        {"input ends inside an escape", "a\\'4", ReadError::EndOfFile},
        {"input ends inside binary data", "a\\bin10 abc", ReadError::EndOfFile},
        {"huge binary length", "{a\\bin99999999999999999999 abc}", ReadError::EndOfFile},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readError(c.rtf), c.error) << c.name;
        EXPECT_FALSE(ConvertRtfToPlainText(rtfBytes(c.rtf))) << c.name;
    }
}

TEST(RtfMalformed, NestingIsBounded) {
    const auto nested = [](size_t depth) { return std::string(depth, '{') + "x" + std::string(depth, '}'); };
    // The limit itself is still allowed: 1024 nested groups read, 1025 do not.
    EXPECT_EQ(ConvertRtfToPlainText(rtfBytes(nested(rtf::kMaxGroupDepth))), u"x");
    EXPECT_EQ(readError(nested(rtf::kMaxGroupDepth + 1)), ReadError::StackOverflow);
    EXPECT_EQ(readError(std::string(1'000'000, '{')), ReadError::StackOverflow);
}

// Input that is odd but not wrong reads to a defined text.
TEST(RtfMalformed, OddInputReadsToADefinedText) {
    const std::string longWord = "{\\" + std::string(10'000, 'k') + " x}";
    EXPECT_EQ(ConvertRtfToPlainText(rtfBytes(longWord)), u"x");
    const std::string longNumber = "{\\fs" + std::string(10'000, '9') + " x}";
    EXPECT_EQ(ConvertRtfToPlainText(rtfBytes(longNumber)), u"x");
    // A backslash before a byte that is no letter forms a control symbol, so \xe9 vanishes with it
    // while the bare bytes around it are text.
    EXPECT_EQ(ConvertRtfToPlainText(rtfBytes("{\xff\x80\\\xe9\x01}")), ansiToWide("\xff\x80\x01"));
    EXPECT_EQ(ConvertRtfToPlainText(rtfBytes("")), u"");
    EXPECT_EQ(ConvertRtfToPlainText(rtfBytes("{\\par")), std::nullopt);
}

TEST(RtfMalformed, WholeReadingFailsWithoutTouchingTheText) {
    std::u16string text = u"earlier";
    int objectCount = 7;
    EXPECT_FALSE(ParseRtfDocumentParts(text, rtfBytes(R"({\rtf1 {open)"), objectCount, {}, std::nullopt));
    EXPECT_EQ(text, u"earlier");
    // The count is reset from 7 even though the reading fails; the text is what stays.
    EXPECT_EQ(objectCount, 0);
}

} // namespace
} // namespace corvane
