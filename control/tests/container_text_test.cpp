// Which data the control asks its container document for, by the document's class: Rich Text Format for
// most, the format the registry lists for a class that names its own, twice the first time for an Excel 5
// workbook; the document's moniker name is recorded, and a document answering garbage gives no text.
#include "container_text.h"
#include "control_fixture.h"
#include "corvane/base/registry.h"
#include "corvane/base/text.h"
#include "corvane/testing/drawing_host.h"

#include <cstring>

namespace vexel::testing {
namespace {

constexpr CLSID kExcel5{0x00020810, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr CLSID kOwnFormat{0x5E4405B0, 0x5374, 0x11CE, {0x8E, 0x71, 0x00, 0x20, 0xAF, 0x04, 0xB1, 0xD7}};
constexpr CLSID kVisio{0x00021A12, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr const char* kRtf = R"({\rtf1\ansi Body text\par})";

class ContainerTextTest : public InProcessTest {
protected:
    // The text the control's holder gets from its container, and the formats the document was asked for.
    std::optional<std::string> TextOf(EmbeddedControl& control) {
        std::u16string text;
        int objects = -1;
        CVexelCtrl& inside = InProcessControls::Of(control);
        if (!GetContainerText(inside.Holder(), text, &control.Site(), &objects))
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
    EXPECT_EQ(holder.Inkmark().GetMonikerName(), CString(Container().DocumentPath().c_str()));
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
// own shape left out; a member answering garbage ends the reading with no text.
TEST_F(ContainerTextTest, ADrawingIsReadShapeByShape) {
    using corvane::testing::DrawingShape;
    DrawingShape plain{u"", {{{u"a1", u"a2"}, {u"a3"}}, {{u"b1"}}}, {u"S", u"t", u"r", u"i", u"ng"}, {}};
    DrawingShape own{u"Ambrel.1", {{{u"never"}}}, {u"never", u"", u"", u"", u""}, {}};
    DrawingShape member{u"", {}, {u"m", u"", u"", u"", u""}, {}};
    DrawingShape group{u"", {{{u"g"}}}, {u"G", u"", u"", u"", u""}, {member, own}};
    corvane::testing::DrawingHost drawing({plain, own, group});
    UseContainer(kVisio);
    EmbeddedControl& control = Insert();
    EXPECT_EQ(TextOf(control), "a1a2a3b1StringgGm");
    drawing.AnswerGarbage(23);
    EXPECT_EQ(TextOf(control), std::nullopt);
}

TEST_F(ContainerTextTest, WithoutTheDrawingProgramThereIsNoText) {
    UseContainer(kVisio);
    EmbeddedControl& control = Insert();
    corvane::testing::ScriptedRunner runner;
    runner.ExpectMessageBox("Can't attach dispatch!!!");
    EXPECT_EQ(TextOf(control), std::nullopt);
    EXPECT_TRUE(runner.Done());
}

} // namespace
} // namespace vexel::testing
