// Keys as the window system hands them to the top-level windows: an open drop-down list or menu keeps its
// own keys, the window a modal window covered gets them back once it closes, and a sheet's and a dialog's
// own keys (turning pages, Tab out of a multi-line edit, a group box's letter).
#include "corvane/testing/display_keys.h"
#include "corvane/testing/scripted_runner.h"
#include "corvane/ui/app.h"
#include "corvane/ui/controls.h"
#include "corvane/ui/frame.h"
#include "corvane/ui/menu.h"
#include "corvane/ui/message_box.h"
#include "corvane/ui/property_sheet.h"
#include "modal_actor.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <vector>

using corvane::testing::AwaitKeys;
using corvane::testing::KeyWindow;
using corvane::testing::PressKey;
using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;
using corvane::testing::TypeKeys;

namespace {

// Sends key presses to real top-level windows and checks which window or control ends up with
// them. The KeyRouting fixture puts a KeyView inside a KeyFrame, shows and activates the frame and
// gives the view the focus, so a key that returns to the main window appears in view.keys, and one
// the frame intercepts in frame.taken. Dialog steps are queued on a ScriptedRunner or with
// whenModalShows before DoModal, because that call blocks until the dialog ends. Inside a step
// AwaitKeys comes before typing, since activation comes from the window system and may lag.
constexpr UINT IDR_KEYS = 300;
enum : int { IDC_NAME = 1300, IDC_ALIGN, IDC_NOTES, IDC_CAPTION_GROUP, IDC_CAPTION, IDC_PAGE_EDIT };

// The native window exists once the widget has been shown; before that windowHandle can give null,
// so callers ask after ShowWindow or from inside a running dialog.
QWindow* windowOf(CWnd& window) {
    return window.GetSafeWidget()->windowHandle();
}

// A window that counts the keys it gets while it has the focus, as an editing view does.
class KeyView : public CWnd {
public:
    void OnKeyDown(UINT key, UINT, UINT) override { keys.push_back(key); }
    std::vector<UINT> keys;
};

// A main window that can take every key in its pre-translation, as a frame does for the view that asked it
// for the keys.
class KeyFrame : public CFrameWnd {
public:
    // With takeKeys set, a TRUE return ends the key's way here, before the focused control would
    // see it. The test with the open list relies on this: a key of the list that wrongly went
    // through the frame would land in taken.
    BOOL PreTranslateMessage(MSG* msg) override {
        if (takeKeys && msg->message == WM_KEYDOWN) {
            taken.push_back(UINT(msg->wParam));
            return TRUE;
        }
        return CFrameWnd::PreTranslateMessage(msg);
    }
    bool takeKeys = false;
    std::vector<UINT> taken;
};

// The edit comes first in the tab order, and both buttons end the dialog, so a script can type
// into it and close it either way.
DialogTemplate nameDialog(UINT id) {
    return DialogTemplate{id,
                          "Name",
                          160,
                          60,
                          {{IDC_NAME, ControlKind::Edit, "", 7, 7, 100, 14, WS_TABSTOP | ES_AUTOHSCROLL},
                           {IDOK, ControlKind::DefPushButton, "OK", 50, 40, 50, 14, WS_TABSTOP},
                           {IDCANCEL, ControlKind::PushButton, "Cancel", 105, 40, 50, 14, WS_TABSTOP}}};
}

class KeyRouting : public ::testing::Test {
protected:
    void SetUp() override {
        corvane::ui::RegisterMenu(IDR_KEYS, {{{"&Edit", 0, {{"&Undo", 901}, {"&Redo", 902}}}}});
        ASSERT_TRUE(frame.LoadFrame(IDR_KEYS));
        app.m_pMainWnd = &frame;
        ASSERT_TRUE(view.Create(nullptr, "view", WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 200}, &frame, 1));
        // As the central widget the view fills the room between the frame's bars and belongs to
        // its widget tree; the rectangle given at creation no longer counts.
        static_cast<QMainWindow*>(frame.GetSafeWidget())->setCentralWidget(view.GetSafeWidget());
        frame.ShowWindow(SW_SHOW);
        frame.GetSafeWidget()->activateWindow();
        // Focus set before the window is active might not receive keys, so the wait comes ahead of
        // SetFocus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(windowOf(frame)));
        view.SetFocus();
    }
    void TearDown() override {
        app.m_pMainWnd = nullptr;
        // The view goes before the frame, whose widget holds it as a child.
        view.DestroyWindow();
        frame.DestroyWindow();
    }

    CWinApp app{"Keys"};
    KeyFrame frame;
    KeyView view;
};

TEST_F(KeyRouting, AnOpenDropDownListInADialogTakesItsArrowsAndReturn) {
    frame.takeKeys = true;
    ScriptedRunner runner;
    CDialog dialog(
        DialogTemplate{210,
                       "Alignment",
                       160,
                       60,
                       {{-1, ControlKind::Static, "&Horizontal", 7, 9, 40, 8},
                        {IDC_ALIGN, ControlKind::ComboBox, "", 50, 7, 60, 50, CBS_DROPDOWNLIST | WS_TABSTOP},
                        {IDOK, ControlKind::DefPushButton, "OK", 105, 40, 50, 14, WS_TABSTOP}}});
    int chosen = -1;
    runner.ExpectDialog(210, [&](ScriptedDialog& d) {
        auto* list = static_cast<CComboBox*>(dialog.GetDlgItem(IDC_ALIGN));
        // The entries are added once the dialog runs, since GetDlgItem finds the combo box after
        // its window exists.
        for (const char* text : {"Left", "Center", "Right"})
            list->AddString(text);
        list->SetCurSel(0);
        EXPECT_TRUE(AwaitKeys(windowOf(dialog)));
        d.Focus(IDC_ALIGN);
        EXPECT_TRUE(PressKey(Qt::Key_Down, Qt::AltModifier));
        QWidget* open = QApplication::activePopupWidget();
        EXPECT_NE(open, nullptr) << "Alt+Down opens the list";
        // From entry 0 two Downs reach entry 2, and Return takes it. Had Return gone to the dialog
        // instead, it would have meant the default button OK and left the choice unmade.
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return})
            PressKey(key);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "Return closes the list";
        chosen = list->GetCurSel();
        // The list used up the Return, so the dialog is still open and has to be ended here for
        // DoModal to return.
        dialog.EndDialog(IDOK);
    });
    dialog.DoModal();
    EXPECT_EQ(chosen, 2) << "Down, Down and Return chose the third entry";
    EXPECT_TRUE(frame.taken.empty()) << "the frame took " << frame.taken.size() << " keys of the open list";
}

TEST_F(KeyRouting, EscapeInAMenuGivesTheKeysBackToTheWindow) {
    auto* bar = frame.GetSafeWidget()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    // The click goes to the top-level window, so the centre of the first menu's title is mapped
    // from the menu bar to frame coordinates.
    const QPoint title =
        bar->mapTo(frame.GetSafeWidget(), bar->actionGeometry(bar->actions().front()).center());
    QTest::mouseClick(windowOf(frame), Qt::LeftButton, {}, title);
    ASSERT_NE(QApplication::activePopupWidget(), nullptr) << "the click opened the menu";
    PressKey(Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(PressKey(Qt::Key_A));
    EXPECT_EQ(view.keys, std::vector<UINT>{'A'});
}

TEST_F(KeyRouting, AClosedModalDialogGivesTheKeysBackToTheWindowItCovered) {
    ScriptedRunner runner;
    runner.ExpectDialog(211, [](ScriptedDialog& d) { d.Click(IDCANCEL); });
    CDialog covering(nameDialog(211));
    covering.DoModal();
    EXPECT_TRUE(AwaitKeys(windowOf(frame))) << "the main window has the keys again";
    EXPECT_TRUE(PressKey(Qt::Key_A));
    EXPECT_EQ(view.keys, std::vector<UINT>{'A'}) << "the main window under a closed dialog";

    // A dialog over a dialog, as a list opened from a sheet's page: the lower one types on.
    CDialog lower(nameDialog(212));
    std::string typed;
    runner.ExpectDialog(212, [&](ScriptedDialog& d) {
        d.Focus(IDC_NAME);
        // Queued from within the lower dialog's script, so it is in place when upper.DoModal asks
        // for it below.
        runner.ExpectDialog(213, [](ScriptedDialog& upper) { upper.Click(IDOK); });
        CDialog upper(nameDialog(213), &lower);
        upper.DoModal();
        EXPECT_TRUE(AwaitKeys(windowOf(lower))) << "the lower dialog has the keys again";
        EXPECT_TRUE(TypeKeys("ab"));
        // Read before the click closes the dialog and its controls go.
        typed = d.Text(IDC_NAME);
        d.Click(IDCANCEL);
    });
    lower.DoModal();
    EXPECT_EQ(typed, "ab") << "the dialog under a closed dialog";
}

TEST_F(KeyRouting, AMessageBoxOverADialogGivesTheKeysBackToTheDialog) {
    // The program's own runner: the box is a real one, closed with Return as a user does.
    CDialog dialog(nameDialog(214));
    std::string typed;
    // The outer callback runs while the dialog is modal and registers another one for the box,
    // which must happen before AfxMessageBox blocks.
    whenModalShows([&](QWidget* shown) {
        EXPECT_TRUE(AwaitKeys(shown->windowHandle()));
        dialog.GetDlgItem(IDC_NAME)->SetFocus();
        whenModalShows([](QWidget* box) {
            // Without the keys the Return would miss the box and AfxMessageBox would not come
            // back, so the box is closed by hand and the failure noted.
            if (!AwaitKeys(box->windowHandle())) {
                ADD_FAILURE() << "the box never took the keys";
                box->close();
                return;
            }
            PressKey(Qt::Key_Return);
        });
        AfxMessageBox("The password is invalid !", MB_OK | MB_ICONSTOP);
        EXPECT_TRUE(AwaitKeys(windowOf(dialog))) << "the dialog has the keys again";
        EXPECT_TRUE(TypeKeys("ab"));
        dialog.GetDlgItemText(IDC_NAME, typed);
        dialog.EndDialog(IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_EQ(typed, "ab");
}

class EditPage : public CPropertyPage {
public:
    explicit EditPage(UINT id, const char* caption)
        : CPropertyPage(DialogTemplate{
              id, caption, 160, 60, {{IDC_PAGE_EDIT, ControlKind::Edit, "", 7, 7, 100, 14, WS_TABSTOP}}}) {}
};

TEST(SheetKeys, CtrlTabAndCtrlPageKeysTurnThePages) {
    EditPage first(220, "First"), second(221, "Second"), third(222, "Third");
    CPropertySheet sheet("Pages");
    for (EditPage* page : {&first, &second, &third})
        sheet.AddPage(page);
    ScriptedRunner runner;
    std::vector<int> shown;
    runner.ExpectDialog("Pages", [&](ScriptedDialog&) {
        EXPECT_TRUE(AwaitKeys(windowOf(sheet)));
        struct Key {
            Qt::Key key;
            Qt::KeyboardModifiers held;
        };
        // Shift+Tab arrives as the back-tab key.
        for (const Key& key :
             {Key{Qt::Key_Tab, Qt::ControlModifier}, Key{Qt::Key_Tab, Qt::ControlModifier},
              Key{Qt::Key_Tab, Qt::ControlModifier},
              Key{Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier},
              Key{Qt::Key_PageUp, Qt::ControlModifier}, Key{Qt::Key_PageDown, Qt::ControlModifier}}) {
            // Starting at page 0, three Ctrl+Tabs give 1, 2 and, wrapping round, 0. Ctrl+Shift+Tab
            // wraps back to 2, Ctrl+PageUp goes to 1 and Ctrl+PageDown to 2.
            EXPECT_TRUE(PressKey(key.key, key.held));
            shown.push_back(sheet.GetActiveIndex());
        }
        // Turning the page must also move the focus off the hidden page, or typed keys would reach
        // a control nobody sees.
        EXPECT_TRUE(sheet.GetActivePage()->GetSafeWidget()->isAncestorOf(QApplication::focusWidget()))
            << "the keys stay on the page shown";
        sheet.EndDialog(IDCANCEL);
    });
    sheet.DoModal();
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 0, 2, 1, 2}));
}

TEST(DialogKeys, TabLeavesAMultiLineEditAndAGroupBoxsLetterGoesToItsFirstControl) {
    ScriptedRunner runner;
    CDialog dialog(DialogTemplate{
        223,
        "Notes",
        200,
        110,
        {{-1, ControlKind::Static, "&Notes", 7, 7, 60, 8},
         {IDC_NOTES, ControlKind::Edit, "", 7, 17, 186, 22, WS_TABSTOP | ES_MULTILINE | WS_VSCROLL},
         {IDC_CAPTION_GROUP, ControlKind::GroupBox, "Caption &text", 7, 45, 186, 30},
         {IDC_CAPTION, ControlKind::Edit, "", 12, 56, 120, 14, WS_TABSTOP | ES_AUTOHSCROLL},
         {IDOK, ControlKind::DefPushButton, "OK", 90, 90, 50, 14, WS_TABSTOP},
         {IDCANCEL, ControlKind::PushButton, "Cancel", 143, 90, 50, 14, WS_TABSTOP}}});
    runner.ExpectDialog(223, [&](ScriptedDialog& d) {
        EXPECT_TRUE(AwaitKeys(windowOf(dialog)));
        d.Focus(IDC_NOTES);
        TypeKeys("ab");
        // OK is the default button, yet Return has to stay in the multi-line edit, which reports
        // its line break as \r\n.
        PressKey(Qt::Key_Return);
        TypeKeys("c");
        PressKey(Qt::Key_Tab);
        EXPECT_EQ(d.Text(IDC_NOTES), "ab\r\nc") << "Return is a line of the notes; Tab is no part of them";
        EXPECT_EQ(d.FocusId(), IDC_CAPTION) << "Tab moved on to the next control";
        // Focus starts away from the caption edit, so that landing there proves Alt+T moved it.
        d.Focus(IDOK);
        PressKey(Qt::Key_T, Qt::AltModifier);
        EXPECT_EQ(d.FocusId(), IDC_CAPTION) << "Alt+T went to the group's first control";
        d.Click(IDCANCEL);
    });
    dialog.DoModal();
}

} // namespace
