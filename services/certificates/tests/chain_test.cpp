// Certificate lists: chains under the master, the registry of trusted editor certificates, the list's
// stored form and the pointers it hands out.
#include "certificate_fixture.h"
#include "corvane/base/registry.h"
#include "corvane/testing/another_user.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>

using namespace corvane;
using namespace corvane::services;
using namespace corvane::services::testing;

namespace {

// The last part of the path is the id that editor() gives its certificate, so the two have to
// change together.
constexpr const char* kEditorKey = "Software\\Ostrel\\Corvane\\Certificates\\Corvane\\EDITOR-1";

// Reads in two calls: the first, without a buffer, learns the size and the second fills the
// vector. A missing key, a missing value and an empty value all come back as an empty vector, so a
// test that asks whether the key is there uses keyExists.
std::vector<BYTE> registryValue(const char* keyPath, const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    DWORD type = 0, size = 0;
    std::vector<BYTE> bytes;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        bytes.resize(size);
        RegQueryValueExA(key, name, nullptr, &type, bytes.data(), &size);
        EXPECT_EQ(type, REG_BINARY);
    }
    RegCloseKey(key);
    return bytes;
}

bool keyExists(const char* keyPath) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// How a test chain is made: the master copy at 0, the editor certificate at 1, a signer at 2.
struct ChainShape {
    const char* what;
    // makeChain turns this into the key of certificate 0: OtherKeySameLength flips the lowest bit
    // of the last byte and KeyOfOtherLength drops that byte. Verify answers the two with different
    // results, so both are needed.
    enum { MasterKey, OtherKeySameLength, KeyOfOtherLength } root = MasterKey;
    bool editorSigned = true;
    DWORD editorAge = 3600;
    std::u16string editorRole = u"Ambrel editor certificate";
    bool withSigner = true;
    bool signerSigned = true;
    bool signerTampered = false;
    bool signerExpired = false;
    // A fourth certificate, a copy of the signer's with another key, signed with the signer's key.
    bool issuedBySigner = false;
    // Whether makeChain ends with SetTrusted. Registering does not need a chain that verifies: it
    // is expected to succeed even where Verify then refuses the root or the signer.
    bool registered = true;
    // The expected answer of the list's Verify. makeChain reads neither this nor `invalid`, so a
    // test may still set them once the chain is built.
    HRESULT result = S_OK;
    // Index of the certificate that Verify should point to; -1 stands for a null pointer.
    int invalid = -1;
};

// Each test gets fresh key pairs, and each pair signs the certificate below its own: master_ signs
// the editor, editorKeys_ the signer and signerKeys_ the fourth certificate. The public halves sit
// in the entries that makeChain puts at 0, 1 and 2, which is what lets a good chain verify from
// one entry to the next.
class Chain : public CertificateTest {
protected:
    void SetUp() override {
        CertificateTest::SetUp();
        master_ = generateKeyPair();
        // Has to come before a test makes a list, since a list reads its masters at that point.
        // The second pair belongs to the Corvane master and is not kept, because no test signs
        // with it.
        installMasters(master_, generateKeyPair());
        editorKeys_ = generateKeyPair();
        signerKeys_ = generateKeyPair();
    }

    void TearDown() override {
        // The environment belongs to the process and not to the fixture, so a path left here would
        // reach the next test in the same run.
        unsetenv("CORVANE_MASTERS");
        CertificateTest::TearDown();
    }

    // Takes the key from the caller, which is how makeChain gets a root with a foreign or
    // shortened key. The copy stays unsigned, and a good chain verifies with such a root.
    ComPtr<ICertificate> masterCopy(std::vector<BYTE> key) {
        CertificateText text;
        text.displayName = u"Ambrel test master";
        text.id = u"Ambrel";
        text.role = u"Master certificate";
        text.publicKey = std::move(key);
        return standardCertificate(text);
    }

    // The age moves only the start of validity; the end stays as CertificateText sets it. Signing
    // comes after the last field, because the signature has to cover the finished certificate.
    ComPtr<ICertificate> editor(bool sign, DWORD age, const std::u16string& role) {
        CertificateText text;
        text.displayName = u"Test editor";
        text.id = u"EDITOR-1";
        text.role = role;
        text.validFrom = now() - age;
        text.publicKey = editorKeys_.publicKey;
        ComPtr<ICertificate> certificate = standardCertificate(text);
        if (sign) {
            EXPECT_EQ(signWith(certificate.get(), master_), S_OK);
        }
        return certificate;
    }

    ComPtr<ICertificate> signer(bool sign, bool expired) {
        CertificateText text;
        text.displayName = u"Test signer";
        text.id = u"SIGNER-1";
        if (expired) {
            // The window runs from two hours ago to one hour ago: with the clock at 10000 it is
            // 2800 to 6400. The start is in the past too, so the certificate is over and not
            // merely early.
            text.validFrom = now() - 7200;
            text.validTo = now() - 3600;
        }
        text.publicKey = signerKeys_.publicKey;
        ComPtr<ICertificate> certificate = standardCertificate(text);
        if (sign) {
            EXPECT_EQ(signWith(certificate.get(), editorKeys_), S_OK);
        }
        return certificate;
    }

    // Sign takes a pointer to non-const bytes, hence the const_cast on the key. The result goes
    // back to the caller, which checks it with ASSERT or EXPECT as the test needs.
    HRESULT signWith(ICertificate* certificate, const KeyPair& keys) {
        return certificate->Sign(security_.get(), const_cast<BYTE*>(keys.privateKey.data()),
                                 ULONG(keys.privateKey.size()));
    }

    // Builds the list from the root down and registers last, when the editor is in place at index
    // 1 for SetTrusted. Steps are checked with EXPECT, so the list is returned even when one of
    // them failed.
    ComPtr<IEnumCertificate> makeChain(const ChainShape& shape) {
        ComPtr<IEnumCertificate> list = newList();
        std::vector<BYTE> rootKey = master_.publicKey;
        if (shape.root == ChainShape::OtherKeySameLength)
            rootKey.back() ^= 1;
        if (shape.root == ChainShape::KeyOfOtherLength)
            rootKey.pop_back();
        // detach gives up the local reference without releasing it, and the list takes it over.
        EXPECT_EQ(list->AddCertificate(masterCopy(rootKey).detach()), S_OK);
        EXPECT_EQ(
            list->AddCertificate(editor(shape.editorSigned, shape.editorAge, shape.editorRole).detach()),
            S_OK);
        if (shape.withSigner) {
            // signer() signs before the text is altered below. In the other order the signature
            // would cover the new text and the case would test nothing.
            ComPtr<ICertificate> last = signer(shape.signerSigned, shape.signerExpired);
            if (shape.signerTampered)
                setText(last.get(), u"Organization", u"Someone else");
            EXPECT_EQ(list->AddCertificate(last.detach()), S_OK);
        }
        if (shape.issuedBySigner) {
            // signer() fills in the signer's own public key, so it is replaced before the
            // signature is made.
            ComPtr<ICertificate> fourth = signer(false, false);
            const KeyPair other = generateKeyPair();
            setBytes(fourth.get(), u"Public Key", other.publicKey);
            EXPECT_EQ(signWith(fourth.get(), signerKeys_), S_OK);
            // Shows that the fourth certificate is good against its parent, so a refusal by the
            // list comes from its position and not from its signature.
            EXPECT_EQ(fourth->Verify(security_.get(), at(list.get(), 2), TRUE), S_OK);
            EXPECT_EQ(list->AddCertificate(fourth.detach()), S_OK);
        }
        // Each chain starts without a registered editor: one registered for an earlier chain is another
        // certificate (other dates), a lookalike that SetTrusted would refuse to put in its place.
        RegDeleteTreeA(HKEY_CURRENT_USER, kEditorKey);
        if (shape.registered) {
            EXPECT_EQ(list->SetTrusted(), S_OK);
        }
        return list;
    }

    // The pointer is borrowed: callers do not release it, and the list keeps it usable even after
    // the entry is removed. A bad index records a failure in the running test.
    ICertificate* at(IEnumCertificate* list, ULONG index) {
        ICertificate* certificate = nullptr;
        EXPECT_EQ(list->GetCertificateByIndex(index, &certificate), S_OK);
        return certificate;
    }

    KeyPair master_, editorKeys_, signerKeys_;
};

TEST_F(Chain, VerificationCases) {
    // The rows are addressed by position from here on, so a row inserted in the middle shifts the
    // indices below. The row "master copy alone" is the exception: the loop finds it by its text.
    ChainShape cases[] = {
        {"good chain"},
        {"foreign master key", ChainShape::OtherKeySameLength},
        {"root key of another length", ChainShape::KeyOfOtherLength},
        {"editor not registered"},
        {"signer altered after signing"},
        {"signer expired"},
        {"unsigned editor inside its 30 days"},
        {"unsigned editor after its 30 days"},
        {"self-made editor after 30 days under another role"},
        {"chain of master and unsigned editor"},
        {"unsigned signer behind a signed editor"},
        {"master copy alone"},
        {"a fourth certificate that the signer's key signed"},
    };
    cases[1].result = AMBR_E_MASTER_KEY_MISMATCH, cases[1].invalid = 0;
    cases[2].result = E_UNEXPECTED, cases[2].invalid = 0;
    cases[3].registered = false, cases[3].result = AMBR_E_NOT_TRUSTED_EDITOR, cases[3].invalid = 1;
    cases[4].signerTampered = true, cases[4].result = AMBR_E_BAD_SIGNATURE, cases[4].invalid = 2;
    cases[5].signerExpired = true, cases[5].result = AMBR_E_CERT_TIME, cases[5].invalid = 2;
    // The 600 seconds leave ten minutes on either side of the limit, so the time the test itself
    // takes does not carry a certificate across it.
    cases[6].editorSigned = false, cases[6].editorAge = kThirtyDays - 600;
    cases[7].editorSigned = false, cases[7].editorAge = kThirtyDays + 600;
    cases[7].result = AMBR_E_CERT_TIME, cases[7].invalid = 1;
    // Copying row 7 brings its text along, so `what` has to be set again. The expected result
    // stays the same: another role buys an unsigned editor no more time.
    cases[8] = cases[7];
    cases[8].what = "self-made editor after 30 days under another role";
    cases[8].editorRole = u"Signer certificate";
    // A chain that ends at the editor names no signer, whatever its editor certificate is.
    cases[9].editorSigned = false, cases[9].withSigner = false;
    // `invalid` stays at -1, as the chain fails as a whole and no entry is blamed.
    cases[9].result = E_FAIL;
    cases[10].signerSigned = false, cases[10].result = AMBR_E_BAD_SIGNATURE, cases[10].invalid = 2;
    cases[12].issuedBySigner = true, cases[12].result = AMBR_E_INDEX_OUT_OF_RANGE, cases[12].invalid = 3;
    for (auto& c : cases) {
        ComPtr<IEnumCertificate> list = makeChain(c);
        // ChainShape cannot describe a bare root, so a full chain is cut down. Removing index 1
        // moves the signer from 2 to 1, which is why the same index is removed twice.
        if (std::string(c.what) == "master copy alone") {
            ASSERT_EQ(list->RemoveCertByIndex(1), S_OK);
            ASSERT_EQ(list->RemoveCertByIndex(1), S_OK);
            c.result = E_FAIL;
        }
        // Starts as a non-null value, so that a null afterwards proves Verify wrote it.
        ICertificate* invalid = reinterpret_cast<ICertificate*>(1);
        EXPECT_EQ(list->Verify(security_.get(), FALSE, &invalid), c.result) << c.what;
        // Compares addresses: Verify has to hand back the list's own entry and not a copy of it.
        EXPECT_EQ(invalid, c.invalid < 0 ? nullptr : at(list.get(), ULONG(c.invalid))) << c.what;
    }
}

// Verifies the same list before and after SetTrusted, so the registration is the one thing that
// can change the answer.
TEST_F(Chain, RegisteringTheEditorMakesTheChainTrusted) {
    ComPtr<IEnumCertificate> list = makeChain({.what = "unregistered", .registered = false});
    ICertificate* invalid = nullptr;
    ASSERT_EQ(list->Verify(security_.get(), FALSE, &invalid), AMBR_E_NOT_TRUSTED_EDITOR);
    ICertificate* registered = nullptr;
    EXPECT_EQ(list->GetRegEditorCertByList(&registered), AMBR_E_NOT_TRUSTED_EDITOR);
    EXPECT_EQ(registered, nullptr);

    ASSERT_EQ(list->SetTrusted(), S_OK);
    EXPECT_EQ(list->Verify(security_.get(), FALSE, &invalid), S_OK);

    // Exactly two values under the id's key: the certificate alone in the list byte format under its
    // display name, and "Name", the display name's characters.
    EXPECT_EQ(registryValue(kEditorKey, "Test editor"), listBytes(list.get(), at(list.get(), 1)));
    const std::string name = "Test editor";
    // The value holds the 11 characters alone, without a terminating zero.
    EXPECT_EQ(registryValue(kEditorKey, "Name"), std::vector<BYTE>(name.begin(), name.end()));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kEditorKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    char valueName[64];
    DWORD valueNameSize = sizeof valueName;
    // Values are numbered from 0, so index 2 asks for a third one. With the two reads by name
    // above, the end of the enumeration proves there are just two.
    EXPECT_EQ(RegEnumValueA(key, 2, valueName, &valueNameSize, nullptr, nullptr, nullptr, nullptr),
              LONG(ERROR_NO_MORE_ITEMS));
    RegCloseKey(key);

    // The registered copy is a new certificate that the caller owns.
    ASSERT_EQ(list->GetRegEditorCertByList(&registered), S_OK);
    EXPECT_NE(registered, at(list.get(), 1));
    EXPECT_EQ(textOf(registered, u"Certificate ID"), u"EDITOR-1");
    registered->Release();
}

// Registry names ignore case: an editor whose display name is "Name" would store its record in the
// "Name" value and overwrite it with its name. Such an editor is refused and nothing is written.
TEST_F(Chain, AnEditorNamedLikeTheNameValueIsRefused) {
    // Three spellings of the value's name and one longer name. "Names" goes through the same steps
    // and has to be accepted, which shows that the whole name is compared and not its beginning.
    for (const char16_t* name : {u"Name", u"NAME", u"name", u"Names"}) {
        const bool fits = std::u16string(name) == u"Names";
        SCOPED_TRACE(fits);
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Ostrel\\Corvane\\Certificates");
        ComPtr<IEnumCertificate> list = makeChain({.what = "unregistered", .registered = false});
        setText(at(list.get(), 1), u"Display name", name);
        // Signed again after the rename, so that Verify below answers for the registration and not
        // for a stale signature.
        ASSERT_EQ(signWith(at(list.get(), 1), master_), S_OK);
        EXPECT_EQ(list->SetTrusted(), fits ? S_OK : E_FAIL);
        // A refusal leaves no empty key for the id behind.
        EXPECT_EQ(keyExists(kEditorKey), fits);
        ICertificate* invalid = nullptr;
        EXPECT_EQ(list->Verify(security_.get(), FALSE, &invalid), fits ? S_OK : AMBR_E_NOT_TRUSTED_EDITOR);
    }
}

// makeChain registers the editor while it is unsigned, and the test then signs that same object in
// the list. SetTrusted is not called again, so it is Verify that brings the stored record up to
// date.
TEST_F(Chain, AnEditorRegisteredUnsignedIsReplacedByItsSignedForm) {
    ComPtr<IEnumCertificate> list = makeChain({.what = "unsigned editor", .editorSigned = false});
    ICertificate* editorCertificate = at(list.get(), 1);
    ASSERT_TRUE(bytesOf(editorCertificate, u"Certificate Hash").empty());
    // The master signs it later, with a longer validity.
    setNumber(editorCertificate, u"Valid To Date:", now() + 5 * 365 * 86400);
    ASSERT_EQ(signWith(editorCertificate, master_), S_OK);

    ICertificate* invalid = nullptr;
    EXPECT_EQ(list->Verify(security_.get(), FALSE, &invalid), S_OK);
    ComPtr<ICertificate> registered;
    ASSERT_EQ(list->GetRegEditorCertByList(registered.put()), S_OK);
    EXPECT_EQ(bytesOf(registered.get(), u"Certificate Hash"),
              bytesOf(editorCertificate, u"Certificate Hash"));

    // Any other change makes it a different certificate under a registered id: a lookalike.
    setText(editorCertificate, u"Phone", u"555");
    // The master signs the changed certificate too, so its signature is good and the conflict
    // comes from the changed field alone.
    ASSERT_EQ(signWith(editorCertificate, master_), S_OK);
    EXPECT_EQ(list->Verify(security_.get(), FALSE, &invalid), AMBR_E_ISSUER_CONFLICT);
    EXPECT_EQ(invalid, editorCertificate);
}

// The user registered the editor certificate while it was unsigned. A copy of it marked as signed over
// the older layout and carrying garbage for a signature is refused and registers nothing, so the editor
// certificate that the master really signs is still taken for the registered one.
TEST_F(Chain, AnOlderLayoutCopyWithAForgedSignatureIsRefusedAndRegistersNothing) {
    ComPtr<IEnumCertificate> list = makeChain({.what = "unsigned editor", .editorSigned = false});
    // Taken before the editor is altered, to compare the stored bytes afterwards. Were it empty,
    // that comparison would prove nothing.
    const std::vector<BYTE> registered = registryValue(kEditorKey, "Test editor");
    ASSERT_FALSE(registered.empty());
    ICertificate* editorCertificate = at(list.get(), 1);
    const std::vector<BYTE> garbage(256, 0x5A);
    setNumber(editorCertificate, u"CertHash length", ULONG(garbage.size()));
    setBytes(editorCertificate, u"Certificate Hash", garbage);
    ASSERT_EQ(editorCertificate->SetFromOld(1), S_OK);

    ICertificate* invalid = nullptr;
    EXPECT_EQ(editorCertificate->Verify(security_.get(), at(list.get(), 0), TRUE), AMBR_E_BAD_SIGNATURE);
    EXPECT_EQ(list->Verify(security_.get(), FALSE, &invalid), AMBR_E_BAD_SIGNATURE);
    EXPECT_EQ(invalid, editorCertificate);
    EXPECT_EQ(registryValue(kEditorKey, "Test editor"), registered);

    // Signing replaces the garbage. No call takes back the mark set by SetFromOld, and the chain
    // is still expected to verify.
    ASSERT_EQ(signWith(editorCertificate, master_), S_OK);
    EXPECT_EQ(list->Verify(security_.get(), FALSE, &invalid), S_OK);
    EXPECT_EQ(invalid, nullptr);
}

TEST_F(Chain, RegisteredCertificatesByIdAndIdsThatCannotNameAKey) {
    ComPtr<IEnumCertificate> list = makeChain({.what = "good chain"});
    char id[] = "EDITOR-1";
    ComPtr<ICertificate> registered;
    ASSERT_EQ(list->GetRegEditorCertById(id, registered.put()), S_OK);
    EXPECT_EQ(textOf(registered.get(), u"Display name"), u"Test editor");

    // "Name" stored with its own terminating zero names the same value.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kEditorKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    // The 12 bytes are the 11 characters and the literal's own zero.
    ASSERT_EQ(RegSetValueExA(key, "Name", 0, REG_BINARY, reinterpret_cast<const BYTE*>("Test editor"), 12),
              ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(list->GetRegEditorCertById(id, registered.put()), S_OK);

    ICertificate* missing = reinterpret_cast<ICertificate*>(1);
    char unknown[] = "NOBODY";
    EXPECT_EQ(list->GetRegEditorCertById(unknown, &missing), AMBR_E_NOT_TRUSTED_EDITOR);
    EXPECT_EQ(missing, nullptr);

    // Under a name of its own, so that it is no lookalike of the registered editor.
    setText(at(list.get(), 1), u"Display name", u"Another editor");
    // One id climbs out of its key with "..", one is empty and one has 300 characters, more than
    // the 255 that a registry key name may have.
    const std::u16string refused[] = {u"..\\Evil", u"", std::u16string(300, u'x')};
    for (const auto& badId : refused) {
        setText(at(list.get(), 1), u"Certificate ID", badId);
        EXPECT_EQ(list->SetTrusted(), E_FAIL) << badId.size();
    }
    // This is where "..\\Evil" would land if the path were followed: beside the Corvane key that
    // holds the editors, not in it.
    EXPECT_FALSE(keyExists("Software\\Ostrel\\Corvane\\Certificates\\Evil"));
    char escaping[] = "..\\EDITOR-1";
    // A lookup by such an id is answered like one for an unknown editor.
    EXPECT_EQ(list->GetRegEditorCertById(escaping, &missing), AMBR_E_NOT_TRUSTED_EDITOR);
}

TEST_F(Chain, StoredListComesBackWhole) {
    ComPtr<IEnumCertificate> list = makeChain({.what = "good chain"});
    // The mark goes on the last entry so that its "FromOld" text ends the stored bytes, where the
    // comparison of the last 7 characters looks for it.
    ASSERT_EQ(at(list.get(), 2)->SetFromOld(1), S_OK);
    const std::vector<BYTE> stored = listBytes(list.get());
    ASSERT_EQ(std::string(stored.begin(), stored.begin() + 5), "TABAK");
    EXPECT_EQ(std::string(stored.end() - 7, stored.end()), "FromOld");

    // ClearAll drops the master along with the entries, which is why one is loaded again before
    // the bytes are read back.
    ASSERT_EQ(list->ClearAll(), S_OK);
    ICertificate* invalid = nullptr;
    EXPECT_EQ(list->Verify(security_.get(), FALSE, &invalid), E_UNEXPECTED);
    ASSERT_EQ(list->LoadMemMaster(AMBREL_MASTER), S_OK);
    ASSERT_EQ(setListBytes(list.get(), stored), S_OK);
    EXPECT_EQ(listBytes(list.get()), stored);
    LONG fromOld = 0;
    EXPECT_EQ(at(list.get(), 2)->GetFromOld(&fromOld), S_OK);
    EXPECT_EQ(fromOld, 1);

    // SetData appends; a broken second half leaves what was read before it.
    ASSERT_EQ(at(list.get(), 2)->SetFromOld(0), S_OK);
    EXPECT_EQ(list->Verify(security_.get(), FALSE, &invalid), S_OK);
    std::vector<BYTE> broken = stored;
    // The 40 bytes cut off are the 7 of the marker and 33 of the signer's entry, so the first two
    // certificates in the data are still whole.
    broken.resize(broken.size() - 40);
    EXPECT_EQ(setListBytes(list.get(), broken), E_UNEXPECTED);
    ULONG count = 0;
    EXPECT_EQ(list->GetCertificatesCount(&count), S_OK);
    // Three entries from before and two from the broken data.
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(list->SetData(nullptr), E_POINTER);
}

// One certificate in the older archive form: its class, nine strings, the dates, four strings, the key
// and the signature, each with its length.
std::vector<BYTE> olderArchive(DWORD validFrom, DWORD validTo, const std::vector<BYTE>& key) {
    // The first WORD counts the objects, here 1, and the last one is the length of the class name,
    // 12.
    std::vector<BYTE> bytes = {1, 0, 0xFF, 0xFF, 1, 0, 12, 0};
    const std::string className = "CCertificate";
    bytes.insert(bytes.end(), className.begin(), className.end());
    // With a single length byte a string may have at most 254 bytes, since 0xFF starts the longer
    // form.
    const auto text = [&](const std::string& value) {
        bytes.push_back(BYTE(value.size()));
        bytes.insert(bytes.end(), value.begin(), value.end());
    };
    const auto number = [&](DWORD value) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(BYTE(value >> shift));
    };
    // Position alone tells the strings apart, so an unused one still needs its empty entry. The
    // eighth is the certificate's id and the ninth its parent's.
    for (const char* value : {"Old editor", "", "", "", "", "", "", "OLD-1", "Ambrel"})
        text(value);
    number(validFrom);
    number(validTo);
    for (const char* value : {"", "", "", "Ambrel editor certificate"})
        text(value);
    number(DWORD(key.size()));
    bytes.insert(bytes.end(), key.begin(), key.end());
    number(4);
    bytes.insert(bytes.end(), {1, 2, 3, 4});
    return bytes;
}

TEST_F(Chain, CertificatesOfTheOlderArchiveFormLoadAndTheirSignaturesAreRefused) {
    ComPtr<IEnumCertificate> list = newList();
    // The dates run from a minute ago to an hour ahead, so the refusal below cannot be put down to
    // an expired certificate.
    ASSERT_EQ(setListBytes(list.get(), olderArchive(now() - 60, now() + 3600, editorKeys_.publicKey)), S_OK);
    ICertificate* older = at(list.get(), 0);
    LONG fromOld = 0;
    EXPECT_EQ(older->GetFromOld(&fromOld), S_OK);
    EXPECT_EQ(fromOld, 1);
    EXPECT_EQ(bytesOf(older, u"Certificate Hash"), (std::vector<BYTE>{1, 2, 3, 4}));
    // Its dates and key were never covered by a signature: the signature proves nothing and is refused.
    EXPECT_EQ(older->Verify(security_.get(), masterCopy(master_.publicKey).get(), TRUE),
              AMBR_E_BAD_SIGNATURE);
    // Storing converts the certificate to the current form, and the marker carries the flag along,
    // so its origin survives the next load.
    const std::vector<BYTE> stored = listBytes(list.get());
    EXPECT_EQ(std::string(stored.begin(), stored.begin() + 5), "TABAK");
    EXPECT_EQ(std::string(stored.end() - 7, stored.end()), "FromOld");
}

TEST_F(Chain, NavigationAndChildren) {
    ComPtr<IEnumCertificate> list = makeChain({.what = "master and editor", .withSigner = false});
    ICertificate* root = at(list.get(), 0);
    ICertificate* editorCertificate = at(list.get(), 1);
    ICertificate* found = nullptr;
    ICertificate* master = nullptr;
    // The loaded master and the copy at entry 0 are separate objects. The comparisons below show
    // that GS_Master means the entry.
    ASSERT_EQ(list->GetMemMaster(&master), S_OK);
    EXPECT_EQ(list->GetCertificate(GS_Master, editorCertificate, &found), S_OK);
    EXPECT_EQ(found, root);
    EXPECT_NE(found, master);
    EXPECT_EQ(list->GetCertificate(GS_Parent, editorCertificate, &found), S_OK);
    EXPECT_EQ(found, root);
    EXPECT_EQ(list->GetCertificate(GS_Child, root, &found), S_OK);
    EXPECT_EQ(found, editorCertificate);
    EXPECT_EQ(list->GetCertificate(GS_Child, editorCertificate, &found), E_FAIL);
    EXPECT_EQ(list->GetCertificate(GS_Parent, root, &found), E_FAIL);
    EXPECT_EQ(list->GetCertificate(GS_Last, root, &found), S_OK);
    EXPECT_EQ(found, editorCertificate);
    EXPECT_EQ(list->GetCertificate(GS_CERT(9), root, &found), E_UNEXPECTED);
    EXPECT_EQ(list->GetCertificateByIndex(2, &found), AMBR_E_INDEX_OUT_OF_RANGE);

    ICertificate* child = nullptr;
    // A child can be made for the last entry but not for the root, which the editor already
    // follows.
    EXPECT_EQ(list->CreateChild(root, &child), AMBR_E_INDEX_OUT_OF_RANGE);
    ASSERT_EQ(list->CreateChild(editorCertificate, &child), S_OK);
    ULONG count = 0;
    child->GetFieldCount(&count);
    EXPECT_EQ(count, 19u);
    EXPECT_EQ(textOf(child, u"Certificate role"), u"");
    EXPECT_EQ(numberOf(child, u"Valid To Date:"), 0u);
    EXPECT_TRUE(bytesOf(child, u"Public Key").empty());
    // CreateChild has put the child into the list itself, so the pointer is borrowed and not
    // released here.
    EXPECT_EQ(list->GetCertificate(GS_Last, root, &found), S_OK);
    EXPECT_EQ(found, child);
}

// Holds raw pointers without adding references, then takes away what they came from: first the
// entry, then the loaded master, and at last the whole content of the list.
TEST_F(Chain, HandedOutPointersOutliveRemovalAndClearing) {
    ComPtr<IEnumCertificate> list = makeChain({.what = "good chain"});
    ICertificate* editorCertificate = at(list.get(), 1);
    ICertificate* master = nullptr;
    ASSERT_EQ(list->GetMemMaster(&master), S_OK);
    ASSERT_EQ(list->RemoveCertByIndex(1), S_OK);
    EXPECT_EQ(list->RemoveCertByIndex(5), AMBR_E_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(textOf(editorCertificate, u"Certificate ID"), u"EDITOR-1");

    // The master lent to the caller and added back as an entry is let go once.
    ASSERT_EQ(list->AddCertificate(master), S_OK);
    ASSERT_EQ(list->LoadMemMaster(CORVANE_MASTER), S_OK);
    ASSERT_EQ(list->ClearAll(), S_OK);
    EXPECT_EQ(textOf(master, u"Certificate ID"), u"Ambrel");
    ICertificate* none = reinterpret_cast<ICertificate*>(1);
    // S_OK comes with a null pointer when no master is loaded, so a caller has to look at the
    // pointer as well.
    EXPECT_EQ(list->GetMemMaster(&none), S_OK);
    EXPECT_EQ(none, nullptr);
}

TEST_F(Chain, MastersComeFromTheConfiguredFileOrFail) {
    ComPtr<IEnumCertificate> list = newList();
    ICertificate* master = nullptr;
    ASSERT_EQ(list->GetMemMaster(&master), S_OK);
    EXPECT_EQ(bytesOf(master, u"Public Key"), master_.publicKey);
    ASSERT_EQ(list->LoadMemMaster(CORVANE_MASTER), S_OK);
    ASSERT_EQ(list->GetMemMaster(&master), S_OK);
    EXPECT_EQ(textOf(master, u"Certificate ID"), u"Corvane");

    const std::string broken = std::string(std::getenv("TMPDIR")) + "/broken.masters";
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before the load below. They are the format's opening letters with no count after them.
    std::ofstream(broken) << "TABAK";
    setenv("CORVANE_MASTERS", broken.c_str(), 1);
    EXPECT_EQ(list->LoadMemMaster(AMBREL_MASTER), E_FAIL);
    ASSERT_EQ(list->GetMemMaster(&master), S_OK);
    // A failed load leaves no master at all, not the Corvane one loaded before it.
    EXPECT_EQ(master, nullptr);
    ComPtr<IEnumCertificate> refused;
    EXPECT_EQ(CoCreateInstance(CLSID_EnumCertificate, nullptr, CLSCTX_INPROC_SERVER, IID_IEnumCertificate,
                               refused.putVoid()),
              E_FAIL);
}

TEST_F(Chain, AMastersFileAnotherUserCouldHaveWrittenIsRefused) {
    namespace fs = std::filesystem;
    const fs::path installed = std::getenv("CORVANE_MASTERS");
    struct Case {
        const char* what;
        // Loosens the copy; false when that cannot be set up (giving a file away takes root, as CI has).
        std::function<bool(const fs::path& masters)> loosen;
        HRESULT expected;
    };
    // The file, its folder or the folder above that.
    const auto chmodding = [](int levelsUp, mode_t mode) {
        // Captures by value, because the returned function runs after chmodding has ended.
        return [=](fs::path masters) {
            for (int level = 0; level < levelsUp; ++level)
                masters = masters.parent_path();
            return ::chmod(masters.c_str(), mode) == 0;
        };
    };
    // In a sticky folder only an entry's owner, the folder's owner or root may rename or delete
    // that entry. Others may write there but cannot exchange the folder below, so that row is
    // accepted where plain 0777 is not.
    const Case cases[] = {
        {"as installed, 0600 in a 0700 folder", chmodding(0, 0600), S_OK},
        {"readable by all but written by its owner alone", chmodding(0, 0644), S_OK},
        {"writable by its group", chmodding(0, 0620), E_FAIL},
        {"writable by others", chmodding(0, 0606), E_FAIL},
        {"in a folder others can write", chmodding(1, 0777), E_FAIL},
        {"in a folder below one others can write", chmodding(2, 0777), E_FAIL},
        {"in a folder below a sticky one such as /tmp", chmodding(2, 01777), S_OK},
        {"another user's", corvane::testing::giveToAnotherUser, E_FAIL},
    };
    int number = 0;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        // Each row gets its own two folders, so the modes set for one do not reach the next, and
        // two levels up from the file is still below TMPDIR.
        const fs::path folder =
            fs::path(std::getenv("TMPDIR")) / ("masters-" + std::to_string(number++)) / "folder";
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all);
        fs::copy_file(installed, folder / "test.masters");
        // A row that cannot be set up is passed over without a failure.
        if (!row.loosen(folder / "test.masters"))
            continue;
        setenv("CORVANE_MASTERS", (folder / "test.masters").c_str(), 1);
        // A list reads its masters when it is made.
        ComPtr<IEnumCertificate> list;
        EXPECT_EQ(CoCreateInstance(CLSID_EnumCertificate, nullptr, CLSCTX_INPROC_SERVER, IID_IEnumCertificate,
                                   list.putVoid()),
                  row.expected);
        if (list)
            EXPECT_EQ(list->LoadMemMaster(CORVANE_MASTER), S_OK);
    }
}

// Another user who may write a folder above the masters file exchanges a folder of his own, holding his
// masters under the same name, with the user's, over and over: whatever moment he picks, his masters are
// never the list's.
TEST_F(Chain, AMastersFileSwappedInByAnotherUserIsNeverRead) {
    namespace fs = std::filesystem;
    using namespace corvane::testing;
    if (!mayRunAsOtherUsers())
        GTEST_SKIP() << "running sides as other users takes root, as the tests have in CI";
    const fs::path home = sharedFolder() / "home";
    const fs::path ours = home / "masters", theirs = home / "masters-his";
    fs::create_directories(ours);
    fs::copy_file(std::getenv("CORVANE_MASTERS"), ours / "test.masters");
    // Installing a second set points CORVANE_MASTERS at it, so the user's file has to be copied
    // before this call and the other user's after it.
    installMasters(generateKeyPair(), generateKeyPair());
    fs::create_directories(theirs);
    fs::copy_file(std::getenv("CORVANE_MASTERS"), theirs / "test.masters");
    const ComPtr<IEnumCertificate> his = newList();
    ICertificate* master = nullptr;
    ASSERT_EQ(his->GetMemMaster(&master), S_OK);
    const std::vector<BYTE> hisKey = bytesOf(master, u"Public Key");
    // Both folders get the same modes and file name, so the owner and the keys inside are what
    // tells them apart.
    for (const auto& [folder, owner] : {std::pair{ours, kThisUser}, std::pair{theirs, kAnotherUser}}) {
        ASSERT_TRUE(giveTo(folder, owner) && giveTo(folder / "test.masters", owner));
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
        ASSERT_EQ(::chmod((folder / "test.masters").c_str(), 0644), 0);
    }
    // A folder of the user's left open to others' writes, as a careless umask or a shared folder leaves it.
    ASSERT_TRUE(giveTo(home, kThisUser));
    // With 0777 and no sticky bit, another user may rename the folders in here, which the exchange
    // needs.
    ASSERT_EQ(::chmod(home.c_str(), 0777), 0);
    setenv("CORVANE_MASTERS", (ours / "test.masters").c_str(), 1);

    // The callback reports a win only when a list was made and its master has the other user's
    // key. A load refused in the middle of a swap is no win, so the 0 does not require each load
    // to succeed.
    EXPECT_EQ(timesTheSwapWon(ours, theirs, 3000,
                              [&] {
                                  ComPtr<IEnumCertificate> list;
                                  ICertificate* read = nullptr;
                                  return CoCreateInstance(CLSID_EnumCertificate, nullptr,
                                                          CLSCTX_INPROC_SERVER, IID_IEnumCertificate,
                                                          list.putVoid()) == S_OK &&
                                         list->GetMemMaster(&read) == S_OK && read &&
                                         bytesOf(read, u"Public Key") == hisKey;
                              }),
              0);
}

TEST_F(Chain, BuiltInMastersAreTwoRsaKeysOfTheSuitesOwn) {
    // SetUp has pointed the variable at a test file; without it the list uses its built-in
    // masters.
    unsetenv("CORVANE_MASTERS");
    ComPtr<IEnumCertificate> list = newList();
    for (auto [type, id] : {std::pair{AMBREL_MASTER, u"Ambrel"}, std::pair{CORVANE_MASTER, u"Corvane"}}) {
        ASSERT_EQ(list->LoadMemMaster(type), S_OK);
        ICertificate* master = nullptr;
        ASSERT_EQ(list->GetMemMaster(&master), S_OK);
        EXPECT_EQ(textOf(master, u"Certificate ID"), id);
        const std::vector<BYTE> key = bytesOf(master, u"Public Key");
        // A public-key blob of a 2048-bit signature key.
        ASSERT_EQ(key.size(), 276u);
        // The first byte of a CryptoAPI key blob is its type, and 0x06 is a public key. The 276
        // bytes are 8 of blob header, 12 of RSA header and 256 of modulus.
        EXPECT_EQ(key[0], 0x06);
        EXPECT_EQ(numberOf(master, u"Public key length"), 276u);
        EXPECT_TRUE(bytesOf(master, u"Certificate Hash").empty());
        ULONG count = 0;
        master->GetFieldCount(&count);
        EXPECT_EQ(count, 19u);
    }
}

TEST_F(Chain, SystemCertificatesAreNotAvailable) {
    ComPtr<IEnumCertificate> list = newList();
    // Preset to 5, so that the 0 seen at the end must have been written by the call.
    LONG isX509 = 5;
    // An empty list has no entry to judge by, so the answer is an index error and not a 0.
    EXPECT_EQ(list->IsX509CertList(&isX509), AMBR_E_INDEX_OUT_OF_RANGE);
    BYTE data[] = {0x30, 0x00};
    EXPECT_EQ(list->ImportX509(data, sizeof data), E_FAIL);
    WCHAR file[] = u"/nonexistent.p7b";
    EXPECT_EQ(list->ImportX509FromFile(file, FALSE), E_FAIL);
    BYTE* context = reinterpret_cast<BYTE*>(1);
    EXPECT_EQ(list->GetSysCertByIndex(0, &context), E_FAIL);
    EXPECT_EQ(context, nullptr);
    EXPECT_EQ(list->ReleaseSysCert(nullptr), S_OK);

    ASSERT_EQ(list->AddCertificate(masterCopy(master_.publicKey).detach()), S_OK);
    EXPECT_EQ(list->IsX509CertList(&isX509), S_OK);
    EXPECT_EQ(isX509, 0);
}

} // namespace
