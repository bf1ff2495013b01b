// Renewing an inkmark file's chain after the issuer changed: a signer certificate that still verifies keeps
// its signature, one signed by an older issuer certificate known here is signed again by the current issuer,
// anything else is refused with the file unchanged; either chooser cancelled ends quietly.
#include "corvane/base/registry.h"
#include "corvane/engine/cert_fields.h"
#include "corvane/engine/issuer_certificate.h"
#include "corvane/engine/settings.h"
#include "corvane/engine/system_certificate.h"
#include "create_fixture.h"

#include <gtest/gtest.h>

namespace corvane::engine::testing {
namespace {

using corvane::testing::ScriptedRunner;
using corvane::ui::MessageBoxRequest;

constexpr const char* kUpdated = "Inkmark file has been updated successfully";
constexpr const char* kCantSign =
    "There is a problem with the security component.\n (Can't Sign Certificate)";

struct Chain {
    std::vector<CString> ids;
    Bytes signerHash;
};

class UpdateCertificates : public CreateTest {
protected:
    void SetUp() override {
        CreateTest::SetUp();
        if (HasFatalFailure())
            return;
        dmk = Temp("dana.dmk");
        CCryptData ink;
        ASSERT_TRUE(CreateInkmark(ink, dmk));
    }

    // The file's chain: each certificate's id, and the signer's signature.
    Chain FileChain() {
        CCryptData ink;
        OpenFile(ink, dmk);
        Chain chain;
        IEnumCertificate* list = ink.GetCertificateList();
        ULONG count = 0;
        list->GetCertificatesCount(&count);
        ICertificate* certificate = nullptr;
        for (ULONG i = 0; i < count && SUCCEEDED(list->GetCertificateByIndex(i, &certificate)); ++i) {
            CString id;
            GetCertFieldString(certificate, "Certificate ID", &id);
            chain.ids.push_back(id);
        }
        void* hash = nullptr;
        DWORD length = 0;
        if (GetCertFieldBytes(certificate, "Certificate Hash", &hash, &length) && hash)
            chain.signerHash.assign(static_cast<BYTE*>(hash), static_cast<BYTE*>(hash) + length);
        CoTaskMemFree(hash);
        verifies = SUCCEEDED(ChainResult(ink));
        return chain;
    }

    static CString CurrentIssuerId() {
        CString path, id;
        GetIssuerPrivateKeyPath(&path);
        CCryptData scratch;
        IEnumCertificate* list = scratch.GetCertificateList();
        ISecurity* security = nullptr;
        scratch.GetContext()->GetSecurity(&security);
        BYTE* key = nullptr;
        DWORD length = 0;
        EXPECT_TRUE(LoadIssuerKeyAndCertificate(path, list, security, &id, &key, &length));
        CoTaskMemFree(key);
        return id;
    }

    // UpdateCertificatesInFiles on the file, ending with the message `shown` (null: none).
    BOOL Update(const char* shown, UINT icon) {
        ScriptedRunner runner;
        runner.ExpectFile(dmk);
        if (shown)
            runner.ExpectMessageBox([&](const MessageBoxRequest& request) {
                EXPECT_EQ(request.text, shown);
                EXPECT_EQ(request.type & MB_ICONMASK, icon);
                return IDOK;
            });
        CCryptData ink;
        return ink.UpdateCertificatesInFiles();
    }

    std::string dmk;
    bool verifies = false;
};

TEST_F(UpdateCertificates, AVerifyingSignerKeepsItsSignatureInTheRebuiltChain) {
    const Chain before = FileChain();
    ASSERT_EQ(before.ids.size(), 3u);
    ASSERT_TRUE(Update(kUpdated, MB_ICONINFORMATION));
    const Chain after = FileChain();
    EXPECT_TRUE(verifies);
    EXPECT_EQ(after.ids, before.ids);
    EXPECT_EQ(after.signerHash, before.signerHash);
}

// A file made under Alice's certificate, after Bob became the issuer: Alice is a trusted editor here, so the
// signer certificate is Bob's to sign again, and Bob's certificate takes position 1.
TEST_F(UpdateCertificates, AnOlderIssuerIsReplacedByTheCurrentOne) {
    const Chain before = FileChain();
    MakeIssuer("Bob");
    const CString bob = CurrentIssuerId();
    ASSERT_NE(bob, before.ids[1]);
    ASSERT_TRUE(Update(kUpdated, MB_ICONINFORMATION));
    const Chain after = FileChain();
    EXPECT_TRUE(verifies);
    ASSERT_EQ(after.ids.size(), 3u);
    EXPECT_EQ(after.ids[0], before.ids[0]);
    EXPECT_EQ(after.ids[1], bob);
    EXPECT_EQ(after.ids[2], before.ids[2]);
    EXPECT_NE(after.signerHash, before.signerHash);
}

// Only a renewal is signed again: a signer certificate changed after its issuer signed it, or one whose
// issuer certificate is not known here, is refused and the file keeps every byte.
TEST_F(UpdateCertificates, AForgedSignerIsRefused) {
    MakeIssuer("Bob");
    {
        CCryptData ink;
        OpenFile(ink, dmk);
        ICertificate* signer = nullptr;
        ASSERT_EQ(ink.GetCertificateList()->GetCertificateByIndex(2, &signer), S_OK);
        ASSERT_TRUE(SetCertFieldString(signer, "Display name", "Mallory"));
        ASSERT_TRUE(ink.SaveToFile(dmk.c_str()));
    }
    const Bytes bytes = FileBytes(dmk);
    EXPECT_FALSE(Update(kCantSign, MB_ICONSTOP));
    EXPECT_EQ(FileBytes(dmk), bytes);
}

TEST_F(UpdateCertificates, AForeignIssuerIsRefused) {
    const Chain before = FileChain();
    MakeIssuer("Bob");
    const std::string key = "Software\\Ostrel\\Corvane\\Certificates\\Corvane\\" + before.ids[1].str();
    ASSERT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str()), ERROR_SUCCESS);
    const Bytes bytes = FileBytes(dmk);
    EXPECT_FALSE(Update(kCantSign, MB_ICONSTOP));
    EXPECT_EQ(FileBytes(dmk), bytes);
}

TEST_F(UpdateCertificates, EitherChooserCancelledEndsQuietly) {
    const Bytes bytes = FileBytes(dmk);
    for (const bool keyChooser : {true, false}) {
        SCOPED_TRACE(keyChooser ? "key file" : "inkmark file");
        CString keyFile;
        GetIssuerPrivateKeyPath(&keyFile);
        ScriptedRunner runner;
        if (keyChooser) {
            ASSERT_TRUE(SetIssuerPrivateKeyPath(""));
        }
        runner.ExpectFile("");
        CCryptData ink;
        EXPECT_FALSE(ink.UpdateCertificatesInFiles());
        EXPECT_TRUE(runner.MessageBoxes().empty());
        SetIssuerPrivateKeyPath(keyFile);
    }
    EXPECT_EQ(FileBytes(dmk), bytes);
}

} // namespace
} // namespace corvane::engine::testing
