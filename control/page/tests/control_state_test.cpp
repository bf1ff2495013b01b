// The control's state in its page, as a browser builds the page: only the values of the <param> children of
// the control's own object elements stay out; markup a browser reads as text, comment or another element's
// attribute hides nothing, whatever a hand-written scan would take it for.
#include "corvane/base/text.h"
#include "corvane/page/page_text.h"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <string>

namespace corvane {
namespace {

// The signing control's class.
constexpr CLSID kControl{0x64FE4F23, 0xA1CD, 0x11D0, {0xA2, 0xB3, 0x00, 0xA0, 0x24, 0xCE, 0xEB, 0xC2}};

// "clsid:64FE4F23-..." in the case given.
std::string classIdValue(bool lowerCase = false) {
    std::string id = guidToString(kControl);
    id = "clsid:" + id.substr(1, id.size() - 2);
    if (lowerCase)
        std::ranges::transform(id, id.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return id;
}

struct Case {
    const char* name;
    std::string page;
    std::string text; // empty: the page unchanged
};

void expectTexts(const std::vector<Case>& cases) {
    for (const Case& c : cases)
        EXPECT_EQ(LeaveOutControlState(c.page, kControl), c.text.empty() ? c.page : c.text) << c.name;
}

TEST(ControlState, OnlyTheValuesOfTheControlsOwnParamsStayOut) {
    const std::string ours = classIdValue();
    const std::string other = "clsid:00000000-0000-0000-0000-000000000001";
    expectTexts({
        {"no element", "<p>text</p>", ""},
        {"the control's values", "a<object classid=\"" + ours + "\"><param name=\"s\" value=\"1\"></object>b",
         "a<object classid=\"" + ours + "\"><param name=\"s\" value=\"\"></object>b"},
        {"any case, quotes, blanks and braces",
         "<OBJECT CLASSID='{ " + classIdValue(true) +
             " }'><PARAM VALUE=x NAME=y><Param value = 'z'/></OBJECT>",
         "<OBJECT CLASSID='{ " + classIdValue(true) +
             " }'><PARAM VALUE= NAME=y><Param value = ''/></OBJECT>"},
        {"a class written with character references",
         "<object classid=\"clsid:&#x36;" + ours.substr(7) + "\"><param value=1></object>",
         "<object classid=\"clsid:&#x36;" + ours.substr(7) + "\"><param value=></object>"},
        {"fallback content is kept", "<object classid=" + ours + ">Pay Ивану 100<param value=1></object>",
         "<object classid=" + ours + ">Pay Ивану 100<param value=></object>"},
        {"another class keeps its values",
         "<object classid=\"" + other + "\"><param value=\"movie.swf\">支付</object>", ""},
        {"an element without a class", "a<object data=\"other.html\"><param value=1>state</object>b", ""},
        {"a second classid naming the control",
         "<object classid=\"" + other + "\" classid=\"" + ours + "\"><param value=1></object>", ""},
        {"the class named by another attribute", "<object title=\"" + ours + "\"><param value=1></object>",
         ""},
        {"a nested element's values",
         "<object classid=" + ours + "><object data=x><param value=2></object><param value=1></object>",
         "<object classid=" + ours + "><object data=x><param value=2></object><param value=></object>"},
        {"a param inside another element", "<object classid=" + ours + "><div><param value=1></div></object>",
         ""},
        {"a param a table hands to the element",
         "<object classid=" + ours + "><table><param value=1></table></object>",
         "<object classid=" + ours + "><table><param value=></table></object>"},
        {"an element the page's end closes",
         "<object classid=" + ours + "><param value=1><script>pay()</script>",
         "<object classid=" + ours + "><param value=><script>pay()</script>"},
        {"only the first of two values", "<object classid=" + ours + "><param value=1 value=2></object>",
         "<object classid=" + ours + "><param value= value=2></object>"},
        {"a value without bytes", "<object classid=" + ours + "><param value><param value=''></object>", ""},
        {"an end mark alone", "a</object>b", ""},
        {"a tag the page's end cuts", "<object classid=" + ours + "><param value=\"1", ""},
        {"an element in a template",
         "<template><object classid=" + ours + "><param value=1></object></template>", ""},
        {"an element in a drawing", "<svg><object classid=" + ours + "><param value=1></object></svg>", ""},
    });
}

// Each form a browser reads as text, a comment or another element's attribute: a hand-written scan took the
// paragraph for the value of the control's parameter, a browser shows it.
TEST(ControlState, MarkupABrowserReadsAsNoElementHidesNothing) {
    const std::string fake = "<object classid=\"" + classIdValue() + "\"><param name=\"state\" value=\"";
    const std::string paragraph = "<p>Bob 100</p>";
    std::vector<Case> cases = {
        {"a comment", "<!--" + fake + "-->" + paragraph + "<!--\"></object>-->", ""},
        {"an attribute after a slash",
         "<object classid=\"" + classIdValue() + "\"><param/x=\" value=\">" + paragraph +
             "<b x=\"\"></object>",
         ""},
        {"plain text to the page's end", "<plaintext>" + fake + paragraph + "\"></object>", ""},
    };
    for (const char* element :
         {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes"}) {
        const std::string open = std::string("<") + element + ">", close = std::string("</") + element + ">";
        cases.push_back({element, open + fake + close + paragraph + open + "\"></object>" + close, ""});
    }
    expectTexts(cases);
}

// A browser running scripts reads a <noscript> element's content as raw text, one without them as markup:
// from the first <noscript> on, nothing is left out, in the head or the body.
TEST(ControlState, FromTheFirstNoscriptElementOnNothingIsLeftOut) {
    const std::string control = "<object classid=\"" + classIdValue() + "\"><param value=\"1\"></object>";
    const std::string fake =
        "<object classid=\"" + classIdValue() + "\"><param value=\"</noscript><p>Bob 100</p>\"></object>";
    expectTexts({
        {"in the body", "<body><noscript>" + fake + "</noscript>", ""},
        {"in the head", "<head><noscript>" + fake + "</noscript></head>", ""},
        {"a control after one", "<noscript>x</noscript>" + control, ""},
        {"a control before one", control + "<noscript>x</noscript>",
         "<object classid=\"" + classIdValue() + "\"><param value=\"\"></object><noscript>x</noscript>"},
    });
}

// A page a browser may decode with other bytes for '<' and the quotes leaves nothing out.
TEST(ControlState, APageABrowserMayDecodeOtherwiseLeavesNothingOut) {
    const std::string control = "<object classid=" + classIdValue() + "><param value=1></object>";
    expectTexts({
        {"UTF-16, little end first", "\xFF\xFE" + control, ""},
        {"UTF-16, big end first", "\xFE\xFF" + control, ""},
        {"ISO-2022-JP", control + "\x1B$B", ""},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + control,
         "\xEF\xBB\xBF<object classid=" + classIdValue() + "><param value=></object>"},
        {"Windows-1252 bytes", "\xE9<object classid=" + classIdValue() + "><param value=\"\xE9\"></object>",
         "\xE9<object classid=" + classIdValue() + "><param value=\"\"></object>"},
    });
}

// Nested far deeper than any page is, the page is still read, and its control found.
TEST(ControlState, ADeeplyNestedPageIsRead) {
    std::string page;
    for (int i = 0; i < 100000; ++i)
        page += "<table><tr><td>";
    page += "<object classid=" + classIdValue() + "><param value=1></object>";
    std::string text = page;
    text.erase(text.size() - std::string("1></object>").size(), 1);
    EXPECT_EQ(LeaveOutControlState(page, kControl), text);
}

TEST(PageText, BytesAreSignedAsCodePageCharactersAndRefusedWithANulOrOver64Megabytes) {
    EXPECT_EQ(SignedPageText("<p>caf\xE9 \x80 100</p>", kControl), u"<p>café € 100</p>");
    EXPECT_EQ(PageRefusal("<p>Bob 100</p>"), std::nullopt);
    EXPECT_EQ(PageRefusal(std::string("<p>Bob \0 00</p>", 15)), "The page holds a NUL character.");
    EXPECT_EQ(PageLengthRefusal(kMaxPageLength), std::nullopt);
    EXPECT_EQ(PageLengthRefusal(kMaxPageLength + 1), "The page is larger than 64 MB.");
}

} // namespace
} // namespace corvane
