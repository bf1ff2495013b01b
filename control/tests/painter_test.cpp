// What the control paints: the shape, the glyph and the captions in each display mode (golden images at two
// sizes), the blank template font, the state text's colour and fitting, a caption that cannot shrink further,
// and the redraw two seconds after a forced state text.
#include "control_fixture.h"
#include "corvane/templatefont/template_font.h"
#include "corvane/testing/golden_image.h"
#include "corvane/testing/pixel_count.h"
#include "corvane/ui/dc.h"
#include "font_fixtures.h"

#include <QFontDatabase>
#include <QImage>
#include <cstdlib>

namespace vexel::testing {
namespace {

using corvane::testing::CountColour;

class PainterTest : public InProcessTest {
protected:
    void SetUp() override {
        InProcessTest::SetUp();
        holder_ = std::make_unique<CSignature>(); // after the services are registered
        ASSERT_TRUE(holder_->Inkmark().Open(std::string(CORVANE_INKMARK_SAMPLES "/plain.dmk").c_str(), TRUE,
                                            nullptr));
        // The sample's font bytes are no font: the symbol font as the editor writes and names it takes
        // their place.
        const fixtures::InkmarkFont font = fixtures::EditorInkmarkFont();
        ASSERT_TRUE(holder_->Inkmark().GetSign()->GetFontData()->SetFontData(
            font.faceName.c_str(), font.bytes.data(), DWORD(font.bytes.size())));
    }
    QImage Paint(int width, int height, int mode) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::white);
        CDC dc(&image);
        holder_->Painter().Draw(&dc, CRect(0, 0, width, height), holder_->Inkmark(), mode, FALSE);
        return image;
    }

    void TearDown() override {
        holder_.reset();
        InProcessTest::TearDown();
    }

    std::unique_ptr<CSignature> holder_;
};

// A verified inkmark, whose drawing carries no mark of the painter's own.
TEST_F(PainterTest, EachModeAtTwoSizes) {
    holder_->Painter().SetStateText("", TRUE, FALSE, FALSE);
    for (const auto& [width, height] : {std::pair{200, 100}, std::pair{96, 64}})
        for (int mode : {0, 1, 2}) {
            const std::string name = "painter_mode" + std::to_string(mode) + "_" + std::to_string(width) +
                                     "x" + std::to_string(height);
            corvane::testing::ExpectGoldenImage(Paint(width, height, mode), CORVANE_GOLDEN_DIR, name);
        }
}

// Verified in green, anything else in red; a text wider than the rectangle is drawn smaller, inside it.
TEST_F(PainterTest, TheStateTextsColourAndFitting) {
    holder_->Painter().SetStateText("VALID", TRUE, TRUE, FALSE);
    EXPECT_GT(CountColour(Paint(200, 100, 0), qRgb(0, 102, 0)), 50);
    holder_->Painter().SetStateText("INVALID", FALSE, FALSE, FALSE);
    EXPECT_GT(CountColour(Paint(200, 100, 0), qRgb(255, 0, 0)), 50);
    EXPECT_EQ(CountColour(Paint(200, 100, 0), qRgb(0, 102, 0)), 0);

    holder_->Painter().SetStateText("A state text far wider than this small rectangle", FALSE, FALSE, FALSE);
    QRect drawn;
    EXPECT_GT(CountColour(Paint(120, 100, 0), qRgb(255, 0, 0), &drawn), 10);
    EXPECT_GE(drawn.left(), 0);
    EXPECT_LT(drawn.right(), 120) << "shrunk to the rectangle's width";
}

// A verified text needs no lasting mark: without a forced change it is not drawn.
TEST_F(PainterTest, AVerifiedTextIsDrawnOnlyWhenForced) {
    holder_->Painter().SetStateText("VALID", TRUE, FALSE, FALSE);
    EXPECT_EQ(CountColour(Paint(200, 100, 0), qRgb(0, 102, 0)), 0);
    holder_->Painter().SetVerifyOnly(TRUE);
    EXPECT_GT(CountColour(Paint(200, 100, 0), qRgb(0, 102, 0)), 50) << "verify-only keeps its text";
}

// Only the mode that draws both the shape and the glyph loads the blank template font; it is the build's own
// font under its face name, kept out of the fonts a user may pick, and its blank leaves the shape as it was
// (the golden images of mode 2).
TEST_F(PainterTest, TheTemplateFontServesModeTwoOnly) {
    const CEmbeddedFont& font = holder_->Painter().TemplateFont();
    for (int mode : {0, 1}) {
        Paint(200, 100, mode);
        EXPECT_FALSE(font.IsInstalled()) << mode;
    }
    Paint(200, 100, 2);
    EXPECT_TRUE(font.IsInstalled());
    EXPECT_EQ(font.GetFaceName(), CString("Yarv of Blank"));
    EXPECT_EQ(font.GetSize(), DWORD(corvane::TemplateFontBytes().size()));
    EXPECT_FALSE(QFontDatabase::families().contains("Yarv of Blank", Qt::CaseInsensitive));
}

// A caption whose smallest font is still too large stops shrinking and is drawn clipped to the rectangle.
TEST_F(PainterTest, AFarTooLargeCaptionStopsShrinking) {
    CaptionLine line;
    line.text = CString(std::string(400, 'W').c_str());
    line.useCaption = 1;
    line.color = RGB(0, 0, 255);
    line.font.lfHeight = 400;
    std::strcpy(line.font.lfFaceName, "DejaVu Sans");
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    CDC dc(&image);
    CVexelSignPainter::DrawCaptionLine(&dc, CRect(0, 0, 40, 20), &line);
    QRect drawn;
    CountColour(image, qRgb(0, 0, 255), &drawn);
    EXPECT_TRUE(QRect(0, 0, 40, 20).contains(drawn));
    line.suspendCaption = 1;
    image.fill(Qt::white);
    CVexelSignPainter::DrawCaptionLine(&dc, CRect(0, 0, 40, 20), &line);
    EXPECT_EQ(CountColour(image, qRgb(0, 0, 255)), 0) << "a suspended caption is not drawn";
}

// Counts the control's requests to be drawn again, as its container hears them.
class ViewChanges : public corvane::ComObject<IAdviseSink> {
public:
    void OnDataChange(FORMATETC*, STGMEDIUM*) override {}
    void OnViewChange(DWORD, LONG) override { ++count; }
    void OnRename(IMoniker*) override {}
    void OnSave() override {}
    void OnClose() override {}
    int count = 0;
};

// A forced verified text starts timer 100 for 2000 ms; its tick has the control redraw, which leaves the
// text out. A second forced change restarts the timer.
TEST_F(PainterTest, AForcedTextGoesOnTheTimersTick) {
    EmbeddedControl& control = InsertNamed();
    CVexelCtrl& inside = InProcessControls::Of(control);
    auto* made = new ViewChanges;
    made->AddRef();
    const ComPtr<ViewChanges> changes = ComPtr<ViewChanges>::attach(made);
    ASSERT_EQ(control.As<IViewObject>()->SetAdvise(DVASPECT_CONTENT, 0, changes.get()), S_OK);
    CVexelSignPainter& painter = inside.Holder().Painter();
    ASSERT_TRUE(inside.Holder().Inkmark().Open(std::string(CORVANE_INKMARK_SAMPLES "/plain.dmk").c_str(),
                                               TRUE, nullptr));
    const auto paint = [&] {
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        CDC dc(&image);
        painter.Draw(&dc, CRect(0, 0, 200, 100), inside.Holder().Inkmark(), 0, FALSE);
        return image;
    };
    painter.SetStateText("VALID", TRUE, TRUE, FALSE);
    EXPECT_GT(CountColour(paint(), qRgb(0, 102, 0)), 50);
    CCallbackTimerWnd& timer = painter.TimerWindow();
    EXPECT_EQ(timer.GetTimerId(), CCallbackTimerWnd::kTimerId);
    EXPECT_EQ(timer.GetElapse(), 2000u);
    EXPECT_FALSE(painter.IsForced());

    painter.SetStateText("VALID", TRUE, TRUE, FALSE);
    paint();
    EXPECT_EQ(timer.GetTimerId(), CCallbackTimerWnd::kTimerId) << "restarted";
    const int before = changes->count;
    timer.SendMessage(WM_TIMER, CCallbackTimerWnd::kTimerId);
    EXPECT_EQ(changes->count, before + 1) << "the tick asks for a redraw";
    EXPECT_EQ(timer.GetTimerId(), 0u) << "one tick only";
    EXPECT_EQ(CountColour(paint(), qRgb(0, 102, 0)), 0);
    control.As<IViewObject>()->SetAdvise(DVASPECT_CONTENT, 0, nullptr);
}

} // namespace
} // namespace vexel::testing
