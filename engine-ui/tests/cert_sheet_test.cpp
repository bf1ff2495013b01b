// The certificate sheet as the issuer command runs it: Save and Send by E-Mail, the request path, the
// refusals that keep it open, the extra controls and the window's growth, hints, help and tips; and the
// issuer command carried out through it.
#include "cert_sheet.h"
#include "certificate_fixture.h"
#include "corvane/engine/issuer_certificate.h"
#include "corvane/engine/settings.h"
#include "corvane/engine_ui/engine_ui_dialogs.h"
#include "corvane/testing/fake_keyboard_layouts.h"
#include "corvane/testing/scripted_runner.h"
#include "corvane/ui/help.h"
#include "corvane/ui/stock_icons.h"
#include "sheet_extras.h"

#include <QLocale>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace corvane::engine_ui;
using corvane::ComPtr;
using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;
using corvane::ui::HelpRequests;
namespace fs = std::filesystem;

namespace {

// Runs the certificate sheet the way the issuer command does, through
// EngineDialogs().RunCertSheet, and checks the CertSheetResult that comes back. The fixture
// installs the dialogs and builds a chain holding the master; Run queues the sheet with its script
// first and then what the sheet brings up, before it starts it. Two ways of accepting are told
// apart: Save asks for a file, while Send by E-Mail picks the path itself. Further tests take the
// window's growth, the issuer command and the keyboard layout by themselves.
constexpr int kDisplayName = 10030, kOwnerName = 10036, kMail = 10511, kHintBox = 10513;

class CertSheet : public fixtures::CertificateTest {
protected:
    void SetUp() override {
        CertificateTest::SetUp();
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        chain = NewChain();
        // RunCertSheet is reached through EngineDialogs(), so the dialogs have to be installed
        // before a test can run the sheet.
        InstallEngineUiDialogs();
    }
    // The issuer command's sheet, run with `script`; `within` expects what the sheet shows while it runs.
    CertSheetResult Run(std::function<void(ScriptedDialog&)> script, ScriptedRunner& runner,
                        std::function<void(ScriptedRunner&)> within = {}) {
        // The runner finds the sheet by the same caption id that the setup below carries, so the
        // two must agree.
        runner.ExpectDialog(61554, std::move(script));
        if (within)
            within(runner);
        CertSheetSetup setup;
        setup.captionId = 61554;
        setup.editing = TRUE;
        setup.list = chain.get();
        // The page proposes its start date from this moment, which is why the scripts below need
        // not fill in any date.
        setup.today = CTime::GetCurrentTime();
        setup.inCertSheet = TRUE;
        setup.certificateName = "Corvane";
        return EngineDialogs().RunCertSheet(setup);
    }
    // Enters the two names the checks insist on; the dates are already proposed by the page.
    static void Fill(ScriptedDialog& sheet, const std::string& owner = "Alice Smith") {
        sheet.SetText(kDisplayName, "Alice");
        sheet.SetText(kOwnerName, owner);
    }
    ComPtr<IEnumCertificate> chain;
};

TEST_F(CertSheet, AnEmptyDisplayNameKeepsTheSheetOpenOnItsEdit) {
    ScriptedRunner runner;
    const CertSheetResult result = Run(
        [](ScriptedDialog& d) {
            EXPECT_EQ(d.Caption(), "Issuer's Corvane certificate data");
            EXPECT_EQ(d.Text(IDOK), "Save");
            d.SetText(kOwnerName, "Owner");
            d.Click(IDOK);
            EXPECT_TRUE(d.IsOpen());
            // The sheet turns the control id reported by the refused check into the focus, so the
            // user stands on the edit to fill in.
            EXPECT_EQ(d.FocusId(), kDisplayName);
            d.Click(IDCANCEL);
        },
        runner, [](ScriptedRunner& r) { r.ExpectMessageBox("Please enter the \"display name\"."); });
    EXPECT_FALSE(result.accepted);
}

// Send by E-Mail ends the sheet at once: no file dialog is queued, because the path is built from
// the owner's name in a folder made for it.
TEST_F(CertSheet, SendByMailPutsTheRequestInANewPrivateFolderWithoutAsking) {
    struct Case {
        const char* owner;
        const char* fileName;
    };
    // In "../x" the two dots and the slash each become an underscore, which gives "___x.crf", a
    // single file name that cannot lead out of the folder. The blank in "Alice Smith" is kept.
    for (const Case c : {Case{"Alice Smith", "Alice Smith.crf"}, Case{"../x", "___x.crf"}}) {
        SCOPED_TRACE(c.owner);
        ScriptedRunner runner;
        const CertSheetResult result = Run(
            [&](ScriptedDialog& d) {
                EXPECT_EQ(d.Text(kMail), "Send by E-Mail");
                Fill(d, c.owner);
                d.Click(kMail);
            },
            runner);
        EXPECT_TRUE(result.accepted);
        EXPECT_TRUE(result.mailRequested);
        const fs::path path(result.crfPath.str());
        EXPECT_EQ(path.filename().string(), c.fileName);
        // The new folder lies directly in the test's temporary folder. Taking the parent of a path
        // that ends in a slash only drops the slash.
        EXPECT_EQ(path.parent_path().parent_path(), fs::path(Temp("")).parent_path());
        struct stat folder {};
        ASSERT_EQ(stat(path.parent_path().c_str(), &folder), 0);
        // The mask keeps the permission bits alone: 0700 lets the owner in and nobody else.
        EXPECT_EQ(folder.st_mode & 0777, 0700u);
        // Only the file name is changed; the certificate keeps the owner's name as typed.
        EXPECT_EQ(result.info.ownerName.str(), c.owner);
    }
}

TEST_F(CertSheet, ACancelledSaveDialogKeepsTheSheetAndAsksAgain) {
    ScriptedRunner runner;
    const std::string path = Temp("request.crf");
    const CertSheetResult result = Run(
        [](ScriptedDialog& d) {
            Fill(d);
            // The first choice of a file is cancelled, which leaves the sheet and its values in
            // place, so a second click is enough to be asked again.
            d.Click(IDOK);
            EXPECT_TRUE(d.IsOpen());
            d.Click(IDOK);
        },
        runner,
        [&](ScriptedRunner& r) {
            // An empty path stands for a cancelled dialog.
            r.ExpectFile("");
            // This form sees the request and answers it: it sets the chosen path and returns true
            // to accept.
            r.ExpectFile([&](corvane::ui::FileRequest& request) {
                EXPECT_FALSE(request.open);
                EXPECT_EQ(request.title, "Save certificate to file");
                request.chosenPath = path;
                return true;
            });
        });
    EXPECT_TRUE(result.accepted);
    EXPECT_FALSE(result.mailRequested);
    EXPECT_EQ(result.crfPath.str(), path);
    EXPECT_EQ(result.info.displayName.str(), "Alice");
    EXPECT_EQ(result.info.certificateRole.str(), "Issuer's Corvane certificate");
    // rfind from position 0 matches only at the start, so this checks the prefix and leaves the
    // seconds after it open. The chain has one entry, hence the issuer's role and prefix.
    EXPECT_EQ(result.certificateId.str().rfind("Corvane creator", 0), 0u);
}

TEST_F(CertSheet, ShowHintStartsTickedAndFollowsTheBox) {
    BYTE stored = 9;
    // Nothing is stored yet, and that counts as hints being on: the box starts ticked.
    ASSERT_FALSE(GetShowHint(&stored));
    ScriptedRunner runner;
    Run(
        [](ScriptedDialog& d) {
            EXPECT_TRUE(d.IsChecked(kHintBox));
            d.Click(kHintBox);
            d.Click(IDCANCEL);
        },
        runner);
    // The sheet was cancelled, yet the choice is stored: the box takes effect by itself and not
    // with Save.
    ASSERT_TRUE(GetShowHint(&stored));
    EXPECT_EQ(stored, 0);
    Run(
        [](ScriptedDialog& d) {
            // A second sheet reads the stored 0, so the choice lasts beyond the sheet it was made
            // in.
            EXPECT_FALSE(d.IsChecked(kHintBox));
            d.Key(0x1B);
        },
        runner);
}

TEST_F(CertSheet, TheWindowGrowsForTheExtraRowButNeverAboveTheScreen) {
    struct Case {
        RECT window;
        int growth;
        RECT grown;
    };
    // Half of the growth goes above and the rest below: 26 moves the top from 100 to 87 and the
    // bottom to 413, and the odd pixel of 27 goes to the bottom, 414. From a top of 12 the 13
    // pixels would end at -1, so the top stays and the whole 26 goes below, to 426.
    const Case cases[] = {
        {{10, 100, 410, 400}, 26, {10, 87, 410, 413}},
        {{10, 100, 410, 400}, 27, {10, 87, 410, 414}},
        {{10, 12, 410, 400}, 26, {10, 12, 410, 426}},
        {{10, 0, 410, 400}, 26, {10, 0, 410, 426}},
    };
    for (const Case& c : cases) {
        const RECT grown = GrownWindow(c.window, c.growth, 0);
        EXPECT_EQ(grown.top, c.grown.top);
        EXPECT_EQ(grown.bottom, c.grown.bottom);
    }
    ScriptedRunner runner;
    Run(
        [](ScriptedDialog& d) {
            CDialog& sheet = d.Dialog();
            RECT ok{}, box{}, mail{};
            sheet.GetDlgItem(IDOK)->GetWindowRect(&ok);
            sheet.GetDlgItem(kHintBox)->GetWindowRect(&box);
            sheet.GetDlgItem(kMail)->GetWindowRect(&mail);
            EXPECT_GT(box.top, ok.bottom) << "the box has a row of its own below the buttons";
            // The tops are compared in screen coordinates, so this has to come before `mail` is
            // converted for the check of its left margin.
            EXPECT_EQ(mail.top, ok.top) << "Send by E-Mail stands in the buttons' row";
            sheet.ScreenToClient(&mail);
            EXPECT_EQ(mail.left, 6);
            EXPECT_EQ(GetIconId(&sheet), 14700u);
            d.Key(0x1B);
        },
        runner);
}

TEST_F(CertSheet, HelpHintsAndTipsOfTheSheet) {
    ScriptedRunner runner;
    // Stored before the sheet opens, so that the moves of the focus below bring up hints.
    SetShowHint(1);
    Run(
        [](ScriptedDialog& d) {
            corvane::ui::ClearHelpRequests();
            d.Help(AFX_IDC_TAB_CONTROL);
            d.Help(IDOK);
            d.Help(IDCANCEL);
            d.Click(IDHELP);
            d.Focus(kMail);
            d.Focus(kHintBox);
            d.Focus(kMail);
            std::vector<std::pair<UINT, DWORD_PTR>> shown;
            for (const auto& request : HelpRequests())
                if (request.command != 0x000D) // the popup's position
                    shown.emplace_back(request.command, request.data);
            // The three calls for help give two popups. The Help button opens the finder, and each
            // move between the mail button and the box is hinted again, as the control differs
            // from the one before.
            const std::vector<std::pair<UINT, DWORD_PTR>> expected = {
                {HELP_CONTEXTPOPUP, 18007}, {HELP_CONTEXTPOPUP, 10511}, {HELP_FINDER, 0},
                {HELP_CONTEXTPOPUP, 10511}, {HELP_CONTEXTPOPUP, 10513}, {HELP_CONTEXTPOPUP, 10511}};
            EXPECT_EQ(shown, expected);
            corvane::ui::ClearHelpRequests();
            d.Focus(IDOK);
            d.Key(0x70);
            // The one request is that of F1: moving the focus to the Save button gives no hint of
            // its own.
            ASSERT_EQ(HelpRequests().size(), 1u);
            EXPECT_EQ(HelpRequests()[0].command, HELP_CONTEXT);
            EXPECT_EQ(HelpRequests()[0].data, 10511u);
            // The tip of the tab control is a single blank, not an empty text.
            EXPECT_EQ(d.ToolTip(AFX_IDC_TAB_CONTROL), " ");
            d.Key(0x1B);
        },
        runner);
}

// Goes through the whole command instead of the sheet alone. Afterwards the request file exists,
// the trusted editor certificates are there, and the settings name the private key's path that was
// passed in.
TEST_F(CertSheet, TheIssuerCommandTakesItsCertificateFromTheSheet) {
    const std::string crf = Temp("Alice.crf"), prk = Temp("Alice.prk");
    ASSERT_TRUE(CreateIssuer(crf, prk, TRUE));
    EXPECT_TRUE(fs::exists(crf));
    EXPECT_TRUE(HasTrustedEditorCertificates());
    CString keyPath;
    ASSERT_TRUE(GetIssuerPrivateKeyPath(&keyPath));
    EXPECT_EQ(keyPath.str(), prk);
}

} // namespace

namespace {

TEST(CertSheetLayout, TheSheetHoldsTheUsersPreloadedLayoutForItsLife) {
    // The user's layout and the fake layouts have to be in place before the sheet is constructed,
    // since its constructor already switches.
    corvane::testing::SetPreloadLayout("0000040c");
    corvane::testing::FakeKeyboardLayouts layouts;
    layouts.activeName = "0000040C";
    {
        // The inner block ends the sheet's life, so the check after it sees what the destructor
        // restored. The sheet is never shown: constructing it is enough.
        CCertSheet sheet(61554);
        EXPECT_EQ(layouts.active, corvane::testing::FakeKeyboardLayouts::kLoaded);
    }
    EXPECT_EQ(layouts.active, corvane::testing::FakeKeyboardLayouts::kFirst);
    // The layout is loaded once, under the name exactly as it was preloaded.
    EXPECT_EQ(layouts.loads, std::vector<std::string>{"0000040c"});
}

} // namespace
