// The text is what a reader reads: what it does not see, what it reads differently, what it sees outside
// the body, bytes in their code page, fields as shown and lists as counted, each in its marks.
#include "corvane/base/text.h"
#include "corvane/rtf/rtf_scanner.h"
#include "rtf_bytes.h"

#include <gtest/gtest.h>
#include <string>

namespace corvane {
namespace {

// A mark, and the mark of the plain reading, in UTF-8.
std::string m(std::string_view name) {
    return "\x0E" + std::string(name) + "\x0F";
}
const std::string kPlain = m("");

struct Case {
    const char* name;
    std::string rtf;
    std::string text; // UTF-8
};

void expectTexts(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        const std::optional<std::u16string> text = ConvertRtfToPlainText(rtfBytes(c.rtf));
        ASSERT_TRUE(text.has_value()) << c.name;
        EXPECT_EQ(wideToUtf8(*text), c.text) << c.name;
    }
}

// Colour 1 white, 2 near white, 3 light grey, 4 black, 5 red.
const std::string kColours = R"({\colortbl;\red255\green255\blue255;\red250\green250\blue250;)"
                             R"(\red200\green200\blue200;\red0\green0\blue0;\red255\green0\blue0;})";

// Hidden text, text in its background's colour, text of a point or less and characters scaled or squeezed
// to nothing read "hidden"; deleted and struck text reads "struck". What a reader still sees stays plain.
TEST(RtfReading, TextAReaderDoesNotSeeOrSeesRemoved) {
    const std::string hidden = "I do " + m("hidden") + "not " + kPlain + "agree";
    const std::string struck = "I do " + m("struck") + "not " + kPlain + "agree";
    const std::string seen = "I do not agree";
    const auto run = [](std::string words) { return "{" + kColours + "I do {" + words + " not }agree}"; };
    expectTexts({
        {"hidden", run(R"(\v)"), hidden},
        {"hidden, then shown again", "{I do \\v not \\v0 agree}", hidden},
        {"white on the page", run(R"(\cf1)"), hidden},
        {"all but white on the page", run(R"(\cf2)"), hidden},
        {"light grey is seen", run(R"(\cf3)"), seen},
        {"in its highlight's colour", run(R"(\cf4\highlight4)"), hidden},
        {"in its shading's colour", run(R"(\cf4\chcbpat4)"), hidden},
        {"the automatic colour on a dark highlight is seen", run(R"(\highlight4)"), seen},
        {"in its paragraph's shading", "{" + kColours + R"(\cbpat5 I do {\cf5 not }agree\par})",
         hidden + "\n"},
        {"in its cell's shading",
         "{" + kColours + R"(\trowd\clcbpat4\cellx3000\intbl I do {\cf4 not }agree\cell\row})",
         hidden + "\t\n"},
        {"in its cell's shading, the next cell not",
         "{" + kColours + R"(\trowd\clcbpat4\cellx3000\cellx6000\intbl\cf4 I do \cell not\cell\row})",
         m("hidden") + "I do \t" + kPlain + "not\t\n"},
        {"in the page's colour",
         "{" + kColours + R"({\*\background{\shp{\*\shpinst{\sp{\sn fillColor}{\sv 255}}}}})" +
             R"(I do {\cf5 not }agree})",
         hidden},
        {"a point high", run(R"(\fs2)"), hidden},
        {"a point and a half high is seen", run(R"(\fs3)"), seen},
        {"scaled to nothing", run(R"(\charscalex1)"), hidden},
        {"scaled to half is seen", run(R"(\charscalex50)"), seen},
        {"squeezed by half its size", run(R"(\expndtw-120)"), hidden},
        {"squeezed in quarter points", run(R"(\expnd-24)"), hidden},
        {"squeezed a little is seen", run(R"(\expndtw-20)"), seen},
        {"plain ends it", R"({I do \v not \plain agree})", hidden},
        {"deleted", run(R"(\deleted)"), struck},
        {"struck", run(R"(\strike)"), struck},
        {"struck twice", run(R"(\striked1)"), struck},
        {"no longer struck", run(R"(\strike\strike0)"), seen},
    });
}

// Raised and lowered text, capitals and small capitals and right-to-left runs and paragraphs read so. A
// paragraph's direction is the one in force where it ends, and covers all of it.
TEST(RtfReading, TextAReaderReadsDifferently) {
    expectTexts({
        {"superscript", R"({10{\super 6}})", "10" + m("super") + "6" + kPlain},
        {"raised", R"({10{\up6 6}})", "10" + m("super") + "6" + kPlain},
        {"subscript", R"({H{\sub 2}O})", "H" + m("sub") + "2" + kPlain + "O"},
        {"lowered", R"({H{\dn4 2}O})", "H" + m("sub") + "2" + kPlain + "O"},
        {"neither", R"({10\super\nosupersub 6})", "106"},
        {"capitals, then small capitals with it", R"({{\caps us}{\caps\scaps us}})",
         m("caps") + "us" + m("caps scaps") + "us" + kPlain},
        {"a right-to-left run", R"({a{\rtlch 100 - 200}\ltrch b})",
         "a" + m("rtlch") + "100 - 200" + kPlain + "b"},
        {"a right-to-left paragraph", R"({\rtlpar 100 - 200\par\pard x})",
         m("rtlpar") + "100 - 200\n" + kPlain + "x"},
        {"the direction where the paragraph ends", R"({\pard 100 - 200\rtlpar\par\pard x})",
         m("rtlpar") + "100 - 200\n" + kPlain + "x"},
        {"the direction where the last paragraph ends", R"({\pard 100 - 200\rtlpar})",
         m("rtlpar") + "100 - 200" + kPlain},
        {"back to left to right before the end", R"({\rtlpar 100 - 200\ltrpar\par})", "100 - 200\n"},
    });
}

// Headers, footers, notes, text boxes and a shape's text are read where they stand, between the mark of
// the group that holds them and "end"; what a reader does not see of a shape stays out.
TEST(RtfReading, PartsOutsideTheBodyAreReadWhereTheyStand) {
    const auto part = [](std::string_view name, std::string_view text) {
        return m(name) + std::string(text) + m("end");
    };
    expectTexts({
        {"headers", R"({{\header H}{\headerl L}{\headerr R}{\headerf F}x})",
         part("header", "H") + part("headerl", "L") + part("headerr", "R") + part("headerf", "F") + "x"},
        {"footers", R"({{\footer H}{\footerl L}{\footerr R}{\footerf F}x})",
         part("footer", "H") + part("footerl", "L") + part("footerr", "R") + part("footerf", "F") + "x"},
        {"a note", R"({a{\*\footnote 30 days\par}b})", "a" + part("footnote", "30 days\n") + "b"},
        {"a text box",
         R"({a{\shp{\*\shpinst{\sp{\sn wzName}{\sv Box}}{\shptxt Bob 900\par}}{\shprslt Bob 100}}b})",
         "a" + part("shape", "Bob 900\n") + "b"},
        {"a shape's drawn text", R"({a{\shp{\*\shpinst{\sp{\sn gtextUNICODE}{\sv Carol 700}}}}b})",
         "a" + part("shape", "Carol 700") + "b"},
        {"an old drawing object's text", R"({a{\*\do\dobxpage{\dptxbx{\dptxbxtext Dave 500}}}b})",
         "a" + part("shape", "Dave 500") + "b"},
        {"a part of a group left out", R"({{\*\pgdsctbl{\pgdsc0{\header H}}}{\info{\footer F}}x})", "x"},
        {"a note in a text box", R"({{\shp{\*\shpinst{\shptxt a{\footnote n}}}}})",
         part("shape", "a" + part("footnote", "n"))},
        {"a part's paragraphs read their own way", R"({{\footnote \rtlpar n\par}b\par})",
         part("footnote", m("rtlpar") + "n\n") + kPlain + "b\n"},
    });
}

// Each byte is read in the code page of its font's character set (or the code page its font names), else
// in the document's; a symbol font's characters read as its pictures, marked with its name.
TEST(RtfReading, BytesAreReadInTheirFontsCodePage) {
    const std::string fonts =
        R"({\fonttbl{\f0 Arial;}{\f1\fcharset204 Arial Cyr;}{\f2\fcharset161 Arial Greek;})"
        R"({\f3\fcharset2 Symbol;}{\f4\fcharset128 MS Mincho;}{\f5\fcharset0\cpg1251 Cyr;}})";
    expectTexts({
        {"the document's code page", R"({\rtf1\ansi\ansicpg1251 \'cf\'e5\'f2\'f0\'f3})", "Петру"},
        {"another code page, the same bytes", R"({\rtf1\ansi\ansicpg1253 \'cf\'e5\'f2\'f0\'f3})", "Οεςπσ"},
        {"a Mac document", R"({\rtf1\mac caf\'8e})", "café"},
        {"each font's character set", "{" + fonts + R"(\f1\'cf\'e5 \f2\'cf\'e5 \f0\'cf\'e5})", "Пе Οε Ïå"},
        {"bytes written as they are", "{" + fonts + "\\f1 \xCF\xE5}", "Пе"},
        {"a font's own code page", "{" + fonts + R"(\f5\'cf\'e5})", "Пе"},
        {"double-byte characters", "{" + fonts + R"(\f4\'82\'a0\'83\'41})", "あア"},
        {"a double-byte fallback passes over", "{" + fonts + R"(\f4\uc2\u12354\'82\'a0x})", "あx"},
        {"the default font", R"({\rtf1\deff1)" + fonts + R"(\'cf\f0\'cf\plain\'cf})", "ПÏП"},
        {"a symbol font", "{" + fonts + R"(a\f3 a\'b7\f0 b})", "a" + m("font Symbol") + "a·" + kPlain + "b"},
    });
}

// A SYMBOL field shows its instruction's character; a field the reader computes when it shows it (the date,
// a page number) reads as its instruction in a mark, whatever result was stored; any other field is shown by
// its stored result, after its instruction's mark, and so is a locked one.
TEST(RtfReading, FieldsAreReadAsTheyAreShown) {
    const auto field = [](std::string_view instruction, std::string_view result) {
        return R"({\field{\*\fldinst )" + std::string(instruction) + R"(}{\fldrslt )" + std::string(result) +
               "}}";
    };
    expectTexts({
        {"a symbol", "{x" + field(R"(SYMBOL 97 \\f "Symbol" \\s 12)", "z") + "y}",
         "x" + m("font Symbol") + "a" + kPlain + "y"},
        {"a symbol in hexadecimal", "{" + field("SYMBOL 0x41", "z") + "}", "A"},
        {"a Unicode symbol", "{" + field(R"(SYMBOL 8364 \\u)", "E") + "}", "€"},
        {"a Shift-JIS symbol", "{" + field(R"(SYMBOL 33440 \\j)", "?") + "}", "あ"},
        {"a symbol of a point", "{" + field(R"(SYMBOL 97 \\s 1)", "") + "}", m("hidden") + "a" + kPlain},
        {"a symbol naming nothing", "{" + field("SYMBOL x", "r") + "}", m("field SYMBOL x") + "r"},
        {"a date", "{" + field(R"( DATE \\@ "dd.MM.yyyy" )", "18.12.2026") + "}",
         m(R"(field DATE \@ "dd.MM.yyyy")")},
        {"the time and page numbers",
         "{" + field("TIME", "10:00") + field("page", "1") + field("NUMPAGES", "9") + "}",
         m("field TIME") + m("field page") + m("field NUMPAGES")},
        {"a locked date", R"({{\field\fldlock{\*\fldinst DATE}{\fldrslt 06.05.2024}}})",
         m("field DATE") + "06.05.2024"},
        {"another field", "{" + field("REF terms", "30 days") + "}", m("field REF terms") + "30 days"},
        {"a field without a result", R"({{\field{\*\fldinst DATE}}x})", m("field DATE") + "x"},
        {"a field inside an instruction",
         "{" + field(R"(IF {\field{\*\fldinst DATE}{\fldrslt 1}} = 1 "a")", "a") + "}",
         m(R"(field IF field DATE = 1 "a")") + "a"},
        {"numbers the reader computes", R"({p\chpgn  n\chftn  s\sectnum  d\chdate })",
         "p" + m("chpgn") + " n" + m("chftn") + " s" + m("sectnum") + " d" + m("chdate")},
    });
}

// A list's numbers come from the list table: its first number, its format, the text around the number and
// what follows it, counted per list override and restarted below a higher level; an override can start
// again. The number a writer stored (\listtext) stands only where the paragraph names no list the table has.
TEST(RtfReading, ListsAreNumberedAsTheListTableCounts) {
    const std::string lists =
        R"({\fonttbl{\f0 Arial;}{\f1\fcharset2 Symbol;}})"
        R"({\*\listtable{\list{\listlevel\levelnfc0\levelstartat3{\leveltext\'02\'00.;}{\levelnumbers\'01;}})"
        R"({\listlevel\levelnfc4\levelfollow1{\leveltext\'04\'00.\'01);}{\levelnumbers\'01\'03;}}\listid7})"
        R"({\list{\listlevel\levelnfc23{\leveltext\'01\u8226 ?;}{\levelnumbers;}}\listid8})"
        R"({\list{\listlevel\levelnfc23\levelfollow2{\leveltext\'01\'b7;}{\levelnumbers;}\f1}\listid9})"
        R"({\list{\listlevel\levelnfc1{\leveltext\'02\'00.;}{\levelnumbers\'01;}})"
        R"({\listlevel\levelnfc5{\leveltext\'01\'01;}{\levelnumbers\'01;}}\listid10}})"
        R"({\*\listoverridetable{\listoverride\listid7\ls1}{\listoverride\listid7)"
        R"({\lfolevel\listoverridestartat\levelstartat10}\ls2}{\listoverride\listid8\ls3})"
        R"({\listoverride\listid9\ls4}{\listoverride\listid10\ls5}})";
    expectTexts({
        {"numbers, levels and an override",
         "{" + lists +
             R"(\pard\ls1{\listtext 1.\tab}A\par\ilvl1{\listtext 1.a)\tab}B\par C\par\ilvl0 D\par\ilvl1 E\par)"
             R"(\pard\ls2 F\par\pard\ls1 G})",
         "3.\tA\n3.a) B\n3.b) C\n4.\tD\n4.a) E\n10.\tF\n5.\tG"},
        {"bullets", "{" + lists + R"(\ls3 a\par\ls4 b})", "•\ta\n" + m("font Symbol") + "·" + kPlain + "b"},
        {"roman numbers and a format given in decimal", "{" + lists + R"(\ls5 a\par\ilvl1 b})",
         "I.\ta\n" + m("numbering 5") + "1\tb"},
        {"a stored number without a list", "{" + lists + R"({\listtext 9.\tab}a\par\ls6{\listtext 8.}b})",
         "9.\ta\n8.b"},
    });
}

// A row is marked before its end where the rows' merged cells change; section and column breaks are line
// feeds.
TEST(RtfReading, MergedCellsAndBreaks) {
    expectTexts({
        {"merged across",
         R"({\trowd\clmgf\cellx1000\clmrg\cellx2000\cellx3000\intbl a\cell\cell c\cell\row})",
         "a\t\tc\t" + m("cells first merged -") + "\n"},
        {"merged down",
         R"({\trowd\clvmgf\cellx1000\cellx2000\intbl a\cell b\cell\row)"
         R"(\trowd\clvmrg\cellx1000\cellx2000\intbl\cell d\cell\row})",
         "a\tb\t" + m("cells vfirst -") + "\n\td\t" + m("cells vmerged -") + "\n"},
        {"merges kept row after row, marked where they start and where they stop",
         R"({\trowd\clmgf\cellx1000\clmrg\cellx2000\intbl a\cell\cell\row\intbl b\cell\cell\row)"
         R"(\trowd\cellx1000\cellx2000\intbl c\cell d\cell\row})",
         "a\t\t" + m("cells first merged") + "\nb\t\t\nc\td\t" + m("cells") + "\n"},
        {"no merges, no mark", R"({\trowd\cellx1000\intbl a\cell\row})", "a\t\n"},
        {"sections and columns", R"({a\sect b\column c})", "a\nb\nc"},
    });
}

// A document's own SO, SI and DLE are escaped, in its text and inside marks: text cannot pass for a mark.
TEST(RtfReading, ADocumentsOwnCharactersCannotPassForMarks) {
    const std::string forged = R"({\uc0 10\u14 super\u15 6\u14\u15 })";
    const std::string real = R"({10{\super 6}})";
    EXPECT_NE(ConvertRtfToPlainText(rtfBytes(forged)), ConvertRtfToPlainText(rtfBytes(real)));
    expectTexts({
        {"in the text", forged,
         "10\x10\x0Esuper\x10\x0F"
         "6\x10\x0E\x10\x0F"},
        {"a data link escape", R"({\uc0 a\u16 b})",
         "a\x10\x10"
         "b"},
        {"in a font's name", R"({{\fonttbl{\f1\fcharset2\uc0 Sym\u15 bol;}}\f1 a})",
         "\x0E"
         "font Sym\x10\x0F"
         "bol\x0F"
         "a" +
             kPlain},
        {"in an instruction", R"({\uc0{\field{\*\fldinst REF a\u15 b}{\fldrslt r}}})",
         "\x0E"
         "field REF a\x10\x0F"
         "b\x0F"
         "r"},
    });
}

} // namespace
} // namespace corvane
