#include "rtf_keywords.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace corvane::rtf {

namespace {

// Values of the enumerated properties.
enum SectionBreak { BreakNone, BreakColumn, BreakEven, BreakOdd, BreakPage };
enum PageNumberFormat { PageDecimal, PageUpperRoman, PageLowerRoman, PageUpperLetter, PageLowerLetter };
enum Justification { JustifyLeft, JustifyRight, JustifyCentre, JustifyFull };

constexpr Keyword prop(std::string_view word, Property property, int defaultValue, bool alwaysDefault) {
    return {word, KeywordKind::Property, static_cast<int>(property), defaultValue, alwaysDefault};
}
constexpr Keyword character(std::string_view word, char16_t c) {
    return {word, KeywordKind::Character, static_cast<int>(c)};
}
constexpr Keyword destination(std::string_view word) {
    return {word, KeywordKind::Destination, 0};
}
constexpr Keyword special(std::string_view word, SpecialKeyword which) {
    return {word, KeywordKind::Special, static_cast<int>(which)};
}

using enum Property;

// 32 properties, the characters, 5 specials and 34 destinations. "object" is among the destinations so that
// embedded objects stay out of the text, like pictures. A character a reader sees is written as itself: the
// special characters as their UTF-16 values, a table cell's end as a tab and a row's end, a line or a page
// break as a line feed (so text cannot move between cells or lines unseen). The optional hyphen (\-), which
// a reader does not see, is not among them.
constexpr std::array kKeywords{
    prop("b", Bold, 1, false),
    prop("u", Underline, 1, false),
    prop("i", Italic, 1, false),
    prop("li", LeftIndent, 0, false),
    prop("ri", RightIndent, 0, false),
    prop("fi", FirstIndent, 0, false),
    prop("cols", Columns, 1, false),
    prop("sbknone", SectionBreak, BreakNone, true),
    prop("sbkcol", SectionBreak, BreakColumn, true),
    prop("sbkeven", SectionBreak, BreakEven, true),
    prop("sbkodd", SectionBreak, BreakOdd, true),
    prop("sbkpage", SectionBreak, BreakPage, true),
    prop("pgnx", PageNumberX, 0, false),
    prop("pgny", PageNumberY, 0, false),
    prop("pgndec", PageNumberFormat, PageDecimal, true),
    prop("pgnucrm", PageNumberFormat, PageUpperRoman, true),
    prop("pgnlcrm", PageNumberFormat, PageLowerRoman, true),
    prop("pgnucltr", PageNumberFormat, PageUpperLetter, true),
    prop("pgnlcltr", PageNumberFormat, PageLowerLetter, true),
    prop("qc", Justification, JustifyCentre, true),
    prop("ql", Justification, JustifyLeft, true),
    prop("qr", Justification, JustifyRight, true),
    prop("qj", Justification, JustifyFull, true),
    prop("paperw", PaperWidth, 12240, false),
    prop("paperh", PaperHeight, 15480, false),
    prop("margl", MarginLeft, 1800, false),
    prop("margr", MarginRight, 1800, false),
    prop("margt", MarginTop, 1440, false),
    prop("margb", MarginBottom, 1440, false),
    prop("pgnstart", PageNumberStart, 1, true),
    prop("facingp", FacingPages, 1, true),
    prop("landscape", Landscape, 1, true),
    character("par", '\n'),
    character("\n", '\n'),
    character("\r", '\n'),
    character("tab", '\t'),
    character("ldblquote", u'\u201C'),
    character("rdblquote", u'\u201D'),
    character("lquote", u'\u2018'),
    character("rquote", u'\u2019'),
    character("endash", u'\u2013'),
    character("emdash", u'\u2014'),
    character("bullet", u'\u2022'),
    character("~", u'\u00A0'),
    character("_", u'\u2011'),
    character("cell", '\t'),
    character("nestcell", '\t'),
    character("row", '\n'),
    character("nestrow", '\n'),
    character("line", '\n'),
    character("page", '\n'),
    special("bin", SpecialKeyword::Binary),
    special("*", SpecialKeyword::SkipUnknownDestination),
    special("'", SpecialKeyword::Hex),
    special("field", SpecialKeyword::Field),
    special("fldinst", SpecialKeyword::FieldInstruction),
    destination("author"),
    destination("buptim"),
    destination("colortbl"),
    destination("comment"),
    destination("creatim"),
    destination("doccomm"),
    destination("fonttbl"),
    destination("footer"),
    destination("footerf"),
    destination("footerl"),
    destination("footerr"),
    destination("footnote"),
    destination("ftncn"),
    destination("ftnsep"),
    destination("ftnsepc"),
    destination("header"),
    destination("headerf"),
    destination("headerl"),
    destination("headerr"),
    destination("info"),
    destination("keywords"),
    destination("object"),
    destination("operator"),
    destination("pict"),
    destination("printim"),
    destination("private1"),
    destination("revtim"),
    destination("rxe"),
    destination("stylesheet"),
    destination("subject"),
    destination("tc"),
    destination("title"),
    destination("txe"),
    destination("xe"),
    character("{", '{'),
    character("}", '}'),
    character("\\", '\\'),
};

} // namespace

std::span<const Keyword> keywordTable() {
    return kKeywords;
}

const Keyword* findKeyword(std::string_view word) {
    // Every control word of a document is looked up.
    static const std::unordered_map<std::string_view, const Keyword*> byWord = [] {
        std::unordered_map<std::string_view, const Keyword*> map;
        for (const Keyword& keyword : kKeywords)
            map.emplace(keyword.word, &keyword);
        return map;
    }();
    const auto found = byWord.find(word);
    return found == byWord.end() ? nullptr : found->second;
}

} // namespace corvane::rtf
