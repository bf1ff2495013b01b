// The page text of a control in an HTML page: object elements out in any case, NULs as '1', and a page read
// whole through its moniker unless it is too large.
#include "control_fixture.h"
#include "corvane/base/text.h"
#include "page_text.h"

#include <filesystem>
#include <fstream>

namespace vexel::testing {
namespace {

std::string stripped(std::string page) {
    std::vector<char> bytes(page.begin(), page.end());
    bytes.push_back('\0');
    const size_t kept = StripObjectElements(bytes, page.size());
    EXPECT_EQ(bytes[kept], '\0');
    return std::string(bytes.data(), kept);
}

TEST(PageObjects, ElementsAreDroppedInAnyCaseAndNulsBecomeOne) {
    const struct {
        const char* name;
        std::string page;
        std::string text;
    } cases[] = {
        {"no element", "<p>text</p>", "<p>text</p>"},
        {"lower case", "a<object id=1>state</object>b", "ab"},
        {"upper case", "a<OBJECT ID=1><PARAM></OBJECT>b", "ab"},
        {"mixed case marks", "a<Object>x</oBJECT>b", "ab"},
        {"two adjacent elements", "a<object>1</object><OBJECT>2</OBJECT>b", "ab"},
        {"unclosed runs to the end", "a<object>state", "a"},
        {"an end mark alone stays", "a</object>b", "a</object>b"},
        {"NUL bytes", std::string("a\0b\0", 4), "a1b1"},
        {"NUL inside an element goes with it", std::string("a<object>\0</object>b", 20), "ab"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stripped(c.page), c.text) << c.name;
}

class PageReadTest : public InProcessTest {};

// Checked before allocating: a page over 64 MB is refused with the reading message, and the control skips
// its next moniker request.
TEST_F(PageReadTest, APageOver64MegabytesIsRefused) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "huge-page.html";
    { std::ofstream(path) << "<p>"; }
    std::filesystem::resize_file(path, kMaxPageLength + 1);
    ComPtr<IMoniker> moniker;
    ASSERT_EQ(CreateFileMoniker(corvane::utf8ToWide(path.string()).c_str(), moniker.put()), S_OK);

    EmbeddedControl& control = Insert();
    CSignature& holder = InProcessControls::Of(control).Holder();
    corvane::testing::ScriptedRunner runner;
    runner.ExpectMessageBox([](const corvane::ui::MessageBoxRequest& request) {
        EXPECT_TRUE(request.text.starts_with("Primery Data Reading Error...Try saving...\n")) << request.text;
        return IDOK;
    });
    EXPECT_FALSE(ReadContainerFile(holder, moniker.get()));
    EXPECT_TRUE(runner.Done());
    EXPECT_EQ(holder.GetPageLength(), 0u);

    std::filesystem::resize_file(path, 5);
    EXPECT_TRUE(ReadContainerFile(holder, moniker.get()));
    EXPECT_EQ(holder.GetPageLength(), 5u);
    EXPECT_EQ(std::string(holder.PageBuffer().data()), std::string("<p>\0\0", 5).c_str());
    std::filesystem::remove(path);
}

} // namespace
} // namespace vexel::testing
