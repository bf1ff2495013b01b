// Creating the issuer certificate as a user runs it: the sheet, the key file, the request file, the
// registry, the mail hand-off, and each way it stops.
#include "corvane/base/process.h"
#include "corvane/base/registry_text.h"
#include "corvane/base/text.h"
#include "corvane/engine/cert_fields.h"
#include "corvane/engine/issuer_certificate.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/private_key_file.h"
#include "corvane/engine/settings.h"
#include "corvane/testing/recording_mail_client.h"
#include "issuer_fixture.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace corvane::engine::testing {
namespace {

namespace fs = std::filesystem;
using corvane::testing::NoMailClient;
using corvane::testing::RecordingMailClient;
using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;

constexpr const char* kCantCreateCertificate =
    "There is a problem with the certificate information \nPlease contact your system administrator.\n "
    "(Can't Create Certificate)";
constexpr const char* kRegistryError = "There is a problem with a system.\nPlease contact your system "
                                       "administrator.\n (Registry Operation Error)";

// The mask drops the file type and keeps the permission, setuid, setgid and sticky bits, so a
// regular file of mode 0100600 gives 0600. When stat fails, the failure is recorded and the zeroed
// struct gives 0.
mode_t Mode(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// A missing file reads as empty text, so callers that compare two results need another check that
// there was something to read.
std::string TextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again: "a" to "aa" turns "aba" into "aabaa". The searched text must not be empty,
// since an empty one is found at any position and the loop would not end.
void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += with.size())
        text.replace(at, what.size(), with);
}

// The public key of an MSBLOB file in PEM, as openssl reads it.
std::string PublicPem(const std::string& blobPath, bool publicBlob) {
    // The PEM file is written beside the blob under its name plus ".pem", so two blobs in one
    // folder do not overwrite each other's result.
    const std::string pem = blobPath + ".pem";
    std::vector<std::string> arguments = {"rsa",    "-inform", "MSBLOB", "-in",
                                          blobPath, "-pubout", "-out",   pem};
    // With -pubin openssl takes the input as a public key; without it, it expects a private key
    // and derives the public half. The option goes in at index 1 because the subcommand "rsa" must
    // stay first.
    if (publicBlob)
        arguments.insert(arguments.begin() + 1, "-pubin");
    EXPECT_EQ(corvane::runProgram("openssl", arguments), 0u) << blobPath;
    return TextFile(pem);
}

class IssuerCreation : public IssuerTest {};

TEST_F(IssuerCreation, TheSheetsDataBecomeAKeyFileARequestFileAndATrustedEditor) {
    // Starting from 1 makes the 0 expected at the end a change that the creation itself must have
    // brought about.
    SetSystemCertificateFlag(1);
    const std::string crf = Temp("Alice.crf");
    const std::string prk = Temp("Alice.prk");
    ASSERT_TRUE(CreateIssuer(crf, prk, TRUE));

    // The sheet was set up for a new certificate under the product's master.
    ASSERT_EQ(dialogs.sheetSetups.size(), 1u);
    const CertSheetSetup& setup = dialogs.sheetSetups[0];
    EXPECT_EQ(setup.captionId, 61554u);
    EXPECT_TRUE(setup.editing);
    EXPECT_FALSE(setup.signMode);
    EXPECT_EQ(setup.pageMode, 0);
    EXPECT_TRUE(setup.inCertSheet);
    EXPECT_EQ(setup.certificateName, "Corvane");
    EXPECT_EQ(setup.signerX509Slot, nullptr);

    // The key file: the certificate's id and the private key, its owner's alone.
    EXPECT_EQ(Mode(prk), 0600u);
    CString keyId;
    void* key = nullptr;
    DWORD keyLength = 0;
    ASSERT_TRUE(LoadPrivateKeyFile(CString(prk.c_str()), &keyId, &key, &keyLength));
    // The key is copied before its task memory is freed; the checks with openssl further down work
    // on the copy.
    const Bytes privateKey(static_cast<BYTE*>(key), static_cast<BYTE*>(key) + keyLength);
    CoTaskMemFree(key);
    // The prefix is exactly 15 characters long. What follows it is not fixed here, so the whole id
    // is carried on in keyId and compared with the certificate's own field below.
    EXPECT_EQ(keyId.Left(15), "Corvane creator");

    // The request file: one certificate, a child of the master, holding the sheet's data.
    ICertificate* cert = nullptr;
    const ComPtr<IEnumCertificate> list = LoadRequest(crf, &cert);
    ULONG count = 0;
    ASSERT_EQ(list->GetCertificatesCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    // "Certificate ID" is compared with the id read from the key file, which ties the two files
    // together. The other values are fixed texts.
    const std::pair<const char*, const char*> texts[] = {
        {"Display name", "Alice Issuer"},
        {"Owner name", "Alice Smith"},
        {"E-Mail", "alice@example.org"},
        {"Organization", "Example Ltd"},
        {"Title", "Editor"},
        {"CertParent ID", "Corvane"},
        {"Certificate ID", keyId},
        {"Certificate role", "Issuer's Corvane certificate"},
    };
    for (const auto& [name, value] : texts) {
        CString text;
        EXPECT_TRUE(GetCertFieldString(cert, name, &text)) << name;
        EXPECT_EQ(text, value) << name;
    }
    // At this point the certificate is only a request: it names its parent but carries no
    // signature yet.
    EXPECT_FALSE(IsCertificateSigned(cert));
    void* publicKey = nullptr;
    DWORD publicKeyLength = 0;
    ASSERT_TRUE(
        GetCertFieldBytesWithLength(cert, "Public Key", "Public key length", &publicKey, &publicKeyLength));
    const Bytes publicBlob(static_cast<BYTE*>(publicKey), static_cast<BYTE*>(publicKey) + publicKeyLength);
    CoTaskMemFree(publicKey);

    // openssl reads the key cut from the key file as a whole RSA key whose public half is the certificate's.
    WriteFileBytes(Temp("private.blob"), privateKey);
    WriteFileBytes(Temp("public.blob"), publicBlob);
    // The -check option makes openssl test the private key's numbers for consistency, so a blob
    // that merely parses is not enough.
    EXPECT_EQ(corvane::runProgram(
                  "openssl", {"rsa", "-inform", "MSBLOB", "-in", Temp("private.blob"), "-check", "-noout"}),
              0u);
    const std::string pem = PublicPem(Temp("private.blob"), false);
    // Two failed conversions would both give empty text and compare as equal. Asking for the PEM
    // header first makes the comparison below mean something.
    EXPECT_NE(pem.find("BEGIN PUBLIC KEY"), std::string::npos);
    EXPECT_EQ(pem, PublicPem(Temp("public.blob"), true));

    // The registry: the trusted editor certificate is the request file's bytes, the key path is stored, and
    // the issuer no longer works with a system certificate.
    std::string dump;
    ASSERT_EQ(corvane::exportRegistry(HKEY_CURRENT_USER, "Software\\Ostrel\\Corvane", dump), ERROR_SUCCESS);
    const Bytes crfBytes = FileBytes(crf);
    // Three parts of the dump differ from run to run: the request file's bytes, the certificate id
    // and the key path. They are swapped for fixed marks so the rest can be compared with the
    // golden file as it stands. The expected values are formatted by the same function family as
    // the dump, and one that is not found stays in the text and makes the comparison fail.
    const std::string crfValue = corvane::formatRegistryValue(
        {"Alice Issuer", REG_BINARY, std::string(crfBytes.begin(), crfBytes.end())});
    ReplaceAll(dump, crfValue, "\"Alice Issuer\"=<request file>");
    ReplaceAll(dump, keyId.str(), "<certificate id>");
    // The string value is stored with its terminating zero, so the zero has to be part of the data
    // for the formatted line to match.
    ReplaceAll(dump, corvane::formatRegistryValue({"Path name", REG_SZ, prk + std::string(1, '\0')}),
               "\"Path name\"=<key file>");
    EXPECT_EQ(dump, TextFile(std::string(CORVANE_GOLDEN_DIR) + "/issuer_registry.txt"));
    EXPECT_EQ(SystemCertificateFlag(), 0);
}

TEST_F(IssuerCreation, ACancelledSheetShowsNothingAndChangesNothing) {
    // The flag starts at 1 because a successful creation would clear it; finding 1 afterwards
    // shows the cancel came before that step.
    SetSystemCertificateFlag(1);
    ScriptedRunner runner;
    runner.ExpectDialog(61554, [](ScriptedDialog& sheet) { sheet.Click(IDCANCEL); });
    EXPECT_FALSE(CreateIssuerCertificate(TRUE, FALSE, nullptr));
    EXPECT_TRUE(runner.MessageBoxes().empty());
    EXPECT_EQ(SystemCertificateFlag(), 1);
    // The whole temporary tree is searched, since a stray file might lie in a subfolder. Both
    // extensions are ruled out: request and key file.
    for (const auto& entry : fs::recursive_directory_iterator(std::getenv("TMPDIR"))) {
        const std::string extension = entry.path().extension().string();
        EXPECT_TRUE(extension != ".crf" && extension != ".prk") << entry.path();
    }
    EXPECT_FALSE(HasTrustedEditorCertificates());
    CString path;
    EXPECT_FALSE(GetIssuerPrivateKeyPath(&path));
}

// Both cases end in the same message. They differ in why there is no key file: an empty path
// stands for a cancelled chooser, while the other path lies in a folder that does not exist.
TEST_F(IssuerCreation, AKeyFileThatIsNotWrittenStopsTheRest) {
    struct Case {
        const char* what;
        std::string keyPath;
    };
    const Case cases[] = {{"key chooser cancelled", ""}, {"folder missing", Temp("missing/issuer.prk")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set again for each case, so the check at the end does not depend on what the case before
        // left behind.
        SetSystemCertificateFlag(1);
        const std::string crf = Temp("stopped.crf");
        {
            ScriptedRunner runner;
            runner.ExpectDialog(61554, [](ScriptedDialog& sheet) {
                FillSheet(sheet, {});
                sheet.Click(IDOK);
            });
            // The answers are given in the order the choosers appear: request file first, key file
            // second. Although the request path is chosen first, the file must not exist
            // afterwards, so the request may not be written ahead of the key file.
            runner.ExpectFile(crf);
            runner.ExpectFile(c.keyPath);
            runner.ExpectMessageBox(kCantCreateCertificate);
            EXPECT_FALSE(CreateIssuerCertificate(TRUE, FALSE, nullptr));
        }
        EXPECT_FALSE(fs::exists(crf));
        EXPECT_FALSE(HasTrustedEditorCertificates());
        EXPECT_EQ(SystemCertificateFlag(), 1);
    }
}

// Here the failure comes late: the files are chosen and written, then the registry step refuses
// the id. Its backslash would separate two key levels.
TEST_F(IssuerCreation, ARegistrationThatFailsIsReported) {
    SetSystemCertificateFlag(1);
    // An id that would reach a second registry level is refused.
    dialogs.certificateId = CString("Corvane\\creator");
    const std::string crf = Temp("refused.crf");
    const std::string prk = Temp("refused.prk");
    ScriptedRunner runner;
    runner.ExpectDialog(61554, [](ScriptedDialog& sheet) {
        FillSheet(sheet, {});
        sheet.Click(IDOK);
    });
    runner.ExpectFile(crf);
    runner.ExpectFile(prk);
    runner.ExpectMessageBox(kRegistryError);
    EXPECT_FALSE(CreateIssuerCertificate(TRUE, FALSE, nullptr));
    // The request file stays after the failure, while the trusted editor entry, the key path and
    // the flag must be as they were before. Registration therefore may not leave a part of its
    // work behind.
    EXPECT_TRUE(fs::exists(crf));
    EXPECT_FALSE(HasTrustedEditorCertificates());
    CString path;
    EXPECT_FALSE(GetIssuerPrivateKeyPath(&path));
    EXPECT_EQ(SystemCertificateFlag(), 1);
}

// The mail wish with each kind of composer and request address: the request file is handed over, never
// deleted, and what the composer answers changes nothing.
TEST_F(IssuerCreation, AMailedRequestIsHandedToTheComposerAndStays) {
    struct Case {
        const char* what;
        // The exit code the recording composer answers with. The case with 3 expects the same
        // success as the case with 0.
        int composerExit; // -1: no composer at all
        const char* requestAddress;
        // Whether the composer is expected to run. It is false when there is none, and also when
        // the address carries more than a plain address, as in "?attach=".
        bool started;
    };
    const Case cases[] = {
        {"composer with the administration's address", 0, "admin@example.org", true},
        {"composer without an address", 0, nullptr, true},
        {"composer that fails", 3, "admin@example.org", true},
        {"address that is not plain", 0, "admin@example.org?attach=/etc/passwd", false},
        {"no composer", -1, "admin@example.org", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The registry lasts from one case to the next, so a case without an address removes the
        // key; otherwise it would find the address of the case before.
        if (c.requestAddress) {
            HKEY key = nullptr;
            ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Ostrel\\Corvane\\Administration", 0,
                                      nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                      ERROR_SUCCESS);
            const std::string address = c.requestAddress;
            // The length counts the terminating zero, as REG_SZ data should include it.
            RegSetValueExA(key, "Request Address", 0, REG_SZ, reinterpret_cast<const BYTE*>(address.c_str()),
                           DWORD(address.size() + 1));
            RegCloseKey(key);
        } else {
            RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Ostrel\\Corvane\\Administration");
        }
        // Exactly one of the two is created per case. Both pointers are declared outside the
        // runner's block, so the client is still there when its calls are checked.
        std::unique_ptr<RecordingMailClient> client;
        std::unique_ptr<NoMailClient> none;
        if (c.composerExit >= 0)
            client = std::make_unique<RecordingMailClient>(c.composerExit);
        else
            none = std::make_unique<NoMailClient>();

        const std::string prk = Temp(std::string(c.what) + ".prk");
        {
            ScriptedRunner runner;
            runner.ExpectDialog(61554, [](ScriptedDialog& sheet) {
                FillSheet(sheet, {});
                // Clicking 10511 in place of IDOK takes the mailing route. No request path is
                // asked for there, so the key file is the only chooser answer queued.
                sheet.Click(10511);
            });
            runner.ExpectFile(prk);
            // Success and no message box are expected in all five cases, even where the composer
            // fails or is not started.
            EXPECT_TRUE(CreateIssuerCertificate(TRUE, FALSE, nullptr));
            EXPECT_TRUE(runner.MessageBoxes().empty());
        }
        // The request file lies in a new folder of the user's own under the temporary folder.
        const auto folders = [] {
            std::vector<fs::path> found;
            for (const auto& entry : fs::directory_iterator(std::getenv("TMPDIR")))
                if (entry.path().filename().string().rfind("corvane-request-", 0) == 0)
                    found.push_back(entry.path());
            return found;
        }();
        // This has to be fatal because back() on an empty vector is undefined. Since the loop's
        // last step removes the folders it found, the last one belongs to the current case.
        ASSERT_FALSE(folders.empty());
        const fs::path crf = folders.back() / "Alice Smith.crf";
        EXPECT_EQ(Mode(folders.back().string()), 0700u);
        EXPECT_TRUE(fs::exists(crf));
        if (client) {
            EXPECT_EQ(client->Calls(), c.started ? 1 : 0);
            if (c.started) {
                // Order matters, as the whole argument list is compared. With an address it is
                // --utf8, --subject and its text, --body and its text, --attach and the file, then
                // the address. Without one, the body and the final address are both left out.
                std::vector<std::string> expected = {"--utf8", "--subject",
                                                     corvane::ansiToUtf8(LoadEngineString(61558))};
                if (c.requestAddress)
                    expected.insert(
                        expected.end(),
                        {"--body", std::string("Please Send this attachment to ") + c.requestAddress + " "});
                expected.insert(expected.end(), {"--attach", crf.string()});
                if (c.requestAddress)
                    expected.push_back(c.requestAddress);
                EXPECT_EQ(client->LastArguments(), expected);
            }
        }
        // Clearing the folders keeps the next case from picking up an old request file of the same
        // name, "Alice Smith.crf".
        for (const auto& folder : folders)
            fs::remove_all(folder);
    }
}

// Slashes, backslashes and control characters become "_", and so do leading dots, while spaces,
// colons and later dots stay. In "../../etc/passwd" the first two dots and the slash give "___",
// the next two dots are kept, and the remaining slashes give "_", making "___.._etc_passwd". An
// empty name becomes "certificate", and a long one is cut before ".crf" is added, so the extension
// survives.
TEST(MailedRequestPath, TheOwnersNameIsOneFileNameInANewPrivateFolder) {
    struct Case {
        const char* owner;
        const char* fileName;
    };
    const Case cases[] = {
        {"Alice Smith", "Alice Smith.crf"},
        {"../../etc/passwd", "___.._etc_passwd.crf"},
        {"../x", "___x.crf"},
        {".hidden", "_hidden.crf"},
        {"C:\\Windows\\x", "C:_Windows_x.crf"},
        {"tab\there", "tab_here.crf"},
        {"", "certificate.crf"},
        {"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"
         "n",
         "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn.crf"},
    };
    CString first;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.owner);
        CString path;
        ASSERT_TRUE(MakeMailedRequestPath(CString(c.owner), &path));
        const fs::path made(path.str());
        EXPECT_EQ(made.filename().string(), c.fileName);
        // Going up twice from the file passes the new folder and must land in TMPDIR itself, so
        // the owner's name added no level of its own. TMPDIR has to be set for this test.
        EXPECT_EQ(made.parent_path().parent_path(), fs::path(std::getenv("TMPDIR")));
        EXPECT_TRUE(fs::is_directory(made.parent_path()));
        // Only the folder is created; the request file itself is left to the caller.
        EXPECT_TRUE(fs::is_empty(made.parent_path()));
        EXPECT_EQ(Mode(made.parent_path().string()), 0700u);
        EXPECT_NE(path, first);
        // Despite its name, this holds the path made just before, so a result is compared with its
        // predecessor and not with the very first one.
        first = path;
    }
}

} // namespace
} // namespace corvane::engine::testing
