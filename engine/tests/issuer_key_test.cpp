// Loading the issuer's key with its registered certificate and proving that they belong together.
#include "corvane/engine/cert_fields.h"
#include "corvane/engine/issuer_certificate.h"
#include "corvane/engine/private_key_file.h"
#include "corvane/engine/service_objects.h"
#include "issuer_fixture.h"

#include <functional>

namespace corvane::engine::testing {
namespace {

class IssuerKey : public IssuerTest {
protected:
    struct Loaded {
        BOOL result = FALSE;
        CString id;
        Bytes key;
        ULONG count = 0;
    };
    // LoadIssuerKeyAndCertificate into `list` (a new one when none is given); the key copy is taken over.
    Loaded Load(const std::string& prk, IEnumCertificate* list = nullptr) {
        ComPtr<IEnumCertificate> own;
        if (!list) {
            EXPECT_EQ(CreateCertificateList(own.put()), S_OK);
            list = own.get();
        }
        Loaded loaded;
        BYTE* key = nullptr;
        DWORD length = 0;
        loaded.result =
            LoadIssuerKeyAndCertificate(CString(prk.c_str()), list, Security(), &loaded.id, &key, &length);
        loaded.key.assign(key, key + length);
        CoTaskMemFree(key);
        list->GetCertificatesCount(&loaded.count);
        return loaded;
    }
    // Registers the request file's certificate as a trusted editor.
    void Register(const std::string& crf) {
        ICertificate* cert = nullptr;
        const ComPtr<IEnumCertificate> list = LoadRequest(crf, &cert);
        ASSERT_TRUE(RegisterIssuerCertificate(list.get(), cert));
    }
};

// Registry names ignore case: an issuer whose display name is "Name" would store its record in the
// "Name" value and then write its name over it, and could never be found again. It is refused and leaves
// no trusted editor behind.
TEST_F(IssuerKey, AnIssuerNamedLikeTheNameValueIsNotRegistered) {
    for (const char* name : {"Name", "nAME"}) {
        SCOPED_TRACE(name);
        IssuerAnswers answers;
        answers.displayName = name;
        const std::string crf = Temp(std::string(name) + ".crf");
        ASSERT_TRUE(CreateIssuer(crf, Temp(std::string(name) + ".prk"), FALSE, answers));
        ICertificate* cert = nullptr;
        const ComPtr<IEnumCertificate> list = LoadRequest(crf, &cert);
        EXPECT_FALSE(RegisterIssuerCertificate(list.get(), cert));
        EXPECT_FALSE(HasTrustedEditorCertificates());
    }
}

TEST_F(IssuerKey, AMatchingKeyLoadsWithTheMasterAndTheIssuer) {
    const std::string prk = Temp("Alice.prk");
    ASSERT_TRUE(CreateIssuer(Temp("Alice.crf"), prk, TRUE));
    ComPtr<IEnumCertificate> list;
    ASSERT_EQ(CreateCertificateList(list.put()), S_OK);
    const Loaded loaded = Load(prk, list.get());
    EXPECT_TRUE(loaded.result);
    EXPECT_FALSE(loaded.key.empty());
    ASSERT_EQ(loaded.count, 2u);
    ICertificate* master = nullptr;
    ICertificate* first = nullptr;
    ICertificate* second = nullptr;
    ASSERT_EQ(list->GetMemMaster(&master), S_OK);
    ASSERT_EQ(list->GetCertificateByIndex(0, &first), S_OK);
    ASSERT_EQ(list->GetCertificateByIndex(1, &second), S_OK);
    EXPECT_EQ(first, master);
    CString id;
    EXPECT_TRUE(GetCertFieldString(second, "Certificate ID", &id));
    EXPECT_EQ(id, loaded.id);

    // A list the import of a system certificate emptied gets the master again.
    ComPtr<IEnumCertificate> emptied;
    ASSERT_EQ(CreateCertificateList(emptied.put()), S_OK);
    ASSERT_EQ(emptied->ClearAll(), S_OK);
    EXPECT_TRUE(Load(prk, emptied.get()).result);
}

TEST_F(IssuerKey, KeysThatDoNotProveThemselvesFail) {
    const std::string crf = Temp("Alice.crf");
    const std::string prk = Temp("Alice.prk");
    ASSERT_TRUE(CreateIssuer(crf, prk, TRUE));
    const Loaded alice = Load(prk);
    ASSERT_TRUE(alice.result);
    IssuerAnswers bob;
    bob.displayName = "Bob Issuer";
    const std::string bobPrk = Temp("Bob.prk");
    ASSERT_TRUE(CreateIssuer(Temp("Bob.crf"), bobPrk, FALSE, bob));
    const Loaded bobKey = Load(bobPrk);

    struct Case {
        const char* what;
        std::function<std::string()> keyFile;
        bool keyHandedOut;
    };
    const Case cases[] = {
        {"another key under the registered id",
         [&] {
             const std::string foreign = Temp("foreign.prk");
             EXPECT_TRUE(SavePrivateKeyFile(CString(foreign.c_str()), alice.id, bobKey.key.data(),
                                            DWORD(bobKey.key.size())));
             return foreign;
         },
         true},
        {"an id nobody registered", [&] { return bobPrk; }, true},
        {"an unsigned issuer past thirty days",
         [&] {
             Backdate(crf, 31);
             Register(crf);
             return prk;
         },
         true},
        {"no key file", [&] { return Temp("missing.prk"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Loaded loaded = Load(c.keyFile());
        EXPECT_FALSE(loaded.result);
        // Once the file is read the key copy is the caller's, whatever the result.
        EXPECT_EQ(!loaded.key.empty(), c.keyHandedOut);
    }
}

TEST_F(IssuerKey, TheThirtyDaysAreForUnsignedIssuersOnly) {
    const std::string crf = Temp("Alice.crf");
    const std::string prk = Temp("Alice.prk");
    ASSERT_TRUE(CreateIssuer(crf, prk, FALSE));
    Backdate(crf, 40);
    SignAsAdministration(crf);
    Register(crf);
    EXPECT_TRUE(Load(prk).result);
}

} // namespace
} // namespace corvane::engine::testing
