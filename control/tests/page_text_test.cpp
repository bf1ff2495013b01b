// The page text of a control in an HTML page: only the <param> values of the control's own object element
// left out, a page holding a NUL refused, and a page read whole through its moniker unless it is too large.
#include "control_fixture.h"
#include "corvane/base/text.h"
#include "corvane/control/vexel_ids.h"
#include "object_elements.h"
#include "page_text.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace vexel::testing {
namespace {

// "clsid:64FE4F23-..." in the case given.
std::string classIdValue(bool lowerCase) {
    std::string id = corvane::guidToString(CLSID_Vexel);
    // The first and last characters, the braces around the GUID text, are cut before the prefix
    // goes on, so cases that want braces add them around the whole value, prefix included.
    id = "clsid:" + id.substr(1, id.size() - 2);
    // The lambda takes unsigned char because std::tolower is undefined for a negative char.
    if (lowerCase)
        std::ranges::transform(id, id.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return id;
}

// Each row pairs a page with the text expected back. Only the characters of a value go: value="1"
// becomes value="" and value=x becomes value=, while quotes, spacing, attribute names and
// multi-byte text stay as they were.
TEST(PageObjects, OnlyTheControlsOwnParamValuesStayOut) {
    const std::string ours = classIdValue(false);
    const std::string oursLower = classIdValue(true);
    // The rows also fix which element counts as the control's own. The first classid decides, so a
    // second one naming the control changes nothing. A param belongs to its innermost object: in
    // the nested case value=2 stays and the outer value=1 is emptied. Without a closing tag, the
    // page comes back unchanged.
    const struct {
        const char* name;
        std::string page;
        std::string text;
    } cases[] = {
        {"no element", "<p>text</p>", "<p>text</p>"},
        {"the control's values", "a<object classid=\"" + ours + "\"><param name=\"s\" value=\"1\"></object>b",
         "a<object classid=\"" + ours + "\"><param name=\"s\" value=\"\"></object>b"},
        {"any case, quotes and braces",
         "<OBJECT CLASSID='{" + oursLower + "}'><PARAM VALUE=x NAME=y><Param value = 'z'/></OBJECT>",
         "<OBJECT CLASSID='{" + oursLower + "}'><PARAM VALUE= NAME=y><Param value = ''/></OBJECT>"},
        {"fallback content is kept", "<object classid=" + ours + ">Pay Ивану 100<param value=1></object>",
         "<object classid=" + ours + ">Pay Ивану 100<param value=></object>"},
        {"another class keeps its values",
         "<object classid=\"clsid:00000000-0000-0000-0000-000000000001\">"
         "<param value=\"movie.swf\">支付</object>",
         "<object classid=\"clsid:00000000-0000-0000-0000-000000000001\"><param "
         "value=\"movie.swf\">支付</object>"},
        {"an element without a class is kept", "a<object data=\"other.html\">state</object>b",
         "a<object data=\"other.html\">state</object>b"},
        {"a second classid naming the control",
         "<object classid=\"clsid:00000000-0000-0000-0000-000000000001\" "
         "classid=\"" +
             ours + "\"><param value=1></object>",
         "<object classid=\"clsid:00000000-0000-0000-0000-000000000001\" classid=\"" + ours +
             "\"><param value=1></object>"},
        {"the class named by another attribute", "<object title=\"" + ours + "\"><param value=1></object>",
         "<object title=\"" + ours + "\"><param value=1></object>"},
        {"a nested element's values are kept",
         "<object classid=" + ours + "><object data=x><param value=2></object><param value=1></object>",
         "<object classid=" + ours + "><object data=x><param value=2></object><param value=></object>"},
        {"an unclosed element leaves nothing out",
         "<object classid=" + ours + "><param value=1><script>pay()</script>",
         "<object classid=" + ours + "><param value=1><script>pay()</script>"},
        {"an end mark alone stays", "a</object>b", "a</object>b"},
        {"a tag left open", "<object classid=" + ours + "><param value=\"1",
         "<object classid=" + ours + "><param value=\"1"},
    };
    // The row's name is printed on a mismatch, since all rows share this one assertion.
    for (const auto& c : cases)
        EXPECT_EQ(LeaveOutControlState(c.page, CLSID_Vexel), c.text) << c.name;
}

class PageReadTest : public InProcessTest {};

// Checked before allocating: a page over 64 MB is refused with the reading message, and the control skips
// its next moniker request.
TEST_F(PageReadTest, APageOver64MegabytesIsRefused) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "huge-page.html";
    { std::ofstream(path) << "<p>"; }
    // The stream above is a temporary in its own block, so "<p>" is on disk before the file grows.
    // One byte past the limit is the smallest size that is too large.
    std::filesystem::resize_file(path, kMaxPageLength + 1);
    ComPtr<IMoniker> moniker;
    // The moniker holds the path, not the content, so it can be used again below once the file is
    // rewritten.
    ASSERT_EQ(CreateFileMoniker(corvane::utf8ToWide(path.string()).c_str(), moniker.put()), S_OK);

    EmbeddedControl& control = Insert();
    CSignature& holder = InProcessControls::Of(control).Holder();
    corvane::testing::ScriptedRunner runner;
    // Queued before the read, because the box comes up during that call. Only the start of the
    // message is compared here.
    runner.ExpectMessageBox([](const corvane::ui::MessageBoxRequest& request) {
        EXPECT_TRUE(request.text.starts_with("Primery Data Reading Error...Try saving...\n")) << request.text;
        return IDOK;
    });
    EXPECT_FALSE(ReadContainerFile(holder, moniker.get()));
    EXPECT_TRUE(runner.Done());
    EXPECT_EQ(holder.GetPageLength(), 0u);

    { std::ofstream(path, std::ios::trunc) << "<p>Hi"; }
    // The same holder and moniker now succeed, so a refusal leaves no lasting failure in the
    // holder.
    EXPECT_TRUE(ReadContainerFile(holder, moniker.get()));
    EXPECT_EQ(holder.GetPageLength(), 5u);
    // Building a string from data() stops at the first NUL, so this also needs a terminator right
    // after the five bytes.
    EXPECT_EQ(std::string(holder.PageBuffer().data()), "<p>Hi");
    std::filesystem::remove(path);
}

// The engine signs no text holding a NUL: such a page is refused with the reading message, wherever the NUL.
TEST_F(PageReadTest, APageHoldingANulIsRefused) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "nul-page.html";
    ComPtr<IMoniker> moniker;
    // The file does not exist yet; a file moniker needs only its path, and each pass of the loop
    // writes the content.
    ASSERT_EQ(CreateFileMoniker(corvane::utf8ToWide(path.string()).c_str(), moniker.put()), S_OK);
    EmbeddedControl& control = Insert();
    CSignature& holder = InProcessControls::Of(control).Holder();
    // The explicit lengths keep std::string from stopping at the NUL, which sits at offset 0, 7
    // and 3 in turn. In the second page the space after \0 ends the escape; without it, \000 would
    // be read as a single character.
    for (const std::string& page :
         {std::string("\0<p>", 4), std::string("<p>Bob \0 00</p>", 15), std::string("<p>\0", 4)}) {
        { std::ofstream(path, std::ios::binary | std::ios::trunc) << page; }
        // A new runner for each page, so every refusal has to show a box of its own.
        corvane::testing::ScriptedRunner runner;
        runner.ExpectMessageBox([](const corvane::ui::MessageBoxRequest& request) {
            EXPECT_EQ(request.text,
                      "Primery Data Reading Error...Try saving...\nThe page holds a NUL character.");
            return IDOK;
        });
        EXPECT_FALSE(ReadContainerFile(holder, moniker.get()));
        EXPECT_TRUE(runner.Done());
        // One holder serves all three pages, and its length must be zero after each.
        EXPECT_EQ(holder.GetPageLength(), 0u);
    }
    std::filesystem::remove(path);
}

} // namespace
} // namespace vexel::testing
