// The HTML page a control sits in, read whole through its moniker: a page too large or holding a NUL is
// refused with the reading message.
#include "control_fixture.h"
#include "corvane/base/text.h"
#include "corvane/page/page_text.h"
#include "page_reading.h"

#include <filesystem>
#include <fstream>

namespace vexel::testing {
namespace {

class PageReadTest : public InProcessTest {};

// Checked before allocating: a page over 64 MB is refused with the reading message, and the control skips
// its next moniker request.
TEST_F(PageReadTest, APageOver64MegabytesIsRefused) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "huge-page.html";
    { std::ofstream(path) << "<p>"; }
    std::filesystem::resize_file(path, corvane::kMaxPageLength + 1);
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

    { std::ofstream(path, std::ios::trunc) << "<p>Hi"; }
    EXPECT_TRUE(ReadContainerFile(holder, moniker.get()));
    EXPECT_EQ(holder.GetPageLength(), 5u);
    EXPECT_EQ(std::string(holder.PageBuffer().data()), "<p>Hi");
    std::filesystem::remove(path);
}

// The engine signs no text holding a NUL: such a page is refused with the reading message, wherever the NUL.
TEST_F(PageReadTest, APageHoldingANulIsRefused) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "nul-page.html";
    ComPtr<IMoniker> moniker;
    ASSERT_EQ(CreateFileMoniker(corvane::utf8ToWide(path.string()).c_str(), moniker.put()), S_OK);
    EmbeddedControl& control = Insert();
    CSignature& holder = InProcessControls::Of(control).Holder();
    for (const std::string& page :
         {std::string("\0<p>", 4), std::string("<p>Bob \0 00</p>", 15), std::string("<p>\0", 4)}) {
        { std::ofstream(path, std::ios::binary | std::ios::trunc) << page; }
        corvane::testing::ScriptedRunner runner;
        runner.ExpectMessageBox([](const corvane::ui::MessageBoxRequest& request) {
            EXPECT_EQ(request.text,
                      "Primery Data Reading Error...Try saving...\nThe page holds a NUL character.");
            return IDOK;
        });
        EXPECT_FALSE(ReadContainerFile(holder, moniker.get()));
        EXPECT_TRUE(runner.Done());
        EXPECT_EQ(holder.GetPageLength(), 0u);
    }
    std::filesystem::remove(path);
}

} // namespace
} // namespace vexel::testing
