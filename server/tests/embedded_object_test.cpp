// The server document as Excel embeds it: only a worksheet may hold it, its verbs (with and without the
// verb list asked for) reach the framework's in-place activation once and then their flow, the view ends
// the activation on its timer's tick, the item's extent follows the in-place window, and the state text
// is drawn in normal weight where the control's is bold.
#include "corvane/com/runtime.h"
#include "corvane/ole/ip_frame.h"
#include "corvane/testing/golden_image.h"
#include "corvane/testing/listed_verbs.h"
#include "corvane/testing/ole_container.h"
#include "corvane/testing/scripted_runner.h"
#include "corvane/ui/dc.h"
#include "corvane/ui/doc_template.h"
#include "server_frames.h"
#include "server_resources.h"
#include "vexel_srv_doc.h"
#include "vexel_srv_srvr_item.h"
#include "vexel_srv_view.h"

#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using corvane::ComPtr;
using corvane::testing::ControlSite;
using corvane::testing::TestContainer;

constexpr CLSID kExcel97Sheet{0x00020820, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// An item that counts how often the framework showed the object.
class CountingItem : public CVexelSrvSrvrItem {
public:
    CountingItem(CVexelSrvDoc* document, int& shows) : CVexelSrvSrvrItem(document), shows_(shows) {}
    void OnShow() override {
        ++shows_;
        CVexelSrvSrvrItem::OnShow();
    }

private:
    int& shows_;
};

// A document that records which verb handler ran.
class RecordingDoc : public CVexelSrvDoc {
public:
    BOOL OnSignAll(MSG*, HWND, LPCRECT) override { return record("SignAll"); }
    BOOL OnSignSelected(MSG*, HWND, LPCRECT) override { return record("SignSelected"); }
    BOOL OnVerify(MSG*, HWND, LPCRECT) override { return record("Verify"); }
    BOOL OnVerifyOnly(MSG*, HWND, LPCRECT) override { return record("VerifyOnly"); }
    BOOL OnProperties(MSG*, HWND, LPCRECT) override { return record("Properties"); }
    BOOL OnAbout(MSG*, HWND, LPCRECT) override { return record("About"); }
    BOOL OnDisplayOptions(MSG*, HWND, LPCRECT) override { return record("DisplayOptions"); }
    BOOL OnSigningModeOptions(MSG*, HWND, LPCRECT) override { return record("SigningModeOptions"); }

    std::vector<std::string> ran;
    int shows = 0;

protected:
    COleServerItem* OnGetEmbeddedItem() override { return new CountingItem(this, shows); }

private:
    BOOL record(const char* name) {
        ran.emplace_back(name);
        return TRUE;
    }
};

class EmbeddedObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        RegisterServerResources();
        template_ = std::make_unique<CSingleDocTemplate>(
            IDR_MAINFRAME, [] { return new RecordingDoc; }, [] { return new CMainFrame; },
            [] { return new CVexelSrvView; });
        template_->SetServerInfo(IDR_SRVR_EMBEDDED, IDR_SRVR_INPLACE, [] { return new CInPlaceFrame; });
        document_ = dynamic_cast<RecordingDoc*>(template_->OpenDocumentFile(nullptr, FALSE));
        ASSERT_NE(document_, nullptr);
        ASSERT_EQ(document_->ExternalQueryInterface(IID_IOleObject, object_.putVoid()), S_OK);
    }
    void TearDown() override {
        if (object_)
            object_->SetClientSite(nullptr);
        object_.reset(); // the last reference closes the document
        template_.reset();
        CoUninitialize();
    }

    // A site in a container document of class `documentClass`.
    ComPtr<ControlSite> SiteIn(TestContainer& container) {
        auto* site = new ControlSite(container, RECT{10, 10, 161, 74});
        site->AddRef();
        return ComPtr<ControlSite>::attach(site);
    }
    CVexelSrvView* View() const { return dynamic_cast<CVexelSrvView*>(document_->GetViews().front()); }

    corvane::testing::ScriptedRunner runner_;
    std::unique_ptr<CSingleDocTemplate> template_;
    RecordingDoc* document_ = nullptr;
    ComPtr<IOleObject> object_;
};

TEST_F(EmbeddedObjectTest, OnlyAWorksheetMayHoldTheObjectAndLettingGoNeedsNoMessage) {
    TestContainer other;
    runner_.ExpectMessageBox("Not an Excel97 !!!");
    ComPtr<ControlSite> foreign = SiteIn(other);
    EXPECT_EQ(object_->SetClientSite(foreign.get()), E_UNEXPECTED);
    EXPECT_TRUE(runner_.Done());
    EXPECT_EQ(object_->SetClientSite(nullptr), S_OK) << "no site, no message";

    TestContainer sheet(kExcel97Sheet);
    ComPtr<ControlSite> site = SiteIn(sheet);
    EXPECT_EQ(object_->SetClientSite(site.get()), S_OK);
    ComPtr<IOleClientSite> back;
    EXPECT_EQ(object_->GetClientSite(back.put()), S_OK);
    EXPECT_EQ(back.get(), static_cast<IOleClientSite*>(site.get()));
}

TEST_F(EmbeddedObjectTest, TheVerbListNamesEightVerbsInTheMenusOrder) {
    const auto listed = corvane::testing::ListedVerbs(object_.get());
    EXPECT_TRUE(document_->AreVerbsEnumerated());
    const std::vector<std::pair<LONG, std::u16string>> expected = {
        {0, u"Verify the inkmark"}, {1, u"Verify this inkmark only"},
        {2, u"Inkmark Properties"}, {3, u"Sign All"},
        {4, u"Sign Selected"},      {5, u"Signing mode options"},
        {6, u"Display options"},    {7, u"About "},
    };
    EXPECT_EQ(listed, expected);
}

// Each verb is shown in place by the framework once, then runs its flow; without the verb list every verb
// is the verify verb; a verb the object does not know has the framework's handling only.
TEST_F(EmbeddedObjectTest, VerbsReachTheFrameworkOnceAndThenTheirFlow) {
    TestContainer sheet(kExcel97Sheet);
    ComPtr<ControlSite> site = SiteIn(sheet);
    ASSERT_EQ(object_->SetClientSite(site.get()), S_OK);
    const auto doVerb = [&](LONG verb) {
        document_->ran.clear();
        document_->shows = 0;
        const HRESULT hr = object_->DoVerb(verb, nullptr, site.get(), 0, sheet.WindowHandle(), nullptr);
        document_->OnDeactivate();
        return hr;
    };
    struct Case {
        LONG verb;
        bool listed;
        std::vector<std::string> ran;
        HRESULT result;
    };
    const Case cases[] = {
        {3, false, {"Verify"}, S_OK},        {8, false, {"Verify"}, OLEOBJ_S_INVALIDVERB},
        {-1, true, {"Verify"}, S_OK},        {-2, true, {"Verify"}, S_OK},
        {0, true, {"Verify"}, S_OK},         {1, true, {"VerifyOnly"}, S_OK},
        {2, true, {"Properties"}, S_OK},     {3, true, {"SignAll"}, S_OK},
        {4, true, {"SignSelected"}, S_OK},   {5, true, {"SigningModeOptions"}, S_OK},
        {6, true, {"DisplayOptions"}, S_OK}, {7, true, {"About"}, S_OK},
        {8, true, {}, OLEOBJ_S_INVALIDVERB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("verb " + std::to_string(c.verb) + (c.listed ? " listed" : " unlisted"));
        if (c.listed && !document_->AreVerbsEnumerated()) {
            ComPtr<IEnumOLEVERB> verbs;
            ASSERT_EQ(object_->EnumVerbs(verbs.put()), S_OK);
        }
        EXPECT_EQ(doVerb(c.verb), c.result);
        EXPECT_EQ(document_->ran, c.ran);
        EXPECT_EQ(document_->shows, 1) << "the framework shows the object once";
    }
    EXPECT_EQ(doVerb(-7), E_NOTIMPL);
    EXPECT_TRUE(document_->ran.empty());
}

TEST_F(EmbeddedObjectTest, AVerbFromAnotherContainerShowsTheMessageAndRunsNoFlow) {
    TestContainer sheet(kExcel97Sheet);
    ComPtr<ControlSite> site = SiteIn(sheet);
    ASSERT_EQ(object_->SetClientSite(site.get()), S_OK);
    TestContainer other;
    ComPtr<ControlSite> foreign = SiteIn(other);
    runner_.ExpectMessageBox("Not an Excel97 !!!");
    object_->DoVerb(0, nullptr, foreign.get(), 0, sheet.WindowHandle(), nullptr);
    EXPECT_TRUE(runner_.Done());
    EXPECT_TRUE(document_->ran.empty());
    document_->OnDeactivate(); // before the container's window goes
}

// In place, the view sits in the in-place frame inside the container's window; its timer's tick (333,
// 2200 ms) ends the activation, marks the document modified and gives the view back to its own frame.
TEST_F(EmbeddedObjectTest, TheViewEndsTheActivationOnItsTimersTick) {
    TestContainer sheet(kExcel97Sheet);
    ComPtr<ControlSite> site = SiteIn(sheet);
    ASSERT_EQ(object_->SetClientSite(site.get()), S_OK);
    RECT position{20, 30, 171, 94};
    ASSERT_EQ(object_->DoVerb(OLEIVERB_SHOW, nullptr, site.get(), 0, sheet.WindowHandle(), &position), S_OK);
    COleIPFrameWnd* frame = document_->GetInPlaceFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(site->InPlaceActive());
    EXPECT_EQ(frame->GetParent(), CWnd::FromHandle(sheet.WindowHandle()))
        << "a child of the container's window";
    EXPECT_EQ(View()->GetParentFrame(), frame);
    CWnd* handle = frame->GetDlgItem(AFX_IDW_RESIZE_BAR);
    ASSERT_NE(handle, nullptr);
    CRect placed;
    frame->GetWindowRect(&placed);
    EXPECT_EQ(placed.Width(), 151);
    EXPECT_EQ(placed.Height(), 64);
    CRect corner;
    handle->GetWindowRect(&corner);
    EXPECT_EQ(corner.BottomRight(), placed.BottomRight()) << "the handle sits in the frame's corner";
    EXPECT_EQ(handle->GetSafeWidget()->parentWidget()->children().back(), handle->GetSafeWidget())
        << "above the view moved in";

    document_->SetModifiedFlag(FALSE);
    View()->OnSetFocus(nullptr);
    View()->SendMessage(WM_TIMER, CVexelSrvView::kDeactivateTimer);
    EXPECT_EQ(document_->GetInPlaceFrame(), nullptr);
    EXPECT_FALSE(site->InPlaceActive());
    EXPECT_TRUE(document_->IsModified());
    EXPECT_TRUE(dynamic_cast<CMainFrame*>(View()->GetParentFrame()));
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

// A site let go while the object is shown in place is told the activation ends before it is released.
TEST_F(EmbeddedObjectTest, ASiteLetGoInPlaceIsToldTheActivationEnds) {
    TestContainer sheet(kExcel97Sheet);
    ComPtr<ControlSite> site = SiteIn(sheet);
    ASSERT_EQ(object_->SetClientSite(site.get()), S_OK);
    RECT position{20, 30, 171, 94};
    ASSERT_EQ(object_->DoVerb(OLEIVERB_SHOW, nullptr, site.get(), 0, sheet.WindowHandle(), &position), S_OK);
    ASSERT_TRUE(site->InPlaceActive());
    ASSERT_EQ(object_->SetClientSite(nullptr), S_OK);
    EXPECT_FALSE(site->InPlaceActive());
    EXPECT_EQ(document_->GetInPlaceFrame(), nullptr);
}

// A new object is 40 mm x 17 mm; drawn in a 200 x 100 pixel view at 96 dots per inch it becomes that size
// in HIMETRIC units.
TEST_F(EmbeddedObjectTest, TheExtentFollowsTheViewsSize) {
    SIZEL extent{};
    ASSERT_EQ(object_->GetExtent(DVASPECT_CONTENT, &extent), S_OK);
    EXPECT_EQ(extent.cx, 4000);
    EXPECT_EQ(extent.cy, 1700);
    EXPECT_NE(object_->GetExtent(4, &extent), S_OK) << "only the content has an extent";

    View()->MoveWindow(0, 0, 200, 100);
    QImage image(200, 100, QImage::Format_RGB32);
    CDC dc(&image);
    View()->OnPrepareDC(&dc);
    EXPECT_EQ(dc.GetMapMode(), MM_HIMETRIC);
    View()->OnDraw(&dc);
    ASSERT_EQ(object_->GetExtent(DVASPECT_CONTENT, &extent), S_OK);
    EXPECT_EQ(extent.cx, 5292);
    EXPECT_EQ(extent.cy, 2646);
}

TEST(ServerFrames, TheMainFrameHasACaptionAndTheDocumentsNameOnly) {
    CMainFrame frame;
    ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
    EXPECT_EQ(frame.GetStyle(), WS_CAPTION | FWS_ADDTOTITLE);
    frame.DestroyWindow();
}

} // namespace
