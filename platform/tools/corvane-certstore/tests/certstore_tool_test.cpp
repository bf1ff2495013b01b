// corvane-certstore run as a user runs it: PKCS#12 files made by `openssl pkcs12 -export`, PEM, DER and
// PKCS#7 files, listing and removing, and nothing written when the password or the key is wrong.
#include "corvane/crypto/containers.h"
#include "corvane/x509testing/command.h"
#include "corvane/x509testing/test_certificates.h"

#include <gtest/gtest.h>

using namespace corvane::x509testing;

namespace {

// Runs the built program with `input` as its standard input. The output holds standard error too,
// as the tests look in it for the failure messages.
CommandResult tool(std::vector<std::string> arguments, const std::string& input = {}) {
    arguments.insert(arguments.begin(), CORVANE_CERTSTORE_TOOL);
    return runCommand(arguments, input);
}

// Looks at the folder above the stores, so even an empty store folder left behind by a refused
// import would be noticed.
bool nothingWritten() {
    return !std::filesystem::exists(storeFolder("MY").parent_path()) &&
           !std::filesystem::exists(corvane::crypto::keyFolder());
}

class CertstoreTool : public ::testing::Test {
protected:
    void SetUp() override {
        // Points the root bundle at a file that does not exist yet, so the machine's own
        // authorities stay out of the listings. One test writes this file later to get a bundle
        // with known contents.
        setenv("SSL_CERT_FILE", tempPath("no-bundle.pem").c_str(), 1);
        root_ = issue(authority("Tool Root"), rsaKey(), nullptr);
        // Issued by root_, which gives the PKCS#12 files a second certificate that belongs to no
        // key in them.
        mine_ = issue(endEntity("Tool User"), rsaKey(), &root_);
    }
    void TearDown() override { unsetenv("SSL_CERT_FILE"); }

    // `openssl pkcs12 -export` of a certificate, its key and the root.
    std::filesystem::path pkcs12(const TestCertificate& certificate, const std::string& password) {
        // The file names are fixed, so a second call in the same test overwrites the export.p12 of
        // the first. Use the returned file before making another.
        const auto key = tempPath("export.key"), cert = tempPath("export.pem"), chain = tempPath("chain.pem"),
                   out = tempPath("export.p12");
        writeFile(key, keyPem(certificate.key()));
        writeFile(cert, certificate.pem());
        writeFile(chain, root_.pem());
        const CommandResult made =
            runCommand({"openssl", "pkcs12", "-export", "-inkey", key.string(), "-in", cert.string(),
                        "-certfile", chain.string(), "-passout", "pass:" + password, "-out", out.string()});
        EXPECT_EQ(made.exitCode, 0) << made.output;
        return out;
    }

    TestCertificate root_, mine_;
};

TEST_F(CertstoreTool, PersonalFileFromOpensslImportsWithItsKeyAndListsIt) {
    const auto file = pkcs12(mine_, "Geheim 1!");
    // The store is given in lower case and the password has a blank inside; the line feed ends the
    // line and is not part of it.
    const CommandResult imported = tool({"import", "my", file.string(), "--password-stdin"}, "Geheim 1!\n");
    ASSERT_EQ(imported.exitCode, 0) << imported.output;
    EXPECT_TRUE(std::filesystem::exists(storeFolder("MY") / (mine_.thumbprint() + ".pem")));
    EXPECT_TRUE(std::filesystem::exists(storeFolder("CA") / (root_.thumbprint() + ".pem")));
    // The root that came along in the file lands in CA and not in ROOT: importing a personal file
    // must not make its issuer trusted.
    EXPECT_FALSE(std::filesystem::exists(storeFolder("ROOT")));

    const CommandResult listed = tool({"list"});
    EXPECT_EQ(listed.exitCode, 0);
    // The store's name is padded to four characters and followed by a blank, which makes three
    // blanks after "MY".
    EXPECT_NE(listed.output.find("MY   " + mine_.thumbprint()), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("Tool User (key)"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("CA   " + root_.thumbprint()), std::string::npos) << listed.output;
    EXPECT_EQ(tool({"list", "ROOT"}).output, "");

    // A thumbprint as other tools print it, upper case with colons.
    std::string colons;
    // Puts a colon before each pair but the first: 20 pairs and 19 colons, 59 characters in all.
    for (size_t i = 0; i < 40; i += 2)
        colons += (i ? ":" : "") + mine_.thumbprint().substr(i, 2);
    for (char& c : colons)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(tool({"remove", "MY", colons}).exitCode, 0);
    // The same command now fails, because the first run has already removed the certificate.
    EXPECT_EQ(tool({"remove", "MY", colons}).exitCode, 1);
    EXPECT_EQ(tool({"list", "MY"}).output, "");
}

TEST_F(CertstoreTool, WrongPasswordsAndOtherKeysWriteNothing) {
    const auto file = pkcs12(mine_, "right");
    // Besides a plainly wrong password, "right " shows that a trailing blank is kept as part of
    // it, and the bare line feed that an empty password is refused like any other wrong one.
    for (const char* given : {"wrong\n", "right \n", "\n"}) {
        const CommandResult refused = tool({"import", "MY", file.string(), "--password-stdin"}, given);
        EXPECT_EQ(refused.exitCode, 1) << given;
        EXPECT_NE(refused.output.find("wrong password"), std::string::npos) << refused.output;
        EXPECT_TRUE(nothingWritten());
    }
    // The password is correct this time, so the refusal comes from the kind of key alone.
    const TestCertificate ec = issue(endEntity("EC User"), ecKey(), &root_);
    const CommandResult notRsa =
        tool({"import", "MY", pkcs12(ec, "pw").string(), "--password-stdin"}, "pw\n");
    EXPECT_EQ(notRsa.exitCode, 1);
    EXPECT_NE(notRsa.output.find("not an RSA key"), std::string::npos) << notRsa.output;
    EXPECT_TRUE(nothingWritten());

    // The password is never an argument.
    EXPECT_EQ(tool({"import", "MY", file.string(), "right"}).exitCode, 2);
    EXPECT_TRUE(nothingWritten());

    // PEM with an enciphered key asks for its password; a key-less PEM is refused.
    const auto pem = tempPath("mine.pem");
    writeFile(pem, mine_.pem() + keyPem(mine_.key(), "pem pass"));
    EXPECT_EQ(tool({"import", "MY", pem.string(), "--password-stdin"}, "nope\n").exitCode, 1);
    EXPECT_TRUE(nothingWritten());
    writeFile(pem, mine_.pem());
    EXPECT_EQ(tool({"import", "MY", pem.string()}).exitCode, 1);
    EXPECT_TRUE(nothingWritten());
    // The same contents that were refused above go through with the right password, so the refusal
    // was due to the password and not to the file.
    writeFile(pem, mine_.pem() + keyPem(mine_.key(), "pem pass"));
    EXPECT_EQ(tool({"import", "MY", pem.string(), "--password-stdin"}, "pem pass\n").exitCode, 0);
}

TEST_F(CertstoreTool, AuthorityFilesOfEveryKindImportWithoutKeys) {
    const TestCertificate other = issue(authority("Tool Other"), rsaKey(), nullptr);
    struct FileCase {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* store;
        size_t count;
    };
    // The key stands between the two certificates, so the count of 2 shows that reading goes on
    // past it.
    const std::string pemWithKey = root_.pem() + keyPem(root_.key()) + other.pem();
    // root_ comes in twice, through roots.pem and again through root.der, and the second import
    // still reports 1. The last case puts an end entity's certificate into CA, which is accepted
    // as well.
    for (const FileCase& c : {FileCase{"roots.pem", {pemWithKey.begin(), pemWithKey.end()}, "ROOT", 2},
                              FileCase{"root.der", root_.der(), "root", 1},
                              FileCase{"chain.p7b", pkcs7Of({mine_, root_}), "CA", 2}}) {
        SCOPED_TRACE(c.name);
        const auto file = tempPath(c.name);
        writeFile(file, c.bytes);
        const CommandResult imported = tool({"import", c.store, file.string()});
        ASSERT_EQ(imported.exitCode, 0) << imported.output;
        EXPECT_NE(imported.output.find("imported " + std::to_string(c.count)), std::string::npos)
            << imported.output;
    }
    // roots.pem did contain a private key, and yet no key folder has come into being.
    EXPECT_FALSE(std::filesystem::exists(corvane::crypto::keyFolder()));
    EXPECT_TRUE(std::filesystem::exists(storeFolder("ROOT") / (other.thumbprint() + ".pem")));
    EXPECT_TRUE(std::filesystem::exists(storeFolder("CA") / (mine_.thumbprint() + ".pem")));

    // The bundle is listed as a count and is never changed.
    writeFile(tempPath("no-bundle.pem"), issue(authority("Tool Bundled"), rsaKey(), nullptr).pem());
    // SSL_CERT_FILE has named this path since SetUp, so writing the file is enough to bring the
    // bundle in. Its one certificate is counted apart from the two imported into ROOT.
    EXPECT_NE(tool({"list", "root"}).output.find("ROOT also trusts 1 certificate(s)"), std::string::npos);
    EXPECT_EQ(tool({"import", "ROOT", tempPath("missing.pem").string()}).exitCode, 1);
    // An unknown store name is a usage error, whereas a missing file or a malformed thumbprint is
    // a failed command.
    EXPECT_EQ(tool({"import", "TRUST", tempPath("roots.pem").string()}).exitCode, 2);
    EXPECT_EQ(tool({"remove", "ROOT", "xyz"}).exitCode, 1);
}

} // namespace
