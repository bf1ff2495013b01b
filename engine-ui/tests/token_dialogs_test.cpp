// The token dialogs: the list with its options, adding and deleting bindings, a read-only list; the entry
// of one binding with its checks, this computer's tokens and the file of processor serial numbers.
#include "corvane/engine/settings.h"
#include "corvane/testing/scripted_runner.h"
#include "corvane/ui/help.h"
#include "corvane/ui/stock_icons.h"
#include "token_dialogs.h"
#include "token_fixtures.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace corvane::engine::testing;
using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;
using corvane::ui::HelpRequests;

namespace {

using List = CTokenListDlg;
using Add = CAddTokenDlg;

// The bindings of a list as (type, value, description).
struct Row {
    DWORD type;
    Bytes value;
    std::string description;
    // Compares type, value and description, so that a whole list, its order included, can be
    // checked against a written-out vector.
    bool operator==(const Row&) const = default;
};

// Walks the list with the list's own cursor, which is why it takes a list that is not const and
// leaves the cursor moved. An empty list fails at MoveFirst and gives no rows.
std::vector<Row> Rows(CCardNumberList& list) {
    std::vector<Row> rows;
    for (BOOL more = list.MoveFirst(); more; more = list.MoveNext())
        rows.push_back({list.GetCurrent()->GetType(), ValueOf(*list.GetCurrent()),
                        std::string(list.GetCurrent()->GetDescription())});
    return rows;
}

// Adds through the Add Token dialog: combo item, serial, description.
void AddThroughDialog(ScriptedDialog& list, ScriptedRunner& runner, int item, const std::string& serial,
                      const std::string& description) {
    // The entry dialog opens inside the click on Add, so its script must be queued first. It
    // captures by value because the runner keeps it and calls it later.
    runner.ExpectDialog(Add::kTemplateId, [=](ScriptedDialog& add) {
        add.Select(Add::kTypeCombo, item);
        add.SetText(Add::kSerialEdit, serial);
        add.SetText(Add::kDescriptionEdit, description);
        add.Click(IDOK);
    });
    // Returns after the entry dialog has closed, so the caller can check the rows and the
    // selection straight away.
    list.Click(List::kAdd);
}

class TokenDialogs : public ::testing::Test {
protected:
    // The order matters to the tests: product id in row 0, smart card in row 1, eToken in row 2.
    // The product id is text stored with its terminating zero, the other two are plain bytes.
    static void AddThree(CCardNumberList& list) {
        list.Add(NewBinding(TOKEN_PRODUCT_ID, WithNul("11111-111"), "office"));
        list.Add(NewBinding(TOKEN_SMARTCARD, {0xCA, 0xFE}, "card"));
        list.Add(NewBinding(TOKEN_ETOKEN, {0x0E}, "token"));
    }
    // The test framework builds a new fixture for each test, so this is set up before the body
    // runs and destroyed after it.
    ScopedTokenSources sources;
};

TEST_F(TokenDialogs, AddingKeepsOneBindingPerTypeAndValueInItsForm) {
    CCardNumberList start;
    start.Add(NewBinding(TOKEN_PROCESSOR_SERIAL, {0x0A, 0x1B}, "desk"));
    List dialog;
    dialog.SetTokenList(start);
    ScriptedRunner runner;
    runner.ExpectDialog(List::kTemplateId, [&](ScriptedDialog& d) {
        EXPECT_EQ(d.Caption(), "Corvane Token List");
        EXPECT_EQ(d.Cell(List::kList, 0, 0), "Processor Serial Number");
        // The value column shows bytes as capital hex digits, two for a byte: 0x0A, 0x1B becomes
        // "0A1B".
        EXPECT_EQ(d.Cell(List::kList, 0, 1), "0A1B");
        // Item 0 is the product id, whose serial is kept as typed text and not read as hex. The
        // new row is added at the end and selected.
        AddThroughDialog(d, runner, 0, "abc", "three letters");
        EXPECT_EQ(d.Selection(List::kList), 1);
        // "0a1B" is turned into the bytes 0A 1B before it is compared, so it equals row 0 in spite
        // of the small letter. Nothing is added and the selection moves from row 1 to the existing
        // row.
        AddThroughDialog(d, runner, 3, "0a1B", "again"); // the same processor serial number
        EXPECT_EQ(d.Count(List::kList), 2);
        EXPECT_EQ(d.Selection(List::kList), 0);
        AddThroughDialog(d, runner, 4, "0A1B", "demo"); // the same value of another type
        EXPECT_EQ(d.Count(List::kList), 3);
        EXPECT_EQ(d.Cell(List::kList, 2, 0), "PSN-Demo");
        EXPECT_EQ(d.Cell(List::kList, 1, 1), "abc");
        EXPECT_EQ(d.Selection(List::kList), 2);
        d.Click(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // The refused double changed nothing: row 0 still has "desk" and not "again". The product id
    // carries its terminating zero, and the two hex types hold the same two bytes.
    EXPECT_EQ(Rows(dialog.GetTokenList()),
              (std::vector<Row>{{TOKEN_PROCESSOR_SERIAL, {0x0A, 0x1B}, "desk"},
                                {TOKEN_PRODUCT_ID, WithNul("abc"), "three letters"},
                                {TOKEN_PSN_DEMO, {0x0A, 0x1B}, "demo"}}));
}

TEST_F(TokenDialogs, DeletingSelectsTheRowAtThePlaceOrTheNewLastOne) {
    CCardNumberList three;
    AddThree(three);
    List dialog;
    dialog.SetTokenList(three);
    ScriptedRunner runner;
    runner.ExpectDialog(List::kTemplateId, [&](ScriptedDialog& d) {
        EXPECT_EQ(d.Selection(List::kList), 0);
        // Deleting row 2 of three leaves no row at that place, so the new last one, row 1, is
        // selected. Deleting row 0 of the remaining two moves "card" up into row 0, which is
        // selected. After the last row there is no selection, which reads as -1.
        d.Select(List::kList, 2);
        d.Click(List::kDelete);
        EXPECT_EQ(d.Count(List::kList), 2);
        EXPECT_EQ(dialog.GetSelectedRow(), 1);
        d.Select(List::kList, 0);
        d.Click(List::kDelete);
        EXPECT_EQ(d.Cell(List::kList, 0, 2), "card");
        EXPECT_EQ(dialog.GetSelectedRow(), 0);
        d.Click(List::kDelete);
        EXPECT_EQ(d.Count(List::kList), 0);
        EXPECT_EQ(dialog.GetSelectedRow(), -1);
        // A click on Delete with an empty list must do nothing, neither fail nor show a message.
        d.Click(List::kDelete); // nothing left to delete
        d.Click(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(dialog.GetTokenList().IsEmpty());
}

TEST_F(TokenDialogs, OptionsGoIntoTheWorkingList) {
    CCardNumberList start;
    AddThree(start);
    start.SetMatchMode(CCardNumberList::kFindAnyToken);
    start.SetFlags(CCardNumberList::kShowProductId);
    List dialog;
    dialog.SetTokenList(start);
    ScriptedRunner runner;
    runner.ExpectDialog(List::kTemplateId, [&](ScriptedDialog& d) {
        EXPECT_TRUE(d.IsChecked(List::kFindAny));
        // No event detail was set on the list, so this is what a new list starts with.
        EXPECT_TRUE(d.IsChecked(List::kEventNone));
        EXPECT_TRUE(d.IsChecked(List::kShowProductId));
        EXPECT_TRUE(d.IsEnabled(List::kShowProductId));
        // Asking for every type rules out the product id option: the box is cleared and disabled,
        // and the flag leaves the working list at once, before OK.
        d.Click(List::kFindEvery);
        EXPECT_FALSE(d.IsChecked(List::kShowProductId));
        EXPECT_FALSE(d.IsEnabled(List::kShowProductId));
        EXPECT_EQ(dialog.GetTokenList().GetFlags() & CCardNumberList::kShowProductId, 0u);
        d.Click(List::kEventDescriptionAndSerial);
        d.Click(List::kFindAny);
        // Going back to any token frees the box again. It is then clicked, and the last change of
        // mode must take the flag out once more, which is why the flags end as 0.
        EXPECT_TRUE(d.IsEnabled(List::kShowProductId));
        d.Click(List::kShowProductId);
        d.Click(List::kFindEvery);
        d.Click(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetTokenList().GetMatchMode(), CCardNumberList::kFindEveryType);
    EXPECT_EQ(dialog.GetTokenList().GetEventDetail(), CCardNumberList::kEventDescriptionsAndValues);
    EXPECT_EQ(dialog.GetTokenList().GetFlags(), 0u);
}

TEST_F(TokenDialogs, MatchModeOneOpensWithTheProductIdBoxAsStored) {
    CCardNumberList start;
    AddThree(start);
    start.SetMatchMode(CCardNumberList::kFindEveryType);
    start.SetEventDetail(CCardNumberList::kEventDescriptions);
    start.SetFlags(CCardNumberList::kShowProductId);
    List dialog;
    dialog.SetTokenList(start);
    ScriptedRunner runner;
    runner.ExpectDialog(List::kTemplateId, [&](ScriptedDialog& d) {
        EXPECT_TRUE(d.IsChecked(List::kFindEvery));
        EXPECT_TRUE(d.IsChecked(List::kEventDescription));
        // Opening shows the stored flag as it is, ticked and enabled, though the mode asks for
        // every type. Opening does not apply the rule that a click on the mode applies.
        EXPECT_TRUE(d.IsChecked(List::kShowProductId));
        EXPECT_TRUE(d.IsEnabled(List::kShowProductId));
        // The button was already chosen, but the click still runs its handler, and that is what
        // clears and disables the product id box.
        d.Click(List::kFindEvery);
        EXPECT_FALSE(d.IsChecked(List::kShowProductId));
        EXPECT_FALSE(d.IsEnabled(List::kShowProductId));
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(TokenDialogs, AReadOnlyListShowsTypesAndDescriptionsOnlyAndCanOnlyBeClosed) {
    CCardNumberList three;
    AddThree(three);
    List dialog;
    dialog.SetTokenList(three);
    dialog.SetReadOnly(TRUE);
    ScriptedRunner runner;
    runner.ExpectDialog(List::kTemplateId, [&](ScriptedDialog& d) {
        EXPECT_EQ(d.Cell(List::kList, 0, 0), "Windows Product ID");
        // A read-only list has no value column: the description moves from column 2 to column 1,
        // so the serial numbers are not shown.
        EXPECT_EQ(d.Cell(List::kList, 1, 1), "card");
        EXPECT_EQ(d.Cell(List::kList, 1, 2), "");
        // With OK hidden, Cancel is the way out, and its text becomes "Close".
        for (int id : {List::kAdd, List::kDelete, int(IDOK)})
            EXPECT_FALSE(d.IsVisible(id)) << id;
        for (int id : {List::kFindAny, List::kFindEvery, List::kEventNone, List::kShowProductId})
            EXPECT_FALSE(d.IsEnabled(id)) << id;
        EXPECT_EQ(d.Text(IDCANCEL), "Close");
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);

    // A second dialog without a token list, run by the same runner. The focus has to fall on the
    // Close button because Add is hidden.
    List empty;
    empty.SetReadOnly(TRUE);
    runner.ExpectDialog(List::kTemplateId, [&](ScriptedDialog& d) {
        EXPECT_EQ(d.FocusId(), int(IDCANCEL));
        EXPECT_FALSE(d.IsVisible(List::kAdd));
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(empty.DoModal(), IDCANCEL);
}

TEST_F(TokenDialogs, EachRowShowsThePictureOfItsType) {
    CCardNumberList three;
    AddThree(three);
    List dialog;
    dialog.SetTokenList(three);
    ScriptedRunner runner;
    runner.ExpectDialog(List::kTemplateId, [&](ScriptedDialog& d) {
        // The cells give text only, so the test goes to the Qt tree below the control to get at
        // the pictures.
        const auto* rows = qobject_cast<QTreeWidget*>(d.Dialog().GetDlgItem(List::kList)->GetSafeWidget());
        ASSERT_NE(rows, nullptr);
        const UINT typeIcons[] = {10261, 10259, 10262}; // product id, smart card, eToken
        for (int row = 0; row < 3; ++row) {
            // The expected picture is taken at 32 pixels and scaled smoothly to 16. The comparison
            // is pixel by pixel, so a change in how the list scales its icons has to be made here
            // too. Both sides are brought to one format, so that they can differ in their pixels
            // alone.
            const QImage expected = corvane::ui::FindIcon(typeIcons[row])
                                        .pixmap(32, 32)
                                        .scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                        .toImage()
                                        .convertToFormat(QImage::Format_ARGB32);
            const QImage shown = rows->topLevelItem(row)->icon(0).pixmap(16, 16).toImage().convertToFormat(
                QImage::Format_ARGB32);
            // Two missing pictures would compare as equal, so the expected one must be shown to
            // exist first.
            EXPECT_FALSE(expected.isNull()) << "icon " << typeIcons[row] << " has its picture";
            EXPECT_EQ(shown, expected) << "row " << row;
        }
        d.Click(IDCANCEL);
    });
    dialog.DoModal();
}

// item is the index in the type combo, not the token type; TypeOfItem translates one into the
// other.
struct EntryCase {
    int item;
    const char* serial;
    const char* refusal; // null: accepted
};

TEST_F(TokenDialogs, AddTokenChecksTheSerialByType) {
    // The checks differ by type. The product id takes any text that is not empty. The others want
    // hex digits in pairs: "ABC" has good digits but one too many, "0G" has an even length and
    // fails on the G, and small letters are allowed.
    const EntryCase cases[] = {
        {0, "", "Serial number can not be empty"},
        {0, "any text, 1", nullptr},
        {1, "ABC", "The length of serial number must be even"},
        {2, "0G", "Serial number should be in hex digits only ( 0-9,A-F )"},
        {3, "0a1B", nullptr},
        {4, "", "Serial number can not be empty"},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.serial);
        Add dialog;
        ScriptedRunner runner;
        runner.ExpectDialog(Add::kTemplateId, [&](ScriptedDialog& d) {
            EXPECT_EQ(d.Caption(), "Add  Token");
            d.Select(Add::kTypeCombo, c.item);
            // Only the processor serial number, item 3, can be picked from a file.
            EXPECT_EQ(d.IsEnabled(Add::kFromFile), c.item == 3);
            d.SetText(Add::kSerialEdit, c.serial);
            d.Click(IDOK);
            if (c.refusal) {
                EXPECT_TRUE(d.IsOpen());
                // The message leaves the dialog open, so a refused row has to cancel to end
                // DoModal.
                d.Click(IDCANCEL);
            }
        });
        // The box is queued for refused rows alone, and Done after the run shows that it was
        // really used.
        if (c.refusal)
            runner.ExpectMessageBox(c.refusal);
        EXPECT_EQ(dialog.DoModal(), c.refusal ? IDCANCEL : IDOK);
        EXPECT_TRUE(runner.Done());
        if (!c.refusal)
            EXPECT_EQ(dialog.GetType(), Add::TypeOfItem(c.item));
    }
    // The table is in the order of the combo items, so adding or moving an item must change both.
    const DWORD types[] = {TOKEN_PRODUCT_ID, TOKEN_SMARTCARD, TOKEN_ETOKEN, TOKEN_PROCESSOR_SERIAL,
                           TOKEN_PSN_DEMO};
    for (int item = 0; item < 5; ++item)
        EXPECT_EQ(Add::TypeOfItem(item), types[item]);
}

TEST_F(TokenDialogs, GetLocalReadsThisComputerOrTellsWhyNot) {
    // Writes a fixed machine id, so the product id that the dialog reads can be compared with a
    // known one.
    const corvane::MachineIdentity machine = UseMachineIdFile("0123456789abcdef0123456789abcdef", 1000000000);
    // Replaces the smart card reader by one that fails with a reason. The dialog turns reason
    // 61687 into the message about the missing reader queued below.
    corvane::engine::CurrentTokenSources().readers.smartcard = [](BYTE**, int*, int* reasonId) {
        *reasonId = 61687; // no reader
        return FALSE;
    };
    Add dialog;
    ScriptedRunner runner;
    runner.ExpectDialog(Add::kTemplateId, [&](ScriptedDialog& d) {
        // No type has been selected yet: the combo starts on item 0, the product id.
        d.Click(Add::kGetLocal);
        EXPECT_EQ(d.Text(Add::kSerialEdit), machine.productId);
        EXPECT_EQ(d.FocusId(), Add::kSerialEdit);
        d.Select(Add::kTypeCombo, 1);
        d.Click(Add::kGetLocal);
        // The failed read leaves the edit alone, so it still shows the product id from before the
        // change of type.
        EXPECT_EQ(d.Text(Add::kSerialEdit), machine.productId);
        d.Click(IDCANCEL);
    });
    runner.ExpectMessageBox("The smartcard reader is not present in the system");
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(runner.Done());
}

TEST_F(TokenDialogs, TheTypeComboGivesThePopupOfItsItem) {
    Add dialog;
    ScriptedRunner runner;
    runner.ExpectDialog(Add::kTemplateId, [&](ScriptedDialog& d) {
        for (int item = 0; item < 5; ++item) {
            d.Select(Add::kTypeCombo, item);
            // Emptied in each round, so that the last request must come from this item and not
            // from the one before.
            corvane::ui::ClearHelpRequests();
            d.Help(Add::kTypeCombo);
            ASSERT_FALSE(HelpRequests().empty());
            EXPECT_EQ(HelpRequests().back().command, HELP_CONTEXTPOPUP);
            // The popup follows the selected item and not the control id: items 0 to 4 give topics
            // 18012 to 18016.
            EXPECT_EQ(HelpRequests().back().data, DWORD_PTR(18012 + item));
        }
        d.Click(IDCANCEL);
    });
    dialog.DoModal();
}

TEST_F(TokenDialogs, TheSerialFileIsPickedByItsRowsAndRemembered) {
    const std::filesystem::path file = std::filesystem::path(TempFolder()) / "serials.txt";
    // The part before the first comma is the name and the fields after it are joined, so "2C,3D"
    // becomes 2C3D. "name only" has no serial and gives no row, which leaves two of three lines.
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // dialog reads it.
    std::ofstream(file, std::ios::binary) << "ann,0A1B\nbob,2C,3D\nname only";
    Add dialog;
    ScriptedRunner runner;
    runner.ExpectDialog(Add::kTemplateId, [&](ScriptedDialog& d) {
        d.Select(Add::kTypeCombo, 3);
        // The scripts are nested like the windows: the picking dialog is queued just before the
        // click that opens it, and the file box inside it just before the click on Browse.
        runner.ExpectDialog(CAddProcessorSerialDlg::kTemplateId, [&](ScriptedDialog& pick) {
            EXPECT_FALSE(pick.IsEnabled(IDOK)); // no file yet
            runner.ExpectFile(file.string());
            pick.Click(CAddProcessorSerialDlg::kBrowse);
            EXPECT_EQ(pick.Text(CAddProcessorSerialDlg::kPathText), file.string());
            // The second row is read and selected below, so the count is asserted first.
            ASSERT_EQ(pick.Count(CAddProcessorSerialDlg::kList), 2);
            EXPECT_EQ(pick.Cell(CAddProcessorSerialDlg::kList, 1, 1), "2C3D");
            EXPECT_TRUE(pick.IsEnabled(IDOK));
            pick.Select(CAddProcessorSerialDlg::kList, 1);
            pick.Click(IDOK);
        });
        d.Click(Add::kFromFile);
        // OK in the picking dialog puts the serial of the selected row into the edit. It is
        // accepted there by the same OK as a typed one.
        EXPECT_EQ(d.Text(Add::kSerialEdit), "2C3D");
        d.Click(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(std::string(dialog.GetSerial()), "2C3D");

    // The next time the file comes from the registry; an unreadable one gives an empty list.
    CString remembered;
    ASSERT_TRUE(GetIdFilePath(&remembered));
    EXPECT_EQ(std::string(remembered), file.string());
    // A new dialog, run by itself, must load the remembered file on opening, without a click on
    // Browse, and select its first row.
    CAddProcessorSerialDlg again;
    runner.ExpectDialog(CAddProcessorSerialDlg::kTemplateId, [&](ScriptedDialog& pick) {
        EXPECT_EQ(pick.Count(CAddProcessorSerialDlg::kList), 2);
        EXPECT_EQ(pick.Selection(CAddProcessorSerialDlg::kList), 0);
        // The file is removed after its rows were loaded and then picked again under the same
        // path. The old rows must go and OK must be disabled, so that no serial from the earlier
        // reading can be taken.
        std::filesystem::remove(file);
        runner.ExpectFile(file.string());
        pick.Click(CAddProcessorSerialDlg::kBrowse);
        EXPECT_EQ(pick.Count(CAddProcessorSerialDlg::kList), 0);
        EXPECT_FALSE(pick.IsEnabled(IDOK));
        pick.Click(IDCANCEL);
    });
    EXPECT_EQ(again.DoModal(), IDCANCEL);
}

} // namespace
