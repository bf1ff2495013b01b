// The control as a container and its scripts meet it: members by DISPID and by name, verbs, the context
// menu, the stock events, and the About dialog and property page. The controls come from Tovek.ocx.
#include "about_dlg.h"
#include "control_fixture.h"
#include "corvane/control/vexel_ids.h"
#include "corvane/testing/listed_verbs.h"
#include "corvane/ui/property_sheet.h"
#include "corvane/ui/stock_icons.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTabBar>
#include <QWidget>

namespace vexel::testing {
namespace {

// One row of the table below: the member's DISPID, the exact VARIANT type it must answer with, and
// the value widened to a LONG so that truth values, shorts and longs fit one table.
struct Expected {
    DISPID id;
    VARTYPE type;
    LONG value; // a truth value as 0 or 1
};

TEST_F(ControlTest, AFreshControlAnswersEveryProperty) {
    EmbeddedControl& control = Insert();
    // The colours have their top bit set, so the unsigned literals do not fit a LONG as they
    // stand; without the casts the braces would reject them as narrowing.
    const Expected expected[] = {
        {dispidSigned, VT_BOOL, 1},
        {dispidVerified, VT_BOOL, 0},
        {dispidHTMLLoaded, VT_BOOL, 0},
        {dispidIsValid, VT_BOOL, 0},
        {dispidObjectID, VT_I4, 0},
        {DISPID_FORECOLOR, VT_I4, LONG(0x80000008)},
        {DISPID_BACKCOLOR, VT_I4, LONG(0x80000005)},
        {DISPID_BORDERSTYLE, VT_I2, 0},
    };
    for (const Expected& e : expected) {
        Variant value;
        // A failed read ends the test here, since the type and value checks below would otherwise
        // judge an unset VARIANT. The streamed DISPID tells which row failed.
        ASSERT_EQ(control.Get(e.id, value), S_OK) << e.id;
        EXPECT_EQ(value->vt, e.type) << e.id;
        // Each type keeps its value in its own member of the VARIANT's union, so the type picks
        // the member to read. VARIANT_TRUE is -1, not 1: a true dispidSigned is turned from -1
        // into 1 before it is compared with the table.
        const LONG read = e.type == VT_BOOL ? (value->boolVal ? 1 : 0)
                          : e.type == VT_I2 ? value->iVal
                                            : value->lVal;
        EXPECT_EQ(read, e.value) << e.id;
    }
    // The version stands apart from the table because it is a float, which a LONG column could not
    // hold exactly; it is compared with a tolerance of a few units in the last place.
    Variant version;
    ASSERT_EQ(control.Get(dispidVersion, version), S_OK);
    EXPECT_EQ(version->vt, VT_R4);
    EXPECT_FLOAT_EQ(version->fltVal, 1.0f);
    // Starts at 1 so that the 0 expected below can only have been written by the call.
    UINT infos = 1;
    EXPECT_EQ(control.As<IDispatch>()->GetTypeInfoCount(&infos), S_OK);
    EXPECT_EQ(infos, 0u) << "no type library: names resolve through the members' table";
}

TEST_F(ControlTest, ReadOnlyWritesAreRefusedAndIgnoredWritesOnlyModify) {
    EmbeddedControl& control = Insert();
    // IsDirty answers S_OK for changed and S_FALSE for unchanged. Both are success codes, so a
    // SUCCEEDED test would call every control dirty; only the comparison with S_OK tells them
    // apart.
    auto dirty = [&] { return control.As<IPersistStreamInit>()->IsDirty() == S_OK; };
    ASSERT_FALSE(dirty());
    for (DISPID readOnly : {dispidSigned, dispidVerified, dispidVersion})
        EXPECT_EQ(control.Put(readOnly, Variant(LONG(0))), HRESULT(0x800A017F)) << readOnly;
    // Asked after all three refusals: a write that fails must leave the control unmodified, or the
    // container would offer to save a document nobody changed.
    EXPECT_FALSE(dirty());
    EXPECT_EQ(control.Put(dispidIsValid, Variant(LONG(1))), S_OK);
    EXPECT_TRUE(dirty());
    // The control is initialised again because the flag left by the IsValid write would already
    // satisfy the dirty check that follows the ObjectID write.
    control.As<IPersistStreamInit>()->InitNew();
    EXPECT_EQ(control.Put(dispidObjectID, Variant(LONG(77))), S_OK);
    EXPECT_TRUE(dirty());
    Variant value;
    control.Get(dispidIsValid, value);
    EXPECT_FALSE(value->boolVal) << "the write was ignored";
    // 77 was written with S_OK and the control became dirty, yet the 0 of a fresh control comes
    // back: such a write reports success and marks a change but does not take the value.
    control.Get(dispidObjectID, value);
    EXPECT_EQ(value->lVal, 0);
}

TEST_F(ControlTest, NamesResolveInAnyCase) {
    EmbeddedControl& control = Insert();
    // The spellings mix lower, upper and mixed case, because script languages such as VBScript
    // ignore case and late-bound calls pass the name as the script wrote it. The expected ids are
    // the constants the other tests call by, so both ways must reach the same member.
    const std::pair<std::u16string, DISPID> names[] = {
        {u"signed", dispidSigned},
        {u"VERIFIED", dispidVerified},
        {u"Version", dispidVersion},
        {u"htmlloaded", dispidHTMLLoaded},
        {u"IsValid", dispidIsValid},
        {u"objectid", dispidObjectID},
        {u"ABOUT", dispidAbout},
        {u"signdata", dispidSignData},
        {u"VerifyData", dispidVerifyData},
        {u"loadfromfile", dispidLoadFromFile},
        {u"ShowProperties", dispidShowProperties},
        {u"updateitemmoniker", dispidUpdateItemMoniker},
        {u"ISFULLOBJECTS", dispidIsFullObjects},
        {u"verifydoc", dispidVerifyDoc},
        {u"forecolor", DISPID_FORECOLOR},
        {u"BackColor", DISPID_BACKCOLOR},
        {u"borderstyle", DISPID_BORDERSTYLE},
    };
    for (const auto& [name, id] : names)
        EXPECT_EQ(control.IdOf(name), id);
    EXPECT_EQ(control.IdOf(u"OnSign"), DISPID_UNKNOWN) << "events are no members";
}

TEST_F(ControlTest, TheVerbsAContainerLists) {
    EmbeddedControl& control = Insert();
    const auto listed = corvane::testing::ListedVerbs(control.Object());
    // The numbers matter as much as the texts and their order: a container passes them back to
    // DoVerb, and other tests here use 1 to verify, 4 to sign and 5 for the display options.
    const std::vector<std::pair<LONG, std::u16string>> expected = {
        {1, u"Verify the inkmark"}, {2, u"Verify this inkmark only"}, {3, u"Inkmark Properties"},
        {4, u"Sign the document"},  {5, u"Display options"},          {6, u"About"},
    };
    EXPECT_EQ(listed, expected);
    // Starts at 0 so that a call that fills in nothing cannot match the mask below. The whole mask
    // is compared, so one status bit gained or lost fails the test.
    DWORD status = 0;
    control.Object()->GetMiscStatus(DVASPECT_CONTENT, &status);
    EXPECT_EQ(status, 131473u);
}

TEST_F(ControlTest, ClickAndDoubleClickReachTheContainersSink) {
    EmbeddedControl& control = InsertNamed();
    // The sink is connected before the control is activated and clicked, so that no event can fire
    // unheard.
    ASSERT_EQ(control.ConnectEvents(DIID__DVexelEvents), S_OK);
    ASSERT_EQ(control.Activate(), S_OK);
    control.Click(POINT{10, 10});
    // Without an inkmark the double-click's verifying asks for one, after the event.
    corvane::testing::ScriptedRunner runner;
    // The script runs inside DoubleClick, at the moment the verify flow asks for a file. Checking
    // the events there proves the order: the first CLICK is from Click, then the double-click adds
    // its own CLICK and DBLCLICK, and only then does verifying start. Returning false declines the
    // file.
    runner.ExpectFile([&](corvane::ui::FileRequest&) {
        EXPECT_EQ(control.Events(), (std::vector<DISPID>{DISPID_CLICK, DISPID_CLICK, DISPID_DBLCLICK}));
        return false;
    });
    control.DoubleClick(POINT{10, 10});
    EXPECT_TRUE(runner.Done());
    // The same three events once more: the declined file request has fired nothing further at the
    // sink.
    EXPECT_EQ(control.Events(), (std::vector<DISPID>{DISPID_CLICK, DISPID_CLICK, DISPID_DBLCLICK}));
}

// The menu is offered in place only, and only for a click inside the control.
TEST_F(ControlTest, TheContextMenuInPlaceInsideTheControl) {
    EmbeddedControl& control = InsertNamed();
    ASSERT_EQ(control.Activate(), S_OK);
    corvane::testing::ScriptedRunner runner;
    // The items are copied into pairs so that one comparison covers texts, ids and order. The
    // command ids are separate from the verb numbers: signing is 500 here but verb 4, and the
    // entry with an empty text and id 0 takes part in the order too.
    runner.ExpectMenu([](const corvane::ui::MenuRequest& request) {
        std::vector<std::pair<std::string, UINT>> items;
        for (const MenuItem& item : request.items)
            items.emplace_back(item.text, item.id);
        EXPECT_EQ(items, (std::vector<std::pair<std::string, UINT>>{{"Sign the document", 500},
                                                                    {"Verify the inkmark", 501},
                                                                    {"Inkmark Properties", 502},
                                                                    {"Display options", 705},
                                                                    {"", 0},
                                                                    {"About", 512}}));
        // Answers the menu as if the user had picked About; the suffix makes the script's return
        // type UINT, as the ids are.
        return 512u;
    });
    // The About script is queued before the right-click because the dialog opens while the events
    // are pumped below, when the test itself can no longer answer it.
    runner.ExpectDialog(207, [](corvane::testing::ScriptedDialog& about) { about.Click(IDOK); });
    control.RightClick(POINT{20, 20});
    QCoreApplication::processEvents(); // the chosen command arrives as a posted WM_COMMAND
    EXPECT_TRUE(runner.Done());

    control.RightClick(POINT{300, 200}); // outside the control's rectangle: no menu
    // Pumped again so that a command posted by this second click would be handled here, within the
    // test, and not go unnoticed.
    QCoreApplication::processEvents();
}

TEST_F(ControlTest, TheAboutDialog) {
    EmbeddedControl& control = Insert();
    corvane::testing::ScriptedRunner runner;
    runner.ExpectDialog(207, [](corvane::testing::ScriptedDialog& about) {
        EXPECT_EQ(about.Caption(), "About Corvane Inkmark");
        LOGFONT notice{};
        about.Dialog().GetDlgItem(213)->GetFont()->GetLogFont(&notice);
        // A negative lfHeight asks for the height of the characters and not of the whole cell, so
        // the sign is part of what is checked.
        EXPECT_EQ(notice.lfHeight, -11);
        EXPECT_EQ(notice.lfWeight, 100);
        // The id only shows which icon the dialog was given; the pixmap check further down shows
        // that it was really turned into a picture.
        EXPECT_EQ(GetIconId(about.Dialog().GetDlgItem(CVexelAboutDlg::IDC_ICON)),
                  CVexelAboutDlg::IDI_CONTROL);
        auto* icon =
            qobject_cast<QLabel*>(about.Dialog().GetDlgItem(CVexelAboutDlg::IDC_ICON)->GetSafeWidget());
        ASSERT_NE(icon, nullptr);
        EXPECT_FALSE(icon->pixmap().isNull()) << "the control's own picture";
        about.Click(IDOK);
    });
    // Called after the script is queued, since the dialog is opened and closed within this call;
    // Done then confirms that the script has run.
    EXPECT_EQ(control.Call(dispidAbout, {}), S_OK);
    EXPECT_TRUE(runner.Done());
}

// A design environment shows the control's one page in its frame.
TEST_F(ControlTest, ThePropertyPage) {
    EmbeddedControl& control = Insert();
    CAUUID pages{};
    ASSERT_EQ(control.As<ISpecifyPropertyPages>()->GetPages(&pages), S_OK);
    // Ends the test unless there is exactly one page, which also guards the read of the first
    // element below.
    ASSERT_EQ(pages.cElems, 1u);
    EXPECT_EQ(pages.pElems[0], CLSID_VexelPropPage);
    corvane::testing::ScriptedRunner runner;
    runner.ExpectDialog("Corvane Properties", [](corvane::testing::ScriptedDialog& frame) {
        // An unchecked downcast: it holds only while the frame answering to this caption is a
        // CPropertySheet.
        auto& sheet = static_cast<CPropertySheet&>(frame.Dialog());
        ASSERT_EQ(sheet.GetPageCount(), 1);
        EXPECT_EQ(qobject_cast<QTabBar*>(sheet.GetTabControl()->GetSafeWidget())->tabText(0).toStdString(),
                  "General");
        bool pageShown = false;
        // findChildren searches at every depth, so the check does not depend on how deeply the
        // frame nests the page.
        for (QWidget* child : sheet.GetSafeWidget()->findChildren<QWidget*>())
            pageShown = pageShown || child->windowTitle() == "Inkmark preview";
        EXPECT_TRUE(pageShown) << "the page's own template is inside the frame";
        frame.Click(IDOK);
    });
    IUnknown* object = control.Object();
    EXPECT_EQ(OleCreatePropertyFrame(Container().WindowHandle(), 0, 0, u"Corvane", 1, &object, pages.cElems,
                                     pages.pElems, 0, 0, nullptr),
              S_OK);
    // The array from GetPages belongs to the caller and comes from the COM task allocator. It is
    // freed only now because the property frame above still reads the page ids from it.
    CoTaskMemFree(pages.pElems);
    EXPECT_TRUE(runner.Done());
}

} // namespace
} // namespace vexel::testing
