// The issuer's system certificate: the stored certificate is imported with its chain and passes the
// sign-then-verify self-test only when its key container holds the certificate's own key pair; a failed
// self-test is shown through the modal runner. Texts cross into the ANSI code page whole or not at all.
#include "corvane/com/memory.h"
#include "corvane/crypto/containers.h"
#include "corvane/crypto/personal_import.h"
#include "corvane/engine/service_objects.h"
#include "corvane/engine/settings.h"
#include "corvane/engine/system_certificate.h"
#include "corvane/services/results.h"
#include "corvane/testing/scripted_runner.h"
#include "corvane/x509testing/test_certificates.h"
#include "issuer/system_cert_crypto.h"
#include "service_modules.h"
#include "x509_signers.h"

#include <functional>

using namespace corvane;
using namespace corvane::engine::testing;
using namespace corvane::x509testing;
using corvane::testing::ScriptedRunner;

namespace {

// Checks how a stored system certificate is judged, from the registry bytes through import and
// chain to the sign-and-verify round. The SystemCertificate fixture issues one chain of root,
// intermediate and issuer and can rebuild stores, key containers, registry and list from it, so a
// table row need only change what it is about. The HRESULT alone does not tell a failed self-test
// from an earlier refusal, as both can be E_FAIL; the presence of the message box does. Two
// further tests take the signing object and the text conversion by themselves.
constexpr const char* kSelfTestFailed = "Sign - verify text failed, problem with security components.";

// A certificate list that passes the calls on to a real one, except that after an import the chosen
// certificate's "X509 pointer" is replaced: the context it named cannot be reached any more.
class ListWithLostContext : public IEnumCertificate {
public:
    // The inner list is borrowed without AddRef, so it must outlive the wrapper.
    ListWithLostContext(IEnumCertificate* inner, DWORD pointer) : inner_(inner), pointer_(pointer) {}

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    // Takes the certificate with the highest index as the chosen one, which holds as long as an
    // import appends it last. The count is used only after a successful import. The import's own
    // result is returned, so the caller is not told here that the pointer was replaced.
    HRESULT ImportX509(BYTE* data, ULONG size) override {
        const HRESULT hr = inner_->ImportX509(data, size);
        ULONG count = 0;
        ICertificate* last = nullptr;
        inner_->GetCertificatesCount(&count);
        if (SUCCEEDED(hr) && SUCCEEDED(inner_->GetCertificateByIndex(count - 1, &last))) {
            FIELD_MEDIUM medium{};
            medium.field_type = FT_DWORD;
            medium.dwNumber = pointer_;
            last->SetFieldByName(const_cast<WCHAR*>(u"X509 pointer"), &medium);
        }
        return hr;
    }
    HRESULT GetCertificatesCount(ULONG* count) override { return inner_->GetCertificatesCount(count); }
    HRESULT GetCertificateByIndex(ULONG index, ICertificate** out) override {
        return inner_->GetCertificateByIndex(index, out);
    }
    // From here on nothing is passed to the inner list: a check that came to need one of these
    // calls would meet E_NOTIMPL.
    HRESULT SetTrusted() override { return E_NOTIMPL; }
    HRESULT GetData(RAW_SIGNDATA**, ICertificate*) override { return E_NOTIMPL; }
    HRESULT SetData(RAW_SIGNDATA*) override { return E_NOTIMPL; }
    HRESULT GetCertificate(GS_CERT, ICertificate*, ICertificate**) override { return E_NOTIMPL; }
    HRESULT CreateChild(ICertificate*, ICertificate**) override { return E_NOTIMPL; }
    HRESULT Verify(ISecurity*, LONG, ICertificate**) override { return E_NOTIMPL; }
    HRESULT GetRegEditorCertByList(ICertificate**) override { return E_NOTIMPL; }
    HRESULT GetRegEditorCertById(char*, ICertificate**) override { return E_NOTIMPL; }
    HRESULT GetMemMaster(ICertificate**) override { return E_NOTIMPL; }
    HRESULT AddCertificate(ICertificate*) override { return E_NOTIMPL; }
    HRESULT RemoveCertByIndex(ULONG) override { return E_NOTIMPL; }
    HRESULT ClearAll() override { return E_NOTIMPL; }
    HRESULT LoadMemMaster(MASTER_TYPE) override { return E_NOTIMPL; }
    HRESULT GetSysCertByIndex(ULONG, BYTE**) override { return E_NOTIMPL; }
    HRESULT GetX509BinaryData(BYTE*, BYTE**, ULONG*) override { return E_NOTIMPL; }
    HRESULT ReleaseSysCert(BYTE*) override { return E_NOTIMPL; }
    HRESULT IsX509CertList(LONG*) override { return E_NOTIMPL; }
    HRESULT VerifyGetX509Issuer(BYTE*, BYTE**) override { return E_NOTIMPL; }
    HRESULT ImportX509FromFile(LPWSTR, LONG) override { return E_NOTIMPL; }

private:
    IEnumCertificate* inner_;
    DWORD pointer_;
};

// Keeps the certificates for the whole test and the list for one round. The certificates are
// issued once in SetUp, so the thumbprint, and with it the container name, stays the same through
// repeated freshStores calls.
class SystemCertificate : public ComTest {
public:
    void SetUp() override {
        ComTest::SetUp();
        for (const char* module : {"AmbrFields.dll", "AmbrIS.dll", "AmbrCertificates.dll"})
            RegisterServiceModule(module);
        setenv("SSL_CERT_FILE", tempPath("no-bundle.pem").c_str(), 1);
        root_ = issue(authority("System Root"), rsaKey(), nullptr);
        intermediate_ = issue(authority("System Intermediate"), rsaKey(), &root_);
        mine_ = issue(endEntity("System Issuer"), rsaKey(), &intermediate_);
        freshStores();
    }
    void TearDown() override {
        list_.reset();
        unsetenv("SSL_CERT_FILE");
        ComTest::TearDown();
    }

    // The stores hold the chain, "MY" the issuer's certificate with its key, the registry nothing; the
    // list is new.
    void freshStores() {
        list_.reset();
        // Removing the parent folder clears the stores beside "MY" too, so both chain certificates
        // have to be placed anew below.
        std::filesystem::remove_all(storeFolder("MY").parent_path());
        std::filesystem::remove_all(crypto::keyFolder());
        HKEY key = nullptr;
        if (OpenProductRegistryKey(&key)) {
            RegDeleteKeyA(key, "Imported System Certificate");
            RegCloseKey(key);
        }
        placeInStore("ROOT", root_);
        placeInStore("CA", intermediate_);
        const std::string pem = mine_.pem() + keyPem(mine_.key());
        ASSERT_EQ(crypto::importPersonal(std::vector<BYTE>(pem.begin(), pem.end()), {}).status,
                  crypto::PersonalImportStatus::Imported);
        ASSERT_EQ(CreateCertificateList(list_.put()), S_OK);
    }

    // Writes the bytes as they come, without checking them, so a row can store something that is
    // no certificate. The subkey and the value in it share one name.
    void storeValue(const std::vector<BYTE>& bytes) {
        HKEY key = nullptr;
        ASSERT_TRUE(OpenProductRegistryKey(&key));
        ASSERT_TRUE(CreateSubkey(&key, "Imported System Certificate"));
        ASSERT_EQ(RegSetValueExA(key, "Imported System Certificate", 0, REG_BINARY, bytes.data(),
                                 DWORD(bytes.size())),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    std::string containerName() const { return "MY " + mine_.thumbprint(); }

    ComPtr<IEnumCertificate> list_;
    TestCertificate root_, intermediate_, mine_;
};

TEST_F(SystemCertificate, CheckRunsTheSelfTestOnlyOnAChainItCanTest) {
    struct Case {
        const char* what;
        std::function<void(SystemCertificate&)> prepare;
        HRESULT result;
        bool message;
        bool lostContext = false;
    };
    const std::vector<Case> cases = {
        {"nothing stored", [](SystemCertificate&) {}, E_FAIL, false},
        {"good", [](SystemCertificate& t) { t.storeValue(ExportedFromMy(t.mine_)); }, S_OK, false},
        {"its container is gone",
         [](SystemCertificate& t) {
             // The copy exported from "MY" leads the check to the key container, as the plain
             // der() bytes of a later row do not.
             t.storeValue(ExportedFromMy(t.mine_));
             // With CRYPT_DELETEKEYSET the call deletes the container and yields no usable handle,
             // so nothing is released afterwards.
             HCRYPTPROV none = 0;
             ASSERT_TRUE(CryptAcquireContextA(&none, t.containerName().c_str(), nullptr, PROV_RSA_FULL,
                                              CRYPT_DELETEKEYSET));
         },
         E_FAIL, true},
        {"its container holds another pair",
         [](SystemCertificate& t) {
             t.storeValue(ExportedFromMy(t.mine_));
             HCRYPTPROV prov = 0;
             HCRYPTKEY key = 0;
             ASSERT_TRUE(CryptAcquireContextA(&prov, t.containerName().c_str(), nullptr, PROV_RSA_FULL, 0));
             // A new exchange key takes the place of the imported one. Signing still works with
             // it, but the signature does not fit the public key in the certificate, so the verify
             // half fails.
             ASSERT_TRUE(CryptGenKey(prov, AT_KEYEXCHANGE, 0, &key));
             CryptDestroyKey(key);
             CryptReleaseContext(prov, 0);
         },
         E_FAIL, true},
        {"the certificate alone, not its MY copy, has no key",
         [](SystemCertificate& t) { t.storeValue(t.mine_.der()); }, E_FAIL, true},
        {"a chain without its root",
         [](SystemCertificate& t) {
             t.storeValue(ExportedFromMy(t.mine_));
             // The certificate and its key are still good, so this refusal without a box shows
             // that the chain is judged before the self-test.
             std::filesystem::remove_all(storeFolder("ROOT"));
         },
         AMBR_E_ISSUER_NOT_FOUND, false},
        {"a chain whose issuer is an end certificate",
         [](SystemCertificate& t) {
             // The same name and key, so the issuer's signature holds; only its right to issue is gone.
             std::filesystem::remove_all(storeFolder("CA"));
             placeInStore("CA", issue(endEntity("System Intermediate"), t.intermediate_.key(), &t.root_));
             t.storeValue(ExportedFromMy(t.mine_));
         },
         AMBR_E_ISSUER_NOT_FOUND, false},
        // Refused in itself as `openssl verify` refuses it: "unhandled critical extension" (34) and
        // "permitted subtree violation" (47).
        {"a chain whose intermediate carries a critical extension nobody knows",
         [](SystemCertificate& t) {
             // Same name and key as the good intermediate, so the issuer's signature still fits
             // and the extension is the only reason to refuse.
             Spec spec = authority("System Intermediate");
             spec.unknownCriticalExtension = true;
             std::filesystem::remove_all(storeFolder("CA"));
             placeInStore("CA", issue(spec, t.intermediate_.key(), &t.root_));
             t.storeValue(ExportedFromMy(t.mine_));
         },
         AMBR_E_BAD_SIGNATURE, false},
        {"an issuer outside its intermediate's name constraints",
         [](SystemCertificate& t) {
             Spec spec = authority("System Intermediate");
             spec.nameConstraints = "critical,permitted;email:corvane.test";
             std::filesystem::remove_all(storeFolder("CA"));
             placeInStore("CA", issue(spec, t.intermediate_.key(), &t.root_));
             Spec outside = endEntity("System Issuer");
             outside.emailAltNames = {"issuer@mallory.example"};
             // Signed by the fixture's intermediate_, whose name and key the constrained one in
             // "CA" shares. This issuer has no key in a container, which does not matter because
             // the chain is refused before the self-test.
             t.storeValue(issue(outside, rsaKey(), &t.intermediate_).der());
         },
         AMBR_E_BAD_SIGNATURE, false},
        {"stored bytes that are no certificate",
         [](SystemCertificate& t) {
             t.storeValue({1, 2, 3});
         },
         E_FAIL, false},
        {"a context that is gone", [](SystemCertificate& t) { t.storeValue(ExportedFromMy(t.mine_)); },
         E_FAIL, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare(*this);
        ScriptedRunner runner;
        if (c.message)
            runner.ExpectMessageBox(kSelfTestFailed);
        if (c.lostContext) {
            // A null pointer and a non-null one that names no context: both must fail, so testing
            // for null alone would not be enough. The inner list is not renewed between the two
            // passes.
            for (DWORD pointer : {DWORD(0), DWORD(0x7FFFFFFE)}) {
                ListWithLostContext lost(list_.get(), pointer);
                EXPECT_EQ(CheckImportedSystemCertificate(&lost), c.result);
            }
        } else {
            EXPECT_EQ(CheckImportedSystemCertificate(list_.get()), c.result);
        }
        EXPECT_TRUE(runner.Done());
        // Only two flags are compared: the mask 0x30 | 0x1000 = 0x1030 drops other bits, such as
        // the choice of buttons.
        for (const auto& shown : runner.MessageBoxes())
            EXPECT_EQ(shown.type & (MB_ICONEXCLAMATION | MB_SYSTEMMODAL),
                      MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
        // The self-test never makes a container.
        HCRYPTPROV probe = 0;
        // With flags 0 the call opens an existing container and creates none, so the probe itself
        // cannot falsify the answer.
        const bool exists = CryptAcquireContextA(&probe, containerName().c_str(), nullptr, PROV_RSA_FULL, 0);
        if (exists)
            CryptReleaseContext(probe, 0);
        // The row's text decides here: only "its container is gone" holds the phrase, so for the
        // other rows find gives npos and the container must exist. "a context that is gone" does
        // not match. Rewording the first row would turn its expectation round.
        EXPECT_EQ(exists, std::string(c.what).find("container is gone") == std::string::npos);
        freshStores();
    }
}

TEST_F(SystemCertificate, AContainerWithOnlyAnExchangeKeySignsWithIt) {
    HCERTSTORE personal = CertOpenSystemStoreA(0, "MY");
    PCCERT_CONTEXT context = CertEnumCertificatesInStore(personal, nullptr);
    CSystemCertCrypto crypto;
    BYTE* signature = nullptr;
    DWORD length = 0;
    ASSERT_TRUE(crypto.SignText(context, kSystemCertificateSelfTestText, &signature, &length));
    EXPECT_EQ(crypto.keySpec, DWORD(AT_KEYEXCHANGE));
    EXPECT_EQ(std::u16string(kSystemCertificateSelfTestText).size(), 34u);
    EXPECT_EQ(crypto.VerifyText(kSystemCertificateSelfTestText, context, signature, length), S_OK);
    // This text is also 34 units long, so it is refused for its content and not for its length.
    EXPECT_EQ(crypto.VerifyText(u"CorvaneSystemCertificate SelfTest2", context, signature, length),
              AMBR_E_BAD_SIGNATURE);
    // U+0416 has no place in the ANSI code page; the verifier reports the failed conversion as
    // E_OUTOFMEMORY, the signer as FALSE.
    EXPECT_EQ(crypto.VerifyText(u"\u0416", context, signature, length), E_OUTOFMEMORY);
    EXPECT_FALSE(SignWithSystemCertificate(context, u"\u0416", &signature, &length));
    CoTaskMemFree(signature);
    CertFreeCertificateContext(context);
    CertCloseStore(personal, 0);
}

// Null and empty text both succeed with a null result. One character outside the code page fails
// the whole text, so the "a" before U+0416 is not handed out. U+20AC becomes 0x80 and U+00FC
// becomes 0xFC, as in Windows-1252.
TEST(WideToAnsi, TextsCrossWholeOrNotAtAll) {
    struct Case {
        const WCHAR* text;
        BOOL ok;
        const char* expected;
    };
    for (BOOL task : {FALSE, TRUE}) {
        for (const Case& c : {Case{nullptr, TRUE, nullptr}, Case{u"", TRUE, nullptr},
                              Case{u"abc", TRUE, "abc"}, Case{u"\u20AC \u00FC", TRUE, "\x80 \xFC"},
                              Case{u"a\u0416", FALSE, nullptr}, Case{u"\U0001F600", FALSE, nullptr}}) {
            // Starts as a non-null value that is no real pointer, so the null checks below prove
            // that the function wrote to out.
            char* out = reinterpret_cast<char*>(1);
            EXPECT_EQ(WideToAnsi(c.text, &out, task), c.ok);
            if (c.expected) {
                ASSERT_NE(out, nullptr);
                EXPECT_STREQ(out, c.expected);
            } else {
                EXPECT_EQ(out, nullptr);
            }
            // The buffer must go back to the allocator that task chose: CoTaskMemFree for TRUE,
            // delete[] for FALSE. Both accept null, so the cases without a result need no branch.
            if (task)
                CoTaskMemFree(out);
            else
                delete[] out;
        }
    }
}

} // namespace
