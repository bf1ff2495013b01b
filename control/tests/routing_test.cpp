// What the control asks of its holder's flows, and with which site, window and flags: the verbs, the
// double-click, the context menu, the scripted methods and the display options. The flows are recorded here
// in place of the real ones.
#include "control_fixture.h"
#include "corvane/control/vexel_ids.h"
#include "corvane/mfc/archive.h"
#include "corvane/mfc/mem_file.h"
#include "holder_flows.h"

#include <QCoreApplication>
#include <functional>

namespace vexel::testing {
namespace {

// One recorded call of a flow. What a flow does not take keeps its default: null for the site and
// window, -1 for the flags. A flag that was passed as FALSE is recorded as 0 and so never looks
// like one the flow does not have.
struct FlowCall {
    FlowCall(std::string name, IOleClientSite* callSite = nullptr, HWND callWindow = nullptr, LONG a = -1,
             LONG b = -1, std::string callText = {})
        : flow(std::move(name)), site(callSite), window(callWindow), first(a), second(b),
          text(std::move(callText)) {}
    // Sites and windows compare by address, so the right flow called with the wrong window still
    // fails a test.
    bool operator==(const FlowCall&) const = default;

    std::string flow;
    IOleClientSite* site;
    HWND window;
    LONG first, second; // the flags a flow takes, in order
    std::string text;
};

// GoogleTest prints a failed comparison through this operator; without it a mismatch would show as
// raw bytes.
std::ostream& operator<<(std::ostream& out, const FlowCall& call) {
    return out << call.flow << "(site " << call.site << ", window " << call.window << ", " << call.first
               << ", " << call.second << ", \"" << call.text << "\")";
}

// The recorders below capture nothing, so they reach their log through this function. It outlives
// a single test, which is why SetUp empties it.
std::vector<FlowCall>& calls() {
    static std::vector<FlowCall> recorded;
    return recorded;
}

// What the recorders with a result return. A test sets it to FALSE to see whether the control
// passes a flow's failure on or swallows it.
BOOL answer = TRUE;

// The recorders are matched to the flows by position, so they must stay in the order of
// HolderFlows. signData, verifyData and showProperties take the same parameters, so swapping two
// of them would still compile and only the recorded names would be wrong. The last entry has no
// recorder, so nothing about it can appear in calls().
const HolderFlows kRecording{
    [](CSignature&, IOleClientSite* site, HWND window) {
        calls().push_back({"signDocument", site, window});
        return answer;
    },
    [](CSignature&, IOleClientSite* site, HWND window, BOOL offer, BOOL verifyOnly) {
        calls().push_back({"verifyDocument", site, window, offer, verifyOnly});
        return answer;
    },
    [](CSignature&, IOleClientSite* site, HWND window) {
        calls().push_back({"documentProperties", site, window});
        return answer;
    },
    [](CSignature&) { calls().push_back({"signIfPending"}); },
    [](CSignature&, HWND window) {
        // This flow receives no site, so null is recorded in its place; pageProperties and
        // checkPreviousInkmarks do the same.
        calls().push_back({"signPage", nullptr, window});
        return answer;
    },
    [](CSignature&, IOleClientSite* site, HWND window, BOOL offer) {
        calls().push_back({"verifyPage", site, window, offer});
        return answer;
    },
    [](CSignature&, HWND window) {
        calls().push_back({"pageProperties", nullptr, window});
        return answer;
    },
    [](CSignature&, const char* text) {
        // A std::string cannot be built from a null pointer, so a missing text is written as a
        // word, which also keeps it apart from an empty one.
        calls().push_back({"signData", nullptr, nullptr, -1, -1, text ? text : "(none)"});
        return answer;
    },
    [](CSignature&, const char* text) {
        calls().push_back({"verifyData", nullptr, nullptr, -1, -1, text ? text : "(none)"});
        return answer;
    },
    [](CSignature&, const char* text) {
        calls().push_back({"showProperties", nullptr, nullptr, -1, -1, text ? text : "(none)"});
        return answer;
    },
    [](CSignature&, HWND window, BOOL quick) {
        calls().push_back({"checkPreviousInkmarks", nullptr, window, quick});
        return answer;
    },
    nullptr,
};

// Puts the recorders in place of the current flows for the length of one test. The table is an
// object of this process, so the controls under test have to run in it too.
class RoutingTest : public InProcessTest {
protected:
    // The current table is saved before it is overwritten, because TearDown has no other source
    // for it. The log and the answer are reset as well, since an earlier test may have left calls
    // unread or the answer at FALSE.
    void SetUp() override {
        InProcessTest::SetUp();
        saved_ = CurrentHolderFlows();
        CurrentHolderFlows() = kRecording;
        calls().clear();
        answer = TRUE;
    }
    // The whole table goes back, which also undoes a single flow that a test replaced for itself.
    // It happens before the base class tears down, so nothing that runs there reaches the
    // recorders.
    void TearDown() override {
        CurrentHolderFlows() = saved_;
        InProcessTest::TearDown();
    }
    // The calls since the last look, then forgotten.
    static std::vector<FlowCall> Taken() { return std::exchange(calls(), {}); }
    // Gives null while the control has no window, so the tests that compare against it activate
    // the control first.
    static HWND ControlWindow(EmbeddedControl& control) {
        return InProcessControls::Of(control).GetSafeHwnd();
    }
    // The user picks `command` from the control's context menu; `then` scripts what the command shows.
    static void ChooseFromMenu(EmbeddedControl& control, UINT command,
                               const std::function<void(corvane::testing::ScriptedRunner&)>& then = {}) {
        corvane::testing::ScriptedRunner runner;
        runner.ExpectMenu([command](const corvane::ui::MenuRequest&) { return command; });
        if (then)
            then(runner);
        control.RightClick(POINT{5, 5});
        // Lets work queued by the click run while the runner, and with it the scripted menu and
        // dialogs, still exists.
        QCoreApplication::processEvents();
    }

private:
    HolderFlows saved_{};
};

TEST_F(RoutingTest, VerbsHandTheHolderTheContainersWindow) {
    EmbeddedControl& control = InsertNamed();
    // Forgets what inserting and naming may have recorded, so the first comparison sees its own
    // verb alone.
    Taken();
    IOleClientSite* site = &control.Site();
    const HWND window = Container().WindowHandle();
    struct Case {
        LONG verb;
        FlowCall expected;
    };
    // Verbs 1, show and open verify with the offer (1, 0); verb 2 turns both flags round (0, 1)
    // and only verifies. The window is the container's in each case, though the control has one of
    // its own once active.
    const Case cases[] = {
        {1, {"verifyDocument", site, window, 1, 0}},
        {OLEIVERB_SHOW, {"verifyDocument", site, window, 1, 0}},
        {OLEIVERB_OPEN, {"verifyDocument", site, window, 1, 0}},
        {2, {"verifyDocument", site, window, 0, 1}},
        {3, {"documentProperties", site, window}},
        {OLEIVERB_PROPERTIES, {"documentProperties", site, window}},
        {4, {"signDocument", site, window}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(control.DoVerb(c.verb), S_OK) << c.verb;
        EXPECT_EQ(Taken(), std::vector<FlowCall>{c.expected}) << c.verb;
    }
    // Both flows now fail, but only verb 3 shows it: verb 4 returns S_OK, so its caller cannot
    // tell from the result that nothing was signed.
    answer = FALSE;
    EXPECT_EQ(control.DoVerb(3), E_FAIL) << "the properties verb answers the holder's result";
    EXPECT_EQ(control.DoVerb(4), S_OK) << "the others answer done";
}

TEST_F(RoutingTest, InAnHtmlPageTheVerbsUseThePageFlows) {
    HRESULT hr = E_FAIL;
    EmbeddedControl& control = *Container().Create(CLSID_Vexel, &hr);
    // Initialising through the property bag interface is what sets this control apart from those
    // of the document tests, and the page flows follow from it.
    ASSERT_EQ(control.As<IPersistPropertyBag>()->InitNew(), S_OK);
    control.SetHostNames(u"App", u"Page");
    Taken();
    IOleClientSite* site = &control.Site();
    const HWND window = Container().WindowHandle();
    // verifyPage has no verify-only flag, so verbs 1 and 2 arrive as the same call, with the
    // second flag left at -1.
    const std::pair<LONG, FlowCall> cases[] = {
        {1, {"verifyPage", site, window, 1}},
        {2, {"verifyPage", site, window, 1}},
        {3, {"pageProperties", nullptr, window}},
        {4, {"signPage", nullptr, window}},
    };
    for (const auto& [verb, expected] : cases) {
        EXPECT_EQ(control.DoVerb(verb), S_OK) << verb;
        EXPECT_EQ(Taken(), std::vector<FlowCall>{expected}) << verb;
    }
}

// The events a control had fired when its verify flow began.
const EmbeddedControl* watched = nullptr;
size_t eventsWhenVerified = 0;

TEST_F(RoutingTest, ADoubleClickVerifiesAfterTheEventWithTheControlsOwnWindow) {
    EmbeddedControl& control = InsertNamed();
    ASSERT_EQ(control.ConnectEvents(DIID__DVexelEvents), S_OK);
    ASSERT_EQ(control.Activate(), S_OK);
    Taken();
    watched = &control;
    // Replaces one recorder in the installed table. It captures nothing and so finds the control
    // through watched. The events are counted inside the flow, because once DoubleClick has
    // returned their order against the flow can no longer be seen.
    CurrentHolderFlows().verifyDocument = [](CSignature&, IOleClientSite* site, HWND window, BOOL offer,
                                             BOOL only) {
        eventsWhenVerified = watched->Events().size();
        calls().push_back({"verifyDocument", site, window, offer, only});
        return TRUE;
    };
    control.DoubleClick(POINT{5, 5});
    EXPECT_EQ(Taken(),
              (std::vector<FlowCall>{{"verifyDocument", &control.Site(), ControlWindow(control), 1, 0}}));
    EXPECT_EQ(eventsWhenVerified, 2u) << "the click and the double-click went out first";
    EXPECT_EQ(control.Events().back(), DISPID_DBLCLICK);
}

// The same three flows as verbs 4, 1 and 3, but with the control's window where the verbs pass the
// container's.
TEST_F(RoutingTest, MenuCommandsUseTheControlsOwnWindow) {
    EmbeddedControl& control = InsertNamed();
    ASSERT_EQ(control.Activate(), S_OK);
    Taken();
    IOleClientSite* site = &control.Site();
    const HWND own = ControlWindow(control);
    const std::pair<UINT, FlowCall> cases[] = {
        {500, {"signDocument", site, own}},
        {501, {"verifyDocument", site, own, 1, 0}},
        {502, {"documentProperties", site, own}},
    };
    for (const auto& [command, expected] : cases) {
        ChooseFromMenu(control, command);
        EXPECT_EQ(Taken(), std::vector<FlowCall>{expected}) << command;
    }
}

// In an HTML page the double-click, the menu commands and VerifyDoc reach the page flows, with the control's
// own window (VerifyDoc: the window it is given).
TEST_F(RoutingTest, InAnHtmlPageTheMouseMenuAndScriptUseThePageFlows) {
    HRESULT hr = E_FAIL;
    EmbeddedControl& control = *Container().Create(CLSID_Vexel, &hr);
    ASSERT_EQ(control.As<IPersistPropertyBag>()->InitNew(), S_OK);
    control.SetHostNames(u"App", u"Page");
    ASSERT_EQ(control.Activate(), S_OK);
    Taken();
    IOleClientSite* site = &control.Site();
    const HWND own = ControlWindow(control);
    control.DoubleClick(POINT{5, 5});
    EXPECT_EQ(Taken(), (std::vector<FlowCall>{{"verifyPage", site, own, 1}}));
    const std::pair<UINT, FlowCall> commands[] = {
        {500, {"signPage", nullptr, own}},
        {501, {"verifyPage", site, own, 1}},
        {502, {"pageProperties", nullptr, own}},
    };
    for (const auto& [command, expected] : commands) {
        ChooseFromMenu(control, command);
        EXPECT_EQ(Taken(), std::vector<FlowCall>{expected}) << command;
    }
    // The first argument of VerifyDoc becomes the offer flag, here 0, while the double-click and
    // the menu above pass 1.
    const LONG handle = LONG(reinterpret_cast<intptr_t>(Container().WindowHandle()));
    ASSERT_EQ(control.Call(dispidVerifyDoc, {Variant(LONG(0)), Variant(handle)}), S_OK);
    EXPECT_EQ(Taken(), (std::vector<FlowCall>{{"verifyPage", site, Container().WindowHandle(), 0}}));
}

TEST_F(RoutingTest, ScriptedMethodsHandOverTheirTextsAndAnswers) {
    EmbeddedControl& control = InsertNamed();
    Taken();
    const std::pair<DISPID, const char*> methods[] = {{dispidSignData, "signData"},
                                                      {dispidVerifyData, "verifyData"},
                                                      {dispidShowProperties, "showProperties"}};
    for (const auto& [id, flow] : methods) {
        for (BOOL given : {TRUE, FALSE}) {
            answer = given;
            Variant result;
            ASSERT_EQ(control.Call(id, {Variant(u"Pay 100")}, &result), S_OK);
            EXPECT_EQ(result->vt, VT_BOOL);
            // A true VARIANT_BOOL is -1 and a true BOOL is 1, so each is reduced to a truth value
            // before they are compared.
            EXPECT_EQ(result->boolVal != 0, given != 0);
            EXPECT_EQ(Taken(), (std::vector<FlowCall>{{flow, nullptr, nullptr, -1, -1, "Pay 100"}}));
        }
    }
}

TEST_F(RoutingTest, VerifyDocTakesItsWindowAsA32BitHandle) {
    EmbeddedControl& control = InsertNamed();
    Taken();
    // The comparison below holds only if the handle survives being cut to a LONG and widened to a
    // pointer again.
    const LONG handle = LONG(reinterpret_cast<intptr_t>(Container().WindowHandle()));
    Variant result;
    ASSERT_EQ(control.Call(dispidVerifyDoc, {Variant(LONG(0)), Variant(handle)}, &result), S_OK);
    EXPECT_EQ(Taken(),
              (std::vector<FlowCall>{{"verifyDocument", &control.Site(), Container().WindowHandle(), 0, 0}}));
    // A handle that names no window is handed on as it came; it is no window to whoever looks it up.
    ASSERT_EQ(control.Call(dispidVerifyDoc, {Variant(LONG(1)), Variant(LONG(12345))}, &result), S_OK);
    const HWND stale = reinterpret_cast<HWND>(intptr_t(12345));
    EXPECT_EQ(Taken(), (std::vector<FlowCall>{{"verifyDocument", &control.Site(), stale, 1, 0}}));
    EXPECT_EQ(CWnd::FromHandle(stale), nullptr);
}

TEST_F(RoutingTest, IsFullObjectsIsFalseUntilTheFirstSigning) {
    EmbeddedControl& control = InsertNamed();
    Taken();
    Variant result;
    ASSERT_EQ(control.Call(dispidIsFullObjects, {}, &result), S_OK);
    // The recorders would answer TRUE here, so this false is the control's own.
    EXPECT_FALSE(result->boolVal);
    EXPECT_TRUE(Taken().empty()) << "no check before the first signing";

    // A stored state after a signing.
    CSignature& holder = InProcessControls::Of(control).Holder();
    const BYTE record[20] = {0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    CMemFile file(record, sizeof record);
    CArchive ar(&file, CArchive::load);
    // Loading a stored state is how the test leaves the first signing behind, since the recorded
    // sign flow signs nothing.
    holder.Serialize(ar);
    ASSERT_FALSE(holder.IsFirstSigning());
    ASSERT_EQ(control.Call(dispidIsFullObjects, {}, &result), S_OK);
    EXPECT_TRUE(result->boolVal);
    // The quick check is asked for, without a window, and its TRUE becomes the method's result.
    EXPECT_EQ(Taken(), (std::vector<FlowCall>{{"checkPreviousInkmarks", nullptr, nullptr, 1}}));
}

// Before its first signing an inkmark collects the document's earlier inkmarks again; a later one is none
// of them.
TEST_F(RoutingTest, TheFirstSigningCollectsOnlyEarlierInkmarks) {
    EmbeddedControl& first = InsertNamed();
    EmbeddedControl& second = InsertNamed();
    CSignature& firstHolder = InProcessControls::Of(first).Holder();
    CSignature& secondHolder = InProcessControls::Of(second).Holder();
    EXPECT_EQ(first.DoVerb(4), S_OK);
    // The second inkmark is already in the document, yet the list holds one entry, the first
    // inkmark's own identifier, as the lines below confirm.
    EXPECT_EQ(firstHolder.Inkmark().GetSignIdList()->GetCount(), 1);
    EXPECT_TRUE(firstHolder.IsPreviousValid());
    DWORD own = 0;
    ASSERT_TRUE(firstHolder.GetLastObjectID(&own));
    Variant id;
    first.Get(dispidObjectID, id);
    EXPECT_EQ(DWORD(id->lVal), own) << "the inkmark keeps its own identifier";

    EXPECT_EQ(second.DoVerb(4), S_OK);
    // Two entries: the first inkmark's and its own.
    EXPECT_EQ(secondHolder.Inkmark().GetSignIdList()->GetCount(), 2);
    EXPECT_FALSE(secondHolder.IsPreviousValid()) << "the first is not signed yet";
}

// From the verb and from the context menu alike.
TEST_F(RoutingTest, DisplayOptionsRedrawThroughTheVerifyFlow) {
    EmbeddedControl& control = InsertNamed();
    ASSERT_EQ(control.Activate(), S_OK);
    Taken();
    corvane::testing::ScriptedRunner runner;
    runner.ExpectDialog(220, [](corvane::testing::ScriptedDialog& dialog) { dialog.Click(IDOK); });
    // Unlike verbs 1 to 4, this one hands over the control's own window, hence the activation
    // above.
    EXPECT_EQ(control.DoVerb(5), S_OK);
    EXPECT_EQ(Taken(),
              (std::vector<FlowCall>{{"verifyDocument", &control.Site(), ControlWindow(control), 1, 0}}));
    ChooseFromMenu(control, 705, [](corvane::testing::ScriptedRunner& menu) {
        // The dialog is scripted on the runner that also answers the menu, because the command
        // opens it from there.
        menu.ExpectDialog(220, [](corvane::testing::ScriptedDialog& dialog) { dialog.Click(IDOK); });
    });
    EXPECT_EQ(Taken(),
              (std::vector<FlowCall>{{"verifyDocument", &control.Site(), ControlWindow(control), 1, 0}}));
    runner.ExpectDialog(220, [](corvane::testing::ScriptedDialog& dialog) { dialog.Click(IDCANCEL); });
    EXPECT_EQ(control.DoVerb(5), S_OK);
    EXPECT_TRUE(Taken().empty()) << "Cancel changes nothing";
}

} // namespace
} // namespace vexel::testing
