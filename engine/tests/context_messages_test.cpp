// The error-and-security context, the engine's message boxes, help requests, tooltips and file choosers,
// all answered by the scripted modal runner.
#include "corvane/engine/crypt_data.h"
#include "corvane/engine/file_choosers.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/security_context.h"
#include "corvane/engine/string_ids.h"
#include "corvane/testing/scripted_dialog.h"
#include "corvane/testing/scripted_runner.h"
#include "corvane/ui/control_colors.h"
#include "corvane/ui/controls.h"
#include "corvane/ui/dialog.h"
#include "corvane/ui/help.h"
#include "corvane/ui/stock_icons.h"
#include "corvane/ui/wnd.h"
#include "service_modules.h"

#include <gtest/gtest.h>

using namespace corvane::engine;
using corvane::testing::ScriptedRunner;
using corvane::ui::FileRequest;
using corvane::ui::MessageBoxRequest;

namespace {

// Drives the engine's error reporting, help, tooltips and file choosers with no user present. A
// test queues its answers on a ScriptedRunner, calls the engine function, and checks the request
// either inside the queued handler or afterwards in the runner's list of boxes. Answers have to be
// queued before the call, in the order the engine will ask. The registry starts without service
// modules: one test registers AmbrIS.dll to get a Security object, while the tests of the missing
// object depend on its absence.
constexpr const char* kCaption = "Corvane Inkmark";

class EngineMessages : public corvane::engine::testing::ComTest {};

TEST_F(EngineMessages, LastErrorIsShownUnderTheProductCaption) {
    ScriptedRunner runner;
    // Id 0 means no error, so nothing is shown even though the call is made.
    ShowContextError(0, nullptr);
    EXPECT_TRUE(runner.MessageBoxes().empty());

    struct Case {
        int id;
        const char* text;
    };
    const Case cases[] = {
        {61746,
         "There is a problem with the security component.\nPlease contact your system administrator.\n "
         "(Can't create security instance)"},
        {61450, "Problem reading of Inkmark data.\nPlease contact your system administrator.\n (File is not "
                "readable)"},
        {61446,
         "Problem reading or writing Inkmark data./n Please contact your system manager.\n  ( Serialize "
         "Inkmark Error) "},
        {61454,
         "There is a problem with the security component.\nPlease contact your system administrator./n "
         "(Can't Decrypt Data)"},
        {61461, "The dialog box was canceled by user"},
    };
    for (const Case& c : cases) {
        runner.ExpectMessageBox(c.text);
        ShowContextError(c.id, nullptr);
    }
    // The runner keeps the boxes it answered, so one pass after the loop covers all five cases.
    // The type is the icon alone: no modality flag is added here, unlike in MessageBoxById.
    for (const MessageBoxRequest& shown : runner.MessageBoxes()) {
        EXPECT_EQ(shown.caption, kCaption);
        EXPECT_EQ(shown.type, MB_ICONERROR);
    }
}

// A caller that holds only a window's handle shows the inkmark's last failure over that window.
TEST_F(EngineMessages, LastErrorShownOverAWindowGivenByItsHandle) {
    CWnd owner;
    // The window has to exist, since the engine is given nothing but its handle.
    ASSERT_TRUE(owner.Create(nullptr, "owner", 0, RECT{0, 0, 100, 50}, nullptr, 0));
    CCryptData ink;
    ScriptedRunner runner;
    // A fresh inkmark has no error, so this first call must stay silent.
    ink.ShowLastError(owner.GetSafeHwnd());
    EXPECT_TRUE(runner.MessageBoxes().empty());
    // The error is set on the inkmark's context, and that is where ShowLastError and GetLastError
    // find it.
    ink.GetContext()->SetError(int(ids::kCantGetFontData));
    runner.ExpectMessageBox([&](const MessageBoxRequest& request) {
        // Compares addresses: the handle must lead back to this very CWnd object, not to another
        // wrapper around the same window.
        EXPECT_EQ(request.owner, &owner);
        EXPECT_EQ(request.text, LoadEngineString(ids::kCantGetFontData));
        EXPECT_EQ(request.caption, kCaption);
        return IDOK;
    });
    ink.ShowLastError(owner.GetSafeHwnd());
    // The checks in the handler count only if it ran, which Done confirms.
    EXPECT_TRUE(runner.Done());
    // Showing the error does not clear it; the same failure can be read or shown again.
    EXPECT_EQ(ink.GetLastError(), int(ids::kCantGetFontData));
}

TEST_F(EngineMessages, ContextWithoutSecurityObjectReportsIt) {
    CSecurityContext context; // nothing registered in this test's registry
    // A junk non-null value, so that the null below proves a failed GetSecurity overwrites the
    // caller's pointer.
    ISecurity* security = reinterpret_cast<ISecurity*>(1);
    EXPECT_FALSE(context.GetSecurity(&security));
    EXPECT_EQ(security, nullptr);
    EXPECT_EQ(context.GetError(), int(ids::kCantCreateSecurity));
    // An unrelated earlier error, which the failed validity check must replace with the one about
    // the missing object.
    context.SetError(61450);
    EXPECT_FALSE(context.IsSecurityValid());
    EXPECT_EQ(context.GetError(), int(ids::kCantCreateSecurity));
}

TEST_F(EngineMessages, SecurityCheckClearsEarlierErrorsEvenWhenTheObjectIsNotValid) {
    // Registered before the context first asks for the object; without it GetSecurity would fail
    // as in the test above.
    corvane::engine::testing::RegisterServiceModule("AmbrIS.dll");
    CSecurityContext context;
    ISecurity* security = nullptr;
    ASSERT_TRUE(context.GetSecurity(&security));
    ASSERT_NE(security, nullptr);
    context.SetError(61450);
    const BOOL valid = context.IsSecurityValid();
    // Compared with the object's own answer, so the test holds whether or not the object calls
    // itself valid; the old error must be gone either way.
    EXPECT_EQ(valid, BOOL(SUCCEEDED(security->IsValid())));
    EXPECT_EQ(context.GetError(), 0);
    // GetSecurity does not clear.
    context.SetError(61450);
    EXPECT_TRUE(context.GetSecurity(&security));
    EXPECT_EQ(context.GetError(), 61450);
}

TEST_F(EngineMessages, MessageBoxesTakeTheirModalityAndCaption) {
    struct Case {
        const char* what;
        std::function<void()> show;
        const char* text;
        const char* caption;
        UINT type;
    };
    // For the first two functions, FALSE gives a task-modal box and TRUE a system-modal one, and a
    // last argument of 0 gives the product caption while a string id names another.
    // EngineMessageBox adds the system-modal flag itself; adding it twice changes nothing, so
    // MB_YESNO | MB_SYSTEMMODAL (0x4 | 0x1000) stays 0x1004. MB_OK is 0, which leaves MB_TASKMODAL
    // alone in the "own caption" row. An id with no string still shows a box, with empty text.
    const Case cases[] = {
        {"task-modal by id", [] { MessageBoxById(61453, MB_ICONHAND, FALSE, 0); },
         "Problem writing of Inkmark data.", kCaption, MB_ICONHAND | MB_TASKMODAL},
        {"system-modal by id", [] { MessageBoxById(61653, MB_ICONEXCLAMATION, TRUE, 0); },
         "Loading Corvane certificates list instead.", kCaption, MB_ICONEXCLAMATION | MB_SYSTEMMODAL},
        {"own caption", [] { MessageBoxById(61653, MB_OK, FALSE, 61598); },
         "Loading Corvane certificates list instead.", "Corvane", MB_TASKMODAL},
        {"by text", [] { MessageBoxByText("ready text", MB_ICONEXCLAMATION, TRUE, 0); }, "ready text",
         kCaption, MB_ICONEXCLAMATION | MB_SYSTEMMODAL},
        {"engine box", [] { EngineMessageBox(61489, nullptr, MB_ICONSTOP); },
         "There is a problem with the security component.\n (Can't Get Private Key)", kCaption,
         MB_ICONSTOP | MB_SYSTEMMODAL},
        {"engine box already system-modal",
         [] { EngineMessageBox(61461, nullptr, MB_YESNO | MB_SYSTEMMODAL); },
         "The dialog box was canceled by user", kCaption, MB_YESNO | MB_SYSTEMMODAL},
        {"missing string", [] { MessageBoxById(1, MB_OK, FALSE, 0); }, "", kCaption, MB_TASKMODAL},
    };
    for (const Case& c : cases) {
        // A new runner for each case, so that an unused answer from one case cannot serve the
        // next.
        ScriptedRunner runner;
        runner.ExpectMessageBox([&](const MessageBoxRequest& request) {
            EXPECT_EQ(request.text, c.text) << c.what;
            EXPECT_EQ(request.caption, c.caption) << c.what;
            EXPECT_EQ(request.type, c.type) << c.what;
            EXPECT_EQ(request.owner, nullptr) << c.what;
            return IDNO;
        });
        c.show();
    }
    ScriptedRunner runner;
    // The table's functions return void and drop the answer, so passing the user's choice back to
    // the caller is checked here on its own.
    runner.ExpectMessageBox([](const MessageBoxRequest&) { return IDNO; });
    EXPECT_EQ(EngineMessageBox(61461, nullptr, MB_YESNO), IDNO);
}

TEST_F(EngineMessages, StringBufferIsSharedUntilTheNextLoad) {
    const char* first = LoadEngineString(61472);
    EXPECT_STREQ(first, kCaption);
    const char* second = LoadEngineString(61628);
    // Both are char pointers, so this compares addresses: the second load wrote into the same
    // buffer, and `first` now reads "Corvane.hlp" as well. Code that needs a string beyond the
    // next load has to copy it.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(second, "Corvane.hlp");
    // An id with no string gives an empty string rather than null, so the result can be used
    // without a null check.
    EXPECT_STREQ(LoadEngineString(4), "");
}

TEST_F(EngineMessages, HelpRequestsSkipTheStandardButtonsAndUseTheHelpFileInTheProgramFolder) {
    // The request list is shared by the whole process and may hold entries from earlier tests,
    // which would upset the count of 3 below.
    corvane::ui::ClearHelpRequests();
    // 1 and 2 are the ids of the OK and Cancel buttons. The call reports success for them but
    // opens no help.
    EXPECT_TRUE(EngineWinHelp(nullptr, HELP_CONTEXT, 1));
    EXPECT_TRUE(EngineWinHelp(nullptr, HELP_CONTEXT, 2));
    EXPECT_TRUE(corvane::ui::HelpRequests().empty());
    // 9 is the id of the standard Help button. It is turned into help on using help with data 0,
    // while the two ids after it go through with their own command.
    EngineWinHelp(nullptr, HELP_CONTEXT, 9);
    EngineWinHelp(nullptr, HELP_CONTEXT, 10255);
    EngineWinHelp(nullptr, HELP_CONTEXTPOPUP, 10003);
    const auto& requests = corvane::ui::HelpRequests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].command, HELP_HELPONHELP);
    EXPECT_EQ(requests[0].data, 0u);
    EXPECT_EQ(requests[1].command, HELP_CONTEXT);
    EXPECT_EQ(requests[1].data, 10255u);
    EXPECT_EQ(requests[2].command, HELP_CONTEXTPOPUP);

    CString folder;
    ASSERT_TRUE(GetProgramDirectory(&folder));
    // The folder ends in its separator, so a file name can be joined to it directly, as the help
    // path is.
    EXPECT_EQ(folder.str().back(), '/');
    CString help;
    ASSERT_TRUE(GetEngineHelpPath(&help));
    EXPECT_EQ(help.str(), folder.str() + "Corvane.hlp");

    BOOL f1 = FALSE;
    BOOL shift = FALSE;
    MSG keyUp{nullptr, 0x0101, VK_F1, 0};
    // A key-up message for F1 leaves the flag alone; only the key going down counts.
    TrackHelpKeys(&keyUp, &f1, &shift);
    EXPECT_FALSE(f1);
    MSG f1Down{nullptr, WM_KEYDOWN, VK_F1, 0};
    MSG shiftDown{nullptr, WM_KEYDOWN, VK_SHIFT, 0};
    TrackHelpKeys(&f1Down, &f1, &shift);
    // Each call sets the flag for its own key and leaves the other, so F1 is still noted after the
    // Shift message. The caller keeps both variables from one message to the next.
    TrackHelpKeys(&shiftDown, &f1, &shift);
    EXPECT_TRUE(f1);
    EXPECT_TRUE(shift);
    EXPECT_FALSE(ShowControlPopupHelp(10003, nullptr, 0));
}

TEST_F(EngineMessages, TooltipsByControlId) {
    struct Case {
        UINT control;
        const char* text;
    };
    const Case cases[] = {
        {10003, "Name of the person who signs the documents"},
        {10161, "Text of watermark that appears behind the Inkmark"},
        {11170, "Status description which appears on the Inkmark"},
        {11180, "Status description which appears on the Inkmark"},
        {11200, "Status description which appears on the Inkmark"},
        {10004, ""},
    };
    for (const Case& c : cases) {
        CString text("stale");
        // The expected result comes from the expected text: for 10004 the first character is the
        // terminator, giving FALSE. The stale text must then be emptied rather than left.
        EXPECT_EQ(GetControlTipText(c.control, &text), BOOL(*c.text != 0)) << c.control;
        EXPECT_EQ(text.str(), c.text) << c.control;
    }
}

TEST_F(EngineMessages, ChoosersAskWithTheirTitlesFiltersAndExtensions) {
    struct Case {
        std::function<BOOL(CString*)> choose;
        bool open;
        const char* title;
        const char* filter;
        const char* extension;
    };
    // The first flag picks opening or saving. The private key row also asks for the key check, yet
    // it must succeed with no Security object registered and no message box, so the check does not
    // run on a save.
    const Case cases[] = {
        {[](CString* p) { return ChooseInkmarkFile(p, TRUE); }, true, "Open Inkmark File",
         "Inkmark files (*.dmk)|*.dmk|All Files (*.*)|*.*||", "dmk"},
        {[](CString* p) { return ChooseInkmarkFile(p, FALSE); }, false, "Save Inkmark file",
         "Inkmark files (*.dmk)|*.dmk|All Files (*.*)|*.*||", "dmk"},
        {[](CString* p) { return ChoosePrivateKeyFile(p, FALSE, TRUE, nullptr); }, false,
         "Save Private Key File", "Private key files (*.prk)|*.prk|All Files (*.*)|*.*||", "prk"},
        {[](CString* p) { return ChooseCertificateFile(p, TRUE); }, true, "Open certificate file",
         "Certificate files (*.crf)|*.crf|All Files (*.*)|*.*||", "crf"},
        {[](CString* p) { return ChooseCertificateFile(p, FALSE); }, false, "Save certificate to file",
         "Certificate files (*.crf)|*.crf|All Files (*.*)|*.*||", "crf"},
        {[](CString* p) { return ChooseTextFile(p, FALSE); }, false, "Save text file",
         "Text files (*.txt)|*.txt|All Files (*.*)|*.*||", "txt"},
        {[](CString* p) { return ChooseX509File(p); }, true, "Open certificate file",
         "X509 Certificate files (*.p7c)|*.p7c|All Files (*.*)|*.*||", "p7c"},
    };
    // The name has no extension, so the one each chooser adds can be seen: with /tmp,
    // "/tmp/chosen" comes back as "/tmp/chosen.dmk" in the first two cases.
    const std::string chosen =
        std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/chosen";
    for (const Case& c : cases) {
        ScriptedRunner runner;
        // The handler plays the user: it writes the chosen name into the request, and returning
        // true accepts the dialog.
        runner.ExpectFile([&](FileRequest& request) {
            EXPECT_EQ(request.open, c.open);
            EXPECT_EQ(request.title, c.title);
            EXPECT_EQ(request.filter, c.filter);
            EXPECT_EQ(request.defaultExt, c.extension);
            // The string passed in does double duty: its old value is where the dialog starts, and
            // it receives the result.
            EXPECT_EQ(request.initialPath, "start");
            EXPECT_EQ(request.flags, 0x216u);
            EXPECT_EQ(request.helpId, 12330u) << "the Help button opens the file dialog's topic";
            request.chosenPath = chosen;
            return true;
        });
        CString path("start");
        EXPECT_TRUE(c.choose(&path)) << c.title;
        EXPECT_EQ(path.str(), chosen + "." + c.extension);

        // An empty name in the script stands for a cancel.
        runner.ExpectFile("");
        EXPECT_FALSE(c.choose(&path)) << c.title;
        EXPECT_EQ(path.str(), chosen + "." + c.extension) << "a cancel leaves the path";
    }
}

TEST_F(EngineMessages, CheckedKeyChooserRefusesWhileTheSecurityObjectIsMissing) {
    // No Security object can be made here: the temporary context reports ids::kCantCreateSecurity, not
    // ids::kCantAccessCsp, and the dialog stays open until cancelled.
    ScriptedRunner runner;
    // One call goes through all three steps: a key is picked, the check fails and says so, and the
    // chooser comes back until the empty answer cancels it.
    runner.ExpectFile("/tmp/issuer.prk")
        .ExpectMessageBox("There is a problem with the security component.\nPlease contact your system "
                          "administrator.\n (Can't create security instance)")
        .ExpectFile("");
    CString path;
    EXPECT_FALSE(ChoosePrivateKeyFile(&path, TRUE, TRUE, nullptr));
    // The name picked before the failed check must not leak into the result.
    EXPECT_TRUE(path.IsEmpty());
    EXPECT_EQ(runner.MessageBoxes().at(0).type, MB_ICONSTOP | MB_SYSTEMMODAL);

    // The caller's context keeps the failure for after the cancel.
    CSecurityContext context;
    runner.ExpectFile("/tmp/issuer.prk")
        .ExpectMessageBox([](const MessageBoxRequest&) { return IDOK; })
        .ExpectFile("");
    // With a context passed in, the check reports to it instead of to a temporary one, so the
    // reason is still there when the call returns FALSE.
    EXPECT_FALSE(ChoosePrivateKeyFile(&path, TRUE, TRUE, &context));
    EXPECT_EQ(context.GetError(), int(ids::kCantCreateSecurity));

    // Without the check any name is taken as it is.
    runner.ExpectFile("/tmp/any.prk");
    // The third argument turns the check off, so the name is accepted with no box although the
    // Security object is still missing.
    EXPECT_TRUE(ChoosePrivateKeyFile(&path, TRUE, FALSE, nullptr));
    EXPECT_EQ(path.str(), "/tmp/any.prk");
}

TEST_F(EngineMessages, PaintingGreysOnlyReadOnlyEditsAndWarnsOnlyWithText) {
    constexpr int kReadOnly = 100, kEditable = 101, kWarning = 102, kEmpty = 103;
    CDialog dialog(DialogTemplate{500,
                                  "Looks",
                                  200,
                                  100,
                                  {{kReadOnly, ControlKind::Edit, "fixed", 7, 7, 80, 14, ES_READONLY},
                                   {kEditable, ControlKind::Edit, "open", 7, 25, 80, 14},
                                   {kWarning, ControlKind::Static, "Careful", 7, 45, 80, 10},
                                   {kEmpty, ControlKind::Static, "", 7, 60, 80, 10}}});
    ScriptedRunner runner;
    // The checks run inside the handler, while the dialog and its controls are on show.
    runner.ExpectDialog(500, [](corvane::testing::ScriptedDialog& d) {
        CDialog& shown = d.Dialog();
        // Read before the calls, so that "unchanged" can be tested without fixing what the default
        // colour is.
        const COLORREF editable = GetControlBackground(shown.GetDlgItem(kEditable));
        GreyReadOnlyEdit(shown.GetDlgItem(kReadOnly));
        GreyReadOnlyEdit(shown.GetDlgItem(kEditable));
        // A null control, such as an id the dialog lacks, is ignored; ShowWarningText below does
        // the same.
        GreyReadOnlyEdit(nullptr);
        EXPECT_EQ(GetControlBackground(shown.GetDlgItem(kReadOnly)), RGB(0xC0, 0xC0, 0xC0));
        EXPECT_EQ(GetControlBackground(shown.GetDlgItem(kEditable)), editable);

        ShowWarningText(shown.GetDlgItem(kWarning), RGB(0xFF, 0, 0));
        ShowWarningText(shown.GetDlgItem(kEmpty), RGB(0xFF, 0, 0));
        ShowWarningText(nullptr, RGB(0xFF, 0, 0));
        EXPECT_EQ(GetControlTextColor(shown.GetDlgItem(kWarning)), RGB(0xFF, 0, 0));
        EXPECT_EQ(d.Text(kWarning), "Careful");
        // The icon goes only to the control that has text; the empty one keeps icon id 0.
        EXPECT_EQ(GetIconId(shown.GetDlgItem(kWarning)), 32515u);
        EXPECT_EQ(GetIconId(shown.GetDlgItem(kEmpty)), 0u);
        d.Key(0x1B);
    });
    dialog.DoModal();
}

} // namespace
