// What the server shows of its inkmark: the view in device units at two sizes, the item's presentation in
// an anisotropic mapping of its HIMETRIC extent (golden images), the state text in normal weight where the
// control's is bold, captions fitted in device units whatever the mapping, and a forced state text whose
// timer has the document's views updated.
#include "corvane/com/runtime.h"
#include "corvane/testing/golden_image.h"
#include "corvane/testing/pixel_count.h"
#include "corvane/ui/dc.h"
#include "corvane/ui/doc_template.h"
#include "font_fixtures.h"
#include "registration.h"
#include "server_frames.h"
#include "server_resources.h"
#include "vexel_srv_doc.h"
#include "vexel_srv_view.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

using corvane::ComPtr;
using corvane::testing::CountColour;

// A view that counts the document's updates.
class CountingView : public CVexelSrvView {
public:
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override {
        ++updates;
        CVexelSrvView::OnUpdate(sender, hint, hintObject);
    }
    int updates = 0;
};

class ServerDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        for (const char* service : {"AmbrIS.dll", "AmbrCertificates.dll", "AmbrFields.dll"})
            corvane::services::testing::registerModule(std::string(CORVANE_SERVICES_DIR) + "/" + service);
        RegisterServerResources();
        template_ = std::make_unique<CSingleDocTemplate>(
            IDR_MAINFRAME, [] { return new CVexelSrvDoc; }, [] { return new CMainFrame; },
            [] { return new CountingView; });
        document_ = dynamic_cast<CVexelSrvDoc*>(template_->OpenDocumentFile(nullptr, FALSE));
        ASSERT_NE(document_, nullptr);
        document_->ExternalAddRef();
        CSignature& holder = document_->GetHolder();
        ASSERT_TRUE(holder.m_inkmark.Open(CORVANE_INKMARK_SAMPLES "/plain.dmk", TRUE, nullptr));
        holder.m_loaded = TRUE;
        // The sample's font bytes are no font: the symbol font as the editor writes and names it takes
        // their place.
        const fixtures::InkmarkFont font = fixtures::EditorInkmarkFont();
        ASSERT_TRUE(holder.m_inkmark.GetSign()->GetFontData()->SetFontData(
            font.faceName.c_str(), font.bytes.data(), DWORD(font.bytes.size())));
        document_->SetDisplayMode(2);
    }
    void TearDown() override {
        if (document_)
            document_->ExternalRelease();
        template_.reset();
        CoUninitialize();
    }

    CountingView& View() const { return *dynamic_cast<CountingView*>(document_->GetViews().front()); }
    QImage PaintView(int width, int height) {
        View().MoveWindow(0, 0, width, height);
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::gray);
        CDC dc(&image);
        View().OnDraw(&dc);
        return image;
    }

    std::unique_ptr<CSingleDocTemplate> template_;
    CVexelSrvDoc* document_ = nullptr;
};

TEST_F(ServerDrawingTest, TheViewAtTwoSizesAndTheItemsPresentation) {
    document_->GetHolder().Painter().SetStateText("Unsigned", FALSE, FALSE, FALSE);
    for (const auto& [width, height] : {std::pair{200, 100}, std::pair{96, 64}})
        corvane::testing::ExpectGoldenImage(PaintView(width, height), CORVANE_GOLDEN_DIR,
                                            "server_view_" + std::to_string(width) + "x" +
                                                std::to_string(height));

    // Excel draws the presentation into its cell's rectangle; the item's logical units are its extent.
    ComPtr<IViewObject> view;
    ASSERT_EQ(document_->ExternalQueryInterface(IID_IViewObject, view.putVoid()), S_OK);
    QImage image(171, 84, QImage::Format_RGB32);
    image.fill(Qt::gray);
    CDC dc(&image);
    const RECT bounds{10, 10, 161, 74};
    ASSERT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, &dc, &bounds, nullptr, nullptr, 0),
              S_OK);
    EXPECT_EQ(image.pixel(5, 5), QColor(Qt::gray).rgb()) << "nothing outside the bounds";
    corvane::testing::ExpectGoldenImage(image, CORVANE_GOLDEN_DIR, "server_item_presentation");
}

// Both fonts of the state text have the normal weight in the server; a painter of no control draws it as
// the control does, bold.
TEST_F(ServerDrawingTest, TheStateTextHasNormalWeight) {
    const auto paint = [&](CVexelSignPainter& painter) {
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        CDC dc(&image);
        painter.SetStateText("INVALID", FALSE, FALSE, FALSE);
        painter.DrawStateText(&dc, CRect(0, 0, 200, 100), document_->GetHolder().m_inkmark, FALSE);
        return CountColour(image, qRgb(255, 0, 0));
    };
    CVexelSignPainter bold;
    const int normal = paint(document_->GetHolder().Painter());
    const int heavy = paint(bold);
    EXPECT_GT(normal, 50);
    EXPECT_LT(normal * 5, heavy * 4) << "normal " << normal << ", bold " << heavy;
}

// A context in an anisotropic mapping switches to device units; the rectangle's HIMETRIC size becomes
// pixels at 96 dots per inch. A context in device units stays as it is.
TEST_F(ServerDrawingTest, CaptionsAreFittedInDeviceUnits) {
    QImage image(200, 100, QImage::Format_RGB32);
    CDC dc(&image);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(4000, 1700);
    dc.SetViewportExt(151, 64);
    CRect rect(0, 0, 4000, 1700);
    CVexelSignPainter::CaptionRectToDeviceUnits(&dc, rect);
    EXPECT_EQ(dc.GetMapMode(), MM_TEXT);
    EXPECT_EQ(rect, CRect(0, 0, 151, 64));
    CVexelSignPainter::CaptionRectToDeviceUnits(&dc, rect);
    EXPECT_EQ(rect, CRect(0, 0, 151, 64));
}

// A forced verified text starts the two-second timer; its tick updates the document's views.
TEST_F(ServerDrawingTest, AForcedTextsTickUpdatesTheViews) {
    CVexelSignPainter& painter = document_->GetHolder().Painter();
    View().updates = 0;
    painter.SetStateText("VALID", TRUE, TRUE, TRUE);
    EXPECT_EQ(View().updates, 1) << "the new text updates the views at once";
    EXPECT_GT(CountColour(PaintView(200, 100), qRgb(0, 102, 0)), 50);
    CCallbackTimerWnd& timer = painter.TimerWindow();
    EXPECT_EQ(timer.GetTimerId(), CCallbackTimerWnd::kTimerId);
    EXPECT_EQ(timer.GetElapse(), 2000u);
    timer.SendMessage(WM_TIMER, CCallbackTimerWnd::kTimerId);
    EXPECT_EQ(View().updates, 2);
    EXPECT_EQ(timer.GetTimerId(), 0u);
    EXPECT_EQ(CountColour(PaintView(200, 100), qRgb(0, 102, 0)), 0) << "a verified text goes";
}

} // namespace
