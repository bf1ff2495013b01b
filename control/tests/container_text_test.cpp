// Which data the control asks its container document for, by the document's class: Rich Text Format for
// most, the format the registry lists for a class that names its own, twice the first time for an Excel 5
// workbook; the document's moniker name is recorded, and a document answering garbage gives no text.
// Without the document's data the text comes from the rich edit at or below the window the control got.
#include "container_text.h"
#include "control_fixture.h"
#include "corvane/base/registry.h"
#include "corvane/base/text.h"
#include "corvane/testing/drawing_host.h"
#include "corvane/testing/rich_edit_window.h"
#include "rich_edit_text.h"

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <strings.h>

namespace vexel::testing {
namespace {

constexpr CLSID kExcel5{0x00020810, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr CLSID kOwnFormat{0x5E4405B0, 0x5374, 0x11CE, {0x8E, 0x71, 0x00, 0x20, 0xAF, 0x04, 0xB1, 0xD7}};
constexpr const char* kRtf = R"({\rtf1\ansi Body text\par})";

class ContainerTextTest : public InProcessTest {
protected:
    // The text the control's holder gets from its container, and the formats the document was asked for.
    std::optional<std::string> TextOf(EmbeddedControl& control, HWND window = nullptr) {
        std::u16string text;
        int objects = -1;
        CVexelCtrl& inside = InProcessControls::Of(control);
        if (!GetContainerText(inside.Holder(), text, &control.Site(), window, &objects))
            return std::nullopt;
        EXPECT_EQ(objects, 0);
        return corvane::wideToUtf8(text);
    }
    std::vector<CLIPFORMAT> Asked() const { return container_->DataRequests(); }
    static CLIPFORMAT Format(const char* name) { return CLIPFORMAT(RegisterClipboardFormatA(name)); }
};

TEST_F(ContainerTextTest, APlainDocumentIsAskedForRichTextAndItsNameIsKept) {
    EmbeddedControl& control = Insert();
    Container().SetDocumentData("Rich Text Format", kRtf);
    EXPECT_EQ(TextOf(control), "Body text");
    EXPECT_EQ(Asked(), std::vector<CLIPFORMAT>{Format("Rich Text Format")});
    CSignature& holder = InProcessControls::Of(control).Holder();
    EXPECT_EQ(holder.Inkmark().GetHostDocumentName(), CString(Container().DocumentPath().c_str()));
    EXPECT_EQ(holder.GetContainerClass(), corvane::testing::kPlainDocumentClass);
}

TEST_F(ContainerTextTest, AnExcel5WorkbookIsReadTwiceTheFirstTimeOnly) {
    UseContainer(kExcel5);
    EmbeddedControl& control = Insert();
    Container().SetDocumentData("Rich Text Format", kRtf);
    EXPECT_EQ(TextOf(control), "Body text");
    EXPECT_EQ(Asked().size(), 2u);
    EXPECT_EQ(TextOf(control), "Body text");
    EXPECT_EQ(Asked().size(), 3u);
}

// The class's first GET format from the registry replaces Rich Text Format; data in another format is no
// text the scanner reads.
TEST_F(ContainerTextTest, AClassWithItsOwnFormatIsAskedForIt) {
    HKEY key = nullptr;
    const std::string path = "CLSID\\" + corvane::guidToString(kOwnFormat) + "\\DataFormats\\GetSet\\0";
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    const char* entry = "Own Drawing Format,1,1,3";
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(entry),
                   DWORD(std::strlen(entry) + 1));
    RegCloseKey(key);
    UseContainer(kOwnFormat);
    EmbeddedControl& control = Insert();
    Container().SetDocumentData("Own Drawing Format", kRtf);
    EXPECT_EQ(TextOf(control), std::nullopt);
    EXPECT_EQ(Asked(), std::vector<CLIPFORMAT>{Format("Own Drawing Format")});
}

TEST_F(ContainerTextTest, GarbageOrNoDataGivesNoText) {
    EmbeddedControl& control = Insert();
    for (const char* data : {"", "{\\rtf1 {unclosed", "}}}}", "\\'zz", "{\\bin99999999 x}"}) {
        Container().SetDocumentData("Rich Text Format", data);
        EXPECT_EQ(TextOf(control), std::nullopt) << data;
    }
    control.Site().OfferMoniker(false);
    Container().SetDocumentData("Rich Text Format", kRtf);
    EXPECT_EQ(TextOf(control), std::nullopt) << "no moniker: no document to ask";
}

// A drawing: every shape's cells and strings in order, group members after their group's own, the control's
// own shape left out, a separator between shapes and before a group's members; a member answering garbage
// ends the reading with no text.
TEST_F(ContainerTextTest, ADrawingIsReadShapeByShape) {
    using corvane::testing::DrawingShape;
    DrawingShape plain{u"", {{{u"a1", u"a2"}, {u"a3"}}, {{u"b1"}}}, {u"S", u"t", u"r", u"i", u"ng"}, {}};
    DrawingShape own{u"Ambrel.1", {{{u"never"}}}, {u"never", u"", u"", u"", u""}, {}};
    DrawingShape member{u"", {}, {u"m", u"", u"", u"", u""}, {}};
    DrawingShape group{u"", {{{u"g"}}}, {u"G", u"", u"", u"", u""}, {member, own}};
    corvane::testing::DrawingHost drawing({plain, own, group});
    UseContainer(kVisioDrawing);
    EmbeddedControl& control = Insert();
    EXPECT_EQ(TextOf(control), "a1a2a3b1String\x1EgG\x1Em");
    drawing.AnswerGarbage(23);
    EXPECT_EQ(TextOf(control), std::nullopt);
}

TEST_F(ContainerTextTest, WithoutTheDrawingProgramThereIsNoText) {
    UseContainer(kVisioDrawing);
    EmbeddedControl& control = Insert();
    corvane::testing::ScriptedRunner runner;
    runner.ExpectMessageBox("Can't attach dispatch!!!");
    EXPECT_EQ(TextOf(control), std::nullopt);
    EXPECT_TRUE(runner.Done());
}

std::string readRtfFixture(const std::string& name) {
    std::ifstream in(std::filesystem::path(RTF_FIXTURES) / "libreoffice" / name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A window tree of a host: each window's class, control id and parent (an index before it, -1 for the top).
// A window whose class starts with "richedit" holds the document and answers for its OLE side.
struct HostWindow {
    const char* className;
    int id;
    int parent;
};

struct WindowRouteCase {
    const char* what;
    std::vector<HostWindow> tree;
    int read; // the window whose text is read, -1 for none
};

class WindowRouteTest : public ContainerTextTest {
protected:
    // Builds `tree`; the handle of its top window.
    HWND Build(const std::vector<HostWindow>& tree) {
        for (const HostWindow& node : tree) {
            const bool richEdit = strncasecmp(node.className, "richedit", 8) == 0;
            requests_.emplace_back();
            auto window = std::make_unique<corvane::testing::RichEditWindow>(
                richEdit ? corvane::testing::MakeRtfRichEdit(rtf_, requests_.back()).get() : nullptr);
            CWnd* parent = node.parent < 0 ? nullptr : windows_[size_t(node.parent)].get();
            EXPECT_TRUE(window->Create(node.className, nullptr, parent ? WS_CHILD : 0, RECT{0, 0, 50, 50},
                                       parent, UINT(node.id)));
            windows_.push_back(std::move(window));
        }
        return windows_.front()->GetSafeHwnd();
    }
    void TearDown() override {
        windows_.clear();
        ContainerTextTest::TearDown();
    }

    const std::string rtf_ = readRtfFixture("paragraphs.rtf");
    const std::string expected_ = [] {
        std::string text = readRtfFixture("paragraphs.lo.txt");
        return text.substr(0, text.size() - 1);
    }();
    std::vector<std::unique_ptr<CWnd>> windows_;
    std::deque<std::vector<corvane::testing::ClipboardRequest>> requests_;
};

// A word processor's view (control id 59648) and a mail note's body (2235) at any depth below their host
// windows, a rich edit given itself; a descendant is a rich edit only under the exact class name, and
// another host's class or id is no document.
TEST_F(WindowRouteTest, TheRichEditIsFoundFromTheControlsWindow) {
    const WindowRouteCase cases[] = {
        {"word processor", {{"WordPadClass", 0, -1}, {"RichEdit", 0xE900, 0}}, 1},
        {"mail note four deep",
         {{"ML_ReadNote", 0, -1},
          {"Pane", 1, 0},
          {"richedit", 2234, 1},
          {"Pane", 2, 1},
          {"Pane", 3, 3},
          {"RICHEDIT", 2235, 4}},
         5},
        {"mail note class in another case", {{"ml_sendnote", 0, -1}, {"RichEdit", 2235, 0}}, 1},
        {"rich edit given", {{"RichEdit20A", 2235, -1}}, 0},
        {"newer rich edit below", {{"ML_ReadNote", 0, -1}, {"Pane", 1, 0}, {"RichEdit20A", 2235, 1}}, -1},
        {"word processor's id under a mail note", {{"ML_SendPost", 0, -1}, {"RichEdit", 0xE900, 0}}, -1},
        {"unknown host", {{"SomeHost", 0, -1}, {"RichEdit", 2235, 0}}, -1},
    };
    for (const WindowRouteCase& c : cases) {
        SCOPED_TRACE(c.what);
        EmbeddedControl& control = Insert();
        const HWND top = Build(c.tree);
        EXPECT_EQ(FindRichEditWindow(top, 0), c.read < 0 ? nullptr : windows_[size_t(c.read)]->GetSafeHwnd());
        EXPECT_EQ(TextOf(control, top), c.read < 0 ? std::nullopt : std::optional(expected_));
        for (size_t i = 0; i < requests_.size(); ++i) {
            const auto& asked = requests_[i];
            ASSERT_EQ(asked.size(), int(i) == c.read ? 1u : 0u) << i;
            if (!asked.empty()) {
                EXPECT_EQ(asked[0].first, 0);
                EXPECT_EQ(asked[0].last, -1);
                EXPECT_EQ(asked[0].operation, RECO_DRAG);
            }
        }
        windows_.clear();
        requests_.clear();
    }
}

// The document's own data comes first; a window that is gone gives nothing.
TEST_F(WindowRouteTest, TheWindowIsAskedOnlyWithoutTheDocumentsText) {
    EmbeddedControl& control = Insert();
    const HWND top = Build({{"WordPadClass", 0, -1}, {"RichEdit", 0xE900, 0}});
    Container().SetDocumentData("Rich Text Format", kRtf);
    EXPECT_EQ(TextOf(control, top), "Body text");
    EXPECT_TRUE(requests_[1].empty());
    Container().SetDocumentData("Rich Text Format", "");
    windows_.clear();
    EXPECT_EQ(TextOf(control, top), std::nullopt);
}

} // namespace
} // namespace vexel::testing
