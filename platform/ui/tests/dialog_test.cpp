// A dialog with every kind of control, driven by script: values by id, handlers by notification, data
// exchange in both directions, refusals with their message and the focus back on the refused control.
#include "corvane/base/strings.h"
#include "corvane/testing/scripted_runner.h"
#include "corvane/ui/control_colors.h"
#include "corvane/ui/controls.h"
#include "corvane/ui/data_exchange.h"
#include "corvane/ui/dc.h"
#include "corvane/ui/dialog.h"
#include "corvane/ui/help.h"
#include "corvane/ui/message_box.h"
#include "corvane/ui/stock_icons.h"

#include <QBuffer>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <list>
#include <span>

using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;

namespace {

// Builds dialogs from in-memory templates, drives them by script, and checks both the controls and
// the members behind them. SampleDialog is the shared base: OnInitDialog fills its controls,
// DoDataExchange moves values to and from its members, and its handlers record notifications. A
// modal test queues a script under the template's number before it calls DoModal, and the script
// has to close the dialog itself. Derived dialogs add help, tool tips, a painted window or a
// timer. Modeless tests call Create and need no script, and a few tests expect the runner itself
// to report a failure.
enum : int {
    IDC_NAME = 1001,
    IDC_COUNT,
    IDC_FACTOR,
    IDC_ENABLED,
    IDC_SMALL,
    IDC_LARGE,
    IDC_LINE,
    IDC_ITEMS,
    IDC_TOKENS,
    IDC_LEVEL,
    IDC_PROGRESS,
    IDC_STATUS,
    IDC_GROUP,
    IDC_PREVIEW,
    IDC_FILL,
    IDC_NOTES,
};

// WS_GROUP on IDC_SMALL starts the radio group, and IDC_LARGE without it continues the group,
// which lets DDX_Radio treat the pair as one index. Positions and sizes are in dialog units, not
// pixels. The number 191 is the one the scripts name in ExpectDialog.
DialogTemplate sampleTemplate() {
    return DialogTemplate{
        191,
        "Sample",
        300,
        220,
        {
            {IDC_STATUS, ControlKind::Static, "Ready", 7, 7, 100, 10},
            {IDC_NAME, ControlKind::Edit, "", 7, 20, 100, 14, WS_TABSTOP},
            {IDC_COUNT, ControlKind::Edit, "", 7, 38, 50, 14, WS_TABSTOP | ES_NUMBER},
            {IDC_FACTOR, ControlKind::Edit, "", 60, 38, 47, 14, WS_TABSTOP},
            {IDC_ENABLED, ControlKind::CheckBox, "&Enabled", 7, 56, 80, 10, WS_TABSTOP},
            {IDC_GROUP, ControlKind::GroupBox, "Size", 110, 7, 90, 40},
            {IDC_SMALL, ControlKind::RadioButton, "&Small", 115, 18, 60, 10, WS_GROUP | WS_TABSTOP},
            {IDC_LARGE, ControlKind::RadioButton, "&Large", 115, 30, 60, 10},
            {IDC_LINE, ControlKind::ComboBox, "", 7, 70, 100, 60, CBS_DROPDOWNLIST | WS_TABSTOP},
            {IDC_ITEMS, ControlKind::ListBox, "", 110, 50, 90, 40, WS_TABSTOP},
            {IDC_TOKENS, ControlKind::ListView, "", 7, 90, 193, 50, WS_TABSTOP},
            {IDC_LEVEL, ControlKind::Slider, "", 7, 145, 100, 15, WS_TABSTOP},
            {IDC_PROGRESS, ControlKind::Progress, "", 110, 145, 90, 10},
            {IDC_PREVIEW, ControlKind::Custom, "", 205, 7, 90, 90},
            {IDC_NOTES, ControlKind::Edit, "", 205, 100, 90, 40, ES_MULTILINE | WS_TABSTOP},
            {IDC_FILL, ControlKind::PushButton, "&Fill", 205, 150, 50, 14, WS_TABSTOP},
            {IDOK, ControlKind::DefPushButton, "OK", 190, 200, 50, 14, WS_TABSTOP},
            {IDCANCEL, ControlKind::PushButton, "Cancel", 245, 200, 50, 14, WS_TABSTOP},
        },
    };
}

class SampleDialog : public CDialog {
public:
    SampleDialog() : CDialog(sampleTemplate()) {
        // A handler is bound to a pair of control id and notification code. The list view goes
        // through MapNotify instead, because its handler needs the data that comes with the
        // notification.
        MapControl(IDC_FILL, BN_CLICKED, &SampleDialog::OnFill);
        MapControl(IDC_NAME, EN_CHANGE, &SampleDialog::OnNameChange);
        MapControl(IDC_COUNT, EN_KILLFOCUS, &SampleDialog::OnCountKillFocus);
        MapControl(IDC_LINE, CBN_SELCHANGE, &SampleDialog::OnLineChange);
        MapNotify(IDC_TOKENS, LVN_ITEMCHANGED, &SampleDialog::OnTokenChanged);
        MapControl(IDC_ITEMS, LBN_DBLCLK, &SampleDialog::OnItemDoubleClick);
    }

    // The lists and the slider range must be ready before the base OnInitDialog runs, since that
    // makes the first exchange from the members into the controls. Without the entries there would
    // be no row 0 for line to select, and level 5 belongs to the range 0 to 20.
    BOOL OnInitDialog() override {
        auto* line = static_cast<CComboBox*>(GetDlgItem(IDC_LINE));
        for (const char* entry : {" 1 pixel line", " 3 pixel line", " 6 pixel line"})
            line->AddString(entry);
        auto* items = static_cast<CListBox*>(GetDlgItem(IDC_ITEMS));
        items->AddString("alpha");
        items->AddString("beta");
        auto* tokens = static_cast<CListCtrl*>(GetDlgItem(IDC_TOKENS));
        tokens->InsertColumn(0, "Type", LVCFMT_LEFT, 80);
        tokens->InsertColumn(1, "Value", LVCFMT_LEFT, 120);
        for (int row = 0; row < 3; ++row) {
            // The row has to exist before its second column can take text; InsertItem itself fills
            // column 0.
            tokens->InsertItem(row, ("type " + std::to_string(row)).c_str());
            tokens->SetItemText(row, 1, ("value " + std::to_string(row)).c_str());
        }
        static_cast<CSliderCtrl*>(GetDlgItem(IDC_LEVEL))->SetRange(0, 20);
        nameChanges = 0; // the exchange below fills the edit; only the user's typing counts
        CDialog::OnInitDialog();
        nameChanges = 0;
        return TRUE;
    }

    // One routine serves both directions: on opening it fills the controls from the members, on OK
    // it reads them back. A DDV call comes right after the DDX call for the same control, because
    // a failed check puts the focus on the control exchanged last. A failure also ends the
    // exchange there: with a count of 20, factor and the members after it are not read.
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Text(dx, IDC_NAME, name);
        DDV_MaxChars(dx, name, 10);
        DDX_Text(dx, IDC_COUNT, count);
        DDV_MinMaxInt(dx, count, 50, 9000);
        DDX_Text(dx, IDC_FACTOR, factor);
        DDV_MinMaxFloat(dx, factor, 0.0f, 10.0f);
        DDX_Check(dx, IDC_ENABLED, enabled);
        // This takes the first button of the group and stores a position in it: 0 for IDC_SMALL, 1
        // for IDC_LARGE.
        DDX_Radio(dx, IDC_SMALL, size);
        DDX_CBIndex(dx, IDC_LINE, line);
        DDX_LBString(dx, IDC_ITEMS, item);
        DDX_Slider(dx, IDC_LEVEL, level);
        DDX_Text(dx, IDC_NOTES, notes);
    }

    void OnFill() {
        static_cast<CProgressCtrl*>(GetDlgItem(IDC_PROGRESS))->SetPos(100);
        SetDlgItemText(IDC_STATUS, "Filled");
    }
    void OnNameChange() { ++nameChanges; }
    void OnItemDoubleClick() { ++itemDoubleClicks; }
    void OnCountKillFocus() { ++countKillFocus; }
    void OnLineChange() {
        lineSelections.push_back(static_cast<CComboBox*>(GetDlgItem(IDC_LINE))->GetCurSel());
    }
    // A change of selection can notify for the row losing it as well as for the row gaining it. A
    // row being deselected lacks LVIS_SELECTED in uNewState, so asking for both bits leaves
    // selectedToken alone in that case. The cast holds because NMLISTVIEW begins with its NMHDR.
    void OnTokenChanged(NMHDR* header, LRESULT*) {
        auto* change = reinterpret_cast<NMLISTVIEW*>(header);
        if ((change->uNewState & (LVIS_SELECTED | LVIS_FOCUSED)) == (LVIS_SELECTED | LVIS_FOCUSED))
            selectedToken = change->iItem;
    }

    std::string name = "first";
    int count = 200;
    float factor = 2.5f;
    int enabled = 0;
    int size = 0;
    int line = 0;
    std::string item;
    int level = 5;
    std::string notes;
    int nameChanges = 0;
    int countKillFocus = 0;
    int itemDoubleClicks = 0;
    // Rows count from 0, so -1 means that none has been selected yet.
    int selectedToken = -1;
    std::vector<int> lineSelections;
};

TEST(Dialog, ScriptSetsEveryKindOfControlAndOkReadsThemBack) {
    ScriptedRunner runner;
    SampleDialog dialog;
    runner.ExpectDialog(191, [](ScriptedDialog& d) {
        EXPECT_EQ(d.Caption(), "Sample");
        EXPECT_EQ(d.Text(IDC_NAME), "first");
        EXPECT_EQ(d.Text(IDC_COUNT), "200");
        EXPECT_EQ(d.Text(IDC_FACTOR), "2.5");
        EXPECT_TRUE(d.IsChecked(IDC_SMALL));
        EXPECT_EQ(d.Count(IDC_LINE), 3);
        EXPECT_EQ(d.Count(IDC_TOKENS), 3);
        d.SetText(IDC_NAME, "eleven char"); // the edit takes no more than the exchange allows
        EXPECT_EQ(d.Text(IDC_NAME), "eleven cha");
        d.SetText(IDC_NAME, "second");
        // The spaces are accepted around a number: the member comes back as 450.
        d.SetText(IDC_COUNT, " 450 ");
        d.SetText(IDC_FACTOR, "7.25");
        d.Click(IDC_ENABLED);
        d.Click(IDC_LARGE);
        d.Select(IDC_LINE, 2);
        d.Select(IDC_ITEMS, 1);
        d.Select(IDC_TOKENS, 2);
        d.SetSlider(IDC_LEVEL, 17);
        d.SetText(IDC_NOTES, "one\r\ntwo");
        d.Click(IDC_FILL);
        EXPECT_EQ(d.Text(IDC_STATUS), "Filled");
        EXPECT_FALSE(d.IsChecked(IDC_SMALL));
        d.Click(IDOK);
    });

    ASSERT_EQ(dialog.DoModal(), IDOK);
    // The members are checked after DoModal has returned, because it is OK that copies the
    // controls into them.
    EXPECT_EQ(dialog.name, "second");
    EXPECT_EQ(dialog.count, 450);
    EXPECT_FLOAT_EQ(dialog.factor, 7.25f);
    EXPECT_EQ(dialog.enabled, 1);
    EXPECT_EQ(dialog.size, 1);
    EXPECT_EQ(dialog.line, 2);
    EXPECT_EQ(dialog.item, "beta");
    EXPECT_EQ(dialog.level, 17);
    EXPECT_EQ(dialog.notes, "one\r\ntwo");
    // A single entry shows that the exchange selecting row 0 on opening sends no CBN_SELCHANGE,
    // while the script's choice of row 2 does.
    EXPECT_EQ(dialog.lineSelections, std::vector<int>{2});
    EXPECT_EQ(dialog.selectedToken, 2);
    // These are lower bounds: the notifications have to arrive, but how many a scripted edit
    // causes is left open.
    EXPECT_GE(dialog.nameChanges, 1);
    EXPECT_GE(dialog.countKillFocus, 1);
}

// A one-colour PNG picture, kept for the program's life as registered pictures are.
std::span<const BYTE> solidPng(QColor colour) {
    // Adding to a list never moves its earlier elements, so the spans returned by earlier calls
    // stay valid.
    static std::list<QByteArray> kept;
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(colour);
    // The buffer writes straight into the stored array, so the span may be taken only after save,
    // when the data has its final size and address.
    QBuffer file(&kept.emplace_back());
    file.open(QIODevice::WriteOnly);
    image.save(&file, "PNG");
    return {reinterpret_cast<const BYTE*>(kept.back().constData()), size_t(kept.back().size())};
}

TEST(Dialog, ScriptReadsRowsPositionsReadOnlyStateColoursAndIcons) {
    corvane::ui::RegisterIconResource(282, solidPng(Qt::red));
    corvane::ui::RegisterIconResource(10207, solidPng(Qt::blue));
    ScriptedRunner runner;
    SampleDialog dialog;
    runner.ExpectDialog(191, [](ScriptedDialog& d) {
        EXPECT_EQ(d.Cell(IDC_LINE, 1), " 3 pixel line");
        EXPECT_EQ(d.Cell(IDC_ITEMS, 0), "alpha");
        // The row comes first and the column second: row 2, column 1 holds the text set in
        // OnInitDialog.
        EXPECT_EQ(d.Cell(IDC_TOKENS, 2, 1), "value 2");
        EXPECT_EQ(d.Position(IDC_PROGRESS), 0);
        d.Click(IDC_FILL);
        EXPECT_EQ(d.Position(IDC_PROGRESS), 100);
        d.SetSlider(IDC_LEVEL, 7);
        EXPECT_EQ(d.Position(IDC_LEVEL), 7);

        CDialog& shown = d.Dialog();
        auto* notes = static_cast<CEdit*>(shown.GetDlgItem(IDC_NOTES));
        EXPECT_FALSE(d.IsReadOnly(IDC_NOTES));
        notes->SetReadOnly(TRUE);
        EXPECT_TRUE(d.IsReadOnly(IDC_NOTES));
        EXPECT_FALSE(d.IsReadOnly(IDC_NAME));

        CWnd* name = shown.GetDlgItem(IDC_NAME);
        SetControlBackground(name, RGB(0xC0, 0xC0, 0xC0));
        SetControlTextColor(name, RGB(0xFF, 0, 0));
        EXPECT_EQ(GetControlBackground(name), RGB(0xC0, 0xC0, 0xC0));
        EXPECT_EQ(GetControlTextColor(name), RGB(0xFF, 0, 0));

        // An icon id of 0 stands for no icon. Registering picture 282 is not enough; SetIconById
        // has to tie it to the control.
        EXPECT_EQ(d.IconId(IDC_STATUS), 0u);
        SetIconById(shown.GetDlgItem(IDC_STATUS), 282);
        EXPECT_EQ(d.IconId(IDC_STATUS), 282u);
        // This text comes from the click on IDC_FILL earlier in the script.
        EXPECT_EQ(d.Text(IDC_STATUS), "Filled") << "a text static keeps its text";
        SetIconById(&shown, 10207);
        EXPECT_EQ(GetIconId(&shown), 10207u);
        // Reading a pixel from the middle of the picture shows that the blue image itself is in
        // use, not just its number.
        EXPECT_EQ(shown.GetSafeWidget()->windowIcon().pixmap(32, 32).toImage().pixelColor(16, 16),
                  QColor(Qt::blue));

        // The cast holds because the dialog shown here is the SampleDialog declared above.
        int before = static_cast<SampleDialog&>(shown).itemDoubleClicks;
        d.DoubleClick(IDC_ITEMS, 1);
        EXPECT_EQ(static_cast<SampleDialog&>(shown).itemDoubleClicks, before + 1);
        d.Click(IDCANCEL);
    });
    dialog.DoModal();
}

// Keeps what AddString returns for a sorted combo and counts edits of its text field. It has no
// members to exchange, so its OnInitDialog does without the base call.
class ServerDialog : public CDialog {
public:
    ServerDialog()
        : CDialog(DialogTemplate{
              192,
              "Servers",
              150,
              60,
              {{1100, ControlKind::ComboBox, "", 7, 7, 100, 60, CBS_DROPDOWN | CBS_SORT | WS_TABSTOP},
               {IDCANCEL, ControlKind::PushButton, "Cancel", 95, 40, 50, 14, WS_TABSTOP}}}) {
        MapControl(1100, CBN_EDITCHANGE, &ServerDialog::OnEdit);
    }
    BOOL OnInitDialog() override {
        auto* servers = static_cast<CComboBox*>(GetDlgItem(1100));
        for (const char* server : {"beta.test", "Alpha.test", "gamma.test", "alpha.test"})
            positions.push_back(servers->AddString(server));
        return TRUE;
    }
    void OnEdit() { ++edits; }
    std::vector<int> positions;
    int edits = 0;
};

TEST(Dialog, ASortedComboKeepsItsOrderAndTypingTellsOfTheEdit) {
    ScriptedRunner runner;
    ServerDialog dialog;
    runner.ExpectDialog(192, [&](ScriptedDialog& d) {
        EXPECT_EQ(d.Cell(1100, 0), "Alpha.test");
        EXPECT_EQ(d.Cell(1100, 2), "beta.test");
        EXPECT_EQ(d.Cell(1100, 3), "gamma.test");
        d.SetText(1100, "delta.test");
        // One SetText gives one CBN_EDITCHANGE; had filling the list sent any, the count would be
        // higher.
        EXPECT_EQ(dialog.edits, 1);
        d.Click(IDCANCEL);
    });
    dialog.DoModal();
    // beta.test goes in at 0, Alpha.test before it at 0, gamma.test at the end at 2, and
    // alpha.test behind its equal at 1. So the order ignores case, and a duplicate is kept. A
    // returned position holds for the moment of the call: beta.test got 0 but ends in row 2.
    EXPECT_EQ(dialog.positions, (std::vector<int>{0, 0, 2, 1}));
}

// A label's letter belongs to the control after it in the template (its '&' is then not drawn), passing
// over other labels and frames; a drop-down list is one line high, its template height bounding the open
// list.
TEST(Dialog, ALabelsLetterGoesToTheNextControlAndADropDownIsOneLineHigh) {
    enum : int { IDC_LABEL = 1200, IDC_HINT, IDC_EDIT, IDC_ROLE_LABEL, IDC_ROLE, IDC_BELOW, IDC_PLAIN };
    ScriptedRunner runner;
    CDialog dialog(DialogTemplate{
        193,
        "Labels",
        200,
        120,
        {
            {IDC_LABEL, ControlKind::Static, "&Display name", 7, 7, 60, 8},
            {IDC_HINT, ControlKind::Static, "(shown)", 70, 7, 60, 8},
            {IDC_EDIT, ControlKind::Edit, "", 7, 17, 100, 14, WS_TABSTOP},
            {IDC_ROLE_LABEL, ControlKind::Static, "&Role", 7, 35, 60, 8},
            {IDC_ROLE, ControlKind::ComboBox, "", 7, 45, 100, 70, CBS_DROPDOWNLIST | WS_TABSTOP},
            {IDC_BELOW, ControlKind::CheckBox, "Below", 7, 63, 100, 10, WS_TABSTOP},
            {IDC_PLAIN, ControlKind::Static, "Salt && pepper", 7, 80, 60, 8},
            {IDOK, ControlKind::DefPushButton, "OK", 140, 100, 50, 14, WS_TABSTOP},
        },
    });
    runner.ExpectDialog(193, [&](ScriptedDialog& d) {
        const auto widget = [&](int id) { return dialog.GetDlgItem(id)->GetSafeWidget(); };
        const auto buddy = [&](int id) { return qobject_cast<QLabel*>(widget(id))->buddy(); };
        // IDC_HINT stands between this label and the edit in the template, so the letter has
        // passed over it.
        EXPECT_EQ(buddy(IDC_LABEL), widget(IDC_EDIT));
        EXPECT_EQ(buddy(IDC_HINT), nullptr);
        EXPECT_EQ(buddy(IDC_ROLE_LABEL), widget(IDC_ROLE));
        // A doubled '&' is a literal ampersand and marks no letter, so this label gets no buddy.
        EXPECT_EQ(buddy(IDC_PLAIN), nullptr);
        EXPECT_EQ(d.Text(IDC_LABEL), "&Display name") << "the window text keeps its marker";

        auto* role = qobject_cast<QComboBox*>(widget(IDC_ROLE));
        EXPECT_EQ(role->height(), role->sizeHint().height());
        // In the template the combo spans 45 to 115 and IDC_BELOW starts at 63, so the two would
        // overlap if the closed combo took its full template height.
        EXPECT_FALSE(role->geometry().intersects(widget(IDC_BELOW)->geometry()));
        // The 70 repeats the height of IDC_ROLE in the template and has to change with it.
        // MapDialogRect turns it into pixels, and what is left after the closed combo is the room
        // for the open list.
        RECT templateHeight{0, 0, 0, 70};
        dialog.MapDialogRect(&templateHeight);
        const int openList = templateHeight.bottom - role->height();
        // The room divided by a row of font height plus 2 pixels gives the least number of rows:
        // with 114 pixels of room and a font 17 high, 114 / 19 = 6.
        EXPECT_GE(role->maxVisibleItems(), openList / (QFontMetrics(role->font()).height() + 2));
        EXPECT_GT(role->maxVisibleItems(), 1);
        d.Click(IDOK);
    });
    dialog.DoModal();
}

TEST(Dialog, CancelKeepsTheMembers) {
    ScriptedRunner runner;
    SampleDialog dialog;
    runner.ExpectDialog(191, [](ScriptedDialog& d) {
        d.SetText(IDC_NAME, "changed");
        // Escape acts as Cancel, which skips the exchange back, so the typed text never reaches
        // the member.
        d.Key(VK_ESCAPE);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.name, "first");
}

struct Refusal {
    int control;
    const char* typed;
    const char* message;
};

class DialogRefusal : public ::testing::TestWithParam<Refusal> {};

// The message box comes up during the click on OK, inside the script, so it can be queued after
// the dialog as long as that is before DoModal. The refused OK leaves the dialog open, which is
// why the script has to end it with Cancel.
TEST_P(DialogRefusal, ShowsItsMessageAndReturnsTheFocus) {
    const Refusal refusal = GetParam();
    ScriptedRunner runner;
    SampleDialog dialog;
    runner.ExpectDialog(191, [&](ScriptedDialog& d) {
        d.SetText(refusal.control, refusal.typed);
        d.Click(IDOK);
        EXPECT_TRUE(d.IsOpen());
        EXPECT_EQ(d.FocusId(), refusal.control);
        d.Click(IDCANCEL);
    });
    runner.ExpectMessageBox(refusal.message);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Exactly one box also shows that the exchange stopped at the first refusal and that Cancel
    // checked nothing.
    ASSERT_EQ(runner.MessageBoxes().size(), 1u);
    EXPECT_EQ(runner.MessageBoxes()[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
}

// Text that is no number and a number out of range get different messages. 99999999999 is all
// digits but does not fit a 32-bit int, so it is refused as no integer and not as above 9000. The
// factor cases rely on count keeping its default of 200, because count is checked first and has to
// pass.
INSTANTIATE_TEST_SUITE_P(
    Cases, DialogRefusal,
    ::testing::Values(Refusal{IDC_COUNT, "20", "Please enter an integer between 50 and 9000."},
                      Refusal{IDC_COUNT, "12a", "Please enter an integer."},
                      Refusal{IDC_COUNT, "99999999999", "Please enter an integer."},
                      Refusal{IDC_FACTOR, "10.5", "Please enter a number between 0 and 10."},
                      Refusal{IDC_FACTOR, "x", "Please enter a number."}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return "case" + std::to_string(info.index); });

TEST(Dialog, RefusedValueCanBeCorrectedAndAccepted) {
    ScriptedRunner runner;
    SampleDialog dialog;
    // Return presses the default button, OK. The first press is refused because 20 is below 50 and
    // the dialog stays open; the second finds 60 and closes it.
    runner.ExpectDialog(191, [](ScriptedDialog& d) {
        d.SetText(IDC_COUNT, "20");
        d.Key(VK_RETURN);
        d.SetText(IDC_COUNT, "60");
        d.Key(VK_RETURN);
    });
    runner.ExpectMessageBox("Please enter an integer between 50 and 9000.");
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.count, 60);
}

TEST(Dialog, UnexpectedMessageBoxFailsTheTestWithItsText) {
    // The macro wants exactly one non-fatal failure from the block, with this text in it. The
    // runner lives inside the block so that what it reports at its end is caught too.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedRunner runner;
            AfxMessageBox("Disk full", MB_OK | MB_ICONSTOP);
        },
        "unexpected message box \"Disk full\"");
}

TEST(Dialog, AnIconWithoutAPictureFailsTheTestWithItsId) {
    EXPECT_TRUE(corvane::ui::FindIcon(4242).isNull());
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedRunner runner;
            SampleDialog dialog;
            runner.ExpectDialog(191, [](ScriptedDialog& d) {
                // The id is set although no picture is registered for it, and the failure names
                // both the dialog and the icon. The script still has to close the dialog, or
                // DoModal would not return normally.
                SetIconById(&d.Dialog(), 4242);
                d.Click(IDCANCEL);
            });
            dialog.DoModal();
        },
        "dialog 191 \"Sample\" shows icon 4242 without a picture");
}

TEST(Dialog, UnexpectedDialogAndUnmetExpectationsFail) {
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedRunner runner;
            SampleDialog dialog;
            dialog.DoModal();
        },
        "unexpected dialog 191 \"Sample\"");
    // No box is shown here, so the failure comes when the runner goes out of scope with its
    // expectation unmet.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedRunner runner;
            runner.ExpectMessageBox("never");
        },
        "expected a message box was never shown");
}

constexpr corvane::StringResource kStrings[] = {
    {61474, "Please enter the \"display name\"."},
    {61500, "Inkmark Properties"},
};
// No test names this object: constructing it at start-up is what lets AfxMessageBox find the texts
// by number.
const corvane::StringTable strings(kStrings);

TEST(Dialog, MessageBoxByStringIdReadsTheStringTable) {
    ScriptedRunner runner;
    // The string's number also arrives as the help id, and what the callback returns becomes the
    // result of AfxMessageBox.
    runner.ExpectMessageBox([](const corvane::ui::MessageBoxRequest& request) {
        EXPECT_EQ(request.text, "Please enter the \"display name\".");
        EXPECT_EQ(request.helpId, 61474u);
        EXPECT_EQ(request.type, MB_OKCANCEL | MB_ICONSTOP);
        return IDCANCEL;
    });
    EXPECT_EQ(AfxMessageBox(61474, MB_OKCANCEL | MB_ICONSTOP), IDCANCEL);
}

// Context help and F1 reach the dialog's help handler with the control's id; the hook records topics.
class HelpDialog : public SampleDialog {
public:
    // This sees the key before it is dispatched and notes it in f1. Returning FALSE lets the key
    // go on and become the help request that OnHelpInfo answers.
    BOOL PreTranslateMessage(MSG* msg) override {
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1)
            f1 = true;
        return FALSE;
    }
    // A request that came from F1 opens the fixed topic 10280; otherwise the control's own id is
    // used as a popup topic. Clearing f1 keeps the next context help request from being taken for
    // a key press.
    BOOL OnHelpInfo(HELPINFO* info) override {
        if (f1)
            WinHelp(10280, HELP_CONTEXT);
        else
            WinHelp(DWORD_PTR(info->iCtrlId), HELP_CONTEXTPOPUP);
        f1 = false;
        return TRUE;
    }
    bool f1 = false;
};

// Tool tips come from the dialog, by control id, once enabled.
class TipDialog : public SampleDialog {
public:
    BOOL OnInitDialog() override {
        SampleDialog::OnInitDialog();
        EnableToolTips(TRUE);
        return TRUE;
    }
    BOOL OnToolTipText(UINT id, std::string& text) override {
        // FALSE means that the dialog has no tip for this id, which a script reads as an empty
        // text.
        if (id != IDC_COUNT)
            return FALSE;
        text = "Number of copies";
        return TRUE;
    }
};

TEST(Dialog, ToolTipsComeFromTheDialogById) {
    ScriptedRunner runner;
    TipDialog dialog;
    runner.ExpectDialog(191, [](ScriptedDialog& d) {
        EXPECT_EQ(d.ToolTip(IDC_COUNT), "Number of copies");
        EXPECT_EQ(d.ToolTip(IDC_NAME), "");
        d.Click(IDCANCEL);
    });
    dialog.DoModal();
}

TEST(Dialog, HelpRequestsReachTheHookWithTheirIds) {
    // Recorded requests outlast the dialog that made them, so any left by an earlier test would
    // upset the count of two.
    corvane::ui::ClearHelpRequests();
    ScriptedRunner runner;
    HelpDialog dialog;
    runner.ExpectDialog(191, [](ScriptedDialog& d) {
        d.Help(IDC_COUNT);
        d.Focus(IDC_NAME);
        d.Key(VK_F1);
        d.Click(IDCANCEL);
    });
    dialog.DoModal();
    const auto& requests = corvane::ui::HelpRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].command, HELP_CONTEXTPOPUP);
    EXPECT_EQ(requests[0].data, DWORD_PTR(IDC_COUNT));
    EXPECT_EQ(requests[1].command, HELP_CONTEXT);
    EXPECT_EQ(requests[1].data, 10280u);
}

// A custom window placed by the template: it paints into its own image, and client drawing with an
// inverting mode comes and goes without a repaint.
class Preview : public CWnd {
public:
    void OnPaint() override {
        CPaintDC dc(this);
        RECT all;
        GetClientRect(&all);
        dc.FillSolidRect(&all, RGB(0, 0, 255));
        ++paints;
    }
    int paints = 0;
};

class PreviewDialog : public SampleDialog {
public:
    BOOL OnInitDialog() override {
        SampleDialog::OnInitDialog();
        // The base call has to come first, as it belongs to the set-up of the dialog whose control
        // is taken over here. As a member, preview lives as long as the dialog.
        preview.SubclassDlgItem(IDC_PREVIEW, this);
        return TRUE;
    }
    Preview preview;
};

TEST(Dialog, CustomWindowPaintsIntoItsOwnImage) {
    ScriptedRunner runner;
    PreviewDialog dialog;
    runner.ExpectDialog(191, [&](ScriptedDialog& d) {
        Preview& preview = dialog.preview;
        preview.PaintIntoBuffer();
        EXPECT_EQ(preview.paints, 1);
        EXPECT_EQ(preview.BackBuffer().pixel(3, 3), qRgb(0, 0, 255));
        {
            // R2_NOT ignores the pen's colour and inverts what is there, so blue (0, 0, 255)
            // becomes yellow (255, 255, 0). The line runs along y = 3 from x = 0 towards 10 and so
            // crosses the pixel read at (3, 3). The block ends the drawing context before that
            // read.
            CClientDC dc(&preview);
            dc.SetROP2(R2_NOT);
            dc.MoveTo(0, 3);
            dc.LineTo(10, 3);
        }
        EXPECT_EQ(preview.BackBuffer().pixel(3, 3), qRgb(255, 255, 0));
        preview.PaintIntoBuffer();
        EXPECT_EQ(preview.paints, 1) << "client drawing does not call for a repaint";
        // Invalidate makes the next PaintIntoBuffer call OnPaint again, whose fill wipes out the
        // inverted line.
        preview.Invalidate();
        preview.PaintIntoBuffer();
        EXPECT_EQ(preview.paints, 2);
        EXPECT_EQ(preview.BackBuffer().pixel(3, 3), qRgb(0, 0, 255));
        d.Click(IDCANCEL);
    });
    dialog.DoModal();
}

TEST(Dialog, ModelessDialogLivesUntilDestroyed) {
    ScriptedRunner runner; // a modeless dialog never asks the runner
    SampleDialog dialog;
    // Create makes the first exchange as DoModal does, so the name edit already holds its member's
    // value.
    ASSERT_TRUE(dialog.Create());
    EXPECT_TRUE(dialog.IsWindowVisible());
    EXPECT_EQ(dialog.GetDlgItem(IDC_NAME)->GetWindowTextString(), "first");
    dialog.SetDlgItemText(IDC_STATUS, "Tracing...");
    EXPECT_EQ(dialog.GetDlgItem(IDC_STATUS)->GetWindowTextString(), "Tracing...");
    EXPECT_TRUE(dialog.DestroyWindow());
    // The C++ object outlives its window; after DestroyWindow it has no widget.
    EXPECT_EQ(dialog.GetSafeWidget(), nullptr);
}

TEST(Dialog, ControlFontsAreReadAndSetAsLogicalFonts) {
    SampleDialog dialog;
    ASSERT_TRUE(dialog.Create());
    CWnd* status = dialog.GetDlgItem(IDC_STATUS);
    LOGFONT font{};
    ASSERT_GT(status->GetFont()->GetLogFont(&font), 0);
    EXPECT_LT(font.lfHeight, 0) << "an em height in pixels";
    font.lfHeight = -11;
    font.lfWeight = 100;
    font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    // The font starts from what the control reported, so the face name is carried over while
    // height, weight and pitch are replaced.
    CFont thin;
    ASSERT_TRUE(thin.CreateFontIndirect(&font));
    status->SetFont(&thin);
    LOGFONT now{};
    status->GetFont()->GetLogFont(&now);
    EXPECT_EQ(now.lfHeight, -11);
    EXPECT_EQ(now.lfWeight, 100);
    EXPECT_STREQ(now.lfFaceName, font.lfFaceName);
    dialog.DestroyWindow();
}

TEST(Dialog, TypedTextKeepsWhatTheCodePageLacks) {
    ScriptedRunner runner;
    SampleDialog dialog;
    ASSERT_TRUE(dialog.Create());
    auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_NAME)->GetSafeWidget());
    ASSERT_NE(edit, nullptr);
    edit->setText(QString::fromUtf8("\xD0\x96uk \xE2\x82\xAC"));
    std::u16string typed;
    // The count is in UTF-16 units: one Cyrillic letter, u, k, a space and the euro sign make 5.
    EXPECT_EQ(dialog.GetDlgItem(IDC_NAME)->GetWindowText(typed), 5);
    EXPECT_EQ(typed, u"\u0416uk \u20AC");
    // The narrow text goes through the ANSI code page: the Cyrillic letter has no code there and
    // becomes '?', while the euro sign becomes 0x80.
    EXPECT_EQ(dialog.GetDlgItem(IDC_NAME)->GetWindowTextString(), "?uk \x80");
    EXPECT_TRUE(dialog.DestroyWindow());
}

TEST(Window, FoundByItsClassOrTitleWhileItExists) {
    CWnd window;
    ASSERT_TRUE(window.Create("Sample Class", "Sample Title", WS_VISIBLE, RECT{0, 0, 80, 40}, nullptr, 0));
    EXPECT_EQ(CWnd::FindWindow("Sample Class", nullptr), &window);
    EXPECT_EQ(CWnd::FindWindow(nullptr, "Sample Title"), &window);
    EXPECT_EQ(CWnd::FindWindow("Sample Class", "Sample Title"), &window);
    // A title given as the class finds nothing, and when both are given both have to match.
    EXPECT_EQ(CWnd::FindWindow("Sample Title", nullptr), nullptr);
    EXPECT_EQ(CWnd::FindWindow("Sample Class", "Other Title"), nullptr);
    window.DestroyWindow();
    EXPECT_EQ(CWnd::FindWindow("Sample Class", nullptr), nullptr);
}

// A dialog that takes the focus back on a timer, ten times, then stops its timer.
class TimerDialog : public SampleDialog {
public:
    BOOL OnInitDialog() override {
        SampleDialog::OnInitDialog();
        SetTimer(1, 10);
        return TRUE;
    }
    void OnTimer(UINT_PTR id) override {
        // The third tick stops the timer, so ticks stays at 3 however long the dialog remains
        // open.
        if (id == 1 && ++ticks == 3)
            KillTimer(1);
    }
    int ticks = 0;
};

TEST(Dialog, TimersTickUntilKilled) {
    ScriptedRunner runner;
    TimerDialog dialog;
    runner.ExpectDialog(191, [](ScriptedDialog& d) {
        // Three ticks of 10 ms take about 30 ms, so a wait of 150 leaves time for more to show up
        // if the timer were still running.
        d.Wait(150);
        d.Click(IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_EQ(dialog.ticks, 3);
}

} // namespace
