// What a reader is shown of a document's inkmark, in font-only display, through the calls a host makes on
// controls that signed with a signer's inkmark made for the test and the log-in typed: each glyph is drawn
// from the font its inkmark carries whatever face name the document gives it, a glyph the font cannot draw is
// reported, and a refused document never looks like a verified one, whatever its own texts say, while the
// user is told why.
#include "control_fixture.h"
#include "corvane/base/registry.h"
#include "corvane/base/text.h"
#include "corvane/control/vexel_ids.h"
#include "corvane/engine/object_states.h"
#include "corvane/engine_ui/engine_ui_dialogs.h"
#include "corvane/engine_ui/verify_password_dlg.h"
#include "corvane/testing/login_script.h"
#include "corvane/testing/pixel_count.h"
#include "corvane/testing/signing_world.h"
#include "corvane/testing/test_fonts.h"
#include "corvane/ui/dc.h"

#include <QImage>
#include <cstdlib>
#include <filesystem>

namespace vexel::testing {
namespace {

using corvane::testing::CountColour;
using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;

constexpr const char* kRtf = R"({\rtf1\ansi Pay 100 to Dana\par})";
constexpr int kWidth = 200, kHeight = 100;
constexpr QRgb kStateTextRed = qRgb(255, 0, 0);
constexpr QRgb kMarkRed = qRgb(192, 0, 0);

// The square of a blank-glyph font drawn in the control's fitted font (an em of 7/8 of the height: the
// square spans x 9..79 and y 0..70), minus a margin.
bool ShowsTheSquare(const QImage& image) {
    int ink = 0;
    for (int y = 4; y < 66; ++y)
        for (int x = 13; x < 75; ++x)
            ink += qGray(image.pixel(x, y)) < 128;
    return ink > 62 * 62 * 95 / 100;
}

std::vector<BYTE> Bytes(const std::vector<uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

class ShownInkmarkTest : public InProcessTest {
protected:
    void SetUp() override {
        InProcessTest::SetUp();
        // The user shows inkmarks in their font only: the glyph alone, without the drawing under it.
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Ostrel\\Corvane\\Inkmark display options", 0,
                                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const DWORD fontOnly = 1;
        RegSetValueExA(key, "Inkmark display options", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&fontOnly),
                       sizeof fontOnly);
        RegCloseKey(key);
        InstallEngineUiDialogs();
        world_ = std::make_unique<corvane::testing::SigningWorld>();
        Container().SetDocumentData("Rich Text Format", kRtf);
    }
    void TearDown() override {
        container_.reset();
        world_.reset();
        InProcessTest::TearDown();
    }

    // A control holding a new signer's inkmark with `font` under `faceName`, opened from its file and signed
    // in the document `document` once the container names it.
    EmbeddedControl& Signed(std::vector<BYTE> font, const std::string& faceName,
                            const std::u16string& document) {
        corvane::testing::SignerSpec spec;
        spec.font = std::move(font);
        spec.faceName = faceName;
        const std::filesystem::path path =
            std::filesystem::path(std::getenv("TMPDIR")) / (corvane::wideToUtf8(document) + ".dmk");
        world_->MakeInkmark(spec, path);
        EmbeddedControl& control = Insert();
        EXPECT_EQ(control.As<IPersistFile>()->Load(corvane::utf8ToWide(path.string()).c_str(), 0), S_OK);
        ScriptedRunner runner;
        runner.ExpectDialog(CVerifyPasswordDlg::kTemplateId, [](ScriptedDialog& dialog) {
            EXPECT_TRUE(corvane::testing::LogInWithPassword(dialog, "Secret 1"));
        });
        EXPECT_EQ(control.SetHostNames(u"App", document), S_OK);
        EXPECT_TRUE(runner.Done());
        EXPECT_EQ(InProcessControls::Of(control).Holder().GetState(), kStateVerified);
        return control;
    }

    // The control drawn as its container draws it.
    static QImage Drawn(EmbeddedControl& control) {
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        image.fill(Qt::white);
        CDC dc(&image);
        const RECT bounds{0, 0, kWidth, kHeight};
        EXPECT_EQ(control.As<IViewObject>()->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, &dc,
                                                  &bounds, nullptr, nullptr, 0),
                  S_OK);
        return image;
    }

    std::unique_ptr<corvane::testing::SigningWorld> world_;
};

// A signer names her font's face after another signer's inkmark font: in a host that has drawn the other
// inkmark first, her glyph is still drawn from her own font, exactly as in a host that never saw the other;
// it is never the other's glyph, nor an empty box.
TEST_F(ShownInkmarkTest, AGlyphIsDrawnFromItsOwnFontWhateverFaceItsDocumentNames) {
    // The other signer's glyph is a bar, a third as wide as her square.
    const std::string victimFace = "Ambrel of 123456789012345678901234567890123456789";
    const std::vector<BYTE> victimFont =
        Bytes(corvane::testing::MakeBlankGlyphFont("Victim Hand", victimFace, {u' ', 340}));
    const std::vector<BYTE> ownFont = Bytes(corvane::testing::MakeBlankGlyphFont("Mallory Hand"));

    EmbeddedControl& alone = Signed(ownFont, victimFace, u"Alone");
    const QImage drawnAlone = Drawn(alone);
    EXPECT_TRUE(ShowsTheSquare(drawnAlone)) << "her own glyph, not an empty box";

    EmbeddedControl& victim = Signed(victimFont, victimFace, u"Victim");
    const QImage victimDrawn = Drawn(victim);
    EXPECT_FALSE(ShowsTheSquare(victimDrawn));
    EmbeddedControl& after = Signed(ownFont, victimFace, u"After");
    const QImage drawnAfter = Drawn(after);
    EXPECT_TRUE(ShowsTheSquare(drawnAfter)) << "not the other signer's glyph";
    EXPECT_EQ(drawnAfter, drawnAlone);
    EXPECT_NE(drawnAfter, victimDrawn);
}

// A font without a glyph for the inkmark is reported where the inkmark is drawn, in red with the painter's
// mark, never drawn as an empty box in the verified look.
TEST_F(ShownInkmarkTest, AGlyphTheFontCannotDrawIsReportedNotLeftBlank) {
    EmbeddedControl& drawable =
        Signed(Bytes(corvane::testing::MakeBlankGlyphFont("Ink Hand")), "Ink Hand", u"A");
    const QImage verified = Drawn(drawable);
    ASSERT_TRUE(ShowsTheSquare(verified));
    EXPECT_EQ(CountColour(verified, kStateTextRed), 0);
    EXPECT_EQ(CountColour(verified, kMarkRed), 0);

    EmbeddedControl& control =
        Signed(Bytes(corvane::testing::MakeBlankGlyphFont("Letter Hand", {}, {u'Z'})), "Letter Hand", u"B");
    const QImage drawn = Drawn(control);
    EXPECT_GT(CountColour(drawn, kStateTextRed), 50) << "the painter's message";
    EXPECT_GT(CountColour(drawn, kMarkRed), 2 * (kWidth + kHeight)) << "the painter's mark";
}

// The signed document's text changed and its own "invalid" text emptied: verifying tells the user why it
// failed, and the refused inkmark is drawn with the painter's mark, never pixel for pixel as the verified
// one.
TEST_F(ShownInkmarkTest, ARefusedDocumentIsToldAndNeverDrawnAsTheVerifiedOne) {
    EmbeddedControl& control =
        Signed(Bytes(corvane::testing::MakeBlankGlyphFont("Ink Hand")), "Ink Hand", u"Doc");
    const QImage verified = Drawn(control);
    ASSERT_TRUE(ShowsTheSquare(verified));

    InProcessControls::Of(control).Holder().Inkmark().GetObjectState()->SetStateText(CObjectState::kInvalid,
                                                                                     "");
    Container().SetDocumentData("Rich Text Format", R"({\rtf1\ansi Pay 900 to Dana\par})");
    ScriptedRunner runner;
    runner.ExpectMessageBox(kNotVerifiedChanged);
    EXPECT_EQ(control.Call(dispidVerifyDoc, {Variant(LONG(0)), Variant(LONG(0))}), S_OK);
    EXPECT_TRUE(runner.Done());
    EXPECT_EQ(InProcessControls::Of(control).Holder().GetState(), kStateInvalid);

    const QImage refused = Drawn(control);
    EXPECT_NE(refused, verified);
    EXPECT_GT(CountColour(refused, kMarkRed), 2 * (kWidth + kHeight));
}

} // namespace
} // namespace vexel::testing
