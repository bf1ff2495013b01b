// The directory query against a slapd of the test's own: a certificate found and taken (StartTLS, LDAPS,
// a database that demands TLS), filter characters taken literally, the directory's answers that give no
// certificate, a server that cannot be reached or not trusted, a certificate of another address, and the
// server list in the registry.
#include "certificate_fixture.h"
#include "corvane/base/registry.h"
#include "corvane/engine/cert_fields.h"
#include "corvane/engine/ldap_servers.h"
#include "corvane/engine_ui/ldap_query_dlg.h"
#include "corvane/ldaptesting/private_slapd.h"
#include "corvane/testing/scripted_runner.h"

#include <QByteArray>
#include <gtest/gtest.h>

using corvane::engine::LoadLdapServers;
using corvane::engine::SaveLdapServers;
using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;
using namespace corvane::ldaptesting;
namespace x509 = corvane::x509testing;

namespace {

// Runs the query dialog against a private slapd and checks the message, the progress at that
// moment, the dialog's result, the slot and the stored server list. StartServer fills the
// directory and points the client's trust at that server's certificate; Query then plays one whole
// dialog, and Shows supplies the message box it should meet. Both share `shown`, through which the
// box's callback reads the progress bar of the dialog underneath. A certificate taken stays in
// `slot`, which a test releases before it runs a second successful query.
constexpr int kEMail = 10290, kServer = 10281, kProgress = 10266, kDelete = 10282;
constexpr const char* kObtained = "The certificate has been obtained successfully";
constexpr const char* kCannotConnect = "Can not connect with this server";
constexpr const char* kNoUser = "Can not find at user with this e-mail address";
constexpr const char* kNoData = "Can not get data from this server ( unexpected error )";
constexpr const char* kInvalid =
    "You can not import certificate from this file.\nThe certificate in this file is invalid.";

class LdapQuery : public corvane::engine_ui::fixtures::CertificateTest {
protected:
    void SetUp() override {
        CertificateTest::SetUp();
        root = TrustedRoot("Directory Root");
    }
    void TearDown() override {
        // The server is stopped and the slot's reference given back before the base fixture takes
        // down what it set up.
        slapd.reset();
        if (slot)
            slot->Release();
        CertificateTest::TearDown();
    }

    // A user's certificate under the trusted root: e-mail in its alternative names, or in its subject.
    std::string CertificateOf(const std::string& name, const std::string& altName,
                              const std::string& subjectMail = {}) {
        x509::Spec spec = x509::endEntity(name);
        if (!altName.empty())
            spec.emailAltNames = {altName};
        if (!subjectMail.empty())
            spec.subject.push_back({"emailAddress", subjectMail});
        // LDIF carries binary values as base64, so the DER bytes are encoded here and go behind
        // the double colon in Entry.
        const auto der = x509::issue(spec, x509::rsaKey(), &root).der();
        return QByteArray(reinterpret_cast<const char*>(der.data()), qsizetype(der.size()))
            .toBase64()
            .toStdString();
    }
    std::string Entry(const std::string& cn, const std::string& mail, const std::string& certificate) {
        std::string entry = "dn: cn=" + cn + ",dc=corvane,dc=test\nobjectClass: inetOrgPerson\ncn: " + cn +
                            "\nsn: " + cn + "\nmail: " + mail + "\n";
        if (!certificate.empty())
            entry += "userCertificate;binary:: " + certificate + "\n";
        // An empty line ends an LDIF record; without it the next entry's dn would run on in this
        // one.
        return entry + "\n";
    }
    void StartServer(bool demandTls = false) {
        std::string error;
        SlapdOptions options;
        // Each entry serves one kind of answer: Alice is the plain success; Star has filter
        // characters in its address, and its certificate has that address only in the subject, in
        // other letter case; Plain is Star's address without the special characters; NoCert has no
        // certificate; Mismatch holds one issued for another address.
        options.ldif = Entry("Alice", "alice@x.test", CertificateOf("Alice", "alice@x.test")) +
                       Entry("Star", "a*(b)@x.test", CertificateOf("Star", "", "A*(B)@X.test")) +
                       Entry("Plain", "ab@x.test", CertificateOf("Plain", "ab@x.test")) +
                       Entry("NoCert", "nocert@x.test", "") +
                       Entry("Mismatch", "q@x.test", CertificateOf("Mismatch", "other@x.test"));
        options.demandTls = demandTls;
        options.tls = makeServerIdentity(std::getenv("TMPDIR"), "server", &error);
        ASSERT_TRUE(options.tls) << error;
        // libldap reads its trusted authorities from this variable. The last argument overwrites
        // the value, so a setting left by an earlier test does not stay in force.
        setenv("LDAPTLS_CACERT", options.tls->certificateFile.c_str(), 1);
        slapd = PrivateSlapd::Start(options, &error);
        ASSERT_TRUE(slapd) << error;
    }

    // One query of `mail` at `server`, and what the dialog ends with; `within` expects what it shows.
    INT_PTR Query(const std::string& server, const std::string& mail,
                  std::function<void(ScriptedRunner&)> within, bool closesOnSuccess = true) {
        CLDAPQueryDlg dialog;
        dialog.SetSignerSlot(&slot);
        ScriptedRunner runner;
        runner.ExpectDialog(10291, [&](ScriptedDialog& d) {
            shown = &d;
            d.SetText(kEMail, mail);
            d.SetText(kServer, server);
            d.Click(IDOK);
            // The click runs the query to its end, message box included, so the state can be
            // judged at once. A dialog still open must be one the caller expected to stay, with
            // its progress back at 0, and has to be cancelled or DoModal would not return.
            if (d.IsOpen()) {
                EXPECT_FALSE(closesOnSuccess);
                EXPECT_EQ(d.Position(kProgress), 0);
                d.Click(IDCANCEL);
            }
        });
        within(runner);
        return dialog.DoModal();
    }
    // A message box with `text` shown while the progress bar reads `progress`.
    std::function<void(ScriptedRunner&)> Shows(const char* text, int progress, UINT icon = MB_ICONSTOP) {
        // Captured by value, because the returned function runs after Shows has returned and its
        // parameters are gone.
        return [=, this](ScriptedRunner& runner) {
            runner.ExpectMessageBox([=, this](const corvane::ui::MessageBoxRequest& box) {
                EXPECT_EQ(box.text, text);
                EXPECT_EQ(box.type & MB_ICONMASK, icon);
                // The position tells how far the query came: 30 when no connection is made, 60
                // when no user is found, 90 once an entry has been found, whether or not it gives
                // a usable certificate.
                EXPECT_EQ(shown->Position(kProgress), progress);
                return IDOK;
            });
        };
    }
    // The e-mail of the certificate in the slot.
    std::string SlotMail() {
        ICertificate* last = nullptr;
        // The certificate found is read as the last of the list: with a count of 2 that is index
        // 1.
        EXPECT_EQ(slot->GetCertificateByIndex(Count(slot) - 1, &last), S_OK);
        CString mail;
        GetCertFieldString(last, "E-Mail", &mail);
        return mail.str();
    }

    x509::TestCertificate root;
    std::unique_ptr<PrivateSlapd> slapd;
    // Owned by the fixture once filled; TearDown releases it if it is not null.
    IEnumCertificate* slot = nullptr;
    ScriptedDialog* shown = nullptr;
};

TEST_F(LdapQuery, AFoundCertificateFillsTheSlotAndTheServerIsKept) {
    StartServer();
    EXPECT_EQ(Query(slapd->Server(), "alice@x.test", Shows(kObtained, 90, MB_ICONINFORMATION)), IDOK);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(Count(slot), 2u);
    const auto servers = LoadLdapServers();
    ASSERT_TRUE(servers);
    EXPECT_EQ(*servers, (std::vector<std::string>{slapd->Server(), CLDAPQueryDlg::kInitialServer}));
    // Read past LoadLdapServers, straight from the registry, to pin the layout: the first server
    // is the default value of the subkey `0`.
    char stored[300] = {};
    LONG size = sizeof stored;
    ASSERT_EQ(RegQueryValueA(HKEY_CURRENT_USER, "Software\\Ostrel\\Corvane\\LDAP\\0", stored, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::string(stored), slapd->Server());
}

TEST_F(LdapQuery, FilterCharactersAreSearchedLiterally) {
    StartServer();
    EXPECT_EQ(Query(slapd->Server(), "a*(b)@x.test", Shows(kObtained, 90, MB_ICONINFORMATION)), IDOK);
    EXPECT_EQ(SlotMail(), "A*(B)@X.test") << "the subject's address, compared without case";
}

TEST_F(LdapQuery, AnswersWithoutACertificateLeaveTheSlotEmpty) {
    StartServer();
    struct Case {
        const char* mail;
        const char* message;
        int progress;
    };
    for (const Case& c : {Case{"nocert@x.test", kNoData, 90}, Case{"nobody@x.test", kNoUser, 60},
                          Case{"q@x.test", kInvalid, 90}}) {
        SCOPED_TRACE(c.mail);
        EXPECT_EQ(Query(slapd->Server(), c.mail, Shows(c.message, c.progress), false), IDCANCEL);
        EXPECT_EQ(slot, nullptr);
    }
    EXPECT_FALSE(LoadLdapServers()) << "nothing is stored without a certificate";
}

TEST_F(LdapQuery, LdapsAndADatabaseThatDemandsTlsAnswer) {
    StartServer(true);
    EXPECT_EQ(Query(slapd->Server(), "alice@x.test", Shows(kObtained, 90, MB_ICONINFORMATION)), IDOK);
    // Released and cleared so that the second query starts with an empty slot and TearDown does
    // not release the same reference twice.
    slot->Release();
    slot = nullptr;
    EXPECT_EQ(Query(slapd->SecureServer(), "ab@x.test", Shows(kObtained, 90, MB_ICONINFORMATION)), IDOK);
    // This certificate has its address only in the alternative names, while the E-Mail field gives
    // the subject's, so the result is empty although the address matched.
    EXPECT_EQ(SlotMail(), "");
}

TEST_F(LdapQuery, UnreachableOrUntrustedServersCannotBeConnected) {
    StartServer();
    const std::string closed = "127.0.0.1:" + std::to_string(unusedLoopbackPort());
    EXPECT_EQ(Query(closed, "alice@x.test", Shows(kCannotConnect, 30), false), IDCANCEL);
    std::string error;
    const auto stranger = makeServerIdentity(std::getenv("TMPDIR"), "stranger", &error);
    ASSERT_TRUE(stranger) << error;
    // From here the client trusts only an identity the server does not hold. The server still
    // runs, so both failures below come from the certificate check, unlike the closed port above.
    setenv("LDAPTLS_CACERT", stranger->certificateFile.c_str(), 1);
    EXPECT_EQ(Query(slapd->Server(), "alice@x.test", Shows(kCannotConnect, 30), false), IDCANCEL);
    EXPECT_EQ(Query(slapd->SecureServer(), "alice@x.test", Shows(kCannotConnect, 30), false), IDCANCEL);
    EXPECT_EQ(slot, nullptr);
}

TEST_F(LdapQuery, QueryNeedsASlotAnAddressAndAServer) {
    for (bool withSlot : {false, true}) {
        CLDAPQueryDlg dialog;
        if (withSlot)
            dialog.SetSignerSlot(&slot);
        ScriptedRunner runner;
        runner.ExpectDialog(10291, [&](ScriptedDialog& d) {
            EXPECT_EQ(d.Caption(), "LDAP Query");
            EXPECT_EQ(d.Count(kServer), 1);
            EXPECT_EQ(d.Cell(kServer, 0), CLDAPQueryDlg::kInitialServer);
            EXPECT_FALSE(d.IsEnabled(IDOK));
            d.SetText(kEMail, "alice@x.test");
            // With an address and the initial server both filled in, the slot alone decides.
            EXPECT_EQ(d.IsEnabled(IDOK), withSlot);
            d.SetText(kEMail, "");
            EXPECT_FALSE(d.IsEnabled(IDOK)) << "an empty address keeps Query disabled";
            d.SetText(kEMail, "alice@x.test");
            d.SetText(kServer, "");
            EXPECT_FALSE(d.IsEnabled(IDOK));
            d.Select(kServer, 0);
            EXPECT_EQ(d.IsEnabled(IDOK), withSlot);
            // Deleting the only server empties the server text.
            d.Click(kDelete);
            EXPECT_EQ(d.Count(kServer), 0);
            EXPECT_EQ(d.Text(kServer), "");
            EXPECT_FALSE(d.IsEnabled(IDOK));
            d.Click(IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    EXPECT_FALSE(LoadLdapServers()) << "deleting writes nothing";
}

TEST_F(LdapQuery, TheStoredListIsWrittenInPlaceAndItsSurplusRemoved) {
    StartServer();
    ASSERT_TRUE(SaveLdapServers({"one.test", "three.test", "two.test"}));
    CLDAPQueryDlg dialog;
    dialog.SetSignerSlot(&slot);
    ScriptedRunner runner;
    runner.ExpectDialog(10291, [&](ScriptedDialog& d) {
        ASSERT_EQ(d.Count(kServer), 3);
        for (int remove = 0; remove < 2; ++remove) {
            // Row 0 both times, as the list moves up: one.test goes first, then three.test,
            // leaving two.test.
            d.Select(kServer, 0);
            d.Click(kDelete);
        }
        EXPECT_EQ(d.Cell(kServer, 0), "two.test");
        d.SetText(kEMail, "alice@x.test");
        d.SetText(kServer, slapd->Server());
        d.Click(IDOK);
    });
    runner.ExpectMessageBox(kObtained);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // Three servers were stored and two remain, the answering one at 0 and two.test at 1, so the
    // old key 2 must be gone; the failed attempt to open it below proves that.
    EXPECT_EQ(LoadLdapServers(), (std::vector<std::string>{slapd->Server(), "two.test"}));
    HKEY surplus = nullptr;
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Ostrel\\Corvane\\LDAP\\2", 0, KEY_READ, &surplus),
              ERROR_SUCCESS);
}

} // namespace
