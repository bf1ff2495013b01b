// The definitions sheet and its pages as a user meets them: modes and the lock, the log-in, Save with its
// chooser and its refusals, a mailed inkmark's private folder, tab tips and help, the Primary page's
// answers and history, the Options page's enabling, tokens and resigning, and the Caption page's lines.
#include "corvane/engine/keys_part.h"
#include "corvane/engine/settings.h"
#include "corvane/engine/sign_events.h"
#include "corvane/engine/token_readers.h"
#include "corvane/engine_ui/definitions.h"
#include "corvane/engine_ui/engine_ui_dialogs.h"
#include "corvane/engine_ui/verify_password_dlg.h"
#include "corvane/testing/display_keys.h"
#include "corvane/ui/common_dialogs.h"
#include "corvane/ui/control_colors.h"
#include "corvane/ui/help.h"
#include "corvane/ui/stock_icons.h"
#include "signing_fixture.h"
#include "token_dialogs.h"
#include "token_fixtures.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QWidget>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace corvane::engine::testing {
namespace {

using corvane::testing::AwaitKeys;
using corvane::testing::PressKey;
using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;
using corvane::testing::TypeKeys;
namespace fs = std::filesystem;

constexpr UINT kCaption = 61522;
constexpr int kMail = 10510, kLogIn = 10520, kHintBox = 10513;
constexpr int kDisplayName = 10030, kOwnerName = 10036;
constexpr const char* kWrongFile = "Wrong Inkmark file.";
using User = CUserPage;
using Options = CDefSignerPage;
using Caption = CWaterPage;

// The popups the help hook was asked for since it was last cleared.
std::vector<DWORD_PTR> Popups() {
    // Other help commands share the log; they are left out, and the order of asking is kept. A
    // test clears the log just before the step it measures, or earlier popups would count too.
    std::vector<DWORD_PTR> popups;
    for (const auto& request : corvane::ui::HelpRequests())
        if (request.command == HELP_CONTEXTPOPUP)
            popups.push_back(request.data);
    return popups;
}

// Runs the sheet with the engine-ui dialogs in place of those set before. A test either builds a
// CDefinitions by hand and uses Run, to fix mode and lock exactly, or uses Edit and lets the
// engine build the sheet, when it needs a file, a log-in or a signature.
class DefinitionsPages : public SigningTest {
protected:
    void SetUp() override {
        SigningTest::SetUp();
        previous_ = SetEngineDialogs(&shown_);
    }
    // The engine was given the address of shown_, so the former dialogs go back before this
    // fixture, and shown_ with it, is destroyed.
    void TearDown() override {
        SetEngineDialogs(previous_);
        SigningTest::TearDown();
    }

    // A sheet of `mode` for `owner`, unlocked when asked, run with `script` on the runner.
    static INT_PTR Run(CDefinitions& sheet, ScriptedRunner& runner,
                       std::function<void(ScriptedDialog&, CDefinitions&)> script) {
        runner.ExpectDialog(kCaption, [&](ScriptedDialog& dialog) { script(dialog, sheet); });
        return sheet.DoModal();
    }
    static void SetUpNew(CDefinitions& sheet, CCryptData& owner) {
        // The sheet and its pages take the mode separately, so a test that picks another mode must
        // give it to all of them. The owner comes with the sheet's mode, and the unlocking is left
        // to the end, when the pages know theirs.
        sheet.SetMode(kDefinitionsNew, &owner);
        sheet.UserPage().SetModeAndTime(kDefinitionsNew, CTime::GetCurrentTime());
        sheet.CertPage().SetCertificateContext(nullptr, nullptr, 0, CTime::GetCurrentTime());
        sheet.SignerPage().SetMode(kDefinitionsNew);
        sheet.WaterPage().SetMode(kDefinitionsNew);
        sheet.UnlockPages();
    }
    // A signer name typed on the Primary page, which also names the new certificate.
    static void TypeSignerName(ScriptedDialog& dialog, const std::string& name) {
        // Setting the text leaves the entry unfinished; moving the focus to the description ends
        // it, as a user's Tab would.
        dialog.SetText(User::kSignerNameEdit, name);
        dialog.Focus(User::kDescriptionEdit);
    }
    // The owner's sheet of the signing world's inkmark, as the editor runs it.
    static int Edit(CCryptData& ink, int mode, std::u16string_view signedText, ScriptedRunner& runner,
                    std::function<void(ScriptedDialog&, CDefinitions&)> script) {
        // Here the engine makes the sheet inside EditProperties, so the script gets it from the
        // dialog on screen. The cast to a reference throws if another kind of dialog came up.
        runner.ExpectDialog(kCaption, [&](ScriptedDialog& dialog) {
            script(dialog, dynamic_cast<CDefinitions&>(dialog.Dialog()));
        });
        const int result = ink.EditProperties(mode, signedText, nullptr, nullptr);
        // An expected dialog, file or message that did not come is a failure too, so scripts can
        // queue their expectations without checking for each one.
        EXPECT_TRUE(runner.Done());
        return result;
    }
    static void LogInWith(ScriptedRunner& runner, const char* password) {
        // This only queues the answer, so it is called before the click on Log-in. The password is
        // kept as a pointer and must live until the log-in dialog has been played.
        runner.ExpectDialog(CVerifyPasswordDlg::kTemplateId, [password](ScriptedDialog& login) {
            login.SetText(CVerifyPasswordDlg::kPasswordEdit, password);
            login.Click(IDOK);
        });
    }

private:
    CEngineUiDialogs shown_;
    CEngineDialogs* previous_ = nullptr;
};

TEST_F(DefinitionsPages, AViewOnlySheetHasNoExtraButtonAndClosesUnsaved) {
    CCryptData ink;
    CDefinitions sheet(kCaption, nullptr, 0);
    sheet.SetMode(3, &ink);
    sheet.UserPage().SetModeAndTime(3, CTime::GetCurrentTime());
    sheet.WaterPage().SetMode(3);
    sheet.SignerPage().SetMode(3);
    ScriptedRunner runner;
    EXPECT_EQ(Run(sheet, runner,
                  [](ScriptedDialog& d, CDefinitions&) {
                      // In this mode the two extra buttons do not exist at all, whereas the pages
                      // keep their controls and make them read-only or disabled.
                      EXPECT_EQ(d.Dialog().GetDlgItem(kMail), nullptr);
                      EXPECT_EQ(d.Dialog().GetDlgItem(kLogIn), nullptr);
                      EXPECT_EQ(d.Text(IDOK), "OK");
                      EXPECT_TRUE(d.IsReadOnly(User::kSignerNameEdit));
                      EXPECT_TRUE(d.IsReadOnly(User::kNotesEdit));
                      d.SelectPage(2);
                      EXPECT_FALSE(d.IsEnabled(Options::kChangePasswordButton));
                      EXPECT_TRUE(d.IsReadOnly(Options::kVerifiedEdit));
                      d.SelectPage(3);
                      EXPECT_FALSE(d.IsEnabled(Caption::kUseBox));
                      EXPECT_TRUE(d.IsReadOnly(Caption::kTextEdit));
                      d.Click(IDOK);
                  }),
              IDOK);
    // OK ends the sheet with IDOK even when nothing was saved, so a caller has to ask IsSaved and
    // not go by the result.
    EXPECT_FALSE(sheet.IsSaved());
    EXPECT_FALSE(sheet.IsUnlocked());
}

// Keys as in every dialog: Tab leaves the description without writing a tab into it, Ctrl+Tab and
// Ctrl+Page Down turn the pages, and a group's letter goes to its first control; the description and the
// notes show two whole lines each.
TEST_F(DefinitionsPages, TheKeysMoveAboutTheSheetAsInEveryDialog) {
    CCryptData ink;
    CDefinitions sheet(kCaption, nullptr, 0);
    SetUpNew(sheet, ink);
    ScriptedRunner runner;
    CString description;
    Run(sheet, runner, [&](ScriptedDialog& d, CDefinitions& s) {
        // PressKey and TypeKeys name no target: the keys go to whatever has the focus, so the
        // window has to be ready for keys first.
        EXPECT_TRUE(AwaitKeys(s.GetSafeWidget()->windowHandle()));
        for (int edit : {User::kDescriptionEdit, User::kNotesEdit}) {
            QPlainTextEdit* box = nullptr;
            // The edits are found by the id in their corvane.id property, because the test needs
            // the Qt widget itself to measure its lines.
            for (QPlainTextEdit* found : s.GetSafeWidget()->findChildren<QPlainTextEdit*>())
                if (found->property("corvane.id").toInt() == edit)
                    box = found;
            ASSERT_NE(box, nullptr);
            // No line shows cut off: the line after the last one shown starts at the box's bottom.
            const int top = int(box->document()->documentMargin());
            // The whole lines that fit below the top margin. With a margin of 4 and a spacing of
            // 17, a box 38 high gives 34 / 17 = 2 lines, and 4 + 34 = 38 passes. At 45 high the
            // division still gives 2, but 38 is not 45: seven pixels of a third line would show.
            const int lines = (box->viewport()->height() - top) / box->fontMetrics().lineSpacing();
            EXPECT_GE(lines, 2) << edit;
            EXPECT_EQ(top + lines * box->fontMetrics().lineSpacing(), box->viewport()->height())
                << edit << " shows a line cut off";
        }
        // By default a QPlainTextEdit takes Tab as a character. The text read at the end must be
        // Walk alone, which shows that the key went to the dialog instead.
        d.Focus(User::kDescriptionEdit);
        TypeKeys("Walk");
        PressKey(Qt::Key_Tab);
        EXPECT_NE(d.FocusId(), User::kDescriptionEdit) << "Tab moved on";
        for (int page : {1, 2, 3}) {
            PressKey(page == 1 ? Qt::Key_Tab : Qt::Key_PageDown, Qt::ControlModifier);
            EXPECT_EQ(s.GetActiveIndex(), page);
        }
        PressKey(Qt::Key_T, Qt::AltModifier);
        EXPECT_EQ(d.FocusId(), Caption::kTextEdit) << "Alt+T: the Caption text group's edit";
        // Read while the sheet is still open; the null arguments stand for the texts that are not
        // wanted.
        s.GetSignerTexts(nullptr, &description, nullptr);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(description, "Walk") << "no tab in the description";
}

TEST_F(DefinitionsPages, SaveAsksForTheFileOnceAndACancelKeepsTheSheet) {
    CCryptData ink;
    CDefinitions sheet(kCaption, nullptr, 0);
    SetUpNew(sheet, ink);
    // A password is set beforehand so that Save gets as far as the file; without one it stops at
    // the password, as the next test shows.
    sheet.SignerPage().SetPassword(kPassword);
    const std::string dmk = (path.parent_path() / "new.dmk").string();
    int asked = 0;
    ScriptedRunner runner;
    EXPECT_EQ(Run(sheet, runner,
                  [&](ScriptedDialog& d, CDefinitions&) {
                      EXPECT_EQ(d.Text(IDOK), "Save");
                      EXPECT_TRUE(d.IsChecked(kHintBox)) << "no stored setting: hints are on";
                      EXPECT_EQ(d.Text(kMail), "Send by E-Mail");
                      const QWidget* mail = d.Dialog().GetDlgItem(kMail)->GetSafeWidget();
                      EXPECT_GT(mail->width(), mail->fontMetrics().horizontalAdvance("Send by E-Mail"))
                          << "the button holds its text";
                      EXPECT_GE(mail->width(), d.Dialog().GetDlgItem(IDOK)->GetSafeWidget()->width());
                      EXPECT_EQ(GetIconId(&d.Dialog()), 14700u);
                      const auto* ok =
                          qobject_cast<QPushButton*>(d.Dialog().GetDlgItem(IDOK)->GetSafeWidget());
                      EXPECT_FALSE(ok->isDefault()) << "OK has lost the default button's look";
                      const auto* tabs = d.Dialog().GetSafeWidget()->findChild<QTabBar*>();
                      const UINT pageIcons[] = {10249, 10240, 10245, 10242, 10241};
                      for (int index = 0; index < 5; ++index) {
                          EXPECT_EQ(sheet.GetPage(index)->GetTabIcon(), pageIcons[index]);
                          EXPECT_FALSE(tabs->tabIcon(index).isNull()) << "tab " << index;
                      }
                      TypeSignerName(d, "Dana Signer");
                      // An empty path answers the chooser as a cancel. The sheet stays open and
                      // unsaved, and the second click on Save asks anew.
                      runner.ExpectFile("");
                      d.Click(IDOK);
                      EXPECT_TRUE(d.IsOpen());
                      EXPECT_FALSE(sheet.IsSaved());
                      // Queued only after the cancel, because the answers are used in order. This
                      // handler alone counts, so asked ends at 1 although the user met two
                      // choosers in all.
                      runner.ExpectFile([&](corvane::ui::FileRequest& request) {
                          ++asked;
                          EXPECT_FALSE(request.open);
                          EXPECT_EQ(request.title, "Save Inkmark file");
                          EXPECT_EQ(request.defaultExt, "dmk");
                          request.chosenPath = dmk;
                          return true;
                      });
                      d.Click(IDOK);
                  }),
              IDOK);
    EXPECT_EQ(asked, 1) << "five pages apply, one chooser";
    // hints starts at 0, so the 1 must have been read: the sheet stored its ticked box although
    // there was no setting before.
    BYTE hints = 0;
    ASSERT_TRUE(GetShowHint(&hints));
    EXPECT_EQ(hints, 1);
    EXPECT_TRUE(sheet.IsSaved());
    EXPECT_EQ(sheet.GetInkmarkPath().str(), dmk);
    CCertInfo info;
    CString id;
    sheet.GetCertificateInfo(&info, &id);
    EXPECT_EQ(info.displayName.str(), "Dana Signer");
    EXPECT_EQ(info.ownerName.str(), "Dana Signer");
}

TEST_F(DefinitionsPages, WithoutAPasswordSaveOpensTheChangePasswordDialogOnTheOptionsPage) {
    CCryptData ink;
    CDefinitions sheet(kCaption, nullptr, 0);
    SetUpNew(sheet, ink);
    ScriptedRunner runner;
    Run(sheet, runner, [&](ScriptedDialog& d, CDefinitions&) {
        TypeSignerName(d, "Dana Signer");
        // No file answer is queued, since the password comes before the file. Cancelling this
        // dialog leaves the user on page 2, at the button that opens it again.
        runner.ExpectDialog(14100, [](ScriptedDialog& change) { change.Click(IDCANCEL); });
        d.Click(IDOK);
        EXPECT_TRUE(d.IsOpen());
        EXPECT_EQ(sheet.GetActiveIndex(), 2);
        EXPECT_EQ(d.FocusId(), Options::kChangePasswordButton);
        d.Click(IDCANCEL);
    });
    EXPECT_FALSE(sheet.IsSaved());
}

TEST_F(DefinitionsPages, AMailedInkmarkGoesIntoANewPrivateFolderWhateverItsSignerIsCalled) {
    // The second name holds path separators. The file must still lie exactly one folder below
    // TMPDIR: taken raw, the name would give TMPDIR/folder/../../x.dmk, whose parent's parent is
    // TMPDIR/folder/.. and fails the comparison, as fs::path does not resolve the dots by itself.
    for (const char* name : {"Dana Signer", "../../x"}) {
        SCOPED_TRACE(name);
        CCryptData ink;
        CDefinitions sheet(kCaption, nullptr, 0);
        SetUpNew(sheet, ink);
        sheet.SignerPage().SetPassword(kPassword);
        ScriptedRunner runner;
        EXPECT_EQ(Run(sheet, runner,
                      [&](ScriptedDialog& d, CDefinitions&) {
                          TypeSignerName(d, name);
                          d.Click(kMail);
                      }),
                  IDOK);
        EXPECT_TRUE(sheet.IsSaved());
        // The Send button closes the sheet as a save, with IDOK, and leaves the wish to mail on
        // the inkmark for the caller to act on.
        EXPECT_TRUE(ink.GetMailRequest());
        const fs::path file(sheet.GetInkmarkPath().str());
        EXPECT_EQ(file.parent_path().parent_path(), fs::path(std::getenv("TMPDIR")));
        EXPECT_EQ(file.extension(), ".dmk");
        EXPECT_EQ(file.filename().string().find('/'), std::string::npos);
        // The sheet makes the folder and settles the name, but writes no file yet.
        EXPECT_FALSE(fs::exists(file));
        struct stat folder {};
        ASSERT_EQ(stat(file.parent_path().c_str(), &folder), 0);
        EXPECT_EQ(folder.st_mode & 0777, 0700u);
    }
}

TEST_F(DefinitionsPages, TabTipsAndHelpFollowTheTab) {
    CCryptData ink;
    CDefinitions sheet(kCaption, nullptr, 0);
    SetUpNew(sheet, ink);
    // With hints on, turning to a page asks for its popup too, which would mix with the requests
    // counted here.
    SetShowHint(0);
    ScriptedRunner runner;
    Run(sheet, runner, [&](ScriptedDialog& d, CDefinitions&) {
        CTabCtrl* tabs = sheet.GetTabControl();
        const char* tips[] = {"View or change Primary Data", "View or change Certificates",
                              "Addidtional options page", "Watermark options", "Inkmark preview"};
        for (int tab = 0; tab < 5; ++tab) {
            RECT item{};
            ASSERT_TRUE(tabs->GetItemRect(tab, &item));
            // The middle of the tab. ToolTip takes the point, but Help below takes none and goes
            // by where the pointer is, so the tool tip has to be asked first.
            const int x = (item.left + item.right) / 2, y = (item.top + item.bottom) / 2;
            EXPECT_EQ(d.ToolTip(AFX_IDC_TAB_CONTROL, x, y), tips[tab]);
            // A help click on the tab under the pointer gives that tab's popup.
            corvane::ui::ClearHelpRequests();
            d.Help(AFX_IDC_TAB_CONTROL);
            // The popups run in step with the tabs, from 18006 for the first to 18010 for the
            // last; the topics below follow no such rule and are listed.
            EXPECT_EQ(Popups(), std::vector<DWORD_PTR>{DWORD_PTR(18006 + tab)});
        }
        // F1 on the tab row opens the topic of the page shown.
        const UINT topics[] = {10100, 10200, 13900, 136, 14000};
        for (int tab = 0; tab < 5; ++tab) {
            d.SelectPage(tab);
            corvane::ui::ClearHelpRequests();
            d.Focus(AFX_IDC_TAB_CONTROL);
            d.Key(0x70);
            ASSERT_EQ(corvane::ui::HelpRequests().size(), 1u);
            EXPECT_EQ(corvane::ui::HelpRequests()[0].command, HELP_CONTEXT);
            EXPECT_EQ(corvane::ui::HelpRequests()[0].data, topics[tab]);
        }
        corvane::ui::ClearHelpRequests();
        d.Click(IDHELP);
        ASSERT_EQ(corvane::ui::HelpRequests().size(), 1u);
        // The last page is still in front, but the Help button opens the sheet's own topic, 12321,
        // and not that page's 14000.
        EXPECT_EQ(corvane::ui::HelpRequests()[0].data, 12321u);
        d.Click(IDCANCEL);
    });
}

TEST_F(DefinitionsPages, TheOwnersLogInUnlocksThePagesAndHandsBackTheKey) {
    CCryptData ink;
    MakeAndOpen(ink);
    ink.SetEditorMode(TRUE);
    ScriptedRunner runner;
    // Kept only to show that the script ran. The sheet is gone when Edit returns, so the pointer
    // is compared with null and not followed.
    CDefinitions* shown = nullptr;
    Edit(ink, kDefinitionsOwner, {}, runner, [&](ScriptedDialog& d, CDefinitions& sheet) {
        shown = &sheet;
        EXPECT_EQ(d.Text(kLogIn), "Log-in");
        EXPECT_EQ(d.Text(IDOK), "OK");
        EXPECT_TRUE(d.IsReadOnly(User::kSignerNameEdit));
        LogInWith(runner, kPassword);
        d.Click(kLogIn);
        EXPECT_TRUE(sheet.IsUnlocked());
        EXPECT_FALSE(d.IsEnabled(kLogIn));
        EXPECT_FALSE(d.IsReadOnly(User::kSignerNameEdit));
        EXPECT_TRUE(d.IsReadOnly(User::kNotesEdit)) << "the notes are the signer's";
        // The key arrives in memory that now belongs to the caller, who frees it with
        // CoTaskMemFree.
        BYTE* key = nullptr;
        int length = 0;
        EXPECT_TRUE(sheet.GetSignerPrivateKey(&key, &length));
        EXPECT_GT(length, 0);
        CoTaskMemFree(key);
        d.SelectPage(2);
        EXPECT_EQ(d.Text(Options::kLocationEdit), path.string());
        EXPECT_TRUE(d.IsEnabled(Options::kChangePasswordButton));
        // The log-in does not open everything: the owner's sheet keeps resigning disabled, while
        // the document's sheet allows it once unlocked.
        EXPECT_FALSE(d.IsEnabled(Options::kResignButton));
        d.Click(IDCANCEL);
    });
    EXPECT_NE(shown, nullptr);
}

TEST_F(DefinitionsPages, AWrongPasswordThreeTimesLeavesTheSheetLockedAndOkSavesNothing) {
    CCryptData ink;
    MakeAndOpen(ink);
    ScriptedRunner runner;
    EXPECT_EQ(Edit(ink, kDefinitionsOwner, {}, runner,
                   [&](ScriptedDialog& d, CDefinitions& sheet) {
                       // Each message has to be queued before the click that causes it. After the
                       // third the log-in dialog closes by itself: the script presses no Cancel,
                       // and the sheet goes on.
                       runner.ExpectDialog(CVerifyPasswordDlg::kTemplateId, [&](ScriptedDialog& login) {
                           for (int attempt = 0; attempt < 3; ++attempt) {
                               runner.ExpectMessageBox("The password is invalid !");
                               login.SetText(CVerifyPasswordDlg::kPasswordEdit, "wrong one");
                               login.Click(IDOK);
                           }
                       });
                       d.Click(kLogIn);
                       EXPECT_FALSE(sheet.IsUnlocked());
                       EXPECT_TRUE(d.IsEnabled(kLogIn));
                       EXPECT_TRUE(d.IsReadOnly(User::kSignerNameEdit));
                       // Locked, OK closes at once: no check, no chooser.
                       d.Click(IDOK);
                       EXPECT_FALSE(d.IsOpen());
                       EXPECT_FALSE(sheet.IsSaved());
                   }),
              IDOK);
}

TEST_F(DefinitionsPages, ThePrimaryPageListsTheHistoryAndAnswersForTheLastVerification) {
    CCryptData ink;
    MakeAndOpen(ink);
    const std::u16string text = u"The contract.";
    ASSERT_TRUE(Sign(ink, text));
    // The inkmark is handed on to a second object, so the answers do not rest on what the signer's
    // own object remembers.
    CCryptData reader;
    Carry(ink, reader);
    const size_t events = EventCount(reader);
    // Creation and signing make at least two events; with fewer, the first row and row events - 1
    // below could not be these two.
    ASSERT_GE(events, 2u);
    struct Case {
        const char* what;
        std::u16string shown;
        const char* altered;
        const char* expired;
    };
    // Altered compares the text shown now with the signed one: a full stop turned into an
    // exclamation mark is enough for Yes, while Expired stays No.
    for (const Case& c :
         {Case{"the signed text", text, "No", "No"}, Case{"a changed text", u"The contract!", "Yes", "No"}}) {
        SCOPED_TRACE(c.what);
        ScriptedRunner runner;
        Edit(reader, kDefinitionsDocument, c.shown, runner, [&](ScriptedDialog& d, CDefinitions&) {
            EXPECT_EQ(d.Text(User::kAlteredAnswer), c.altered);
            EXPECT_EQ(d.Text(User::kExpiredAnswer), c.expired);
            EXPECT_EQ(d.Count(User::kEventsList), int(events));
            EXPECT_EQ(d.Cell(User::kEventsList, 0, 1), "Created");
            EXPECT_EQ(d.Cell(User::kEventsList, int(events) - 1, 1), "Signed");
            EXPECT_EQ(d.Selection(User::kEventsList), 0);
            EXPECT_TRUE(d.IsReadOnly(User::kNotesEdit));
            d.Click(IDCANCEL);
        });
    }
}

TEST_F(DefinitionsPages, ANewInkmarksPrimaryPageAnswersNotApplicableAndNamesItsCertificateOnce) {
    CCryptData ink;
    CDefinitions sheet(kCaption, nullptr, 0);
    SetUpNew(sheet, ink);
    ScriptedRunner runner;
    Run(sheet, runner, [&](ScriptedDialog& d, CDefinitions&) {
        for (int id : {User::kAlteredAnswer, User::kExpiredAnswer, User::kDocumentName})
            EXPECT_EQ(d.Text(id), "N/A");
        EXPECT_EQ(d.Count(User::kEventsList), 0);
        EXPECT_EQ(d.Selection(User::kEventsList), -1);
        EXPECT_EQ(d.Text(User::kIssuerWarning), "");
        EXPECT_FALSE(d.IsReadOnly(User::kSignerNameEdit));
        // The first name typed also goes to the certificate; the second changes the signer alone.
        // So page 1 shows Dana while the signer ends as Dana Signer: a later correction does not
        // overwrite the certificate's names.
        TypeSignerName(d, "Dana");
        TypeSignerName(d, "Dana Signer");
        d.SelectPage(1);
        EXPECT_EQ(d.Text(kDisplayName), "Dana");
        EXPECT_EQ(d.Text(kOwnerName), "Dana");
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(sheet.userPage.GetSignerName().str(), "Dana Signer");
}

TEST_F(DefinitionsPages, TheFirstChangeAfterUnlockingDatesTheModification) {
    CCryptData ink;
    CDefinitions sheet(kCaption, nullptr, 0);
    // The modification date starts equal to the creation date, and now is a fixed time handed to
    // the page, so the result does not hang on the clock. Which of the two comes back tells
    // whether a change was counted.
    const CTime now(time_t(1700000000)), created(time_t(1600000000));
    sheet.SetMode(kDefinitionsOwner, &ink);
    sheet.UserPage().SetUserData(kDefinitionsOwner, now, created, created, "Dana", "", "");
    sheet.SignerPage().SetModeWithDocument(kDefinitionsOwner, "x.dmk", {});
    sheet.WaterPage().SetMode(kDefinitionsOwner);
    CWatermark caption;
    caption.GetLine(0).useCaption = TRUE;
    sheet.SetWatermark(&caption);
    ScriptedRunner runner;
    Run(sheet, runner, [&](ScriptedDialog& d, CDefinitions&) {
        // Called directly, since the read-only edits of a locked sheet give no way to type a
        // change.
        sheet.userPage.OnModified();
        EXPECT_EQ(sheet.userPage.GetModified().GetTime(), created.GetTime()) << "locked: no change counts";
        sheet.UnlockPages();
        d.SelectPage(3);
        d.SetText(Caption::kTextEdit, "Approved");
        // An edit on the Caption page reaches the Primary page's date, which jumps from 1600000000
        // to 1700000000, and marks the inkmark as modified.
        EXPECT_EQ(sheet.userPage.GetModified().GetTime(), now.GetTime());
        EXPECT_TRUE(ink.IsModified());
        d.Click(IDCANCEL);
    });
}

// What the Options page's controls allow, by mode and lock.
TEST_F(DefinitionsPages, OptionsEnablingByModeAndLock) {
    struct Case {
        int mode;
        bool unlocked;
        bool changePassword, resign, stateFont, viewSigned, stationShown;
    };
    // Resigning needs mode 2 and the unlocking. The password can be changed in modes 0 and 1 when
    // unlocked, but not in mode 2. Viewing the signed text and showing the station depend on the
    // mode alone, so both rows of mode 2 agree there, and mode 3 gives no more than these two.
    const Case cases[] = {
        {0, true, true, false, true, false, false}, {1, false, false, false, false, false, false},
        {1, true, true, false, true, false, false}, {2, false, false, false, false, true, true},
        {2, true, false, true, true, true, true},   {3, false, false, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << (c.unlocked ? " unlocked" : " locked"));
        CCryptData ink;
        CDefinitions sheet(kCaption, nullptr, 0);
        sheet.SetMode(c.mode, &ink);
        sheet.UserPage().SetModeAndTime(c.mode, CTime::GetCurrentTime());
        // Each row gets the same text and an empty location, so that the differences come from
        // mode and lock alone.
        sheet.SignerPage().SetModeWithDocument(c.mode, "", u"text");
        sheet.WaterPage().SetMode(c.mode);
        // Mode 0 is not unlocked here, yet its row expects open controls: in that mode the Options
        // page needs no unlocking.
        if (c.unlocked && c.mode > 0)
            sheet.UnlockPages();
        ScriptedRunner runner;
        Run(sheet, runner, [&](ScriptedDialog& d, CDefinitions&) {
            d.SelectPage(2);
            EXPECT_EQ(d.IsEnabled(Options::kChangePasswordButton), c.changePassword);
            EXPECT_EQ(d.IsEnabled(Options::kResignButton), c.resign);
            EXPECT_EQ(d.IsEnabled(Options::kStateFontButton), c.stateFont);
            EXPECT_EQ(d.IsEnabled(Options::kFontOnlyBox), c.stateFont);
            EXPECT_EQ(d.IsReadOnly(Options::kVerifiedEdit), !c.stateFont);
            EXPECT_EQ(d.IsEnabled(Options::kViewSignedDataButton), c.viewSigned);
            EXPECT_TRUE(d.IsEnabled(Options::kTokensButton));
            EXPECT_TRUE(d.IsEnabled(Options::kSignableDataButton));
            // A control on a page that lies behind is not visible, so page 2 has to be in front
            // before this is asked.
            EXPECT_EQ(bool(sheet.signerPage.GetDlgItem(Options::kStationEdit)->IsWindowVisible()),
                      c.stationShown);
            d.Click(IDCANCEL);
        });
    }
}

TEST_F(DefinitionsPages, ObjectStatesOfANewInkmarkAndAnEmptiedText) {
    CCryptData ink;
    CDefinitions sheet(kCaption, nullptr, 0);
    SetUpNew(sheet, ink);
    ScriptedRunner runner;
    Run(sheet, runner, [&](ScriptedDialog& d, CDefinitions&) {
        const LOGFONT font = sheet.GetObjectState()->GetLogFont();
        EXPECT_STREQ(font.lfFaceName, "Arial");
        EXPECT_EQ(font.lfHeight, -64);
        EXPECT_EQ(font.lfWeight, 700);
        d.SelectPage(2);
        EXPECT_EQ(d.Text(Options::kVerifiedEdit), "VALID");
        // An empty state text is not accepted: when the focus leaves the edit, VALID comes back.
        d.SetText(Options::kVerifiedEdit, "");
        d.Focus(Options::kUnsignedEdit);
        EXPECT_EQ(d.Text(Options::kVerifiedEdit), "VALID");
        d.SetText(Options::kUnsignedEdit, "Not signed yet");
        d.Focus(Options::kInvalidEdit);
        EXPECT_EQ(sheet.GetObjectState()->GetStateText(2).str(), "Not signed yet");
        // The state font keeps its size: the chooser offers none.
        runner.ExpectFont([](corvane::ui::FontRequest& request) {
            EXPECT_TRUE(request.flags & CF_NOSIZESEL);
            // The answer changes both face and height. DejaVu Sans is taken over, while -20 is
            // dropped and the height stays at -64, so the size holds even if a chooser returns
            // another.
            std::strcpy(request.font.lfFaceName, "DejaVu Sans");
            request.font.lfHeight = -20;
            return true;
        });
        d.Click(Options::kStateFontButton);
        EXPECT_STREQ(sheet.GetObjectState()->GetLogFont().lfFaceName, "DejaVu Sans");
        EXPECT_EQ(sheet.GetObjectState()->GetLogFont().lfHeight, -64);
        d.Click(IDCANCEL);
    });
}

TEST_F(DefinitionsPages, AnOwnerWithoutAFileLocationIsSentToItWithoutAMessage) {
    CCryptData ink;
    CDefinitions sheet(kCaption, nullptr, 0);
    sheet.SetMode(kDefinitionsOwner, &ink);
    sheet.UserPage().SetUserData(kDefinitionsOwner, CTime::GetCurrentTime(), CTime(), CTime(), "Dana", "",
                                 "");
    sheet.CertPage().SetCertificateContext(nullptr, nullptr, 1, CTime::GetCurrentTime());
    sheet.SignerPage().SetModeWithDocument(kDefinitionsOwner, "", {});
    // With a password given, the missing file location is what stops OK.
    sheet.SignerPage().SetPassword(kPassword);
    sheet.WaterPage().SetMode(kDefinitionsOwner);
    ScriptedRunner runner;
    Run(sheet, runner, [&](ScriptedDialog& d, CDefinitions&) {
        sheet.UnlockPages();
        // No chooser is queued: unlike a new inkmark, whose Save asks for a file, the owner is led
        // to the location edit on page 2.
        d.Click(IDOK);
        EXPECT_TRUE(d.IsOpen());
        EXPECT_EQ(sheet.GetActiveIndex(), 2);
        EXPECT_EQ(d.FocusId(), Options::kLocationEdit);
        d.Click(IDCANCEL);
    });
    EXPECT_TRUE(runner.MessageBoxes().empty());
}

// This computer's product ID as a binding, so that the log-in's machine check finds it.
CCardNumber* LocalBinding() {
    BYTE* value = nullptr;
    DWORD length = 0;
    EXPECT_TRUE(GetWindowsProductId(&value, &length));
    return NewBinding(TOKEN_PRODUCT_ID, TakeTask(value, length), "office PC");
}

TEST_F(DefinitionsPages, TokenProtectionShowsValuesOnlyToTheOwnerWhoLoggedIn) {
    CCardNumberList tokens;
    tokens.Add(LocalBinding());
    corvane::testing::SignerSpec spec;
    // spec holds only the address of the list, so the list must outlive both blocks below, each of
    // which makes its own inkmark from it.
    spec.tokens = &tokens;
    const std::u16string text = u"The contract.";
    {
        // A signer's sheet before the log-in: the list as the file holds it, types and descriptions only.
        CCryptData ink;
        MakeAndOpen(ink, spec);
        ASSERT_TRUE(Sign(ink, text));
        CCryptData reader;
        Carry(ink, reader);
        ScriptedRunner runner;
        Edit(reader, kDefinitionsDocument, text, runner, [&](ScriptedDialog& d, CDefinitions&) {
            d.SelectPage(2);
            runner.ExpectDialog(CTokenListDlg::kTemplateId, [](ScriptedDialog& list) {
                EXPECT_EQ(list.Count(CTokenListDlg::kList), 1);
                // Before the log-in there is no value column, so the description stands in column
                // 1; the owner's list below has the value there and the description in column 2.
                EXPECT_EQ(list.Cell(CTokenListDlg::kList, 0, 1), "office PC");
                EXPECT_FALSE(list.IsEnabled(CTokenListDlg::kAdd));
                list.Click(IDCANCEL);
            });
            d.Click(Options::kTokensButton);
            EXPECT_EQ(reader.GetTokenTypes(), 0u) << "the file's list is not kept";
            d.Click(IDCANCEL);
        });
    }
    {
        // The owner after the log-in edits the plain values.
        CCryptData ink;
        MakeAndOpen(ink, spec);
        ink.SetEditorMode(TRUE);
        ScriptedRunner runner;
        Edit(ink, kDefinitionsOwner, {}, runner, [&](ScriptedDialog& d, CDefinitions& sheet) {
            LogInWith(runner, kPassword);
            d.Click(kLogIn);
            ASSERT_TRUE(sheet.IsUnlocked());
            EXPECT_FALSE(sheet.GetLoginTokenText().IsEmpty());
            d.SelectPage(2);
            runner.ExpectDialog(CTokenListDlg::kTemplateId, [](ScriptedDialog& list) {
                EXPECT_EQ(list.Count(CTokenListDlg::kList), 1);
                EXPECT_FALSE(list.Cell(CTokenListDlg::kList, 0, 1).empty());
                EXPECT_EQ(list.Cell(CTokenListDlg::kList, 0, 2), "office PC");
                EXPECT_TRUE(list.IsEnabled(CTokenListDlg::kAdd));
                list.Select(CTokenListDlg::kList, 0);
                EXPECT_TRUE(list.IsEnabled(CTokenListDlg::kDelete));
                // Deleting acts on the selected row, and OK hands the emptied list to the page at
                // once, before the sheet itself is closed.
                list.Click(CTokenListDlg::kDelete);
                list.Click(IDOK);
            });
            d.Click(Options::kTokensButton);
            EXPECT_EQ(sheet.signerPage.GetTokenList().GetCount(), 0u);
            d.Click(IDCANCEL);
        });
    }
}

TEST_F(DefinitionsPages, ResigningTellsHowItWentAndRefreshesTheAnswers) {
    struct Case {
        const char* what;
        const char* password;
        bool brokenFile;
        const char* message;
    };
    const Case cases[] = {
        {"the signer's password", kPassword, false, "The document has been signed."},
        {"a file that is gone", kPassword, true, kWrongFile},
    };
    const std::u16string text = u"The contract.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCryptData ink;
        MakeAndOpen(ink);
        ASSERT_TRUE(Sign(ink, text));
        CCryptData reader;
        Carry(ink, reader);
        ScriptedRunner runner;
        Edit(reader, kDefinitionsDocument, u"The contract, amended.", runner,
             [&](ScriptedDialog& d, CDefinitions& sheet) {
                 EXPECT_EQ(d.Text(User::kAlteredAnswer), "Yes");
                 LogInWith(runner, c.password);
                 d.Click(kLogIn);
                 ASSERT_TRUE(sheet.IsUnlocked());
                 d.SelectPage(2);
                 EXPECT_TRUE(d.IsEnabled(Options::kResignButton));
                 // The location changes only after the log-in, so that the log-in still has the
                 // real file and the resigning alone meets the missing one.
                 if (c.brokenFile)
                     sheet.signerPage.SetLocation((path.parent_path() / "missing.dmk").c_str());
                 // The failure brings two messages, first the one about the file and then the
                 // outcome, and they are queued in that order.
                 if (c.brokenFile)
                     runner.ExpectMessageBox("Problem reading or writing Inkmark data.\nPlease contact your "
                                             "system administrator.\n (Can't open file)");
                 runner.ExpectMessageBox(c.message);
                 d.Click(Options::kResignButton);
                 // The answers are on the first page. Success signs the amended text, which then
                 // counts as unaltered, No; a failure leaves the old signature and so Yes.
                 d.SelectPage(0);
                 EXPECT_EQ(d.Text(User::kAlteredAnswer), c.brokenFile ? "Yes" : "No");
                 d.Click(IDCANCEL);
             });
    }
}

TEST_F(DefinitionsPages, ASignerBeforeTheLogInViewsTheSignedText) {
    CCryptData ink;
    MakeAndOpen(ink);
    const std::u16string text = u"The contract.";
    ASSERT_TRUE(Sign(ink, text));
    CCryptData reader;
    Carry(ink, reader);
    ScriptedRunner runner;
    Edit(reader, kDefinitionsDocument, text, runner, [&](ScriptedDialog& d, CDefinitions&) {
        d.SelectPage(2);
        // Resigning needs the log-in; viewing the signed text does not.
        EXPECT_FALSE(d.IsEnabled(Options::kResignButton));
        runner.ExpectDialog(10217, [](ScriptedDialog& shown) {
            EXPECT_NE(shown.Text(10138).find("The contract."), std::string::npos);
            shown.Click(IDOK);
        });
        d.Click(Options::kViewSignedDataButton);
        d.Click(IDCANCEL);
    });
}

TEST_F(DefinitionsPages, AChangedSignPolicyStopsResigning) {
    CCryptData ink;
    CDefinitions sheet(kCaption, nullptr, 0);
    sheet.SetMode(kDefinitionsDocument, &ink);
    sheet.UserPage().SetModeAndTime(kDefinitionsDocument, CTime::GetCurrentTime());
    // No file and no log-in are needed here: a text and a direct call of UnlockPages are enough to
    // enable the Resign button.
    sheet.SignerPage().SetModeWithDocument(kDefinitionsDocument, "", u"text");
    sheet.WaterPage().SetMode(kDefinitionsDocument);
    sheet.UnlockPages();
    ScriptedRunner runner;
    Run(sheet, runner, [&](ScriptedDialog& d, CDefinitions&) {
        d.SelectPage(2);
        EXPECT_TRUE(d.IsEnabled(Options::kResignButton));
        // OK alone, with nothing changed in the dialog, is enough to stop resigning.
        runner.ExpectDialog(10255, [](ScriptedDialog& policy) { policy.Click(IDOK); });
        d.Click(Options::kSignableDataButton);
        EXPECT_FALSE(d.IsEnabled(Options::kResignButton));
        d.Click(IDCANCEL);
    });
}

TEST_F(DefinitionsPages, WithHintsOnEachPageShowsItsTabsPopupWhenItComesForward) {
    CCryptData ink;
    CDefinitions sheet(kCaption, nullptr, 0);
    SetUpNew(sheet, ink);
    SetShowHint(1);
    ScriptedRunner runner;
    Run(sheet, runner, [&](ScriptedDialog& d, CDefinitions&) {
        // Starts at tab 1, because page 0 is in front when the sheet opens and selecting it would
        // bring nothing forward. Exactly one popup is expected for each turn, 18007 up to 18010.
        for (int tab = 1; tab < 5; ++tab) {
            corvane::ui::ClearHelpRequests();
            d.SelectPage(tab);
            EXPECT_EQ(Popups(), std::vector<DWORD_PTR>{DWORD_PTR(18006 + tab)});
        }
        d.Click(IDCANCEL);
    });
}

// The stored setting is read before the pages are made: with hints off, building the pages (each takes
// the focus once) asks for no popup.
TEST_F(DefinitionsPages, WithHintsOffOpeningTheSheetAsksForNoPopup) {
    CCryptData ink;
    CDefinitions sheet(kCaption, nullptr, 0);
    SetUpNew(sheet, ink);
    SetShowHint(0);
    // Cleared right before the sheet opens, so that the script sees all that building the pages
    // asked for.
    corvane::ui::ClearHelpRequests();
    ScriptedRunner runner;
    Run(sheet, runner, [&](ScriptedDialog& d, CDefinitions&) {
        EXPECT_EQ(Popups(), std::vector<DWORD_PTR>{});
        EXPECT_FALSE(d.IsChecked(kHintBox));
        d.Click(IDCANCEL);
    });
}

} // namespace
} // namespace corvane::engine::testing
