// Importing system certificates into a list: chains judged beside `openssl verify`, files of every kind,
// and the fields a certificate gets from its X509 name, beside what `openssl x509` prints.
#include "corvane/x509testing/command.h"
#include "x509_fixture.h"
#include "x509_stores.h"

#include <ctime>
#include <functional>
#include <regex>

using namespace corvane;
using namespace corvane::services;
using namespace corvane::services::testing;
using namespace corvane::x509testing;

namespace {

// Expected when no acceptable chain of issuers can be built, which includes issuers that are
// present but may not issue.
constexpr HRESULT kNotFound = AMBR_E_ISSUER_NOT_FOUND;
// Expected when the issuers are there but a certificate's own content rules it out. A leaf whose
// signature does not match its issuer's key has a different code, AMBR_E_ISSUER_SIGNATURE.
constexpr HRESULT kRefused = AMBR_E_BAD_SIGNATURE;

// Where a case puts its certificates, and what both judges say.
struct ImportCase {
    const char* what;
    // Changes the fresh chain before anything is placed in a store, so both judges see the
    // reshaped certificates. Null leaves the chain as makeChain built it.
    std::function<void(TestChain&)> shape;
    // Members are named rather than copied, because the certificates do not exist until the case
    // runs; `chain.*member` picks them from that case's chain. They go to the "ROOT" store, the
    // "CA" store and the bundle file.
    std::vector<const TestCertificate TestChain::*> roots, authorities, bundled;
    // Stated apart from the openssl errors because the two may differ: for "self-signed alone, a
    // root" openssl accepts and the import does not.
    HRESULT result;
    // Any one of the listed numbers satisfies the case, so {2, 20} takes either error for a
    // missing issuer.
    std::vector<int> opensslErrors; // empty: openssl accepts the chain
};

// The chain's intermediate made again from `spec` with its own key, and the leaf under it again.
void replaceIntermediate(TestChain& chain, Spec spec, Spec leaf = endEntity("Test Leaf")) {
    // Overrides whatever digest the caller chose, to match the intermediate of makeChain.
    spec.digest = "SHA1";
    chain.intermediate = issue(spec, chain.intermediate.key(), &chain.root);
    chain.leaf = issue(leaf, chain.leaf.key(), &chain.intermediate);
}

Spec expiredSpec(Spec spec) {
    // Both ends move, so the window stays in order whatever the spec held: it runs for 59 days and
    // closed one day ago.
    spec.notBefore = now() - 60 * kDay;
    spec.notAfter = now() - kDay;
    return spec;
}

// Each case gives the same certificates to both judges. The list finds its issuers through the
// stores and the bundle, while openssl gets the "ROOT" and bundled ones as trusted and the "CA"
// ones as untrusted.
TEST_F(X509Test, ImportedChainsAgreeWithOpensslVerify) {
    using C = TestChain;
    const std::vector<ImportCase> cases = {
        {"good", nullptr, {&C::root}, {&C::intermediate}, {}, S_OK, {}},
        {"root only in the bundle", nullptr, {}, {&C::intermediate}, {&C::root}, S_OK, {}},
        {"self-signed alone, not a root",
         [](C& c) { c.leaf = issue(endEntity("Alone"), rsaKey(), nullptr); },
         {&C::root},
         {&C::intermediate},
         {},
         kNotFound,
         {18}},
        // The suite's own limit: a self-signed certificate alone is no issuer's chain, even as a root.
        {"self-signed alone, a root",
         [](C& c) { c.leaf = issue(authority("Alone"), rsaKey(), nullptr); },
         {&C::leaf},
         {},
         {},
         kNotFound,
         {}},
        {"top only among the authorities", nullptr, {}, {&C::intermediate, &C::root}, {}, kNotFound, {19}},
        {"no root at all", nullptr, {}, {&C::intermediate}, {}, kNotFound, {2, 20}},
        {"expired intermediate",
         [](C& c) {
             // Only the intermediate is reissued. It keeps its subject and key, so the existing
             // leaf still matches it and the dates are what fails.
             Spec spec = expiredSpec(authority("Test Intermediate"));
             spec.digest = "SHA1";
             c.intermediate = issue(spec, c.intermediate.key(), &c.root);
         },
         {&C::root},
         {&C::intermediate},
         {},
         AMBR_E_ISSUER_TIME,
         {10}},
        {"expired leaf",
         [](C& c) { c.leaf = issue(expiredSpec(endEntity("Test Leaf")), c.leaf.key(), &c.intermediate); },
         {&C::root},
         {&C::intermediate},
         {},
         AMBR_E_ISSUER_TIME,
         {10}},
        {"intermediate of a foreign key",
         [](C& c) {
             // The subject stays the same but the key is new. The leaf still names this
             // certificate as its issuer, yet was signed with the old key, so the issuer is found
             // and the signature check fails.
             Spec spec = authority("Test Intermediate");
             spec.digest = "SHA1";
             c.intermediate = issue(spec, rsaKey(), &c.root);
         },
         {&C::root},
         {&C::intermediate},
         {},
         AMBR_E_ISSUER_SIGNATURE,
         {7}},
        // Issuers that may not issue, as the error "invalid CA certificate" (79) and "path length
        // constraint exceeded" (25) of `openssl verify` name them. The replaced issuers keep their keys, so
        // every signature still holds.
        {"end certificate as issuer",
         [](C& c) { c.intermediate = issue(endEntity("Test Intermediate"), c.intermediate.key(), &c.root); },
         {&C::root},
         {&C::intermediate},
         {},
         kNotFound,
         {79}},
        {"authority without keyCertSign",
         [](C& c) {
             Spec spec = authority("Test Intermediate");
             // The usages listed leave out keyCertSign, so this authority may sign revocation
             // lists but not certificates.
             spec.keyUsage = "critical,digitalSignature,cRLSign";
             c.intermediate = issue(spec, c.intermediate.key(), &c.root);
         },
         {&C::root},
         {&C::intermediate},
         {},
         kNotFound,
         {79}},
        {"intermediate by keyUsage alone, without basicConstraints",
         [](C& c) {
             Spec spec = authority("Test Intermediate");
             // Leaves keyUsage as the only sign of an authority. Both judges refuse that in an
             // intermediate, though they accept it in a root, as a later case shows.
             spec.constrained = false;
             c.intermediate = issue(spec, c.intermediate.key(), &c.root);
         },
         {&C::root},
         {&C::intermediate},
         {},
         kNotFound,
         {79}},
        {"end certificate as root",
         [](C& c) { c.root = issue(endEntity("Test Root"), c.root.key(), nullptr); },
         {&C::root},
         {&C::intermediate},
         {},
         kNotFound,
         {79}},
        {"root by keyUsage alone, without basicConstraints",
         [](C& c) {
             Spec spec = authority("Test Root");
             // The same omission as in the intermediate above, but here on the trusted root, where
             // both judges let it pass.
             spec.constrained = false;
             c.root = issue(spec, c.root.key(), nullptr);
         },
         {&C::root},
         {&C::intermediate},
         {},
         S_OK,
         {}},
        {"pathLen exceeded",
         [](C& c) {
             Spec spec = authority("Test Root");
             // A path length of 0 allows no further authority below the root. "Test Intermediate"
             // is one, so 1 exceeds 0.
             spec.pathLength = 0;
             c.root = issue(spec, c.root.key(), nullptr);
         },
         {&C::root},
         {&C::intermediate},
         {},
         kNotFound,
         {25}},
        {"pathLen that holds",
         [](C& c) {
             Spec spec = authority("Test Intermediate");
             spec.digest = "SHA1";
             // The same limit of 0 holds here, because it counts the authorities below the
             // intermediate and the leaf is not one of them.
             spec.pathLength = 0;
             c.intermediate = issue(spec, c.intermediate.key(), &c.root);
         },
         {&C::root},
         {&C::intermediate},
         {},
         S_OK,
         {}},
        // Certificates refused in themselves, as "unhandled critical extension" (34) and "permitted subtree
        // violation" (47) name them.
        {"a critical extension nobody knows, on the leaf",
         [](C& c) {
             Spec spec = endEntity("Test Leaf");
             // A verifier must reject a critical extension it does not understand. The issuers are
             // all in place, so the refusal is for the leaf itself and not for a missing issuer.
             spec.unknownCriticalExtension = true;
             c.leaf = issue(spec, c.leaf.key(), &c.intermediate);
         },
         {&C::root},
         {&C::intermediate},
         {},
         kRefused,
         {34}},
        {"a critical extension nobody knows, on the intermediate",
         [](C& c) {
             Spec spec = authority("Test Intermediate");
             // The rule covers the whole chain: a sound leaf is refused too when its issuer
             // carries such an extension.
             spec.unknownCriticalExtension = true;
             replaceIntermediate(c, spec);
         },
         {&C::root},
         {&C::intermediate},
         {},
         kRefused,
         {34}},
        {"a leaf outside its intermediate's name constraints",
         [](C& c) {
             Spec spec = authority("Test Intermediate");
             // Only mail addresses at the host corvane.test are permitted below this intermediate,
             // and the leaf's alternative name is at another host.
             spec.nameConstraints = "critical,permitted;email:corvane.test";
             Spec leaf = endEntity("Test Leaf");
             leaf.emailAltNames = {"signer@mallory.example"};
             replaceIntermediate(c, spec, leaf);
         },
         {&C::root},
         {&C::intermediate},
         {},
         kRefused,
         {47}},
        {"a leaf within its intermediate's name constraints",
         [](C& c) {
             Spec spec = authority("Test Intermediate");
             // The constraint is the same as in the case above and only the leaf's host differs,
             // which shows that the address causes the refusal there and not the mere presence of
             // a constraint.
             spec.nameConstraints = "critical,permitted;email:corvane.test";
             Spec leaf = endEntity("Test Leaf");
             leaf.emailAltNames = {"signer@corvane.test"};
             replaceIntermediate(c, spec, leaf);
         },
         {&C::root},
         {&C::intermediate},
         {},
         S_OK,
         {}},
        {"cross-signed loop",
         [](C& c) {
             // The intermediate is signed by a second authority that the intermediate itself signed.
             const TestCertificate other = issue(authority("Other"), rsaKey(), &c.intermediate);
             // The root's slot is reused for the second authority, so that the case can place it
             // in "CA" by member pointer.
             c.root = other;
             Spec spec = authority("Test Intermediate");
             // Closes the loop: the leaf leads to the intermediate, that to "Other", and that back
             // to the intermediate. The key is kept, so the signature on "Other" still holds. No
             // self-signed certificate is ever reached, and the import has to give up instead of
             // going round forever.
             c.intermediate = issue(spec, c.intermediate.key(), &other);
         },
         {},
         {&C::intermediate, &C::root},
         {},
         kNotFound,
         {2, 20}},
    };
    for (const ImportCase& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases run within one SetUp, so the stores must be emptied here. A root left by an
        // earlier case would let "no root at all" succeed.
        std::filesystem::remove_all(storeFolder("ROOT"));
        std::filesystem::remove_all(storeFolder("CA"));
        TestChain chain = makeChain();
        if (c.shape)
            c.shape(chain);
        std::vector<TestCertificate> trusted, untrusted;
        for (auto member : c.roots) {
            placeInStore("ROOT", chain.*member);
            trusted.push_back(chain.*member);
        }
        for (auto member : c.authorities) {
            placeInStore("CA", chain.*member);
            untrusted.push_back(chain.*member);
        }
        // The bundle outlives a case just as the stores do, so it is emptied as well.
        writeFile(bundle_, std::string());
        for (auto member : c.bundled) {
            writeFile(bundle_, (chain.*member).pem());
            // The list can reach this root only through SSL_CERT_FILE; openssl gets it with the
            // other trusted certificates in its -CAfile argument.
            trusted.push_back(chain.*member);
        }

        ComPtr<IEnumCertificate> list = newList();
        EXPECT_EQ(importDer(list.get(), chain.leaf), c.result);
        const OpensslVerdict openssl = opensslVerify(chain.leaf, untrusted, trusted);
        EXPECT_EQ(openssl.ok, c.opensslErrors.empty()) << openssl.error;
        if (!c.opensslErrors.empty()) {
            EXPECT_NE(std::find(c.opensslErrors.begin(), c.opensslErrors.end(), openssl.error),
                      c.opensslErrors.end())
                << openssl.error;
        }

        ULONG count = 0;
        list->GetCertificatesCount(&count);
        // A refused import must leave nothing behind, not even the issuers it did find.
        if (FAILED(c.result)) {
            EXPECT_EQ(count, 0u);
            continue;
        }
        // Every accepted case has the same three names, listed from the root down: the root at 0,
        // the intermediate at 1 and the leaf at 2.
        EXPECT_EQ(textsOf(list.get(), u"Display name"),
                  (std::vector<std::u16string>{u"Test Root", u"Test Intermediate", u"Test Leaf"}));
        EXPECT_EQ(textsOf(list.get(), u"Certificate role"),
                  (std::vector<std::u16string>{u"*Issuer :0", u"*Issuer :1", u"*Issuer's X509 certificate"}));
        ICertificate* root = nullptr;
        list->GetCertificateByIndex(0, &root);
        // The root's entry carries no encoded bytes, while the entries below it must. Its context
        // still has to lead to a readable certificate, as the loop checks for all three.
        EXPECT_TRUE(bytesOf(root, u"X509 buffer").empty());
        for (ULONG i = 0; i < 3; ++i) {
            ICertificate* certificate = nullptr;
            list->GetCertificateByIndex(i, &certificate);
            EXPECT_TRUE(
                crypto::certificateFacts(crypto::contextFromBytes(contextOf(certificate))).has_value());
            if (i > 0) {
                EXPECT_FALSE(bytesOf(certificate, u"X509 buffer").empty());
            }
        }
        LONG isX509 = 0;
        EXPECT_EQ(list->IsX509CertList(&isX509), S_OK);
        EXPECT_EQ(isX509, 1);
    }
}

TEST_F(X509Test, FilesOfEveryKindImportTheirLastCertificateWithTheFilesIssuers) {
    const TestChain chain = makeChain();
    // Only the root is placed in a store. The intermediate is found nowhere but in the file, so a
    // successful import proves that the file's own issuers are used.
    placeInStore("ROOT", chain.root);
    struct FileCase {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const std::string pem = pemOf({chain.intermediate, chain.leaf});
    for (const FileCase& c : {FileCase{"chain.pem", {pem.begin(), pem.end()}},
                              FileCase{"chain.p7c", pkcs7Of({chain.intermediate, chain.leaf})}}) {
        SCOPED_TRACE(c.name);
        const auto file = tempPath(c.name);
        writeFile(file, c.bytes);
        ComPtr<IEnumCertificate> list = newList();
        std::u16string name = wide(file.string());
        EXPECT_EQ(list->ImportX509FromFile(name.data(), FALSE), S_OK);
        EXPECT_EQ(textsOf(list.get(), u"Display name"),
                  (std::vector<std::u16string>{u"Test Root", u"Test Intermediate", u"Test Leaf"}));
        // TRUE demands a personal certificate, and "MY" does not hold the leaf yet. The failed
        // import also clears the three entries left by the successful one before it.
        EXPECT_EQ(list->ImportX509FromFile(name.data(), TRUE), E_FAIL);
        // Starts at 1 so that the 0 expected below has to come from the call.
        ULONG count = 1;
        list->GetCertificatesCount(&count);
        EXPECT_EQ(count, 0u);
    }

    // A DER file of the leaf alone needs its intermediate among the authorities; with the certificate in
    // "MY" it also passes the demand for a personal certificate.
    const auto der = tempPath("leaf.der");
    writeFile(der, chain.leaf.der());
    std::u16string name = wide(der.string());
    ComPtr<IEnumCertificate> list = newList();
    EXPECT_EQ(list->ImportX509FromFile(name.data(), FALSE), kNotFound);
    // Meets both needs at once: the intermediate reaches "CA", where the chain can find it, and
    // the leaf reaches "MY" with its key.
    importPersonal(chain.leaf, {chain.intermediate});
    EXPECT_EQ(list->ImportX509FromFile(name.data(), TRUE), S_OK);
    std::u16string missing = wide(tempPath("missing.pem").string());
    EXPECT_EQ(list->ImportX509FromFile(missing.data(), FALSE), E_FAIL);
}

TEST_F(X509Test, AFilesEndCertificateIssuesNothing) {
    // The leaf's holder makes a certificate for a name of his own under his key and hands it out with
    // his chain.
    const TestChain chain = makeChain();
    placeInStore("ROOT", chain.root);
    const TestCertificate minted = issue(endEntity("Someone Else"), rsaKey(), &chain.leaf);
    const auto file = tempPath("minted.pem");
    // The minted certificate comes last, so it is the one imported, with the other two as possible
    // issuers. Its signature by the leaf is genuine; what must stop the chain is that the leaf is
    // an end certificate.
    writeFile(file, pemOf({chain.intermediate, chain.leaf, minted}));
    ComPtr<IEnumCertificate> list = newList();
    std::u16string name = wide(file.string());
    EXPECT_EQ(list->ImportX509FromFile(name.data(), FALSE), kNotFound);
    ULONG count = 1;
    list->GetCertificatesCount(&count);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(opensslVerify(minted, {chain.intermediate, chain.leaf}, {chain.root}).error, 79);
}

// The value of one line "NAME = value" of `openssl x509 -subject` in its multi-line form.
std::string opensslField(const std::string& printed, const std::string& name) {
    std::smatch found;
    // The line must follow a line break and four spaces: "\n    CN = Test" gives "Test" for "CN".
    // The name goes into the pattern as it is, so it must hold no regex characters. A field that
    // is not printed gives an empty string.
    if (!std::regex_search(printed, found, std::regex("\n    " + name + " = ([^\n]*)")))
        return {};
    return found[1];
}

ULONG opensslDate(const std::string& printed, const std::string& name) {
    std::smatch found;
    // Matches a line such as "notBefore=2024-01-02 03:04:05Z". The result 0 stands for a line that
    // was not found.
    if (!std::regex_search(printed, found, std::regex(name + "=(\\d+)-(\\d+)-(\\d+) (\\d+):(\\d+):(\\d+)Z")))
        return 0;
    std::tm parts{};
    // std::tm counts years from 1900 and months from 0, so 2024-01 becomes 124 and 0.
    parts.tm_year = std::stoi(found[1]) - 1900;
    parts.tm_mon = std::stoi(found[2]) - 1;
    parts.tm_mday = std::stoi(found[3]);
    parts.tm_hour = std::stoi(found[4]);
    parts.tm_min = std::stoi(found[5]);
    parts.tm_sec = std::stoi(found[6]);
    // timegm reads the parts as UTC, whatever the machine's time zone. The clamp fits the seconds
    // into 32 bits: 253402300799 becomes 0xFFFFFFFF, and a date before 1970 becomes 0.
    return ULONG(std::clamp<int64_t>(timegm(&parts), 0, 0xFFFFFFFF));
}

TEST_F(X509Test, FieldsAgreeWithWhatOpensslPrints) {
    const TestCertificate root = issue(authority("Fields Root"), rsaKey(), nullptr);
    placeInStore("ROOT", root);
    Spec spec;
    // The order matters, since the "X500" text below lists the values in it. The comma, the
    // quotes, the leading plus and the non-Latin letters each test how a value is written out.
    spec.subject = {{"C", "PL"},
                    {"O", "Kowalski, Nowak i Wspólnicy"},
                    {"OU", "Dział \"Podpisy\""},
                    {"CN", "Łukasz Żółć Ωμέγα"},
                    {"emailAddress", "lukasz@example.org"},
                    {"telephoneNumber", "+48 22 000 00 00"}};
    // Far beyond what 32 bits can hold, so the list has to show its largest value instead of a
    // wrapped one.
    spec.notAfter = 253402300799; // 9999-12-31 23:59:59
    const TestCertificate leaf = issue(spec, rsaKey(), &root);
    ComPtr<IEnumCertificate> list = newList();
    ASSERT_EQ(importDer(list.get(), leaf), S_OK);
    ICertificate* certificate = nullptr;
    // The root signs this leaf directly, so the leaf is at 1 and not at 2.
    list->GetCertificateByIndex(1, &certificate);

    const auto file = tempPath("fields.pem");
    writeFile(file, leaf.pem());
    // The name options put each part on its own line with its short name and " = ", as
    // opensslField expects, and keep UTF-8 letters unescaped so that they compare directly.
    const std::string printed =
        runCommand({"openssl", "x509", "-in", file.string(), "-noout", "-subject", "-dates", "-nameopt",
                    "sep_multiline,utf8,sname,space_eq,-esc_msb", "-dateopt", "iso_8601"})
            .output;
    EXPECT_EQ(textOf(certificate, u"Display name"), wide(opensslField(printed, "CN")));
    // Pins the literal text as well, so that two equally wrong or empty values cannot pass for
    // agreement.
    EXPECT_EQ(textOf(certificate, u"Display name"), u"Łukasz Żółć Ωμέγα");
    EXPECT_EQ(textOf(certificate, u"Organization"), wide(opensslField(printed, "O")));
    EXPECT_EQ(textOf(certificate, u"E-Mail"), wide(opensslField(printed, "emailAddress")));
    EXPECT_EQ(textOf(certificate, u"Phone"), wide(opensslField(printed, "telephoneNumber")));
    EXPECT_EQ(textOf(certificate, u"Title"), wide(opensslField(printed, "OU")));
    EXPECT_EQ(textOf(certificate, u"Owner name"), u"");
    // Values only, joined by a comma and a space. A value with a comma, a quote or a plus is put
    // in quotes and its inner quotes are doubled; spaces alone do not call for quotes, as the
    // common name shows.
    EXPECT_EQ(textOf(certificate, u"X500"),
              u"PL, \"Kowalski, Nowak i Wspólnicy\", \"Dział \"\"Podpisy\"\"\", "
              u"Łukasz Żółć Ωμέγα, lukasz@example.org, \"+48 22 000 00 00\"");
    EXPECT_EQ(numberOf(certificate, u"Valid From Date:"), opensslDate(printed, "notBefore"));
    EXPECT_EQ(numberOf(certificate, u"Valid To Date:"), 0xFFFFFFFFu);
    // Guards the comparison above: a nonzero result shows that openssl did print this date.
    EXPECT_NE(opensslDate(printed, "notAfter"), 0u);

    // The key is the bit string of the certificate's key: the RSA public key as openssl writes it.
    const auto keyFile = tempPath("fields.key"), rsaFile = tempPath("fields.rsa");
    // `-pubkey` prints the key together with its algorithm. The next command strips that wrapper
    // and leaves the bare RSAPublicKey structure in DER.
    writeFile(keyFile, runCommand({"openssl", "x509", "-in", file.string(), "-noout", "-pubkey"}).output);
    runCommand({"openssl", "rsa", "-pubin", "-in", keyFile.string(), "-RSAPublicKey_out", "-outform", "DER",
                "-out", rsaFile.string()});
    const std::vector<BYTE> key = bytesOf(certificate, u"Public Key");
    EXPECT_EQ(key, readFile(rsaFile));
    // The length is in bytes of that encoding, not in bits of the modulus.
    EXPECT_EQ(numberOf(certificate, u"Public key length"), key.size());
}

// A common name "Trusted Corp Issuer", a NUL and ".mallory.example" is shown whole, as "#" and the hex of
// its bytes, never as the trusted name before the NUL.
TEST_F(X509Test, ANameHoldingANulIsShownWhole) {
    const TestCertificate root = issue(authority("Names Root"), rsaKey(), nullptr);
    placeInStore("ROOT", root);
    // The length is given because a plain literal would end at the NUL: 19 characters, the NUL and
    // 16 more make 36.
    const std::string name("Trusted Corp Issuer\0.mallory.example", 36);
    Spec spec = endEntity("");
    spec.subject = {{"O", "Corvane Test"}, {"CN", name}};
    ComPtr<IEnumCertificate> list = newList();
    ASSERT_EQ(importDer(list.get(), issue(spec, rsaKey(), &root)), S_OK);
    ICertificate* certificate = nullptr;
    list->GetCertificateByIndex(1, &certificate);
    std::u16string whole = u"#";
    // Unsigned, so that a byte above 127 could not give a negative index. "T" is 0x54 and adds
    // "54", the NUL adds "00", and the whole text has 1 + 72 characters.
    for (unsigned char c : name) {
        whole += u"0123456789ABCDEF"[c >> 4];
        whole += u"0123456789ABCDEF"[c & 15];
    }
    EXPECT_EQ(textOf(certificate, u"Display name"), whole);
    // The leading "#" makes the value one that needs quotes in this form.
    EXPECT_EQ(textOf(certificate, u"X500"), u"Corvane Test, \"" + whole + u"\"");
}

TEST(X509Stores, UserKeyContainerNamesFollowEachCharacterWithAMark) {
    EXPECT_EQ(userKeyContainerName("abc"), "a>b>c>");
    EXPECT_EQ(userKeyContainerName(""), "");
    // Each of the 16 characters, the two spaces included, brings one mark with it, so the name
    // doubles to 32.
    EXPECT_EQ(userKeyContainerName("Default user key").size(), 32u);
}

} // namespace
