// The certificate page in a sheet of its own owner: roles and ids of new certificates, the read-only and
// label matrix by mode, selection and signer link, navigation and focus, the e-mail's blank, the X.500
// view, linking and unlinking a signer's X509 list, and hints and help.
#include "certificate_fixture.h"
#include "corvane/engine/cert_fields.h"
#include "corvane/engine/service_objects.h"
#include "corvane/engine_ui/cert_page.h"
#include "corvane/testing/scripted_runner.h"
#include "corvane/ui/help.h"
#include "corvane/ui/stock_icons.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace corvane::engine_ui;
using corvane::ComPtr;
using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;
using corvane::ui::HelpRequests;
namespace x509 = corvane::x509testing;

namespace {

// Runs CCertPage inside a small property sheet and checks both what the user sees and what the
// page hands back. Each test builds a certificate chain, gives it to the page with
// SetCertificateContext, and queues the dialogs, files and message boxes to come in a
// ScriptedRunner before DoModal plays the script. Once the sheet has closed, GetCertificateInfo,
// the sheet's counters or the signer slot tell what is left. The table tests make a new sheet for
// each case, while the others use the fixture's host.
enum : int {
    kDisplayName = 10030,
    kOwnerName = 10036,
    kOrganization = 10035,
    kFax = 10037,
    kValidFrom = 10006,
    kValidTo = 10017,
    kEMail = 10034,
    kX500 = 10014,
    kRoles = 10056,
    kRoleIcon = 10180,
    kIssuerChain = 10289,
    kSignerChain = 10263,
    kCertifies = 10060,
    kCertifiedBy = 10061,
    kPublicKey = 10062,
    kX509 = 10063,
};

// A sheet that owns a certificate page the way the definitions sheet does.
class HostSheet : public EngineHelp<CPropertySheet>, public CCertPageOwner {
public:
    // The page is a member, so it is already constructed when the body adds it, and it outlives
    // DoModal; that is why tests can still read its values after the sheet has closed. The caption
    // "Definitions" is the one the runner's expectations name. The flag takes away the Apply
    // button and has to be set before the sheet is created.
    HostSheet() : EngineHelp<CPropertySheet>("Definitions") {
        m_psh.dwFlags |= PSH_NOAPPLYNOW;
        AddPage(&page);
    }
    HintState& Hints() override { return hints; }
    HelpKeys& SheetKeys() override { return m_keys; }
    // Counts every attempt, refused ones too, and lets the page's checks decide. Validate writes
    // the id of the refused control to `failing` and leaves it alone when it accepts, so `failing`
    // keeps the last refusal, or 0 if there was none.
    BOOL SaveFromPage() override {
        ++saves;
        return page.Validate(&failing);
    }
    CCertPage page;
    HintState hints;
    int saves = 0;
    int failing = 0;
};

// The time of day is deliberately not midnight: it shows that a new certificate's start is cut to
// 00:00:00 while its id keeps the full seconds.
const CTime kToday(corvane::engine_ui::MakeLocalTime(2026, 3, 10, 12, 34, 56));

// Runs `sheet` with hints off over a new certificate below `chain`, made on `today`; `alsoExpect` adds
// what the runner is to meet while the sheet is shown.
INT_PTR RunNewCertificate(HostSheet& sheet, IEnumCertificate* chain, const CTime& today,
                          std::function<void(ScriptedDialog&)> script,
                          std::function<void(ScriptedRunner&)> alsoExpect = {}) {
    sheet.hints.Set(false);
    // With a null slot the page has nowhere to keep a signer's list, so these runs cover only the
    // certificate itself.
    sheet.page.SetCertificateContext(chain, nullptr, CCertPage::kNewCertificate, today);
    ScriptedRunner runner;
    runner.ExpectDialog("Definitions", std::move(script));
    // Everything has to be queued before DoModal, which returns only when the sheet has closed.
    if (alsoExpect)
        alsoExpect(runner);
    return sheet.DoModal();
}

// gtest makes a new fixture object for each test, so `host` and `signerSlot` start afresh every
// time.
class CertPage : public fixtures::CertificateTest {
protected:
    void SetUp() override {
        CertificateTest::SetUp();
        // The page writes and reads dates by the default locale, and some tests change it. Setting
        // it here makes "10/03/2026" mean 10 March at the start of each test.
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        host.hints.Set(false);
    }
    void TearDown() override {
        // The slot is a raw pointer holding a counted reference, so no destructor gives it back. A
        // test that has already unlinked its list leaves null here.
        ReleaseAndClear(&signerSlot);
        CertificateTest::TearDown();
    }
    // Runs the host sheet with the page set up on `chain`; the script's result.
    INT_PTR Run(IEnumCertificate* chain, int mode, std::function<void(ScriptedDialog&)> script,
                bool withSlot = false) {
        // The slot is passed only on request; otherwise the page gets null and cannot link a
        // signer.
        host.page.SetCertificateContext(chain, withSlot ? &signerSlot : nullptr, mode, kToday);
        ScriptedRunner runner;
        runner.ExpectDialog("Definitions", std::move(script));
        return host.DoModal();
    }
    // A chain of the master and an issuer below it.
    ComPtr<IEnumCertificate> IssuerChain() {
        ComPtr<IEnumCertificate> chain = NewChain();
        // The master is entry 0 and this issuer entry 1. The times are cast to the unsigned 32
        // bits of the stored field. Fax and organization are filled so that tests can see a new
        // certificate below the issuer take them over.
        AddChild(chain.get(), {{{"Certificate role", "Issuer's Corvane certificate"},
                                {"Display name", "The Issuer"},
                                {"Fax", "555-1"},
                                {"Organization", "Issuing Ltd"}},
                               uint32_t(MakeLocalTime(2026, 1, 1, 0, 0, 0)),
                               uint32_t(MakeLocalTime(2027, 1, 1, 23, 59, 59))});
        return chain;
    }

    HostSheet host;
    // The owner's slot of the signer's X509 list.
    IEnumCertificate* signerSlot = nullptr;
};

// The number of certificates already in the chain decides the role of the new one: none gives the
// administration, one the issuer, two the signer. `roles` lists the rows from the root down, with
// the new certificate last and selected when the page opens.
TEST_F(CertPage, NewCertificatesTakeTheirRoleAndIdFromTheChainLength) {
    struct Case {
        int length;
        std::vector<std::string> roles;
        std::string idPrefix;
    };
    // The id is the prefix followed by the seconds of the moment of creation, 12:34:56 included,
    // and not those of the start date, which is cut to midnight.
    const std::string seconds = std::to_string(long(kToday.GetTime()));
    const Case cases[] = {
        {0, {"Ostrel Corvane Administration"}, "Corvane creator"},
        {1, {"Master certificate", "Issuer's Corvane certificate"}, "Corvane creator"},
        {2, {"Master certificate", "Issuer's Corvane certificate", "Signer's Corvane certificate"}, "Sign"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        ComPtr<IEnumCertificate> chain;
        // The empty chain is a list with no entry, not a null pointer. `chain` is declared inside
        // the loop so that each case fills a new pointer.
        if (c.length == 0)
            ASSERT_EQ(CreateCertificateList(chain.put()), S_OK);
        else
            chain = c.length == 1 ? NewChain() : IssuerChain();
        HostSheet sheet;
        const INT_PTR result = RunNewCertificate(sheet, chain.get(), kToday, [&](ScriptedDialog& d) {
            // A failed ASSERT leaves only this lambda, not the test, so the result is asserted
            // again after the sheet has closed. The row count is asserted first because the loop
            // below reads that many cells.
            ASSERT_EQ(d.Count(kRoles), int(c.roles.size()));
            for (size_t row = 0; row < c.roles.size(); ++row)
                EXPECT_EQ(d.Cell(kRoles, int(row)), c.roles[row]);
            EXPECT_EQ(d.Selection(kRoles), int(c.roles.size()) - 1);
            EXPECT_EQ(d.Text(kValidFrom), "10/03/2026");
            // The proposed expiry is the same day one year later.
            EXPECT_EQ(d.Text(kValidTo), "10/03/2027");
            // A parent's details fill what the new certificate leaves empty.
            EXPECT_EQ(d.Text(kFax), c.length == 2 ? "555-1" : "");
            // Unlike the fax, the display name is not taken from the parent: it must be typed.
            EXPECT_EQ(d.Text(kDisplayName), "");
            // Both names are required; without them the checks would refuse OK and a message box
            // would come up that this runner does not expect.
            d.SetText(kDisplayName, "Signer");
            d.SetText(kOwnerName, "Owner");
            d.Click(IDOK);
        });
        ASSERT_EQ(result, IDOK);
        CCertInfo info;
        CString id;
        sheet.page.GetCertificateInfo(&info, &id);
        EXPECT_EQ(id.str(), c.idPrefix + seconds);
        EXPECT_EQ(info.certificateRole.str(), c.roles.back());
        // The start is the first second of its day and the expiry the last second of its own, so
        // both days count in full.
        EXPECT_EQ(info.validFrom.GetTime(), MakeLocalTime(2026, 3, 10, 0, 0, 0));
        EXPECT_EQ(info.validTo.GetTime(), MakeLocalTime(2027, 3, 10, 23, 59, 59));
        // Nobody typed an organization: for the longest chain the issuer's value goes through the
        // edit into the result.
        EXPECT_EQ(info.organization.str(), c.length == 2 ? "Issuing Ltd" : "");
    }
}

TEST_F(CertPage, ARequestMadeOnALeapDayRunsToTheFirstOfMarch) {
    // One year after 29 February 2028 would be 29 February 2029, a day that does not exist, so the
    // proposed expiry becomes 1 March 2029.
    const CTime leapDay(MakeLocalTime(2028, 2, 29, 9, 0, 0));
    struct Case {
        const char* locale;
        const char* from;
        const char* to;
    };
    // The same day is run in two orders to show that the locale changes only the text: the times
    // read back below are equal for both.
    for (const Case& c :
         {Case{"en_GB", "29/02/2028", "01/03/2029"}, Case{"en_US", "02/29/2028", "03/01/2029"}}) {
        SCOPED_TRACE(c.locale);
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        ComPtr<IEnumCertificate> chain = NewChain();
        HostSheet sheet;
        const INT_PTR result = RunNewCertificate(sheet, chain.get(), leapDay, [&](ScriptedDialog& d) {
            EXPECT_EQ(d.Text(kValidFrom), c.from);
            EXPECT_EQ(d.Text(kValidTo), c.to);
            d.SetText(kDisplayName, "Signer");
            d.SetText(kOwnerName, "Owner");
            d.Click(IDOK);
        });
        ASSERT_EQ(result, IDOK) << "the rolled-over expiry passes the checks";
        CCertInfo info;
        CString id;
        sheet.page.GetCertificateInfo(&info, &id);
        // The rolled-over day is what is stored: the expiry runs to the end of 1 March, not of 28
        // February.
        EXPECT_EQ(info.validFrom.GetTime(), MakeLocalTime(2028, 2, 29, 0, 0, 0));
        EXPECT_EQ(info.validTo.GetTime(), MakeLocalTime(2029, 3, 1, 23, 59, 59));
    }
}

TEST_F(CertPage, ReadOnlyStateAndLabelsByModeSelectionAndLink) {
    // One root signs both the issuer and the signer, so the chain and the linked list can each be
    // built from it.
    const x509::TestCertificate root = TrustedRoot("Issuer Root");
    const x509::TestCertificate issuer = x509::issue(x509::endEntity("X509 Issuer"), x509::rsaKey(), &root);
    const x509::TestCertificate signer = x509::issue(x509::endEntity("X509 Signer"), x509::rsaKey(), &root);
    struct Case {
        const char* what;
        int mode;
        bool x509, linked;
        int select; // -1: as the page opens
        bool textsReadOnly, datesReadOnly, publicKey, x509Shown;
        const char* x509Label;
    };
    // The edits are open in one situation only: a new certificate, its own row selected, and no
    // signer's list linked. The public key can be viewed in every row but those where the new
    // certificate itself is selected. The X509 button shows whenever the chain is an X509 one, and
    // its label tells what a click would do: link, unlink or view.
    const Case cases[] = {
        {"new, own", 0, false, false, -1, false, false, false, false, "Signer's X509"},
        {"new, listed", 0, false, false, 0, true, true, true, false, "View X509"},
        {"new on X509, own", 0, true, false, -1, false, false, false, true, "Signer's X509"},
        {"new on X509, linked", 0, true, true, -1, true, true, false, true, "No signer's X509"},
        {"new on X509, linked, listed", 0, true, true, 0, true, true, true, true, "View X509"},
        {"own", 1, false, false, -1, true, true, true, false, "View X509"},
        {"own on X509", 1, true, false, -1, true, true, true, true, "View X509"},
        {"viewed", 2, false, false, -1, true, true, true, false, "View X509"},
        {"viewed, first", 2, false, false, 0, true, true, true, false, "View X509"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<IEnumCertificate> chain = c.x509 ? X509Chain(issuer) : IssuerChain();
        // Gives back the list of the case before; overwriting the slot below without this would
        // lose its reference.
        ReleaseAndClear(&signerSlot);
        // detach hands over the chain's reference without adding one, so the slot owns it until
        // ReleaseAndClear.
        if (c.linked)
            signerSlot = X509Chain(signer).detach();
        HostSheet sheet;
        sheet.hints.Set(false);
        sheet.page.SetCertificateContext(chain.get(), &signerSlot, c.mode, kToday);
        ScriptedRunner runner;
        runner.ExpectDialog("Definitions", [&](ScriptedDialog& d) {
            // Selecting a listed certificate happens before any check, as the expected values
            // describe the page after the change of row.
            if (c.select >= 0)
                d.Select(kRoles, c.select);
            EXPECT_EQ(d.IsReadOnly(kDisplayName), c.textsReadOnly);
            EXPECT_EQ(d.IsReadOnly(kOrganization), c.textsReadOnly);
            EXPECT_EQ(d.IsReadOnly(kValidFrom), c.datesReadOnly);
            EXPECT_EQ(d.IsReadOnly(kValidTo), c.datesReadOnly);
            // The X.500 name can never be typed, so it has no column in the table.
            EXPECT_TRUE(d.IsReadOnly(kX500));
            EXPECT_EQ(d.IsEnabled(kPublicKey), c.publicKey);
            // The button's label is compared even where the button is hidden, so the page must
            // keep it up to date in both states.
            CWnd* x509Button = sheet.page.GetDlgItem(kX509);
            EXPECT_EQ(x509Button->IsWindowVisible(), c.x509Shown);
            EXPECT_EQ(x509Button->GetWindowTextString(), c.x509Label);
            // The signer's chain can be shown just when the slot holds a list.
            EXPECT_EQ(d.IsEnabled(kSignerChain), c.linked);
            // 0x1B is the Escape key, which closes the sheet without saving.
            d.Key(0x1B);
        });
        sheet.DoModal();
    }
}

// In this mode the last entry of the chain is the page's own certificate. The test moves between
// it and the root and then checks that the values handed back are still the issuer's.
TEST_F(CertPage, OwnCertificateIsLoadedAndListedOnesShownWithoutChangingIt) {
    ComPtr<IEnumCertificate> chain = IssuerChain();
    HostSheet& sheet = host;
    sheet.page.SetCertificateContext(chain.get(), nullptr, CCertPage::kOwnCertificate, kToday);
    ScriptedRunner runner;
    runner.ExpectDialog("Definitions", [&](ScriptedDialog& d) {
        EXPECT_EQ(d.Count(kRoles), 2);
        EXPECT_EQ(d.Selection(kRoles), 1);
        EXPECT_EQ(d.Text(kDisplayName), "The Issuer");
        EXPECT_EQ(d.Text(kValidFrom), "01/01/2026");
        EXPECT_EQ(d.IconId(kRoleIcon), 10244u);
        // While the issuer is unsigned its root is passed over.
        d.Select(kRoles, 0);
        // Choosing row 0 puts the selection back on row 1, and the button that leads to the root
        // is disabled for the same reason.
        EXPECT_EQ(d.Selection(kRoles), 1);
        EXPECT_FALSE(d.IsEnabled(kCertifiedBy));
        // Signed, it can be left for its root, which is shown without changing the page's values.
        ICertificate* issuer = nullptr;
        chain->GetCertificateByIndex(1, &issuer);
        const BYTE hash[] = {1, 2, 3};
        // The presence of a hash is what makes the issuer count as signed here; three arbitrary
        // bytes are enough. It is set while the sheet is open, and the next selection already
        // takes it into account.
        ASSERT_TRUE(SetCertFieldBytes(issuer, "Certificate Hash", hash, sizeof hash));
        d.Select(kRoles, 0);
        EXPECT_EQ(d.Selection(kRoles), 0);
        EXPECT_EQ(d.IconId(kRoleIcon), 10243u);
        EXPECT_NE(d.Text(kDisplayName), "The Issuer");
        // Going back loads the issuer's own values again, so what was shown for the root does not
        // stay in the edits.
        d.Select(kRoles, 1);
        EXPECT_EQ(d.Text(kDisplayName), "The Issuer");
        d.Click(IDOK);
    });
    // OK goes through although nothing could be edited: the loaded values pass the same Validate
    // as typed ones.
    EXPECT_EQ(sheet.DoModal(), IDOK);
    CCertInfo info;
    CString id;
    sheet.page.GetCertificateInfo(&info, &id);
    EXPECT_EQ(info.displayName.str(), "The Issuer");
    EXPECT_EQ(info.fax.str(), "555-1");
    EXPECT_FALSE(sheet.page.IsEditing()) << "mode 1 only views";
}

// Row 0 is the master, 1 the issuer and 2 the new certificate. kCertifiedBy moves one row towards
// the root and kCertifies one row away from it, and each is disabled at its own end of the list.
TEST_F(CertPage, NavigationButtonsMoveAndTheFocusFollows) {
    ComPtr<IEnumCertificate> chain = IssuerChain();
    Run(chain.get(), CCertPage::kNewCertificate, [](ScriptedDialog& d) {
        EXPECT_EQ(d.Selection(kRoles), 2);
        EXPECT_FALSE(d.IsEnabled(kCertifies));
        EXPECT_TRUE(d.IsEnabled(kCertifiedBy));
        d.Click(kCertifiedBy);
        EXPECT_EQ(d.Selection(kRoles), 1);
        EXPECT_EQ(d.Text(kDisplayName), "The Issuer");
        EXPECT_TRUE(d.IsEnabled(kCertifies));
        // The issuer has no hash here either, yet for a new certificate the master above it can be
        // reached.
        d.Click(kCertifiedBy);
        EXPECT_EQ(d.Selection(kRoles), 0);
        EXPECT_FALSE(d.IsEnabled(kCertifiedBy));
        EXPECT_EQ(d.FocusId(), kCertifies) << "the focus leaves the button that was just disabled";
        EXPECT_EQ(d.IconId(kRoleIcon), 10239u);
        // Two clicks lead from row 0 over 1 to 2. There kCertifies is disabled in its turn, so the
        // focus goes to the opposite button.
        d.Click(kCertifies);
        d.Click(kCertifies);
        EXPECT_EQ(d.Selection(kRoles), 2);
        EXPECT_EQ(d.FocusId(), kCertifiedBy);
        d.Key(0x1B);
    });
}

TEST_F(CertPage, AnEmptyEmailIsKeptAsOneBlank) {
    ComPtr<IEnumCertificate> chain = NewChain();
    Run(chain.get(), CCertPage::kNewCertificate, [](ScriptedDialog& d) {
        d.SetText(kEMail, "");
        // The edit is tidied when it loses the focus, so the script has to move on before it reads
        // the text.
        d.Focus(kDisplayName);
        EXPECT_EQ(d.Text(kEMail), " ");
        // A date edit is trimmed at both ends in the same way when it is left.
        d.SetText(kValidFrom, "  11/03/2026 ");
        d.Focus(kOwnerName);
        EXPECT_EQ(d.Text(kValidFrom), "11/03/2026");
        d.Key(0x1B);
    });
    CCertInfo info;
    CString id;
    // The sheet was left with Escape, yet the page still reports the blank it put into the edit.
    host.page.GetCertificateInfo(&info, &id);
    EXPECT_EQ(info.eMail.str(), " ");
}

TEST_F(CertPage, ValidationTableInEachDateOrder) {
    struct Case {
        const char* locale;
        const char* from;
        const char* to;
        const char* refusal; // null: accepted
        int failing;
    };
    // Today is 10 March 2026. A start on that day passes although kToday is already past midnight,
    // while the day before fails. The expiry may equal the start but not precede it. "10/03/26"
    // parses as year 26 and is refused as a date, and an expiry in 2107 is past what the stored
    // time can hold. In en_US "03/09/2026" is 9 March, one day too early, and not 3 September.
    const Case cases[] = {
        {"en_GB", "3/7/2026", "10/03/2027", nullptr, 0},
        {"en_GB", "03 /07/2026", "10/03/2027", nullptr, 0},
        {"en_GB", "03-07-2026", "10/03/2027", "Please enter valid start date.", kValidFrom},
        {"en_GB", "10/03/26", "10/03/2027", "Please enter valid start date.", kValidFrom},
        {"en_GB", "09/03/2026", "10/03/2027", "Please enter valid start date.", kValidFrom},
        {"en_GB", "10/03/2026", "10/03/2026", nullptr, 0},
        {"en_GB", "10/03/2026", "09/03/2026", "Please enter valid expire date.", kValidTo},
        {"en_GB", "12/03/2026", "11/03/2026", "Please enter valid expire date.", kValidTo},
        {"en_GB", "31/04/2026", "10/03/2027", "Please enter valid start date.", kValidFrom},
        {"en_GB", "29/02/2028", "01/03/2028", nullptr, 0},
        {"en_GB", "29/02/2027", "01/03/2028", "Please enter valid start date.", kValidFrom},
        {"en_GB", "10/03/2026", "31/12/2100", nullptr, 0},
        {"en_GB", "10/03/2026", "01/01/2107", "Please enter valid expire date.", kValidTo},
        {"en_US", "07/03/2026", "03/10/2027", nullptr, 0},
        {"en_US", "03/09/2026", "03/10/2027", "Please enter valid start date.", kValidFrom},
        {"ja_JP", "2026/07/03", "2027/03/10", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.from + " " + c.to);
        // The order has to be set before the sheet opens, since the page fills its dates in as it
        // is shown.
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        ComPtr<IEnumCertificate> chain = NewChain();
        HostSheet sheet;
        // The message box comes while the sheet is shown: it follows the sheet in the runner's order.
        const INT_PTR result = RunNewCertificate(
            sheet, chain.get(), kToday,
            [&](ScriptedDialog& d) {
                // The names are checked before the dates, so they are filled in first; otherwise
                // another message would come up than the one expected.
                d.SetText(kDisplayName, "Name");
                d.SetText(kOwnerName, "Owner");
                d.SetText(kValidFrom, c.from);
                d.SetText(kValidTo, c.to);
                d.Click(IDOK);
                // A refusal leaves the sheet open, so the script has to close it itself for
                // DoModal to return.
                if (c.refusal) {
                    EXPECT_TRUE(d.IsOpen());
                    d.Key(0x1B);
                }
            },
            [&](ScriptedRunner& runner) {
                if (c.refusal)
                    runner.ExpectMessageBox(c.refusal);
            });
        // A refused case ends by Escape and so with IDCANCEL. For an accepted one `failing` below
        // is still the 0 it started with.
        EXPECT_EQ(result, c.refusal ? IDCANCEL : IDOK);
        EXPECT_EQ(sheet.failing, c.failing);
    }
}

// Both names are empty at the first click, yet only the first failed check is reported. Each click
// meets the next refusal, and the third is accepted.
TEST_F(CertPage, RefusalsComeInOrderWithTheirControl) {
    ComPtr<IEnumCertificate> chain = NewChain();
    ScriptedRunner runner;
    runner.ExpectDialog("Definitions", [](ScriptedDialog& d) {
        d.Click(IDOK);
        d.SetText(kDisplayName, "Name");
        d.Click(IDOK);
        d.SetText(kOwnerName, "Owner");
        d.Click(IDOK);
    });
    // This form of the expectation sees the whole request, so caption and icon can be checked as
    // well; its return value is the button the user presses.
    runner.ExpectMessageBox([](const corvane::ui::MessageBoxRequest& box) {
        EXPECT_EQ(box.text, "Please enter the \"display name\".");
        EXPECT_EQ(box.caption, "Corvane Inkmark");
        // The type packs buttons and icon into one number, and the mask leaves only the icon.
        EXPECT_EQ(box.type & MB_ICONMASK, MB_ICONSTOP);
        return IDOK;
    });
    runner.ExpectMessageBox("Please input the owner's name.");
    host.page.SetCertificateContext(chain.get(), nullptr, CCertPage::kNewCertificate, kToday);
    EXPECT_EQ(host.DoModal(), IDOK);
    // Three clicks on OK make three saves. `failing` still names the owner's edit because the
    // accepted attempt does not reset it.
    EXPECT_EQ(host.saves, 3);
    EXPECT_EQ(host.failing, kOwnerName);
}

// Links a signer's list from a file with one click on the X509 button and unlinks it with the
// next, watching the edits, the labels and the reference count of the list.
TEST_F(CertPage, LinkingThenUnlinkingASignerListReleasesItOnce) {
    const x509::TestCertificate root = TrustedRoot("Link Root");
    const x509::TestCertificate issuer = x509::issue(x509::endEntity("X509 Issuer"), x509::rsaKey(), &root);
    // The subject gets an e-mail address but nothing for the owner's name, so that linking shows
    // both cases: an edit that is overwritten and one that is kept.
    x509::Spec signerSpec = x509::endEntity("Signer Person");
    signerSpec.subject.push_back({"emailAddress", "signer@x.test"});
    const x509::TestCertificate signer = x509::issue(signerSpec, x509::rsaKey(), &root);
    const std::string file = Temp("signer.p7c");
    // The bundle holds the root beside the signer, so the signer's whole chain comes from this one
    // file.
    x509::writeFile(file, x509::pkcs7Of({root, signer}));
    ComPtr<IEnumCertificate> chain = X509Chain(issuer);

    IEnumCertificate* linked = nullptr;
    ScriptedRunner runner;
    runner.ExpectDialog("Definitions", [&](ScriptedDialog& d) {
        // Typed before the link, so that the check after it can tell a kept name from an empty
        // one.
        d.SetText(kOwnerName, "Typed Owner");
        // This click brings up the dialog, the file choice and the message queued below, in that
        // order, and all are over before the next line runs.
        d.Click(kX509);
        EXPECT_EQ(d.Text(kDisplayName), "Signer Person");
        EXPECT_EQ(d.Text(kOwnerName), "Typed Owner") << "a name the certificate lacks stays the user's";
        EXPECT_EQ(d.Text(kEMail), "signer@x.test");
        EXPECT_EQ(d.Text(kX509), "No signer's X509");
        EXPECT_TRUE(d.IsReadOnly(kDisplayName));
        EXPECT_TRUE(d.IsReadOnly(kValidTo));
        EXPECT_TRUE(d.IsEnabled(kSignerChain));
        ASSERT_NE(signerSlot, nullptr);
        linked = signerSlot;
        // A second reference, held by the test, keeps the list alive after the page has let go, so
        // that its count can be read at the end.
        linked->AddRef();
        // The signer's chain, shown and left.
        d.Click(kSignerChain);
        EXPECT_EQ(d.Cell(kRoles, d.Count(kRoles) - 1), "Signer's X509 certificate");
        // Back to the issuer's chain first, because the button unlinks only while the new
        // certificate is shown; on a listed one it views.
        d.Click(kIssuerChain);
        d.Click(kX509);
        // Unlinking empties the owner's slot as well as releasing the list, so nobody is left with
        // a pointer to it.
        EXPECT_EQ(signerSlot, nullptr);
        EXPECT_EQ(d.Text(kX509), "Signer's X509");
        EXPECT_EQ(d.Text(kX500), "");
        EXPECT_FALSE(d.IsEnabled(kSignerChain));
        // With the link gone the page is again in the state of a new certificate of its own, and
        // its edits are open.
        EXPECT_FALSE(d.IsReadOnly(kDisplayName));
        d.Key(0x1B);
    });
    // One of each is queued although the X509 button is clicked twice: linking asks for a file,
    // unlinking asks nothing.
    runner.ExpectDialog(10280, [](ScriptedDialog& d) { d.Click(10288); });
    runner.ExpectFile(file);
    runner.ExpectMessageBox("Certificate has been successfuly selected.");
    host.page.SetCertificateContext(chain.get(), &signerSlot, CCertPage::kNewCertificate, kToday);
    host.DoModal();
    ASSERT_NE(linked, nullptr);
    // The count was two, the slot's and the test's. Had the page not released its reference, this
    // would return 1; had it released twice, the list would be gone before this call.
    EXPECT_EQ(linked->Release(), 0u) << "the page released the list exactly once";
}

TEST_F(CertPage, X500IsViewedOneAttributePerLine) {
    const x509::TestCertificate root = TrustedRoot("View Root");
    // The comma inside the common name makes the page put quotes around it, which is what tells it
    // from the commas between the attributes.
    x509::Spec spec = x509::endEntity("Smith, Jones");
    // Put in front of the subject, so the shown text begins with "Ltd".
    spec.subject.insert(spec.subject.begin(), {"O", "Ltd"});
    const x509::TestCertificate own = x509::issue(spec, x509::rsaKey(), &root);
    ComPtr<IEnumCertificate> chain = X509Chain(own);
    ScriptedRunner runner;
    runner.ExpectDialog("Definitions", [](ScriptedDialog& d) {
        EXPECT_EQ(d.Text(kX500), "Ltd, Corvane Test, \"Smith, Jones\"");
        // For an existing certificate the button shows the name in a message box. Of the three
        // commas only the two outside the quotes break the line.
        d.Click(kX509);
        d.Key(0x1B);
    });
    runner.ExpectMessageBox("Ltd,\nCorvane Test,\n\"Smith, Jones\"");
    host.page.SetCertificateContext(chain.get(), nullptr, CCertPage::kOwnCertificate, kToday);
    host.DoModal();
}

TEST_F(CertPage, HintsAndHelpOfThePage) {
    ComPtr<IEnumCertificate> chain = IssuerChain();
    // SetUp has turned hints off, so they are turned on again before the sheet opens.
    host.hints.Set(true);
    Run(chain.get(), CCertPage::kNewCertificate, [](ScriptedDialog& d) {
        // Opening the page has already asked for help by itself; those requests are dropped so
        // that only the ones made by the script are counted.
        corvane::ui::ClearHelpRequests();
        d.Focus(kDisplayName); // hinted last when the page became active
        d.Focus(kOwnerName);
        d.Focus(kRoles);
        d.Focus(kCertifiedBy);
        std::vector<DWORD_PTR> popups;
        // Other commands are recorded along with the popups, so only the popups are collected.
        for (const auto& request : HelpRequests())
            if (request.command == HELP_CONTEXTPOPUP)
                popups.push_back(request.data);
        // Four moves of the focus give three popups, since the control hinted last is not hinted
        // again. The role list uses 18002 instead of its own id.
        EXPECT_EQ(popups, (std::vector<DWORD_PTR>{kOwnerName, 18002, kCertifiedBy}));

        corvane::ui::ClearHelpRequests();
        d.Help(kRoleIcon);
        d.Help(kRoles);
        d.Focus(kFax);
        // 0x70 is F1. It opens the topic of the page, 10200, and not a popup for the fax edit that
        // has the focus.
        d.Key(0x70);
        // Asserted before the list is indexed, as a shorter one would be read past its end.
        ASSERT_GE(HelpRequests().size(), 3u);
        EXPECT_EQ(HelpRequests()[1].data, 18002u) << "the last entry outside the certificate sheet";
        EXPECT_EQ(HelpRequests().back().command, HELP_CONTEXT);
        EXPECT_EQ(HelpRequests().back().data, 10200u);
        EXPECT_EQ(d.ToolTip(kDisplayName), "Name of person that appears on the certificate");
        EXPECT_EQ(d.ToolTip(kOwnerName), "Name of person authorized to issue certificate");
        d.Key(0x1B);
    });
}

} // namespace
