// The directory client against a slapd of the test's own: StartTLS and LDAPS with a verified peer, a
// server that refuses StartTLS, a database that demands TLS, searches from the naming contexts, filter
// values taken literally, entries and their binary values.
#include "corvane/devices/ldap_client.h"
#include "corvane/ldaptesting/private_slapd.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

using namespace corvane::ldaptesting;

namespace {

// The explicit length keeps the zero bytes, at which a plain C string would end.
const std::string kCertificate = std::string("\x30\x82\x00\x00\x01\x00\x02", 7);

std::string Entries() {
    return "dn: cn=Alice,dc=corvane,dc=test\nobjectClass: inetOrgPerson\ncn: Alice\nsn: Smith\n"
           "mail: alice@x.test\nuserCertificate;binary:: MIIAAAEAAg==\n\n"
           "dn: cn=Star,dc=corvane,dc=test\nobjectClass: inetOrgPerson\ncn: Star\nsn: Star\n"
           "mail: a*(b)@x.test\n\n"
           "dn: cn=Other,dc=corvane,dc=test\nobjectClass: inetOrgPerson\ncn: Other\nsn: Other\n"
           "mail: ab@x.test\n";
}

// The library's destructor is protected, so unique_ptr's default deleter could not destroy it;
// Delete is a member and can.
struct LibraryDelete {
    void operator()(CLDAPLibrary* library) const { CLDAPLibrary::Delete(library); }
};
using Library = std::unique_ptr<CLDAPLibrary, LibraryDelete>;

class LdapClient : public ::testing::Test {
protected:
    // A server with TLS (or without), whose certificate the client trusts.
    void StartServer(bool tls, bool demandTls = false) {
        std::string error;
        const std::string folder = std::getenv("TMPDIR");
        SlapdOptions options;
        options.ldif = Entries();
        options.demandTls = demandTls;
        if (tls) {
            options.tls = makeServerIdentity(folder, "server", &error);
            ASSERT_TRUE(options.tls) << error;
            // Set before any Connect, which reads this variable anew on each call.
            setenv("LDAPTLS_CACERT", options.tls->certificateFile.c_str(), 1);
        }
        slapd = PrivateSlapd::Start(options, &error);
        ASSERT_TRUE(slapd) << error;
        // Declared after slapd, the library is destroyed first, so its connection closes before
        // the server object goes.
        library.reset(CLDAPLibrary::New());
        ASSERT_TRUE(library);
    }

    // The names the last search found.
    std::vector<std::string> Found() {
        // Follows the ownership rule of FillSearchDN: each text is deleted, then the array. With
        // no names the pointer stays null and the last delete[] does nothing.
        char** names = nullptr;
        const int count = library->FillSearchDN(&names);
        std::vector<std::string> found;
        for (int i = 0; i < count; ++i) {
            found.emplace_back(names[i]);
            delete[] names[i];
        }
        delete[] names;
        return found;
    }

    // The null base with subtree scope takes Search through its naming-context fallback when the
    // server has no root entry. Tests must connect first; afterwards Found and CreateUser read
    // this search's result.
    int SearchMail(const std::string& mail) {
        const char* attributes[] = {"cn", nullptr};
        return library->Search(nullptr, 2, LdapEqualityFilter("mail", mail).c_str(), attributes, 30);
    }

    std::unique_ptr<PrivateSlapd> slapd;
    Library library;
};

TEST_F(LdapClient, FindsAnEntryFromTheNamingContextsAndReadsItsCertificate) {
    StartServer(true);
    ASSERT_EQ(library->Connect(slapd->Server().c_str(), 389, nullptr, nullptr), 0);
    ASSERT_EQ(SearchMail("alice@x.test"), 0);
    const auto found = Found();
    ASSERT_EQ(found, std::vector<std::string>{"cn=Alice,dc=corvane,dc=test"});
    // Replaces the mail search's result with the full entry, so CreateUser sees all attributes and
    // not just the "cn" that SearchMail asked for. The name passed in is a copy and survives the
    // replacement.
    ASSERT_EQ(library->SearchByDN(found[0].c_str(), 999), 0);
    std::unique_ptr<CLDAPUser> user(library->CreateUser());
    ASSERT_TRUE(user);
    CLDAPAttribute* certificate = user->GetAttribute("usercertificate", 0);
    ASSERT_TRUE(certificate) << "names match without case and without their options";
    // The entry keeps the server's spelling with its option, although the lookup used neither.
    EXPECT_EQ(certificate->GetName(), "userCertificate;binary");
    ASSERT_TRUE(certificate->GetValue(0));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(certificate->GetValue(0)->GetValue()),
                          certificate->GetValue(0)->GetValueLen()),
              kCertificate);
    EXPECT_EQ(certificate->GetValue(1), nullptr);
    // Index 1 asks for a second attribute that matches the name, not for a second value; there is
    // just one.
    EXPECT_EQ(user->GetAttribute("usercertificate", 1), nullptr);
    EXPECT_EQ(user->GetAttribute("mail", 0)->GetValue(0)->GetValueLen(), 12u);

    // A name that is not there.
    ASSERT_EQ(SearchMail("nobody@x.test"), 0);
    // A search without matches is still a success, so callers have to look at the entries and not
    // only at the code.
    EXPECT_TRUE(Found().empty());
    EXPECT_EQ(library->CreateUser(), nullptr);
    library->Disconnect();
    EXPECT_NE(SearchMail("alice@x.test"), 0) << "no search without a connection";
}

TEST_F(LdapClient, FilterValuesAreTakenLiterally) {
    // Each special character becomes a backslash and its two hex digits: '*' is 2A, '(' is 28 and
    // ')' is 29.
    EXPECT_EQ(LdapEqualityFilter("mail", "a*(b)@x.test"), "(mail=a\\2A\\28b\\29@x.test)");
    EXPECT_EQ(LdapEqualityFilter("mail", "a\\b"), "(mail=a\\5Cb)");
    StartServer(true);
    ASSERT_EQ(library->Connect(slapd->Server().c_str(), 389, nullptr, nullptr), 0);
    ASSERT_EQ(SearchMail("a*(b)@x.test"), 0);
    EXPECT_EQ(Found(), std::vector<std::string>{"cn=Star,dc=corvane,dc=test"});
    ASSERT_EQ(SearchMail("a*@x.test"), 0);
    EXPECT_TRUE(Found().empty()) << "an asterisk is no wildcard";
}

TEST_F(LdapClient, LdapsAndTlsDemandingDatabasesAnswer) {
    StartServer(true, true);
    // The first text starts TLS with the connection, the second through StartTLS. One library
    // object serves both in turn, which also shows that it can connect again after Disconnect.
    for (const std::string& server : {slapd->SecureServer(), slapd->Server()}) {
        SCOPED_TRACE(server);
        ASSERT_EQ(library->Connect(server.c_str(), 389, nullptr, nullptr), 0);
        ASSERT_EQ(SearchMail("alice@x.test"), 0);
        EXPECT_EQ(Found().size(), 1u);
        library->Disconnect();
    }
}

TEST_F(LdapClient, AServerWithoutTlsIsReadInTheClear) {
    // StartTLS is refused here with a positive code, so Connect goes on to bind without TLS.
    StartServer(false);
    ASSERT_EQ(library->Connect(slapd->Server().c_str(), 389, nullptr, nullptr), 0);
    ASSERT_EQ(SearchMail("alice@x.test"), 0);
    EXPECT_EQ(Found().size(), 1u);
}

TEST_F(LdapClient, AnUnknownAuthorityOrAClosedPortFailsToConnect) {
    StartServer(true);
    std::string error;
    const auto stranger = makeServerIdentity(std::getenv("TMPDIR"), "stranger", &error);
    ASSERT_TRUE(stranger) << error;
    // The server still presents its own certificate, but the client now trusts only an unrelated
    // authority, so verification fails both through StartTLS and over LDAPS.
    setenv("LDAPTLS_CACERT", stranger->certificateFile.c_str(), 1);
    EXPECT_NE(library->Connect(slapd->Server().c_str(), 389, nullptr, nullptr), 0);
    EXPECT_NE(library->Connect(slapd->SecureServer().c_str(), 389, nullptr, nullptr), 0);
    const std::string closed = "127.0.0.1:" + std::to_string(unusedLoopbackPort());
    // Nothing listens on this port, so StartTLS fails locally with a negative code and Connect
    // gives up before the bind.
    EXPECT_NE(library->Connect(closed.c_str(), 389, nullptr, nullptr), 0);
    // An empty host is refused before a libldap handle is made.
    EXPECT_NE(library->Connect("", 389, nullptr, nullptr), 0);
}

} // namespace
