/*
 * Pins the text the RTF reader produces, one area of the format per test: skipped destinations,
 * special characters, links, escapes, Unicode characters and binary data. Most tests are tables
 * run through a shared helper that converts each input and compares the result as UTF-8. Inputs
 * holding a NUL are built separately with an explicit length. The last two tests look behind the
 * text, at the keyword table and at the formatting properties left after a reading.
 */
#include "corvane/base/text.h"
#include "corvane/rtf/rtf_scanner.h"
#include "rtf_bytes.h"
#include "rtf_keywords.h"
#include "rtf_reader.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace corvane {
namespace {

// The views are made from plain literals and so end at the first NUL, which is why inputs with
// NULs cannot be rows.
struct Case {
    const char* name;
    std::string_view rtf;
    std::string_view text;
};

// Each case's text as ANSI (Windows-1252) or as UTF-8.
void expectTexts(std::span<const Case> cases, bool utf8 = false) {
    for (const Case& c : cases) {
        const std::optional<std::u16string> text = ConvertRtfToPlainText(rtfBytes(c.rtf));
        // A failed conversion leaves this helper at once, because the next line dereferences the
        // result; the remaining cases of that table are then not run.
        ASSERT_TRUE(text.has_value()) << c.name;
        EXPECT_EQ(wideToUtf8(*text), utf8 ? std::string(c.text) : ansiToUtf8(c.text)) << c.name;
    }
}

TEST(RtfPlainText, DestinationGroupsAreLeftOut) {
    // Whether a group is skipped hangs on its first word: \* makes an unknown word skip its group,
    // while a known character such as \tab is still written. Skipping covers nested groups and
    // ends with the group that began it. Binary data is measured even there: \bin4 takes }{\} as
    // data, and the next brace closes the picture.
    const Case cases[] = {
        {"font table", R"({\rtf1{\fonttbl{\f0 Arial;}}x})", "x"},
        {"colour table", R"({\rtf1{\colortbl;\red0\green0\blue0;}x})", "x"},
        {"style sheet", R"({\rtf1{\stylesheet{\s0 Normal;}}x})", "x"},
        {"information", R"({\rtf1{\info{\title T}{\author A}{\operator O}{\creatim\yr2000}}x})", "x"},
        {"information parts alone",
         R"({\rtf1{\title T}{\subject S}{\keywords K}{\comment C}{\doccomm D}{\author A}x})", "x"},
        {"time stamps", R"({\rtf1{\creatim 1}{\revtim 2}{\printim 3}{\buptim 4}x})", "x"},
        {"note separators", R"({\rtf1 a{\ftnsep s}{\ftnsepc c}{\ftncn n}b})", "ab"},
        {"picture with binary data", "{\\rtf1 a{\\pict\\bin4 }{\\}}b}", "ab"},
        {"object", R"({\rtf1 a{\object\objemb{\*\objclass X}{\*\objdata 0102}{\result r}}b})", "ab"},
        {"index and contents entries", R"({\rtf1 a{\xe x}{\txe t}{\rxe r}{\tc c}b})", "ab"},
        {"private destination", R"({\rtf1 a{\private1 p}b})", "ab"},
        {"only the first private destination", R"({\rtf1 a{\private2 p}b})", "apb"},
        {"starred unknown destination", R"({\rtf1 a{\*\generator Writer;}b})", "ab"},
        {"starred known destination", R"({\rtf1 a{\*\pict n}b})", "ab"},
        {"starred known character", R"({\rtf1 a{\*\tab}b})", "a\tb"},
        {"unknown word outside a star keeps its text", R"({\rtf1 a{\fldrslt shown}b})", "ashownb"},
        {"skipping ends with the group", R"({\rtf1{\info{\b x}y}z})", "z"},
    };
    expectTexts(cases);
}

TEST(RtfPlainText, SpecialCharactersAndBreaks) {
    // A bare line break in the input is layout and disappears, but a backslash before it makes it
    // a paragraph end. One blank after a control word belongs to the word, so of the two after \b
    // the second is text.
    const Case cases[] = {
        {"paragraph", R"({a\par b})", "a\nb"},
        {"backslash before line feed", "{a\\\nb}", "a\nb"},
        {"backslash before carriage return", "{a\\\rb}", "a\nb"},
        {"tab", R"({a\tab b})", "a\tb"},
        {"escaped braces and backslash", R"({\{ \} \\})", "{ } \\"},
        {"line breaks of the input", "{a\r\nb\nc\rd}", "abcd"},
        {"words outside the table write nothing", R"({a\noproof b\zwj c})", "abc"},
        {"the optional hyphen, which a reader does not see", R"({a\-b})", "ab"},
        {"delimiting space is eaten once", R"({\b  two})", " two"},
        {"parameter ends the word", R"({\fs24x})", "x"},
        {"negative parameter", R"({\fi-340x})", "x"},
        {"control symbols outside the table", R"({a\|b\:c})", "abc"},
        {"text outside every group", R"(a{b}c)", "abc"},
    };
    expectTexts(cases);
}

// What a reader sees is signed as itself: special characters as their UTF-16 values, a cell's end as a tab
// and a row's end, a line or a page break as a line feed, so "1000" and "–1000", "Alices" and "Alice’s", or
// cells split elsewhere give different texts.
TEST(RtfPlainText, CharactersAReaderSeesAreThemselves) {
    // Each \cell gives its tab, the last one in a row too, while \cellx only defines the row and
    // writes nothing. The two \nestrow of the nested case give one line feed between them.
    const Case cases[] = {
        {"non-breaking space", R"({1\~000})", "1\u00A0000"},
        {"non-breaking hyphen", R"({\_1000})", "\u20111000"},
        {"en and em dash", R"({\endash 1000\emdash })", "\u20131000\u2014"},
        {"bullet", R"({\bullet  \u1055?\u1091?\u1085?\u1082?\u1090?})",
         "\u2022 \u041F\u0443\u043D\u043A\u0442"},
        {"single quotes", R"({\lquote Alice\rquote s\rquote })", "\u2018Alice\u2019s\u2019"},
        {"double quotes", R"({\ldblquote \u25903?\u20184?\rdblquote })", "\u201C\u652F\u4ED8\u201D"},
        {"cells and rows", R"({\trowd\cellx1000\cellx2000 Pay to Alice\cell 1000\cell\row})",
         "Pay to Alice\t1000\t\n"},
        {"nested cells and rows", R"({a\nestcell b\nestcell{\*\nesttableprops\nestrow}\nestrow})",
         "a\tb\t\n"},
        {"line and page breaks", R"({a\line b\page c})", "a\nb\nc"},
        {"in a skipped group", R"({{\info \emdash\cell\line}x})", "x"},
    };
    expectTexts(cases, true);
}

// A hyperlink's target is part of what its reader sees: it follows the shown text as " <target>", the place
// its \l switch names after a '#'.
TEST(RtfPlainText, AHyperlinksTargetFollowsItsShownText) {
    // In these raw strings \\l is an escaped backslash of the RTF, so the gathered instruction
    // holds \l. In the last case the inner link has no result and shows just <in>, which becomes
    // the outer target, hence <<in>>. Literals are split after \x0E because a hexadecimal escape
    // takes all the digits that follow: "\x0Ef" would be read as the single escape \x0EF.
    const Case cases[] = {
        {"a link", R"({Pay {\field{\*\fldinst HYPERLINK "https://a.example/pay" }{\fldrslt here}}.})",
         "Pay here <https://a.example/pay>."},
        {"any case, unquoted, other switches passed over",
         R"({{\field{\*\fldinst hyperlink \\o "tip" \\t "_top" https://b.example }{\fldrslt b}}})",
         "b <https://b.example>"},
        {"a place in the target",
         R"({{\field{\*\fldinst HYPERLINK "https://a.example/" \\l "terms" }{\fldrslt t}}})",
         "t <https://a.example/#terms>"},
        {"a place alone", R"({{\field{\*\fldinst HYPERLINK \\l "terms"}{\fldrslt t}}})", "t <#terms>"},
        {"an instruction in groups of its own, non-Latin",
         R"({{\field{\*\fldinst {\rtlch HYPERLINK "https://\u1087?\u1088?.example/" }{\*\datafield 00}})"
         R"({\fldrslt {\u25903?\u20184?}}}})",
         "\u652F\u4ED8 <https://\u043F\u0440.example/>"},
        {"another field is shown by its result, after its instruction's mark",
         R"({p{\field{\*\fldinst REF x }{\fldrslt 3}}})", "p\x0E" "field REF x\x0F" "3"},
        {"a link in a skipped group", R"({{\info{\field{\*\fldinst HYPERLINK "x"}{\fldrslt h}}}b})", "b"},
        {"an instruction outside a field", R"({a{\*\fldinst HYPERLINK "x"}b})", "ab"},
        {"a field in a link's instruction",
         R"({{\field{\*\fldinst HYPERLINK {\field{\*\fldinst HYPERLINK "in"}}}{\fldrslt s}}})", "s <<in>>"},
    };
    expectTexts(cases, true);
}

// \'hh writes the ANSI (Windows-1252) character of that value.
TEST(RtfPlainText, HexEscapes) {
    // Inside \info even \'zz is harmless, whereas the same escape in text that counts fails the
    // reading with InvalidHex.
    const Case cases[] = {
        {"lower case", R"({caf\'e9})", "caf\xE9"},
        {"upper case", R"({caf\'E9})", "caf\xE9"},
        {"line break between the digits", "{\\'e\r\n9}", "\xE9"},
        {"escape in a skipped group is not read", R"({{\info\'zz}ok})", "ok"},
    };
    expectTexts(cases);
    // Bytes 80 and 9C tell Windows-1252 from Latin-1, where they are control characters and not €
    // and œ.
    EXPECT_EQ(wideToUtf8(*ConvertRtfToPlainText(rtfBytes(R"({\'80 \'e9\'9c})"))), "€ éœ");
}

// \uN is the character itself (N signed 16-bit) and the \ucN characters after it (1 unless said) are its
// fallback, passed over: a Cyrillic or Greek letter changed into another changes the text, not only a '?'.
TEST(RtfPlainText, UnicodeCharactersAreThemselvesAndTheirFallbacksPassOver) {
    const Case cases[] = {
        {"escape fallback", R"({\uc1\u8364\'80 5})", "€ 5"},
        {"plain fallback and a negative value", R"({\u-3913?x})", "\xEF\x82\xB7x"},
        {"space delimiter", R"({\u233 e})", "é"},
        {"Cyrillic", R"({\u1055?\u1088?\u1080?})", "При"},
        {"Greek with two fallback characters", R"({\uc2\u945 ab\u946 cd!})", "αβ!"},
        {"no fallback", R"({\uc0\u945\u946 x})", "αβx"},
        {"a control word counts as one fallback", R"({\u945\tab x})", "αx"},
        {"a group ends the fallback", R"({\uc3\u945 a}bc)", "αbc"},
        {"the fallback length is the group's", R"({{\uc0 }\u945 ax})", "αx"},
        {"a surrogate pair", R"({\u-10179?\u-8704?})", "😀"},
    };
    expectTexts(cases, true);
}

TEST(RtfPlainText, BinaryDataPassesAsCharacters) {
    const Case cases[] = {
        {"braces inside binary data", "{a\\bin3 {}\\b}", "a{}\\b"},
        {"zero length passes nothing", "{a\\bin0 b}", "ab"},
        {"without a parameter passes nothing", "{a\\bin b}", "ab"},
        {"negative length passes nothing", "{a\\bin-4 b}", "ab"},
        {"line breaks inside binary data are data", "{\\bin2 \r\n}", "\r\n"},
    };
    expectTexts(cases);
}

// A NUL in the text would end it early and leave what follows unsigned.
TEST(RtfPlainText, NulCharactersAreLeftOut) {
    // The 18 bytes bring a NUL in three ways: as an escape, as binary data and as padding behind
    // the last group. Without the length the string would stop at the first of them.
    const std::string rtf("{a\\'00b\\bin1 \0c}\0\0", 18);
    EXPECT_EQ(ConvertRtfToPlainText(rtfBytes(rtf)), u"abc");
    const std::string padded("{ab}\0\0\0", 7);
    EXPECT_EQ(ConvertRtfToPlainText(rtfBytes(padded)), u"ab");
}

TEST(RtfPlainText, KeywordTableHoldsTheStatedCounts) {
    const std::span<const rtf::Keyword> table = rtf::keywordTable();
    // Adding or removing a keyword means changing these numbers along with the table.
    EXPECT_EQ(table.size(), 175u);
    EXPECT_EQ(std::ranges::count(table, rtf::KeywordKind::Destination, &rtf::Keyword::kind), 24);
    EXPECT_EQ(std::ranges::count(table, rtf::KeywordKind::Property, &rtf::Keyword::kind), 32);
    // The lookup must return this very entry. Two entries with the same word would share one
    // lookup result, so at least one of them would fail the address comparison.
    for (const rtf::Keyword& keyword : table)
        EXPECT_EQ(rtf::findKeyword(keyword.word), &keyword) << keyword.word << " appears twice";
}

// Properties are recorded per group and given back when the group closes; words whose value is fixed
// ignore their parameter.
TEST(RtfPlainText, PropertiesFollowTheGroups) {
    using rtf::Property;
    rtf::RtfReader reader;
    // The outer words stand in no group, so their values are still there when the reading ends;
    // those set between the braces are undone, which brings back bold 1 and indent 360. The last
    // number exceeds an int and is held at its maximum. Ending the input right after its digits is
    // no error, unlike ending after a minus sign.
    ASSERT_EQ(reader.read(rtfBytes(R"(\qc\b\li360\sbkodd7{\qj\i\b0\li720 x}\paperw99999999999)")),
              rtf::ReadError::None);
    const auto value = [&](Property p) { return reader.properties()[static_cast<size_t>(p)]; };
    EXPECT_EQ(value(Property::Justification), 2); // centred
    EXPECT_EQ(value(Property::Bold), 1);
    EXPECT_EQ(value(Property::Italic), 0);
    EXPECT_EQ(value(Property::LeftIndent), 360);
    EXPECT_EQ(value(Property::SectionBreak), 3); // odd page, whatever the parameter
    EXPECT_EQ(value(Property::PaperWidth), 2147483647);
    EXPECT_EQ(reader.text(), u"x");
}

} // namespace
} // namespace corvane
