// The certificate state dialog: each state's message, icon, buttons and trust choice; a certificate's data
// and dates in the user's order; Enter that never chooses; hints and help by state and role.
#include "cert_state_dlg.h"
#include "certificate_fixture.h"
#include "corvane/engine/settings.h"
#include "corvane/engine_ui/cert_dates.h"
#include "corvane/testing/scripted_runner.h"
#include "corvane/ui/control_colors.h"
#include "corvane/ui/help.h"
#include "corvane/ui/stock_icons.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace corvane::engine_ui;
using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;
using corvane::ui::HelpRequests;

namespace {

constexpr int kTrustAlways = 10038, kTrustThisTime = 10039, kHintBox = 10183, kMessage = 1040, kIcon = 10182,
              kRole = 10162, kDisplayName = 10910, kValidFrom = 10950, kValidTo = 10970, kAddress = 11010;

class CertState : public corvane::engine_ui::fixtures::CertificateTest {
protected:
    // The base class registers the certificate servers first, because the chain is made from them.
    // The times are local, so the dates read 10 March and 31 December in whatever zone the tests
    // run, though the last one is a second before midnight.
    void SetUp() override {
        CertificateTest::SetUp();
        chain = NewChain();
        certificate = AddChild(chain.get(), {{{"Display name", "Alice"},
                                              {"Owner name", "Alice Smith"},
                                              {"Certificate role", "Signer's Corvane certificate"},
                                              {"Address", "1 Road\r\nTown"},
                                              {"E-Mail", "alice@x.test"}},
                                             uint32_t(MakeLocalTime(2026, 3, 10, 0, 0, 0)),
                                             uint32_t(MakeLocalTime(2026, 12, 31, 23, 59, 59))});
    }
    // Opens a new dialog for one state and returns what DoModal gave: 0 for no trust, 1 for
    // always, 2 for this time. The script is queued first because DoModal returns only when the
    // dialog has closed.
    int Run(int state, std::function<void(ScriptedDialog&)> script) {
        CCertStateDlg dialog;
        dialog.SetState(state);
        dialog.SetCertificate(certificate);
        ScriptedRunner runner;
        runner.ExpectDialog(13700, std::move(script));
        return int(dialog.DoModal());
    }
    corvane::ComPtr<IEnumCertificate> chain;
    // Borrowed from the chain, so it holds good only while the chain lives.
    ICertificate* certificate = nullptr;
};

TEST_F(CertState, EachStateShowsItsMessageIconAndChoices) {
    struct Case {
        int state;
        const char* message;
        UINT icon;
        bool always, once;
        const char* noTrust;
        int pressed;
        int result;
    };
    // State 3 offers both kinds of trust, so it has three rows, one for each button. State 4
    // offers trust for this time alone: always is false, once is true, and the result is 2. In the
    // other states Cancel is the single choice and gives 0.
    const Case cases[] = {
        {0, "The certificate is invalid", 10248, false, false, "Cancel", IDCANCEL, 0},
        {1, "The certificate is expired", 10247, false, false, "Cancel", IDCANCEL, 0},
        {2, "The issuer was not found. Unable to verify certificate list.", 10246, false, false, "Cancel",
         IDCANCEL, 0},
        {3, "The certificate is unknown. Do you trust to this certificate ?", 10246, true, true, "No trust",
         kTrustThisTime, 2},
        {3, "The certificate is unknown. Do you trust to this certificate ?", 10246, true, true, "No trust",
         kTrustAlways, 1},
        {3, "The certificate is unknown. Do you trust to this certificate ?", 10246, true, true, "No trust",
         IDCANCEL, 0},
        {4, "The registries database is corrupted. Do you trust to certificate list?", 10246, false, true,
         "No trust", kTrustThisTime, 2},
        {5,
         "Another issuer is registered under this certificate's name or ID. This certificate is not that "
         "issuer and cannot be trusted.",
         10248, false, false, "Cancel", IDCANCEL, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        EXPECT_EQ(Run(c.state,
                      [&](ScriptedDialog& d) {
                          EXPECT_EQ(d.Caption(), "Certificate state message");
                          EXPECT_EQ(d.Text(kMessage), c.message);
                          EXPECT_EQ(d.IconId(kIcon), c.icon);
                          EXPECT_EQ(GetIconId(&d.Dialog()), 10207u);
                          EXPECT_EQ(d.IsEnabled(kTrustAlways), c.always);
                          EXPECT_EQ(d.IsEnabled(kTrustThisTime), c.once);
                          EXPECT_TRUE(d.IsEnabled(IDCANCEL));
                          EXPECT_EQ(d.Text(IDCANCEL), c.noTrust);
                          EXPECT_EQ(d.Text(kDisplayName), "Alice");
                          EXPECT_EQ(d.Text(kRole), "Signer's Corvane certificate");
                          d.Click(c.pressed);
                      }),
                  c.result);
    }
}

// A stray Enter must not grant trust: with the focus in an edit it does nothing, and on a button
// it presses that button. Escape in state 1 and WM_CLOSE in state 3 both give 0, so leaving
// without a choice is no trust.
TEST_F(CertState, EnterChoosesOnlyThroughAFocusedButtonAndEscapeIsNoTrust) {
    EXPECT_EQ(Run(1,
                  [](ScriptedDialog& d) {
                      d.Focus(kDisplayName);
                      d.Key(0x0D);
                      EXPECT_TRUE(d.IsOpen()) << "Enter in a read-only edit keeps the dialog open";
                      d.Key(0x1B);
                  }),
              0);
    EXPECT_EQ(Run(3,
                  [](ScriptedDialog& d) {
                      d.Focus(kMessage);
                      d.Key(0x0D);
                      EXPECT_TRUE(d.IsOpen());
                      d.Focus(kTrustAlways);
                      d.Key(0x0D);
                  }),
              1);
    EXPECT_EQ(Run(3, [](ScriptedDialog& d) { d.Dialog().SendMessage(WM_CLOSE); }), 0);
}

TEST_F(CertState, DatesFollowTheUserOrder) {
    struct Case {
        const char* locale;
        const char* from;
        const char* to;
    };
    // 10 March is a possible date either way round, so the order of day and month is what tells
    // the locales apart: 10/03 in en_GB, 03/10 in en_US.
    for (const Case& c :
         {Case{"en_GB", "10/03/2026", "31/12/2026"}, Case{"en_US", "03/10/2026", "12/31/2026"}}) {
        // The default locale belongs to the whole process. It is set before Run makes the dialog,
        // and put to C at the end so that later tests do not inherit en_US.
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        Run(0, [&](ScriptedDialog& d) {
            EXPECT_EQ(d.Text(kValidFrom), c.from);
            EXPECT_EQ(d.Text(kValidTo), c.to);
            d.Key(0x1B);
        });
    }
    QLocale::setDefault(QLocale::c());
}

TEST_F(CertState, MissingFieldsLeaveTheirEditsEmpty) {
    CCertStateDlg dialog;
    dialog.SetState(2);
    // Run would use Alice, so this test builds its own dialog. Without fields AddChild writes
    // neither texts nor dates, and the end date must stay blank instead of showing 1970.
    ICertificate* bare = AddChild(chain.get(), {});
    dialog.SetCertificate(bare);
    ScriptedRunner runner;
    runner.ExpectDialog(13700, [](ScriptedDialog& d) {
        EXPECT_EQ(d.Text(kDisplayName), "");
        EXPECT_EQ(d.Text(kValidTo), "");
        d.Key(0x1B);
    });
    EXPECT_EQ(dialog.DoModal(), 0);
}

TEST_F(CertState, HintsAndHelpFollowStateAndRole) {
    // No "Show hint" yet: the box opens ticked and the setting is written.
    Run(3, [](ScriptedDialog& d) {
        EXPECT_TRUE(d.IsChecked(kHintBox));
        corvane::ui::ClearHelpRequests();
        // The role is visited twice to show that a hint comes whenever the focus arrives, not once
        // for a control: 18002 is both first and third.
        d.Focus(kRole);
        d.Focus(kMessage);
        d.Focus(kRole);
        d.Focus(IDCANCEL);
        EXPECT_EQ(GetControlBackground(d.Dialog().GetDlgItem(kRole)), RGB(0xC0, 0xC0, 0xC0));
        std::vector<DWORD_PTR> popups;
        for (const auto& request : HelpRequests())
            if (request.command == HELP_CONTEXTPOPUP)
                popups.push_back(request.data);
        EXPECT_EQ(popups, (std::vector<DWORD_PTR>{18002, 18005, 18002, 18011}));

        corvane::ui::ClearHelpRequests();
        d.Help(kIcon);
        d.Help(IDCANCEL);
        d.Focus(kAddress);
        d.Key(0x70);
        // Cancel's popup, the address's hint, then F1's topic.
        ASSERT_EQ(HelpRequests().size(), 5u);
        // The help click on the icon adds no request. The popups of Cancel and the address take
        // two entries each, with the data in the second, at 1 and 3; F1 adds the single entry at
        // 4.
        EXPECT_EQ(HelpRequests()[1].data, 18011u);
        EXPECT_EQ(HelpRequests()[3].data, 11010u);
        EXPECT_EQ(HelpRequests()[4].command, HELP_CONTEXT);
        // F1 goes by the state, not by the focus: the focus is in the address, yet the topic is
        // the message's 18005. State 1 gives 18004 below.
        EXPECT_EQ(HelpRequests()[4].data, 18005u);
        d.Click(kHintBox);
        d.Key(0x1B);
    });
    BYTE stored = 1;
    ASSERT_TRUE(GetShowHint(&stored));
    EXPECT_EQ(stored, 0);
    // A second dialog starts from the setting the first one stored, so its box opens unticked.
    Run(1, [](ScriptedDialog& d) {
        EXPECT_FALSE(d.IsChecked(kHintBox));
        corvane::ui::ClearHelpRequests();
        d.Focus(kRole);
        d.Help(IDCANCEL);
        EXPECT_TRUE(HelpRequests().empty()) << "no hints while off; no help for Cancel in state 1";
        d.Focus(kMessage);
        d.Key(0x70);
        ASSERT_EQ(HelpRequests().size(), 1u);
        EXPECT_EQ(HelpRequests()[0].data, 18004u);
        // The tool tip is there although state 1 disables this button and hints are off.
        EXPECT_EQ(d.ToolTip(kTrustAlways), "Treat the certificate as always valid");
        d.Key(0x1B);
    });
}

} // namespace
