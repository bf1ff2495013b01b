// Creating and duplicating inkmarks as the editor does, headless: the issuer's credentials (asking for the
// key file when none is set), the definitions sheet run by a script, the definitions applied (the key in
// the signer certificate before the issuer signs it, the password signature made with the key enciphered
// under that password), the file written and read back independently; each way it stops.
#include "corvane/base/text.h"
#include "corvane/engine/cert_fields.h"
#include "corvane/engine/keys_part.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/service_objects.h"
#include "corvane/engine/settings.h"
#include "corvane/engine/string_ids.h"
#include "corvane/engine/system_certificate.h"
#include "corvane/testing/recording_mail_client.h"
#include "corvane/x509testing/test_certificates.h"
#include "create_fixture.h"
#include "inkmark_fixture.h"
#include "x509_signers.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace corvane::engine::testing {
namespace {

namespace fs = std::filesystem;
using corvane::testing::DefinitionsStandIn;
using corvane::testing::RecordingMailClient;
using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;
using corvane::ui::MessageBoxRequest;

// Drives Create and Duplicate of CCryptData from a script and judges them by the file they leave.
// A ScriptedRunner answers the file choosers, the definitions sheet and the message boxes; the
// sheet's callback checks what the engine put there, fills it in, and saves or cancels. A second
// CCryptData then opens the written file, and its chain, password, key pair and font are compared
// with what went in. In a finished chain the issuer is at index 1 and the signer at index 2. The
// issuer's key path and the system certificate are settings outside these objects, so they must be
// in place before Create or Duplicate runs.
constexpr HRESULT kBadSignature = HRESULT(0x80300203);

// Copies the field into a vector and frees the block the getter allocated, so callers own nothing
// else. A missing field and a null one both come back empty; two missing fields would therefore
// compare equal, and tests that compare keys need one side known to be filled.
Bytes FieldBytes(ICertificate* certificate, const char* name) {
    void* bytes = nullptr;
    DWORD length = 0;
    if (!GetCertFieldBytes(certificate, name, &bytes, &length) || !bytes)
        return {};
    Bytes copy(static_cast<BYTE*>(bytes), static_cast<BYTE*>(bytes) + length);
    CoTaskMemFree(bytes);
    return copy;
}

CString FieldText(ICertificate* certificate, const char* name) {
    CString text;
    GetCertFieldString(certificate, name, &text);
    return text;
}

// The private key deciphered under `password`; empty when it does not decipher.
Bytes PlainKey(CCryptData& ink, const char* password) {
    BYTE* key = nullptr;
    DWORD length = 0;
    if (!ink.GetSign()->DecryptPrivateKey(&key, &length, password)) {
        // A wrong password is an expected answer here, so its error is cleared before it could be
        // taken for that of a later call on the same object.
        ink.GetContext()->ClearError();
        return {};
    }
    Bytes copy(key, key + length);
    CoTaskMemFree(key);
    return copy;
}

// A text signed with the private key verifies under the public key.
bool KeyPairWorks(ISecurity* security, Bytes privateKey, Bytes publicKey) {
    std::u16string text = u"a signed text";
    BYTE code[] = {1, 2, 3};
    BYTE* signature = nullptr;
    ULONG length = 0;
    // Signing and verifying get the same text and the same code bytes, which leaves the two keys
    // as the only reason for them to disagree.
    if (FAILED(security->SignText(nullptr, text.data(), privateKey.data(), ULONG(privateKey.size()), code,
                                  sizeof code, &signature, &length)))
        return false;
    const bool verified = SUCCEEDED(security->VerifyText(
        text.data(), publicKey.data(), ULONG(publicKey.size()), code, sizeof code, signature, length));
    CoTaskMemFree(signature);
    return verified;
}

// The bytes the import dialog keeps for the imported system certificate.
void StoreImportedSystemCertificate(const std::vector<BYTE>& stored) {
    HKEY key = nullptr;
    // Opens the key or creates it when it is missing, so a second call replaces the stored bytes.
    // A failing ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Ostrel\\Corvane\\Imported System Certificate", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "Imported System Certificate", 0, REG_BINARY, stored.data(),
                             DWORD(stored.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

bool Contains(const Bytes& haystack, const Bytes& needle) {
    // std::search finds an empty needle at the very start, which would count as contained; it is
    // answered with false instead. A test that wants bytes to be absent must therefore check first
    // that it has any.
    return !needle.empty() &&
           std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// Adds nothing to CreateTest; it gives these tests their suite name and serves as the base of
// InkmarkDuplicate.
class InkmarkCreate : public CreateTest {};

TEST_F(InkmarkCreate, ANewInkmarkFromTheEditorsFontEndToEnd) {
    RequireOlefile();
    // No issuer key path in the settings: the key chooser comes first.
    const CString keyFile = [] {
        CString path;
        GetIssuerPrivateKeyPath(&path);
        return path;
    }();
    // The path was read before it is emptied, so the scripted chooser can hand the same file back,
    // and the setting can be compared with it after Create.
    ASSERT_TRUE(SetIssuerPrivateKeyPath(""));
    const std::string dmk = Temp("dana.dmk");
    CCryptData ink;
    {
        ScriptedRunner runner;
        runner.ExpectFile([&](corvane::ui::FileRequest& request) {
            EXPECT_TRUE(request.open);
            EXPECT_EQ(request.title, "Open Private Key File");
            request.chosenPath = keyFile.str();
            return true;
        });
        runner.ExpectDialog(61522, [&](ScriptedDialog& dialog) {
            EXPECT_EQ(dialog.Caption(), "   Inkmark");
            DefinitionsStandIn& sheet = SheetOf(dialog);
            // What the engine set before the sheet ran.
            EXPECT_EQ(sheet.mode, 0);
            EXPECT_EQ(sheet.owner, &ink);
            EXPECT_TRUE(sheet.unlocked);
            EXPECT_EQ(sheet.faceName, kFaceName);
            EXPECT_EQ(sheet.fontFile, fontPath.c_str());
            EXPECT_FALSE(sheet.issuerKey.IsEmpty());
            EXPECT_FALSE(sheet.issuerCertificateId.IsEmpty());
            EXPECT_EQ(sheet.user.mode, 0);
            EXPECT_NE(sheet.user.now.GetTime(), 0);
            EXPECT_EQ(sheet.certificate.mode, 0);
            EXPECT_EQ(sheet.certificate.list, ink.GetCertificateList());
            // Only the issuer's side of the chain exists while the sheet is open. The signer's
            // certificate is added after the sheet is saved, which makes three in the file.
            EXPECT_EQ(CertificateCount(sheet.certificate.list), 2u);
            // The sheet holds the address of the inkmark's own slot, so an X509 list put there on
            // the Certificate page is in the inkmark at once, with no copying back.
            EXPECT_EQ(sheet.certificate.signerX509Slot, ink.GetX509CertificateSlot());
            EXPECT_EQ(sheet.signer.mode, 0);
            EXPECT_TRUE(sheet.signer.tokensEditable);
            EXPECT_EQ(sheet.signer.certificates, ink.GetCertificateList());
            EXPECT_EQ(sheet.water.mode, 0);
            FillNewSheet(sheet);
            EXPECT_TRUE(sheet.Save());
        });
        // This answers the question where to save. Scripts that set sheet.signer.location
        // themselves queue no such chooser.
        runner.ExpectFile(dmk);
        runner.ExpectMessageBox([](const MessageBoxRequest& request) {
            EXPECT_EQ(request.text, kCreated);
            EXPECT_EQ(request.caption, "Corvane Inkmark");
            // The icon is a value in a masked field, not a flag of its own: the exclamation icon,
            // 0x30, shares bits with the error icon, 0x10, and the question icon, 0x20. It is
            // therefore masked and compared whole.
            EXPECT_EQ(request.type & MB_ICONMASK, MB_ICONINFORMATION);
            EXPECT_NE(request.type & MB_SYSTEMMODAL, 0u);
            return IDOK;
        });
        ASSERT_TRUE(ink.Create(kFaceName, fontPath.c_str(), Drawing(), nullptr)) << ink.GetLastError();
    }
    CString chosen;
    GetIssuerPrivateKeyPath(&chosen);
    // The file picked in the chooser has become the setting, so the next Create need not ask.
    EXPECT_EQ(chosen, keyFile);
    EXPECT_EQ(ink.GetKeyLocation(), dmk.c_str());

    // Nine records make up a plain inkmark. A token list or a signer's X509 list adds a tenth, as
    // the tests for those show.
    EXPECT_EQ(LoadFileRecords(dmk).size(), 9u);
    EXPECT_EQ(OlefileListing(dmk), ExpectedListing({.name = "created"}));
    struct stat info {};
    ASSERT_EQ(::stat(dmk.c_str(), &info), 0);
    // The mask drops the file type bits that stat returns in the same word. 0600 lets only the
    // owner read and write the file, which carries the enciphered private key.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    CCryptData opened;
    OpenFile(opened, dmk);
    IEnumCertificate* chain = opened.GetCertificateList();
    ASSERT_EQ(CertificateCount(chain), 3u);
    EXPECT_EQ(ChainResult(opened), S_OK);
    ICertificate* signer = CertificateAt(chain, 2);
    EXPECT_EQ(FieldText(signer, "Display name"), "Dana Signer");
    EXPECT_EQ(FieldText(signer, "E-Mail"), "dana@example.org");
    // The signer's parent ID is the ID of the certificate just before it, which ties index 2 to
    // the issuer at index 1.
    EXPECT_EQ(FieldText(signer, "CertParent ID"), FieldText(CertificateAt(chain, 1), "Certificate ID"));
    EXPECT_TRUE(opened.CheckPassword(kPassword));
    EXPECT_FALSE(opened.CheckPassword("Secret 2"));
    EXPECT_FALSE(opened.CheckPassword(""));
    CUserInfo user;
    ASSERT_TRUE(opened.GetUserData(&user));
    EXPECT_EQ(user.signerName, "Dana Signer");
    EXPECT_EQ(user.description, "Dana's inkmark");
    EXPECT_EQ(opened.GetEventList()->GetCount(), 1);
    CFontInfo font;
    ASSERT_TRUE(opened.GetFontData(&font));
    EXPECT_EQ(font.faceName, kFaceName);
    EXPECT_EQ(Bytes(font.fontBytes, font.fontBytes + font.fontLength), FileBytes(fontPath));
    EXPECT_EQ(opened.GetSigShow()->GetPoints(), Drawing().GetPoints());
    EXPECT_EQ(opened.GetSign()->GetFlags() & CSign::kHasTokenList, 0u);

    // The key the password deciphers is the certificate's, and it is nowhere in the file in clear.
    const Bytes key = PlainKey(opened, kPassword);
    // Contains answers false for an empty key, so without this check the search of the file below
    // would pass even if nothing had been deciphered.
    ASSERT_FALSE(key.empty());
    EXPECT_TRUE(PlainKey(opened, "Secret 2").empty());
    EXPECT_FALSE(Contains(FileBytes(dmk), key));
    EXPECT_TRUE(KeyPairWorks(InkSecurity(opened), key, FieldBytes(signer, "Public Key")));

    // Opened as a signer opens it, it signs with that password, and the signature verifies.
    CCryptData signing;
    ASSERT_TRUE(signing.Open(dmk.c_str(), TRUE, nullptr));
    ASSERT_TRUE(signing.SignText(u"Dana's letter", kPassword, dmk.c_str(), nullptr))
        << signing.GetLastError();
    EXPECT_TRUE(signing.VerifyInkmark(u"Dana's letter", TRUE, nullptr));
    EXPECT_FALSE(signing.VerifyInkmark(u"Dana's letter!", TRUE, nullptr));
}

// Bindings chosen on the sheet are enciphered under the password into a tenth record, with bit 3.
TEST_F(InkmarkCreate, BindingsOnTheSheetGiveTheTokenRecord) {
    RequireOlefile();
    const std::string dmk = Temp("tokens.dmk");
    CCryptData ink;
    ASSERT_TRUE(
        CreateInkmark(ink, dmk, [](DefinitionsStandIn& sheet) { AddPlainBindings(sheet.signer.tokens); }));
    EXPECT_EQ(LoadFileRecords(dmk).size(), 10u);
    EXPECT_EQ(OlefileListing(dmk), ExpectedListing({.name = "tokens", .tokens = true}));
    CCryptData opened;
    OpenFile(opened, dmk);
    EXPECT_NE(opened.GetSign()->GetFlags() & CSign::kHasTokenList, 0u);
    CCardNumberList plain;
    ASSERT_TRUE(opened.GetTokenList(&plain, TRUE, kPassword));
    CCardNumberList expected;
    // The expected list comes from the same helper that filled the sheet, so what is deciphered
    // from the file is held against what went in.
    AddPlainBindings(expected);
    ASSERT_EQ(plain.GetCount(), expected.GetCount());
    EXPECT_EQ(plain.GetTypes(), expected.GetTypes());
}

// The signer certificate holds its key inside the issuer's signature, and the sheet's sign policy: the
// chain of two the sheet saw became three.
TEST_F(InkmarkCreate, TheKeyAndPolicyAreInsideTheIssuersSignature) {
    const std::string dmk = Temp("key.dmk");
    CCryptData ink;
    ASSERT_TRUE(CreateInkmark(ink, dmk));
    IEnumCertificate* chain = ink.GetCertificateList();
    ASSERT_EQ(CertificateCount(chain), 3u);
    ICertificate* signer = CertificateAt(chain, 2);
    const Bytes policy = FieldBytes(signer, "Sign Policy");
    EXPECT_EQ(std::string(policy.begin(), policy.end()),
              DefinitionsStandIn(61522, nullptr, 0).signer.signPolicy);
    // The chain has to verify before the key is touched; only then can the failures below be put
    // down to the one changed bit.
    ASSERT_EQ(ChainResult(ink), S_OK);
    ISecurity* security = InkSecurity(ink);

    Bytes otherKey = FieldBytes(signer, "Public Key");
    ASSERT_FALSE(otherKey.empty());
    // XOR with 0x40 flips one bit and so always changes the byte, 0x81 to 0xC1 for instance. The
    // length stays the same, and the certificate is not signed again.
    otherKey[otherKey.size() / 2] ^= 0x40;
    ASSERT_TRUE(SetCertFieldBytes(signer, "Public Key", otherKey.data(), DWORD(otherKey.size())));
    // The signer's certificate is checked directly against its issuer first, then through the
    // whole chain. Both must give the same code, so the chain passes on the reason of the
    // certificate that failed.
    EXPECT_EQ(signer->Verify(security, CertificateAt(chain, 1), 0), kBadSignature);
    EXPECT_EQ(ChainResult(ink), kBadSignature);
}

// Every way Create stops: a cancel shows nothing and leaves no error; a failure leaves the id that
// ShowLastError shows; no file is written in any of them.
TEST_F(InkmarkCreate, EachStopLeavesNoFileAndItsOwnId) {
    // The point at which each case breaks off. No dialog is queued for the key chooser case or the
    // two font cases, so Create has to give up there before the sheet opens; the policy case fails
    // only after the sheet was saved.
    enum class Stop { KeyChooser, Sheet, NoFontName, UnreadableFont, Policy };
    const struct {
        const char* what;
        Stop stop;
        UINT error; // 0: nothing to show
        const char* shown;
    } cases[] = {
        {"key chooser cancelled", Stop::KeyChooser, 0, nullptr},
        {"sheet cancelled", Stop::Sheet, 0, nullptr},
        {"no font file name", Stop::NoFontName, ids::kCantOpenFile, nullptr},
        {"font file missing", Stop::UnreadableFont, ids::kCantOpenFile, nullptr},
        {"sign policy not written", Stop::Policy, ids::kCantCreateCertificate, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dmk = Temp("stopped.dmk");
        CString keyFile;
        // The key chooser case empties this setting. It is kept here and put back at the end of
        // each round, since the other cases need an issuer key that is found without asking.
        GetIssuerPrivateKeyPath(&keyFile);
        std::string font = fontPath;
        // Starts as TRUE so that the check below passes only when Create itself returned FALSE.
        BOOL created = TRUE;
        CCryptData ink;
        {
            ScriptedRunner runner;
            if (c.stop == Stop::KeyChooser) {
                ASSERT_TRUE(SetIssuerPrivateKeyPath(""));
                // An empty answer stands for a cancelled chooser.
                runner.ExpectFile("");
            } else if (c.stop == Stop::Sheet || c.stop == Stop::Policy) {
                runner.ExpectDialog(61522, [&](ScriptedDialog& dialog) {
                    DefinitionsStandIn& sheet = SheetOf(dialog);
                    FillNewSheet(sheet);
                    if (c.stop == Stop::Sheet) {
                        sheet.Cancel();
                        return;
                    }
                    sheet.signer.policyFails = true;
                    // With a location given, the file would be there to find if Create went on
                    // after the policy failed.
                    sheet.signer.location = dmk.c_str();
                    EXPECT_TRUE(sheet.Save());
                });
            }
            if (c.stop == Stop::NoFontName)
                font.clear();
            if (c.stop == Stop::UnreadableFont)
                font = Temp("missing.ttf");
            created = ink.Create(kFaceName, font.c_str(), Drawing(), nullptr);
            // Create shows nothing by itself when it stops; the id it leaves is shown only by
            // ShowLastError below.
            EXPECT_TRUE(runner.MessageBoxes().empty());
        }
        EXPECT_FALSE(created);
        EXPECT_FALSE(fs::exists(dmk));
        EXPECT_EQ(ink.GetLastError(), int(c.error));
        // A box is queued only for an id other than 0. After a cancel the script is empty, so
        // ShowLastError must stay silent, while after a failure Done also requires that the box
        // was shown.
        ScriptedRunner shown;
        if (c.error)
            shown.ExpectMessageBox(LoadEngineString(c.error));
        ink.ShowLastError(nullptr);
        EXPECT_TRUE(shown.Done());
        SetIssuerPrivateKeyPath(keyFile);
    }
}

// "Send by E-Mail": the file is made in a folder of its own under the temporary folder, named after the
// signer, and handed to the composer; the hand-off cannot tell that it was sent, so the file stays.
TEST_F(InkmarkCreate, AMailedInkmarkIsHandedOffAndKept) {
    // Stands in for the mail client and so has to exist before Create hands the file over.
    RecordingMailClient client;
    CCryptData ink;
    {
        ScriptedRunner runner;
        runner.ExpectDialog(61522, [&](ScriptedDialog& dialog) {
            DefinitionsStandIn& sheet = SheetOf(dialog);
            FillNewSheet(sheet);
            EXPECT_TRUE(sheet.SendByMail());
        });
        runner.ExpectMessageBox(kCreated);
        ASSERT_TRUE(ink.Create(kFaceName, fontPath.c_str(), Drawing(), nullptr)) << ink.GetLastError();
    }
    const fs::path made(ink.GetKeyLocation().str());
    EXPECT_EQ(made.filename(), "Dana Signer.dmk");
    // Going up twice from <TMPDIR>/<own folder>/Dana Signer.dmk gives the temporary folder itself.
    // Paths compare by their parts, so TMPDIR must be set and must not end in a slash.
    EXPECT_EQ(made.parent_path().parent_path(), fs::path(std::getenv("TMPDIR")));
    EXPECT_TRUE(fs::exists(made));
    ASSERT_EQ(client.Calls(), 1);
    const std::vector<std::string> arguments = client.LastArguments();
    // find compares whole arguments, so the path with its space, and the letter's text below, must
    // each reach the client as a single argument.
    EXPECT_NE(std::find(arguments.begin(), arguments.end(), made.string()), arguments.end());
    const std::string text = "Dear Dana Signer. This is your new Inkmark file. Please contact your system "
                             "administrator to obtain a "
                             "password.";
    EXPECT_NE(std::find(arguments.begin(), arguments.end(), text), arguments.end());
}

// Each test writes an original with CreateInkmark, opens it from the file with OpenSource and
// copies it with Duplicate. The source is thus what a file holds, not what the creating object
// still had in memory.
class InkmarkDuplicate : public InkmarkCreate {
protected:
    // The source as the duplicate command holds it: opened with key and tokens dropped, the key read again
    // by the owner's log-in.
    static void OpenSource(CCryptData& source, const std::string& dmk) {
        ASSERT_TRUE(source.Open(dmk.c_str(), TRUE, nullptr));
        // Has to follow Open, which drops the key: without it the source would have no enciphered
        // key for the password to open, and the copy could not keep the key pair.
        ASSERT_TRUE(source.LoadPrivateKey(dmk.c_str()));
    }
    // Duplicate with the sheet saved unchanged to `dmk`.
    static BOOL Duplicate(CCryptData& copy, CCryptData& source, const char* password, const std::string& dmk,
                          const SheetScript& check = {}) {
        ScriptedRunner runner;
        runner.ExpectDialog(61522, [&](ScriptedDialog& dialog) {
            DefinitionsStandIn& sheet = SheetOf(dialog);
            // The check runs before anything is changed here, so it sees the sheet just as the
            // engine filled it, and what it changes is saved with the rest. An empty SheetScript
            // tests false and is skipped.
            if (check)
                check(sheet);
            // Set after the check, so the copy goes to `dmk` whatever the check did.
            sheet.signer.location = dmk.c_str();
            EXPECT_TRUE(sheet.Save());
        });
        runner.ExpectMessageBox(kCreated);
        return copy.Duplicate(&source, password, nullptr);
    }
};

TEST_F(InkmarkDuplicate, CopiesTheInkmarkUnderTheCurrentIssuer) {
    const std::string original = Temp("original.dmk");
    {
        CCryptData ink;
        ASSERT_TRUE(CreateInkmark(ink, original, [](DefinitionsStandIn& sheet) {
            AddPlainBindings(sheet.signer.tokens);
            // The caption and the state text are set to wording of the test's own, so that finding
            // them in the copy shows they came from the source.
            sheet.watermark.GetLine(0).text = "Dana's caption";
            sheet.objectStates.SetStateText(CObjectState::kValid, "Checked");
        }));
    }
    // Comes after the original is written and before it is copied. The original is signed by the
    // earlier issuer and the copy by Bob, which is how the test can tell that the copy got a new
    // issuer.
    MakeIssuer("Bob");
    CCryptData source;
    OpenSource(source, original);
    const Bytes sourceKey = FieldBytes(CertificateAt(source.GetCertificateList(), 2), "Public Key");

    const std::string copyPath = Temp("copy.dmk");
    CCryptData copy;
    ASSERT_TRUE(Duplicate(copy, source, kPassword, copyPath, [&](DefinitionsStandIn& sheet) {
        EXPECT_EQ(sheet.user.signerName, "Dana Signer");
        EXPECT_EQ(sheet.user.description, "Dana's inkmark");
        // The password passed to Duplicate is already filled in on the sheet; saved unchanged, it
        // also protects the copy.
        EXPECT_EQ(sheet.signer.password, kPassword);
        EXPECT_EQ(sheet.certificate.texts.eMail, "dana@example.org");
        EXPECT_EQ(sheet.certificate.texts.displayName, "Dana Signer");
        EXPECT_EQ(sheet.signer.tokens.GetCount(), 2);
        EXPECT_EQ(sheet.watermark.GetLine(0).text, "Dana's caption");
        EXPECT_EQ(sheet.faceName, kFaceName);
        // Duplicate is given no font path, so the font has to reach the sheet as bytes taken from
        // the source.
        EXPECT_NE(sheet.fontBytes, nullptr);
    })) << copy.GetLastError();

    CCryptData opened;
    OpenFile(opened, copyPath);
    IEnumCertificate* chain = opened.GetCertificateList();
    ASSERT_EQ(CertificateCount(chain), 3u);
    EXPECT_EQ(ChainResult(opened), S_OK);
    EXPECT_EQ(FieldText(CertificateAt(chain, 1), "Display name"), "Bob Issuer");
    // The right password opened the source's key, so the new certificate, though signed by another
    // issuer, holds the same public key.
    EXPECT_EQ(FieldBytes(CertificateAt(chain, 2), "Public Key"), sourceKey);
    EXPECT_TRUE(opened.CheckPassword(kPassword));
    EXPECT_EQ(opened.GetSigShow()->GetPoints(), Drawing().GetPoints());
    CFontInfo font;
    ASSERT_TRUE(opened.GetFontData(&font));
    EXPECT_EQ(Bytes(font.fontBytes, font.fontBytes + font.fontLength), FileBytes(fontPath));
    EXPECT_EQ(opened.GetWatermark()->GetLine(0).text, "Dana's caption");
    EXPECT_EQ(opened.GetObjectState()->GetStateText(CObjectState::kValid), "Checked");
    CCardNumberList plain;
    ASSERT_TRUE(opened.GetTokenList(&plain, TRUE, kPassword));
    EXPECT_EQ(plain.GetCount(), 2);
    // One event, as in a newly created inkmark: the source's history is not carried over with
    // another event added to it.
    EXPECT_EQ(opened.GetEventList()->GetCount(), 1);
}

// A password that does not decipher the source's key still makes the duplicate, with a new key pair.
TEST_F(InkmarkDuplicate, AWrongPasswordGivesNewKeys) {
    const std::string original = Temp("original.dmk");
    {
        CCryptData ink;
        ASSERT_TRUE(CreateInkmark(ink, original));
    }
    CCryptData source;
    OpenSource(source, original);
    const std::string copyPath = Temp("copy.dmk");
    CCryptData copy;
    ASSERT_TRUE(Duplicate(copy, source, "Secret 2", copyPath, [](DefinitionsStandIn& sheet) {
        // "Secret 2" is only tried on the source, where it fails. The new private key is
        // enciphered under the password the sheet holds when it is saved, so "Secret 3" is the one
        // that opens the copy.
        sheet.signer.password = "Secret 3";
    })) << copy.GetLastError();
    CCryptData opened;
    OpenFile(opened, copyPath);
    const Bytes newKey = FieldBytes(CertificateAt(opened.GetCertificateList(), 2), "Public Key");
    EXPECT_NE(newKey, FieldBytes(CertificateAt(source.GetCertificateList(), 2), "Public Key"));
    EXPECT_TRUE(opened.CheckPassword("Secret 3"));
    // Comparing public keys shows only that the key is new. This shows that the private key in the
    // copy belongs to it.
    EXPECT_TRUE(KeyPairWorks(InkSecurity(opened), PlainKey(opened, "Secret 3"), newKey));
}

// Under an imported system certificate as the issuer, the copy of an X509 signer's inkmark keeps the
// signer's X509 list and stays an X509 signer.
TEST_F(InkmarkDuplicate, AnX509SignerStaysOneUnderAnX509Issuer) {
    namespace x509 = corvane::x509testing;
    const x509::TestCertificate root = x509::issue(x509::authority("System Root"), x509::rsaKey(), nullptr);
    // Both the issuer and Dana are issued under this root, so it has to be in the ROOT store
    // before the engine checks either of them.
    x509::placeInStore("ROOT", root);
    const x509::TestCertificate issuer = x509::issue(x509::endEntity("System Issuer"), x509::rsaKey(), &root);
    const std::vector<BYTE> issuerBytes = PersonalX509Bytes(issuer);
    // The flag and the stored bytes are needed together. With the flag alone the engine reports
    // that it found no system certificate and falls back to the issuer's key file.
    SetSystemCertificateFlag(1);
    StoreImportedSystemCertificate(issuerBytes);

    ComPtr<IEnumCertificate> danas =
        PersonalX509List(x509::issue(x509::endEntity("Dana Signer"), x509::rsaKey(), &root));
    const std::string original = Temp("x509-original.dmk");
    {
        CCryptData ink;
        ASSERT_TRUE(CreateInkmark(ink, original, [&](DefinitionsStandIn& sheet) {
            IEnumCertificate** slot = sheet.certificate.signerX509Slot;
            // The slot takes a reference of its own, because `danas` keeps its reference until the
            // test ends and is used again in the last comparison. The list must be in the slot
            // before LinkSignerX509 is called.
            danas->AddRef();
            *slot = danas.get();
            sheet.LinkSignerX509();
        })) << ink.GetLastError();
    }
    CCryptData source;
    OpenSource(source, original);
    ASSERT_TRUE(source.IsX509Signer());
    const std::string copyPath = Temp("x509-copy.dmk");
    CCryptData copy;
    // The Certificate page shows the signer linked when the slot it is given holds a list.
    ASSERT_TRUE(Duplicate(copy, source, kPassword, copyPath, [](DefinitionsStandIn& sheet) {
        ASSERT_NE(*sheet.certificate.signerX509Slot, nullptr);
        sheet.LinkSignerX509();
    })) << copy.GetLastError();
    CCryptData opened;
    OpenFile(opened, copyPath);
    EXPECT_TRUE(opened.IsX509Signer());
    // The root and the signer's own certificate: the whole list was carried over, not only its
    // last entry.
    EXPECT_EQ(CertificateCount(*opened.GetX509CertificateSlot()), 2u);
    EXPECT_EQ(FieldBytes(CertificateAt(opened.GetCertificateList(), 2), "Public Key"),
              FieldBytes(LastCertificate(danas.get()), "Public Key"));
}

// An X509 signer linked on the Certificate page lends its key to the new certificate, is marked as the
// signer's, and its list goes into the file.
TEST_F(InkmarkCreate, AnX509SignerLendsItsKeyToTheNewCertificate) {
    namespace x509 = corvane::x509testing;
    const x509::TestCertificate root = x509::issue(x509::authority("File Root"), x509::rsaKey(), nullptr);
    x509::placeInStore("ROOT", root);
    const x509::TestCertificate dana = x509::issue(x509::endEntity("Dana Signer"), x509::rsaKey(), &root);
    const std::string p7c = Temp("dana.p7c");
    // The signer comes after the root because the last certificate of the list is the one read as
    // the signer's.
    x509::writeFile(p7c, x509::pkcs7Of({root, dana}));
    const std::string dmk = Temp("x509.dmk");
    CCryptData ink;
    ASSERT_TRUE(CreateInkmark(ink, dmk, [&](DefinitionsStandIn& sheet) {
        IEnumCertificate** slot = sheet.certificate.signerX509Slot;
        // The slot starts without a list, so one is created in it before the import has anything
        // to fill.
        ASSERT_EQ(CreateCertificateList(slot), S_OK);
        std::u16string file = corvane::ansiToWide(p7c);
        ASSERT_EQ((*slot)->ImportX509FromFile(file.data(), FALSE), S_OK);
        sheet.LinkSignerX509();
    }));
    EXPECT_EQ(LoadFileRecords(dmk).size(), 10u);
    CCryptData opened;
    OpenFile(opened, dmk);
    EXPECT_TRUE(opened.IsX509Signer());
    IEnumCertificate* x509List = *opened.GetX509CertificateSlot();
    ICertificate* x509Signer = LastCertificate(x509List);
    ASSERT_NE(x509Signer, nullptr);
    DWORD marked = 0;
    EXPECT_TRUE(GetCertFieldDword(x509Signer, "X509Signer", &marked));
    EXPECT_EQ(marked, 1u);
    const Bytes key = FieldBytes(x509Signer, "Public Key");
    // FieldBytes gives an empty result for a missing field, so without this check two missing keys
    // would pass as equal below.
    EXPECT_FALSE(key.empty());
    EXPECT_EQ(FieldBytes(CertificateAt(opened.GetCertificateList(), 2), "Public Key"), key);
    EXPECT_EQ(ChainResult(opened), S_OK);
}

// A system certificate marked as imported that does not prove itself is reported at once, exclamation and
// system-modal, and the issuer's key file takes its place.
TEST_F(InkmarkCreate, AFailingSystemCertificateIsReportedAndTheKeyFileServes) {
    namespace x509 = corvane::x509testing;
    // It is issued without an issuer certificate, and unlike in the other X509 tests nothing is
    // put into the ROOT store for it, so no trusted root vouches for it.
    const x509::TestCertificate stranger =
        x509::issue(x509::endEntity("Stranger"), x509::rsaKey(), nullptr, x509::rsaKey());
    constexpr const char* kNotFound =
        "Could not load, or could not find system certificate in registry. Loading "
        "Corvane certificates list instead.";
    const struct {
        const char* what;
        std::vector<uint8_t> stored; // empty: nothing stored
        bool reason; // the certificate's failure is named before ids::kLoadingOwnCertificates's text
    } cases[] = {
        {"nothing stored", {}, false},
        {"an issuer nobody knows", stranger.der(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetSystemCertificateFlag(1);
        // The case with nothing stored has to stay first: nothing in this loop removes the bytes,
        // so those of an earlier case would still be in the registry.
        if (!c.stored.empty())
            StoreImportedSystemCertificate(c.stored);
        const std::string dmk = Temp("fallback.dmk");
        CCryptData ink;
        ScriptedRunner runner;
        // Queued ahead of the sheet, since the issuer is settled, and the failure reported, before
        // the definitions can be edited.
        runner.ExpectMessageBox([&](const MessageBoxRequest& request) {
            if (c.reason) {
                EXPECT_NE(request.text, kNotFound);
                // When the certificate was found but refused, its own reason takes the place of
                // the first sentence and only the closing one is fixed. The test leaves the
                // wording of the reason open.
                EXPECT_TRUE(request.text.ends_with(" Loading Corvane certificates list instead."))
                    << request.text;
            } else {
                EXPECT_EQ(request.text, kNotFound);
            }
            EXPECT_EQ(request.caption, "Corvane Inkmark");
            EXPECT_EQ(request.type & MB_ICONMASK, MB_ICONEXCLAMATION);
            EXPECT_NE(request.type & MB_SYSTEMMODAL, 0u);
            return IDOK;
        });
        runner.ExpectDialog(61522, [&](ScriptedDialog& dialog) {
            DefinitionsStandIn& sheet = SheetOf(dialog);
            // The key on the sheet shows that the issuer's key file was really loaded after the
            // system certificate was turned down.
            EXPECT_FALSE(sheet.issuerKey.IsEmpty());
            FillNewSheet(sheet);
            sheet.signer.location = dmk.c_str();
            EXPECT_TRUE(sheet.Save());
        });
        runner.ExpectMessageBox(kCreated);
        EXPECT_TRUE(ink.Create(kFaceName, fontPath.c_str(), Drawing(), nullptr)) << ink.GetLastError();
        // Two certificates from the issuer's own list and the new signer's, the same count as when
        // no system certificate is involved.
        EXPECT_EQ(CertificateCount(ink.GetCertificateList()), 3u);
    }
}

} // namespace
} // namespace corvane::engine::testing
