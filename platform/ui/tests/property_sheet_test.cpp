// A two-page sheet: a page that refuses to be left keeps the sheet on it; a refused apply shows its page.
#include "corvane/testing/scripted_runner.h"
#include "corvane/ui/data_exchange.h"
#include "corvane/ui/message_box.h"
#include "corvane/ui/property_sheet.h"

#include <gtest/gtest.h>

using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;

namespace {

constexpr int IDC_WIDTH = 994;
constexpr int IDC_NOTE = 995;
constexpr UINT IDS_SHEET = 61500; // "Inkmark Properties" in the test program's string table

class SizePage : public CPropertyPage {
public:
    SizePage()
        : CPropertyPage(DialogTemplate{
              200, "Size", 200, 100, {{IDC_WIDTH, ControlKind::Edit, "", 7, 7, 60, 14, WS_TABSTOP}}}) {}
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Text(dx, IDC_WIDTH, width);
        // Both ends are accepted: 50 and 9000 pass, while 20 brings up the range message and fails
        // the exchange, which keeps the sheet on this page.
        DDV_MinMaxInt(dx, width, 50, 9000);
    }
    int width = 350;
};

class NotePage : public CPropertyPage {
public:
    NotePage()
        : CPropertyPage(DialogTemplate{
              201, "Note", 220, 120, {{IDC_NOTE, ControlKind::Edit, "", 7, 7, 100, 14, WS_TABSTOP}}}) {
        MapControl(IDC_NOTE, EN_CHANGE, &NotePage::OnNoteChange);
    }
    void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, IDC_NOTE, note); }
    BOOL OnSetActive() override {
        // Counted on entry, so a page change vetoed by the other page leaves this at 0.
        ++activations;
        return CPropertyPage::OnSetActive();
    }
    BOOL OnApply() override {
        // Tests the member, not the edit's text, so it relies on DoDataExchange having copied the
        // control first.
        if (note.empty()) {
            AfxMessageBox("A note is needed.");
            return FALSE;
        }
        return CPropertyPage::OnApply();
    }
    // Runs on each EN_CHANGE of the note edit; marking the page modified is what enables Apply.
    void OnNoteChange() { SetModified(); }
    std::string note;
    int activations = 0;
};

class Sheet : public ::testing::Test {
protected:
    void SetUp() override {
        // The order of adding sets the page indexes the tests use: size is 0, note is 1.
        sheet.AddPage(&size);
        sheet.AddPage(&note);
    }

    // The sheet holds pointers to the pages, so they are declared before it and destroyed after
    // it.
    SizePage size;
    NotePage note;
    CPropertySheet sheet{IDS_SHEET};
};

TEST_F(Sheet, PageWithRefusedValueVetoesThePageChange) {
    ScriptedRunner runner;
    runner.ExpectDialog(IDS_SHEET, [&](ScriptedDialog& d) {
        EXPECT_EQ(d.Caption(), "Inkmark Properties");
        EXPECT_EQ(d.Text(IDC_WIDTH), "350");
        d.SetText(IDC_WIDTH, "20");
        // The 20 typed above is refused here, which raises the one expected message box; index,
        // tab and focus must all stay with the width edit.
        d.SelectPage(1);
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        EXPECT_EQ(sheet.GetTabControl()->GetCurSel(), 0);
        EXPECT_EQ(d.FocusId(), IDC_WIDTH);
        EXPECT_EQ(note.activations, 0);
        d.SetText(IDC_WIDTH, "70");
        d.SelectPage(1);
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        EXPECT_EQ(note.activations, 1);
        d.SetText(IDC_NOTE, "kept");
        d.Click(IDOK);
    });
    // Queued before DoModal, because the script and the message box it provokes both run inside
    // that call.
    runner.ExpectMessageBox("Please enter an integer between 50 and 9000.");
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(size.width, 70);
    EXPECT_EQ(note.note, "kept");
}

TEST_F(Sheet, RefusedApplyShowsItsPageAndKeepsTheSheetOpen) {
    ScriptedRunner runner;
    runner.ExpectDialog(IDS_SHEET, [&](ScriptedDialog& d) {
        d.SelectPage(1);
        EXPECT_FALSE(d.IsEnabled(ID_APPLY_NOW));
        d.SetText(IDC_NOTE, "x");
        EXPECT_TRUE(d.IsEnabled(ID_APPLY_NOW)); // a modified page enables Apply
        d.SetText(IDC_NOTE, "");
        d.SelectPage(0);
        // OK is pressed with page 0 in front, so index 1 afterwards shows that the sheet itself
        // switched to the page whose OnApply refused.
        d.Click(IDOK);
        EXPECT_TRUE(d.IsOpen());
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        // The refused OK left the sheet open, so the script has to cancel it for DoModal to
        // return.
        d.Click(IDCANCEL);
    });
    runner.ExpectMessageBox("A note is needed.");
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

// A sheet that adds its own controls to the button row after growing its window.
class MailSheet : public CPropertySheet {
public:
    MailSheet() : CPropertySheet("Certificate") { MapControl(IDC_SEND, BN_CLICKED, &MailSheet::OnSend); }
    BOOL OnInitDialog() override {
        // The base call comes first because the OK button measured below must already exist.
        CPropertySheet::OnInitDialog();
        RECT ok, window;
        GetDlgItem(IDOK)->GetWindowRect(&ok);
        GetWindowRect(&window);
        // One more button row: the height of OK plus 2, so a 22-pixel button adds 24.
        const int grow = (ok.bottom - ok.top) + 2;
        SetWindowPos(nullptr, 0, 0, window.right - window.left, window.bottom - window.top + grow,
                     SWP_NOMOVE | SWP_NOZORDER);
        RECT client;
        // Read after the resize, so that the bottom edge includes the added strip. With a client
        // bottom of 300 the button spans 270 to 292.
        GetClientRect(&client);
        send.Create("Send by E-&Mail", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                    RECT{7, client.bottom - 30, 120, client.bottom - 8}, this, IDC_SEND);
        return TRUE;
    }
    void OnSend() { ++sent; }
    static constexpr int IDC_SEND = 10510;
    CButton send;
    int sent = 0;
};

TEST(SheetButtonRow, ExtraControlsSendTheirCommandsToTheSheet) {
    ScriptedRunner runner;
    SizePage size;
    MailSheet sheet;
    sheet.AddPage(&size);
    runner.ExpectDialog("Certificate", [](ScriptedDialog& d) {
        EXPECT_TRUE(d.IsVisible(MailSheet::IDC_SEND));
        // The button is a child of the sheet, not of a page, so its click goes through the sheet's
        // own map to OnSend and leaves the sheet open for OK.
        d.Click(MailSheet::IDC_SEND);
        d.Click(IDOK);
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(sheet.sent, 1);
}

} // namespace
