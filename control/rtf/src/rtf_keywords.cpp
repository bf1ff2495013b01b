/*
 * Holds the table of control words and finds a word in it. Each entry pairs a word with a kind,
 * and the kind decides what the entry's value means: a property, a UTF-16 character, a special
 * case, a format word or a reading group. The small constexpr helpers below build the entries, one
 * helper for each kind, so that a value is cast from the enum that belongs to its kind.
 * findKeyword looks words up through a hash map built from the table on first use, while
 * keywordTable gives out the table itself.
 */
#include "rtf_keywords.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace corvane::rtf {

namespace {

// Values of the enumerated properties.
enum SectionBreak { BreakNone, BreakColumn, BreakEven, BreakOdd, BreakPage };
// Unscoped, so that a value converts to the int prop takes as its default. In the table the bare
// name PageNumberFormat is the Property enumerator, which hides this type; SectionBreak and
// Justification work the same way.
enum PageNumberFormat { PageDecimal, PageUpperRoman, PageLowerRoman, PageUpperLetter, PageLowerLetter };
// The order gives the values stored in the table: ql 0, qr 1, qc 2, qj 3.
enum Justification { JustifyLeft, JustifyRight, JustifyCentre, JustifyFull };

// Two sorts of word come through here. Words such as "b" or "margl" take a number of their own and
// pass false, with the default for a bare word: 1 turns bold on, 1800 is a margin. Words such as
// "qc" are themselves the choice: they share one property, carry their value as the default and
// pass true.
constexpr Keyword prop(std::string_view word, Property property, int defaultValue, bool alwaysDefault) {
    return {word, KeywordKind::Property, static_cast<int>(property), defaultValue, alwaysDefault};
}
// The character is stored as its UTF-16 value, so "tab" holds 9. endsParagraph is true for "par",
// a backslash before a line break, "nestcell", "nestrow" and "sect". It stays false for "line",
// "page" and "column", which write a line feed while the paragraph goes on.
constexpr Keyword character(std::string_view word, char16_t c, bool endsParagraph = false) {
    return {word, KeywordKind::Character, static_cast<int>(c), 0, false, endsParagraph};
}
// The value is 0 for each of them, so only the word tells one destination from another. Headers,
// footers and footnotes are not built here but as reading groups, since their text is shown.
constexpr Keyword destination(std::string_view word) {
    return {word, KeywordKind::Destination, 0};
}
// For words that need code of their own instead of a stored value. "cell" and "row" are here,
// while "nestcell" and "nestrow" are plain characters.
constexpr Keyword special(std::string_view word, SpecialKeyword which) {
    return {word, KeywordKind::Special, static_cast<int>(which)};
}
// The default stands for a word without a number. On and off words pass 1, so a bare "v" hides and
// "v0" shows; "fs" passes 24, which is 12 points, as RTF counts font sizes in half points. Several
// words may share one FormatWord, as "chcbpat" and "cb" do. The enumerators are used unqualified
// beside those of Property and ReadingGroup, so a new name must not occur in either of them.
constexpr Keyword format(std::string_view word, FormatWord which, int defaultValue = 0) {
    return {word, KeywordKind::Format, static_cast<int>(which), defaultValue};
}
// Several words may share a group: the header and footer words, "footnote", "shptxt" and
// "dptxbxtext" are all Part, and only the word itself still tells them apart.
constexpr Keyword reading(std::string_view word, ReadingGroup group) {
    return {word, KeywordKind::Reading, static_cast<int>(group)};
}
// For words whose text the document does not hold, such as the page number (chpgn) or the current
// date (chdate): the reader works it out when it shows the page. The value is 0 and carries
// nothing.
constexpr Keyword computed(std::string_view word) {
    return {word, KeywordKind::Computed, 0};
}

using enum Property;
using enum FormatWord;
using enum ReadingGroup;

// The sample reader's 32 properties, characters, specials and destinations, and the words by which a reader
// reads what it shows. "object" is among the destinations so that embedded objects stay out of the text,
// like pictures. A character a reader sees is written as itself: the special characters as their UTF-16
// values, a table cell's end as a tab and a row's end, a line, page, column or section break as a line feed
// (so text cannot move between cells or lines unseen). The optional hyphen (\-), which a reader does not
// see, is not among them.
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
    character("par", '\n', true),
    character("\n", '\n', true),
    character("\r", '\n', true),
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
    character("nestcell", '\t', true),
    character("nestrow", '\n', true),
    character("line", '\n'),
    character("page", '\n'),
    character("column", '\n'),
    character("sect", '\n', true),
    special("bin", SpecialKeyword::Binary),
    special("*", SpecialKeyword::SkipUnknownDestination),
    special("'", SpecialKeyword::Hex),
    special("field", SpecialKeyword::Field),
    special("fldinst", SpecialKeyword::FieldInstruction),
    special("fldrslt", SpecialKeyword::FieldResult),
    special("fldlock", SpecialKeyword::FieldLocked),
    special("cell", SpecialKeyword::CellEnd),
    special("row", SpecialKeyword::RowEnd),
    destination("author"),
    destination("buptim"),
    destination("comment"),
    destination("creatim"),
    destination("doccomm"),
    destination("ftncn"),
    destination("ftnsep"),
    destination("ftnsepc"),
    destination("info"),
    destination("keywords"),
    destination("listname"),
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
    format("plain", Plain),
    format("f", Font),
    format("fs", FontSize, 24),
    format("charscalex", Scale, 100),
    format("expnd", Expand),
    format("expndtw", ExpandTwips),
    format("cf", Colour),
    format("highlight", Highlight),
    format("chcbpat", CharShading),
    format("cb", CharShading),
    format("v", Hidden, 1),
    format("strike", Strike, 1),
    format("striked", DoubleStrike, 1),
    format("deleted", Deleted, 1),
    format("super", Super),
    format("sub", Sub),
    format("nosupersub", NoSuperSub),
    format("up", Up, 6),
    format("dn", Down, 6),
    format("caps", Caps, 1),
    format("scaps", SmallCaps, 1),
    format("rtlch", RightToLeftRun),
    format("ltrch", LeftToRightRun),
    format("pard", ParagraphDefaults),
    format("rtlpar", RightToLeftParagraph),
    format("ltrpar", LeftToRightParagraph),
    format("ls", ListOverride),
    format("ilvl", ParagraphLevel),
    format("cbpat", ParagraphShading),
    format("intbl", InTable),
    format("trowd", RowDefaults),
    format("clmgf", MergeFirst),
    format("clmrg", Merged),
    format("clvmgf", MergeFirstVertical),
    format("clvmrg", MergedVertical),
    format("clcbpat", CellShading),
    format("cellx", CellBoundary),
    format("ansicpg", AnsiCodePage, 1252),
    format("deff", DefaultFont),
    format("mac", MacCharacterSet),
    format("pc", PcCharacterSet),
    format("pca", Pc850CharacterSet),
    format("fcharset", FontCharacterSet),
    format("cpg", FontCodePage, 1252),
    format("red", Red),
    format("green", Green),
    format("blue", Blue),
    format("list", List),
    format("listid", ListId),
    format("levelnfc", LevelFormat),
    format("levelstartat", LevelStartAt, 1),
    format("levelfollow", LevelFollow),
    format("levelnorestart", LevelNoRestart, 1),
    format("listoverride", Override),
    format("listoverridestartat", OverrideStartAt),
    reading("fonttbl", FontTable),
    reading("colortbl", ColourTable),
    reading("listtable", ListTable),
    reading("listoverridetable", ListOverrideTable),
    reading("listlevel", ListLevel),
    reading("leveltext", LevelText),
    reading("levelnumbers", LevelNumbers),
    reading("lfolevel", OverrideLevel),
    reading("listtext", ListText),
    reading("header", Part),
    reading("headerl", Part),
    reading("headerr", Part),
    reading("headerf", Part),
    reading("footer", Part),
    reading("footerl", Part),
    reading("footerr", Part),
    reading("footerf", Part),
    reading("footnote", Part),
    reading("shptxt", Part),
    reading("dptxbxtext", Part),
    reading("shpinst", ShapeInstance),
    reading("do", ShapeInstance),
    reading("sn", ShapeName),
    reading("sv", ShapeValue),
    reading("shprslt", ShapeResult),
    reading("background", Background),
    computed("chftn"),
    computed("chpgn"),
    computed("chdate"),
    computed("chdpl"),
    computed("chdpa"),
    computed("chtime"),
    computed("sectnum"),
    character("{", '{'),
    character("}", '}'),
    character("\\", '\\'),
};

} // namespace

// The span points into a constexpr array with static storage, so it stays valid for the whole run
// of the program.
std::span<const Keyword> keywordTable() {
    return kKeywords;
}

// Gives nullptr for a word that is not in the table. The match is exact, case included, and the
// word comes without its backslash: "par" is found, "Par" and "\par" are not.
const Keyword* findKeyword(std::string_view word) {
    // Every control word of a document is looked up.
    static const std::unordered_map<std::string_view, const Keyword*> byWord = [] {
        // The keys are views of the table's string literals and the values point at its entries,
        // so nothing is copied and nothing dangles when the map is returned. emplace keeps the
        // first entry if a word is ever listed twice, so a later duplicate would have no effect.
        std::unordered_map<std::string_view, const Keyword*> map;
        for (const Keyword& keyword : kKeywords)
            map.emplace(keyword.word, &keyword);
        // The lambda runs once, on the first call; C++ makes other threads wait until the static
        // is ready.
        return map;
    }();
    const auto found = byWord.find(word);
    return found == byWord.end() ? nullptr : found->second;
}

} // namespace corvane::rtf
