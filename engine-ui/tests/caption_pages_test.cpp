// The Caption and Preview pages and the caption preview window: what each line allows by mode, lock and
// its own switches, the alignment lists, the font chooser's round trip, and what the windows draw.
#include "corvane/engine/crypt_data.h"
#include "corvane/engine/embedded_font.h"
#include "corvane/engine_ui/definitions.h"
#include "corvane/testing/golden_image.h"
#include "corvane/testing/scripted_runner.h"
#include "corvane/testing/test_fonts.h"
#include "corvane/ui/common_dialogs.h"
#include "corvane/ui/modal_runner.h"
#include "service_modules.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontDialog>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace corvane::engine::testing {
namespace {

using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;
using Caption = CWaterPage;

constexpr UINT kCaption = 61522;
constexpr const char* kFace = "Inkmark Golden";
// Must match, word for word, the default message that the Caption page loads from the engine's
// strings.
constexpr const char* kMessage = "This is a Corvane inkmark. Double click to verify";

// The structure starts zeroed, so fields not set here are 0. The name is copied without a length
// check and must fit lfFaceName, which holds 31 characters and the closing null. A negative height
// such as -15 asks for the height of the characters, not of the whole cell.
LOGFONT Face(const char* name, LONG height) {
    LOGFONT font{};
    std::strcpy(font.lfFaceName, name);
    font.lfHeight = height;
    font.lfWeight = FW_NORMAL;
    return font;
}

// Leaves useCaption and the two suspend switches at their defaults; a test that needs them sets
// them afterwards.
CaptionLine Line(const char* text, UINT horizontal, UINT vertical, COLORREF color) {
    CaptionLine line;
    line.text = text;
    line.horizontal = horizontal;
    line.vertical = vertical;
    line.color = color;
    line.font = Face("DejaVu Sans", -15);
    return line;
}

// Runs a definitions sheet opened on its Caption page, with `ink` as the sheet's owner, so that a
// test can see whether a change reached the owner. Scripts inspect the sheet while it is still
// open, since RunCaption closes it with Cancel as soon as the script returns.
class CaptionPages : public ComTest {
protected:
    // A sheet of `mode` whose caption settings are `lines`, unlocked when asked; `script` runs on its
    // Caption page.
    void RunCaption(int mode, bool unlocked, const CWatermark* lines,
                    std::function<void(ScriptedDialog&, CDefinitions&)> script) {
        CDefinitions sheet(kCaption, nullptr, 0);
        sheet.SetMode(mode, &ink);
        // The mode goes to the sheet and to each of these pages separately, before DoModal,
        // because the Caption page reads its mode while it is being initialised.
        sheet.UserPage().SetModeAndTime(mode, CTime(time_t(1700000000)));
        sheet.SignerPage().SetModeWithDocument(mode, "x.dmk", {});
        sheet.WaterPage().SetMode(mode);
        if (lines)
            sheet.SetWatermark(lines);
        if (unlocked)
            sheet.UnlockPages();
        ScriptedRunner runner;
        // A script that opens a further dialog, such as the font chooser, queues it through this
        // pointer. The runner is local to the call, so the pointer is cleared again before the
        // runner is gone.
        runner_ = &runner;
        runner.ExpectDialog(kCaption, [&](ScriptedDialog& d) {
            d.SelectPage(3);
            script(d, sheet);
            d.Click(IDCANCEL);
        });
        sheet.DoModal();
        EXPECT_TRUE(runner.Done());
        runner_ = nullptr;
    }

    CCryptData ink;
    ScriptedRunner* runner_ = nullptr;
};

// No settings are passed, so both lines start empty and the page fills in its defaults. The first
// line gets only a font and stays unused; the second gets its text, colour and switch even before
// it is shown. Clicking the message radio button then loads that line into the same controls.
TEST_F(CaptionPages, ANewInkmarkGetsTheRedDefaultMessageOnItsSecondLine) {
    RunCaption(kDefinitionsNew, true, nullptr, [](ScriptedDialog& d, CDefinitions& sheet) {
        EXPECT_TRUE(d.IsChecked(Caption::kSignerCaptionRadio));
        EXPECT_EQ(d.Text(Caption::kTextEdit), "");
        EXPECT_FALSE(d.IsChecked(Caption::kUseBox));
        const CaptionLine& message = sheet.GetWatermark()->GetLine(1);
        EXPECT_EQ(message.text.str(), kMessage);
        EXPECT_EQ(message.color, RGB(255, 0, 0));
        EXPECT_TRUE(message.useCaption);
        EXPECT_STREQ(message.font.lfFaceName, "Arial");
        EXPECT_EQ(message.font.lfHeight, -15);
        d.Click(Caption::kMessageRadio);
        EXPECT_EQ(d.Text(Caption::kTextEdit), kMessage);
        EXPECT_TRUE(d.IsChecked(Caption::kUseBox));
    });
}

TEST_F(CaptionPages, UnusingALineDisablesOnlyThatLinesChoices) {
    CWatermark lines;
    lines.GetLine(0) = Line("Dana", DT_LEFT, DT_TOP, 0);
    lines.GetLine(1) = Line("Verified", DT_RIGHT, DT_BOTTOM, 0);
    // Both lines must start as used, or their choices would already be disabled before the first
    // click.
    lines.GetLine(0).useCaption = lines.GetLine(1).useCaption = TRUE;
    RunCaption(kDefinitionsNew, true, &lines, [](ScriptedDialog& d, CDefinitions& sheet) {
        // The suspend box is left out of this list because it depends on the mode as well, and in
        // this mode it stays disabled.
        const int choices[] = {Caption::kHorizontalCombo, Caption::kVerticalCombo, Caption::kFontButton,
                               Caption::kAllowSuspendBox};
        for (int id : choices)
            EXPECT_TRUE(d.IsEnabled(id)) << id;
        d.Click(Caption::kUseBox);
        for (int id : choices)
            EXPECT_FALSE(d.IsEnabled(id)) << id;
        EXPECT_TRUE(d.IsReadOnly(Caption::kTextEdit));
        EXPECT_FALSE(sheet.GetWatermark()->GetLine(0).useCaption);
        // The controls are shared, so the second line's own switch has to be loaded before they
        // are enabled again. If the first line's unticked box lingered, these checks would fail.
        d.Click(Caption::kMessageRadio);
        for (int id : choices)
            EXPECT_TRUE(d.IsEnabled(id)) << id;
        EXPECT_FALSE(d.IsReadOnly(Caption::kTextEdit));
    });
}

// Who may suspend a line: only a signer, only what the owner allowed, logged in or not.
TEST_F(CaptionPages, SuspendingIsASignersChoiceOfAnAllowedLine) {
    CWatermark lines;
    lines.GetLine(0) = Line("Dana", DT_LEFT, DT_TOP, 0);
    lines.GetLine(0).useCaption = TRUE;
    lines.GetLine(0).allowToSuspend = TRUE;
    RunCaption(kDefinitionsOwner, true, &lines, [](ScriptedDialog& d, CDefinitions&) {
        EXPECT_TRUE(d.IsChecked(Caption::kAllowSuspendBox));
        EXPECT_FALSE(d.IsEnabled(Caption::kSuspendBox));
        // Two clicks bring each box back to ticked but run its handler twice. The allow box goes
        // through UpdateSuspendState and the use box through UpdateUseState; both decide on the
        // suspend box, so both must refuse it to an owner.
        d.Click(Caption::kAllowSuspendBox);
        d.Click(Caption::kAllowSuspendBox);
        d.Click(Caption::kUseBox);
        d.Click(Caption::kUseBox);
        EXPECT_FALSE(d.IsEnabled(Caption::kSuspendBox)) << "an owner never suspends";
    });
    // The sheet is left locked here, so everything but the suspend box must be disabled, although
    // the line is used and may be suspended.
    RunCaption(kDefinitionsDocument, false, &lines, [this](ScriptedDialog& d, CDefinitions& sheet) {
        for (int id : {Caption::kUseBox, Caption::kAllowSuspendBox, Caption::kFontButton,
                       Caption::kHorizontalCombo, Caption::kVerticalCombo})
            EXPECT_FALSE(d.IsEnabled(id)) << id;
        EXPECT_TRUE(d.IsReadOnly(Caption::kTextEdit));
        EXPECT_TRUE(d.IsEnabled(Caption::kSuspendBox));
        // Cleared just before the click, so the flag can only have been set by the suspend box.
        ink.ClearModified();
        d.Click(Caption::kSuspendBox);
        EXPECT_TRUE(ink.IsModified());
        EXPECT_TRUE(sheet.GetWatermark()->GetLine(0).suspendCaption);
    });
}

// The first half checks that index and flag convert both ways for all three entries. The second
// half opens a line with a vertical of 6, which the list does not offer.
TEST_F(CaptionPages, AlignmentsMapToTheListsAndAStrayOneIsRewritten) {
    struct Case {
        int index;
        UINT horizontal, vertical;
    };
    for (const Case c :
         {Case{0, DT_LEFT, DT_TOP}, Case{1, DT_CENTER, DT_VCENTER}, Case{2, DT_RIGHT, DT_BOTTOM}}) {
        EXPECT_EQ(Caption::HorizontalFlag(c.index), c.horizontal);
        EXPECT_EQ(Caption::VerticalFlag(c.index), c.vertical);
        EXPECT_EQ(Caption::HorizontalIndex(c.horizontal), c.index);
        EXPECT_EQ(Caption::VerticalIndex(c.vertical), c.index);
    }
    EXPECT_EQ(Caption::VerticalIndex(6), 0);
    CWatermark lines;
    lines.GetLine(0) = Line("Dana", DT_CENTER, 6, 0);
    lines.GetLine(0).useCaption = TRUE;
    RunCaption(kDefinitionsNew, true, &lines, [](ScriptedDialog& d, CDefinitions& sheet) {
        // Showing the line is enough to change it: 6 maps to index 0, the list shows "Top", and
        // DT_TOP, which is 0, is stored. The horizontal DT_CENTER is offered, so it stays as it
        // was.
        EXPECT_EQ(d.Text(Caption::kVerticalCombo), "Top");
        EXPECT_EQ(d.Text(Caption::kHorizontalCombo), "Center");
        EXPECT_EQ(sheet.GetWatermark()->GetLine(0).vertical, 0u);
        // Selecting index 2 must go through the page's handler and reach the line at once, with no
        // confirming step.
        d.Select(Caption::kVerticalCombo, 2);
        EXPECT_EQ(sheet.GetWatermark()->GetLine(0).vertical, UINT(DT_BOTTOM));
    });
}

TEST_F(CaptionPages, TheFontChooserGetsTheLinesFontAndColourAndGivesBothBack) {
    CWatermark lines;
    lines.GetLine(0) = Line("Dana", DT_LEFT, DT_TOP, RGB(0, 0, 255));
    lines.GetLine(0).useCaption = TRUE;
    RunCaption(kDefinitionsNew, true, &lines, [this](ScriptedDialog& d, CDefinitions& sheet) {
        // The chooser is queued before the click because the click does not return until the
        // chooser has closed. Its script first checks what the page handed over, then changes the
        // face, height, underline and colour; returning true stands for OK.
        runner_->ExpectFont([](corvane::ui::FontRequest& request) {
            EXPECT_STREQ(request.font.lfFaceName, "DejaVu Sans");
            EXPECT_EQ(request.font.lfHeight, -15);
            EXPECT_EQ(request.color, RGB(0, 0, 255));
            EXPECT_TRUE(request.flags & CF_EFFECTS);
            std::strcpy(request.font.lfFaceName, "DejaVu Serif");
            request.font.lfHeight = -22;
            request.font.lfUnderline = TRUE;
            request.color = RGB(0, 128, 0);
            return true;
        });
        d.Click(Caption::kFontButton);
        const CaptionLine& line = sheet.GetWatermark()->GetLine(0);
        EXPECT_STREQ(line.font.lfFaceName, "DejaVu Serif");
        EXPECT_EQ(line.font.lfHeight, -22);
        EXPECT_TRUE(line.font.lfUnderline);
        EXPECT_EQ(line.color, RGB(0, 128, 0));
    });
}

// Every entry of every list the modal font dialog offers, once it shows; the user then cancels it. A
// dialog that never shows fails the test instead of leaving it waiting.
void ReadTheFontListsThenCancel(QStringList& offered) {
    // The timer and the clock must outlive this function, which returns before the first tick. The
    // lambda shares the clock, and the timer deletes itself on both ways out. `offered` is only
    // referenced, so the caller has to keep it until the dialog has closed.
    auto* poll = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(poll, &QTimer::timeout, [poll, clock, &offered] {
        auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
        // After ten seconds without a font dialog the test fails, and whatever other modal window
        // is open is closed so that the blocked call can return.
        if (!dialog && clock->elapsed() > 10000) {
            poll->stop();
            poll->deleteLater();
            ADD_FAILURE() << "no font dialog was shown";
            if (QWidget* other = QApplication::activeModalWidget())
                other->close();
        }
        // Nothing to read yet: the next tick, 20 milliseconds later, looks again.
        if (!dialog)
            return;
        poll->stop();
        poll->deleteLater();
        // A list view may have no model, hence the check in the loop. Every list is read, without
        // telling families from styles or sizes.
        for (const QListView* list : dialog->findChildren<QListView*>())
            for (int row = 0; list->model() && row < list->model()->rowCount(); ++row)
                offered << list->model()->index(row, 0).data().toString();
        dialog->reject();
    });
    poll->start(20);
}

// The fonts kept for drawing inkmarks are no font a user may pick: with an inkmark's font in use (as the
// Preview page uses it), the Caption page's own font dialog offers the machine's fonts, not the inkmark's.
TEST_F(CaptionPages, TheFontDialogOffersNoFontKeptForDrawingInkmarks) {
    // This name has 39 characters, more than the 31 that a LOGFONT can hold, so a dialog could
    // offer it in shortened form. The final check therefore looks for its first ten characters
    // only.
    const std::string family = "123456789012345678901234567890123456789";
    const std::string face = "Ambrel of " + family;
    const std::vector<uint8_t> bytes = corvane::testing::MakeBlankGlyphFont(family, face);
    CEmbeddedFont inkmarkFont;
    ASSERT_TRUE(inkmarkFont.LoadFromMemory(DWORD(bytes.size()), bytes.data(), face.c_str()));
    ASSERT_TRUE(inkmarkFont.CreateSquareFont(nullptr, 100, TRUE));
    CWatermark lines;
    lines.GetLine(0) = Line("Dana", DT_LEFT, DT_TOP, RGB(0, 0, 255));
    lines.GetLine(0).useCaption = TRUE;
    QStringList offered;
    RunCaption(kDefinitionsNew, true, &lines, [&](ScriptedDialog& d, CDefinitions&) {
        runner_->ExpectFont([&offered](corvane::ui::FontRequest& request) {
            // The program's own dialog, as a user meets it.
            corvane::ui::ModalRunner* scripted = corvane::ui::SetModalRunner(nullptr);
            // Must start before ChooseFont, which blocks; the timer then fires inside the dialog's
            // own event loop.
            ReadTheFontListsThenCancel(offered);
            const bool chosen = corvane::ui::CurrentModalRunner().ChooseFont(request);
            corvane::ui::SetModalRunner(scripted);
            return chosen;
        });
        d.Click(Caption::kFontButton);
    });
    // Proves that the lists were really read. Without it an empty result would pass the loop below
    // unnoticed.
    EXPECT_TRUE(offered.contains("DejaVu Sans")) << offered.join(", ").toStdString();
    for (const QString& entry : offered)
        EXPECT_FALSE(entry.contains(QString::fromStdString(family.substr(0, 10)))) << entry.toStdString();
}

// The preview window drawn at a fixed size.
QImage Drawn(CCaptionPreviewWnd& preview) {
    // The fixed size keeps the pictures comparable with the stored ones.
    preview.Create(nullptr, "", WS_CHILD | WS_BORDER, RECT{0, 0, 240, 90}, nullptr, Caption::kPreviewWindow);
    preview.Invalidate();
    preview.PaintIntoBuffer();
    // The picture is copied because the window that owns the buffer is destroyed before the
    // function returns.
    QImage picture = preview.BackBuffer().copy();
    preview.DestroyWindow();
    return picture;
}

TEST_F(CaptionPages, ThePreviewWindowDrawsBothLinesThenTheInkmark) {
    const std::vector<uint8_t> font = corvane::testing::MakeBlankGlyphFont(kFace);
    struct Case {
        const char* name;
        const char* first;
        bool withFont;
    };
    // The cases cover the two lines without a font, the same lines with the inkmark's font, and an
    // empty first line. Each name also picks the stored picture, so renaming a case means renaming
    // its image.
    for (const Case& c : {Case{"caption_preview_lines", "Dana Signer", false},
                          Case{"caption_preview_inkmark", "Dana Signer", true},
                          Case{"caption_preview_empty_line", "", true}}) {
        SCOPED_TRACE(c.name);
        // A new window for each case, so the font of one case cannot show up in the next.
        CCaptionPreviewWnd preview;
        CWatermark lines;
        lines.GetLine(0) = Line(c.first, DT_LEFT, DT_TOP, RGB(0, 0, 255));
        lines.GetLine(1) = Line("Verified", DT_RIGHT, DT_BOTTOM, RGB(255, 0, 0));
        preview.SetWatermark(&lines);
        if (c.withFont)
            preview.SetFontData(kFace, font.data(), DWORD(font.size()));
        corvane::testing::ExpectGoldenImage(Drawn(preview), CORVANE_ENGINE_UI_GOLDEN_DIR, c.name);
    }
}

// Builds its own sheet instead of using RunCaption, because it needs the Preview page, and the
// font has to be handed over before the sheet opens.
TEST_F(CaptionPages, ThePreviewPageDrawsTheInkmarkAtTheChosenSize) {
    std::vector<uint8_t> font = corvane::testing::MakeBlankGlyphFont(kFace);
    for (const bool withFont : {true, false}) {
        SCOPED_TRACE(withFont ? "with the font" : "without a font");
        CDefinitions sheet(kCaption, nullptr, 0);
        sheet.SetMode(3, &ink);
        sheet.UserPage().SetModeAndTime(3, CTime(time_t(1700000000)));
        CFontInfo info;
        info.faceName = kFace;
        // This is a pointer into `font`, which is declared outside the loop and so outlives each
        // sheet that uses it.
        info.fontBytes = font.data();
        info.fontLength = DWORD(font.size());
        if (withFont)
            sheet.SetFontData(info);
        ScriptedRunner runner;
        runner.ExpectDialog(kCaption, [&](ScriptedDialog& d) {
            d.SelectPage(4);
            EXPECT_EQ(sheet.previewPage.IsFontLoaded(), withFont);
            // Reaches through to the Qt slider itself, because the tick marks are read from that
            // widget.
            const auto* slider =
                qobject_cast<QSlider*>(sheet.previewPage.GetDlgItem(CSignPreview::kSlider)->GetSafeWidget());
            ASSERT_NE(slider, nullptr);
            EXPECT_EQ(slider->tickPosition(), QSlider::TicksBothSides);
            EXPECT_EQ(d.Text(CSignPreview::kSizeText), "Font size: 100 pixels");
            EXPECT_EQ(d.Position(CSignPreview::kSlider), 100);
            // Moving the slider must update both the label and the drawing: at 200 the label reads
            // "Font size: 200 pixels".
            for (const int size : {100, 200}) {
                d.SetSlider(CSignPreview::kSlider, size);
                EXPECT_EQ(d.Text(CSignPreview::kSizeText), "Font size: " + std::to_string(size) + " pixels");
                CInkmarkSample& sample = sheet.previewPage.Sample();
                sample.Invalidate();
                sample.PaintIntoBuffer();
                const std::string name =
                    withFont ? "preview_page_" + std::to_string(size) : "preview_page_no_font";
                // With the font, both sizes have their own picture, preview_page_100 and
                // preview_page_200. Without it there is a single picture, compared at size 100
                // only, though the label is still checked at both sizes.
                if (withFont || size == 100)
                    corvane::testing::ExpectGoldenImage(sample.BackBuffer(), CORVANE_ENGINE_UI_GOLDEN_DIR,
                                                        name);
            }
            d.Click(IDCANCEL);
        });
        sheet.DoModal();
    }
}

// Every text on the Primary and Caption pages shows whole in the font it is drawn in: a button's or a
// label's text within its control, a list's heading within its column.
TEST_F(CaptionPages, ThePagesTextsAreNotCut) {
    CDefinitions sheet(kCaption, nullptr, 0);
    sheet.SetMode(kDefinitionsNew, &ink);
    sheet.UserPage().SetModeAndTime(kDefinitionsNew, CTime(time_t(1700000000)));
    ScriptedRunner runner;
    runner.ExpectDialog(kCaption, [&](ScriptedDialog& d) {
        // Page 0 is the Primary page and page 3 the Caption page. A page is selected before its
        // widget is fetched, since GetActivePage returns the one being shown.
        for (const int page : {0, 3}) {
            d.SelectPage(page);
            QWidget* shown = sheet.GetActivePage()->GetSafeWidget();
            ASSERT_NE(shown, nullptr);
            for (QWidget* control : shown->findChildren<QWidget*>()) {
                const auto* button = qobject_cast<QAbstractButton*>(control);
                const auto* label = qobject_cast<QLabel*>(control);
                // Labels that wrap are skipped, as their text may take several lines and the
                // preferred width says nothing about a cut. For the rest, a preferred width above
                // the real one means that the text does not fit.
                if ((button && !button->text().isEmpty()) ||
                    (label && !label->text().isEmpty() && !label->wordWrap()))
                    EXPECT_LE(control->sizeHint().width(), control->width())
                        << page << ": " << (button ? button->text() : label->text()).toStdString();
                // Column headings are drawn by the list's header, so they are measured per column
                // instead of by the width of the control.
                if (const auto* list = qobject_cast<QTreeWidget*>(control))
                    for (int column = 0; column < list->columnCount(); ++column)
                        EXPECT_LE(list->header()->sectionSizeHint(column), list->columnWidth(column))
                            << page << ": " << list->headerItem()->text(column).toStdString();
            }
        }
        d.Click(IDCANCEL);
    });
    sheet.DoModal();
    EXPECT_TRUE(runner.Done());
}

} // namespace
} // namespace corvane::engine::testing
