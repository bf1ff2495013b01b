// X509 lists after the import: their stored form and its reading back, the system certificates a list
// hands out, the exported bytes, and the verification of X509 lists with and without an own signer.
#include "corvane/com/memory.h"
#include "list_format.h"
#include "x509_fixture.h"

#include <algorithm>
#include <functional>

using namespace corvane;
using namespace corvane::services;
using namespace corvane::services::testing;
using namespace corvane::x509testing;

namespace {

std::vector<uint8_t> golden(const char* name) {
    return readFile(std::filesystem::path(CORVANE_X509_GOLDEN_DIR) / name);
}

class X509Lists : public X509Test {
protected:
    void SetUp() override {
        X509Test::SetUp();
        chain_ = makeChain();
        placeInStore("ROOT", chain_.root);
        placeInStore("CA", chain_.intermediate);
    }

    ComPtr<IEnumCertificate> importedList() {
        ComPtr<IEnumCertificate> list = newList();
        EXPECT_EQ(importDer(list.get(), chain_.leaf), S_OK);
        return list;
    }

    // The leaf taken into "MY" and imported from its exported bytes, so that the list holds its "MY"
    // copy with the key.
    ComPtr<IEnumCertificate> personalList() {
        importPersonal(chain_.leaf);
        ComPtr<IEnumCertificate> list = newList();
        BYTE* bytes = nullptr;
        ULONG size = 0;
        EXPECT_EQ(list->GetX509BinaryData(personalContext(list.get()), &bytes, &size), S_OK);
        EXPECT_EQ(list->ImportX509(bytes, size), S_OK);
        CoTaskMemFree(bytes);
        return list;
    }

    std::vector<ICertificate*> certificatesOf(IEnumCertificate* list) {
        ULONG count = 0;
        list->GetCertificatesCount(&count);
        std::vector<ICertificate*> certificates(count);
        for (ULONG i = 0; i < count; ++i)
            list->GetCertificateByIndex(i, &certificates[i]);
        return certificates;
    }

    TestChain chain_;
};

TEST_F(X509Lists, StoredListsGetTheirContextsBackAndEarlierPointersStayHarmless) {
    ComPtr<IEnumCertificate> list = importedList();
    const std::vector<ICertificate*> before = certificatesOf(list.get());
    const std::vector<std::u16string> names = textsOf(list.get(), u"Display name");
    const std::vector<std::u16string> roles = textsOf(list.get(), u"Certificate role");
    const std::vector<BYTE> rootKey = bytesOf(before[0], u"Public Key");
    const std::vector<BYTE> stored = listBytes(list.get());
    // Storing changes nothing in the list.
    EXPECT_EQ(certificatesOf(list.get()), before);
    EXPECT_EQ(listBytes(list.get()), stored);

    // The stored form: certificate 0 keeps nothing, certificate 1 its bytes, the last everything, and no
    // handle of this process.
    const ListReading reading = readList(stored, OlderForm::List);
    ASSERT_EQ(reading.certificates.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        for (const StoredField& field : reading.certificates[i].fields) {
            const bool empty =
                std::all_of(field.value.begin(), field.value.end(), [](BYTE b) { return b == 0; });
            const bool kept = i == 2 || (i == 1 && field.name == u"X509 buffer");
            if (field.name == u"X509 pointer" || !kept) {
                EXPECT_TRUE(empty) << i;
            } else if (field.name == u"X509 buffer" || field.name == u"Display name") {
                EXPECT_FALSE(empty) << i;
            }
        }
    }
    ASSERT_EQ(list->ClearAll(), S_OK);
    ASSERT_EQ(setListBytes(list.get(), stored), S_OK);
    const std::vector<ICertificate*> after = certificatesOf(list.get());
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(textsOf(list.get(), u"Display name"), names);
    EXPECT_EQ(textsOf(list.get(), u"Certificate role"), roles);
    EXPECT_EQ(numberOf(after[0], u"X509 pointer"), 0u);
    EXPECT_EQ(bytesOf(after[0], u"Public Key"), rootKey);
    for (size_t i = 1; i < after.size(); ++i)
        EXPECT_TRUE(crypto::certificateFacts(crypto::contextFromBytes(contextOf(after[i]))).has_value()) << i;
    EXPECT_EQ(listBytes(list.get()), stored);

    // The certificates handed out before are still objects; the contexts they named are gone.
    for (ICertificate* old : before) {
        ULONG count = 0;
        EXPECT_EQ(old->GetFieldCount(&count), S_OK);
        EXPECT_EQ(count, 21u);
        BYTE* signature = nullptr;
        ULONG length = 0;
        WCHAR text[] = u"text";
        EXPECT_EQ(old->SignTextX509(security_.get(), text, &signature, &length), E_FAIL);
    }
    ICertificate* invalid = nullptr;
    EXPECT_EQ(list->Verify(security_.get(), TRUE, &invalid), S_OK);
}

TEST_F(X509Lists, StoredFormIsRefusedOrRebuiltAsItsBytesAllow) {
    ComPtr<IEnumCertificate> list = importedList();
    std::vector<ICertificate*> certificates = certificatesOf(list.get());
    ComPtr<IEnumCertificate> reader = newList();

    // Two X509 certificates rebuild; a stored list of one is too short.
    list->RemoveCertByIndex(2);
    EXPECT_EQ(setListBytes(reader.get(), listBytes(list.get())), S_OK);
    list->RemoveCertByIndex(1);
    reader = newList();
    EXPECT_EQ(setListBytes(reader.get(), listBytes(list.get())), E_UNEXPECTED);

    // An intermediate whose bytes no longer decode cannot get its context back.
    list = importedList();
    certificates = certificatesOf(list.get());
    setBytes(certificates[1], u"X509 buffer", {1, 2, 3});
    reader = newList();
    EXPECT_EQ(setListBytes(reader.get(), listBytes(list.get())), E_FAIL);
}

TEST_F(X509Lists, SystemCertificatesAreHandedOutByIndexWithTheirIssuers) {
    importPersonal(chain_.leaf);
    const TestCertificate other = issue(endEntity("Second"), rsaKey(), &chain_.intermediate);
    importPersonal(other);
    ComPtr<IEnumCertificate> list = newList();
    BYTE* first = personalContext(list.get(), 0);
    BYTE* second = personalContext(list.get(), 1);
    BYTE* none = reinterpret_cast<BYTE*>(1);
    EXPECT_EQ(list->GetSysCertByIndex(2, &none), E_FAIL);
    EXPECT_EQ(none, nullptr);

    BYTE* issuer = nullptr;
    EXPECT_EQ(list->VerifyGetX509Issuer(first, &issuer), S_OK);
    ASSERT_NE(issuer, nullptr);
    EXPECT_EQ(crypto::thumbprintText(crypto::certificateFacts(crypto::contextFromBytes(issuer))->thumbprint),
              chain_.intermediate.thumbprint());
    EXPECT_EQ(list->ReleaseSysCert(issuer), S_OK);
    EXPECT_FALSE(crypto::certificateFacts(crypto::contextFromBytes(issuer)).has_value());

    // Without its root an issuer is still named, but the chain fails.
    std::filesystem::remove_all(storeFolder("ROOT"));
    ComPtr<IEnumCertificate> rootless = newList();
    BYTE* mine = personalContext(rootless.get());
    EXPECT_EQ(rootless->VerifyGetX509Issuer(mine, &issuer), AMBR_E_ISSUER_NOT_FOUND);
    EXPECT_NE(issuer, nullptr);
    rootless->ReleaseSysCert(issuer);

    // Released and forged contexts are refused; a context the list did not hand out is not released.
    EXPECT_EQ(list->ReleaseSysCert(second), S_OK);
    EXPECT_EQ(list->ReleaseSysCert(second), S_OK);
    EXPECT_EQ(list->ReleaseSysCert(nullptr), S_OK);
    EXPECT_EQ(list->VerifyGetX509Issuer(second, &issuer), E_FAIL);
    EXPECT_EQ(issuer, nullptr);
    EXPECT_EQ(list->ReleaseSysCert(mine), S_OK);
    EXPECT_TRUE(crypto::certificateFacts(crypto::contextFromBytes(mine)).has_value());
    BYTE* bytes = nullptr;
    ULONG size = 0;
    EXPECT_EQ(list->GetX509BinaryData(second, &bytes, &size), E_FAIL);
    EXPECT_EQ(
        list->GetX509BinaryData(crypto::contextAsBytes(crypto::contextFromHandle(0x7FFFFFFE)), &bytes, &size),
        E_FAIL);
    EXPECT_EQ(list->ImportX509(nullptr, 0), E_FAIL);
}

TEST_F(X509Lists, ExportedBytesAreTheGoldenSerializedStoreAndImportOnlyFromMy) {
    const std::vector<uint8_t> der = golden("certificate.der");
    PCCERT_CONTEXT context = CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), DWORD(der.size()));
    ComPtr<IEnumCertificate> list = newList();
    BYTE* bytes = nullptr;
    ULONG size = 0;
    ASSERT_EQ(list->GetX509BinaryData(crypto::contextAsBytes(context), &bytes, &size), S_OK);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + size), golden("certificate.sst"));
    CoTaskMemFree(bytes);
    CertFreeCertificateContext(context);

    // Exported store bytes import only through the "MY" copy, which carries the key; a look-alike with the
    // same issuer and serial number but another key is not taken for it.
    importPersonal(chain_.leaf);
    BYTE* mine = personalContext(list.get());
    ASSERT_EQ(list->GetX509BinaryData(mine, &bytes, &size), S_OK);
    const std::vector<BYTE> exported(bytes, bytes + size);
    CoTaskMemFree(bytes);
    EXPECT_EQ(list->ImportX509(const_cast<BYTE*>(exported.data()), ULONG(exported.size())), S_OK);
    ICertificate* last = nullptr;
    list->GetCertificateByIndex(2, &last);
    BYTE* signature = nullptr;
    ULONG length = 0;
    WCHAR text[] = u"signed by the imported certificate";
    EXPECT_EQ(last->SignTextX509(security_.get(), text, &signature, &length), S_OK);
    CoTaskMemFree(signature);

    Spec spec = endEntity("Test Leaf");
    spec.serial = 0x1234;
    const TestCertificate original = issue(spec, rsaKey(), &chain_.intermediate);
    const TestCertificate lookAlike = issue(spec, rsaKey(), &chain_.intermediate);
    importPersonal(original);
    PCCERT_CONTEXT alike = CertCreateCertificateContext(X509_ASN_ENCODING, lookAlike.der().data(),
                                                        DWORD(lookAlike.der().size()));
    ASSERT_EQ(list->GetX509BinaryData(crypto::contextAsBytes(alike), &bytes, &size), S_OK);
    EXPECT_EQ(list->ImportX509(bytes, size), E_FAIL);
    CoTaskMemFree(bytes);
    CertFreeCertificateContext(alike);
}

TEST_F(X509Lists, VerificationNamesTheCertificateItsWalkStopsAt) {
    ComPtr<IEnumCertificate> list = personalList();
    std::vector<ICertificate*> certificates = certificatesOf(list.get());
    ICertificate* invalid = nullptr;
    ComPtr<IEnumCertificate> shortList = importedList();
    shortList->RemoveCertByIndex(2);
    shortList->RemoveCertByIndex(1);
    EXPECT_EQ(shortList->Verify(security_.get(), TRUE, &invalid), E_UNEXPECTED);

    // The signer's own X509 certificate last.
    addNumber(certificates[2], u"X509Signer", 1);
    EXPECT_EQ(list->Verify(security_.get(), TRUE, &invalid), S_OK);
    EXPECT_EQ(invalid, nullptr);

    // An own certificate signed with the X509 certificate's key ends the chain.
    setNumber(certificates[2], u"X509Signer", 0);
    CertificateText own;
    own.displayName = u"Own signer";
    own.publicKey = generateKeyPair().publicKey;
    ComPtr<ICertificate> signer = standardCertificate(own);
    ASSERT_EQ(signer->SignX509(security_.get(), certificates[2]), S_OK);
    ICertificate* ownCertificate = signer.get();
    ASSERT_EQ(list->AddCertificate(signer.detach()), S_OK);
    EXPECT_EQ(list->Verify(security_.get(), TRUE, &invalid), S_OK);

    setText(ownCertificate, u"Organization", u"Changed");
    EXPECT_EQ(list->Verify(security_.get(), TRUE, &invalid), AMBR_E_BAD_SIGNATURE);
    EXPECT_EQ(invalid, ownCertificate);
    setText(ownCertificate, u"Organization", u"");
    EXPECT_EQ(list->Verify(security_.get(), TRUE, &invalid), S_OK);

    // The list carries its intermediate: it needs no copy in "CA". Once the root leaves the stores, the
    // chain has no anchor, and the verification names certificate 0, the root the list names.
    std::filesystem::remove_all(storeFolder("CA"));
    EXPECT_EQ(list->Verify(security_.get(), TRUE, &invalid), S_OK);
    std::filesystem::remove_all(storeFolder("ROOT"));
    EXPECT_EQ(list->Verify(security_.get(), TRUE, &invalid), AMBR_E_ISSUER_NOT_FOUND);
    EXPECT_EQ(invalid, certificates[0]);
}

// The stored form of `list` with the X509 bytes of certificate `index` replaced by `certificate`'s; an
// index one past the end adds a copy of the last certificate for it. What anyone who holds a stored list
// can make of it.
using Replacement = std::pair<size_t, TestCertificate>;

std::vector<BYTE> storedWith(IEnumCertificate* list, const std::vector<Replacement>& replacements) {
    ListReading reading = readList(listBytes(list), OlderForm::List);
    EXPECT_EQ(reading.result, S_OK);
    for (const auto& [index, certificate] : replacements) {
        if (index == reading.certificates.size())
            reading.certificates.push_back(reading.certificates.back());
        PCCERT_CONTEXT context = CertCreateCertificateContext(X509_ASN_ENCODING, certificate.der().data(),
                                                              DWORD(certificate.der().size()));
        BYTE* bytes = nullptr;
        ULONG size = 0;
        EXPECT_EQ(list->GetX509BinaryData(crypto::contextAsBytes(context), &bytes, &size), S_OK);
        CertFreeCertificateContext(context);
        for (StoredField& field : reading.certificates[index].fields) {
            if (field.name == u"X509 buffer")
                field.value.assign(bytes, bytes + size);
        }
        CoTaskMemFree(bytes);
    }
    std::vector<BYTE> stored;
    EXPECT_EQ(writeList(reading.certificates, stored), S_OK);
    return stored;
}

std::vector<BYTE> storedWith(IEnumCertificate* list, size_t index, const TestCertificate& certificate) {
    return storedWith(list, {{index, certificate}});
}

TEST_F(X509Lists, StoredListsVerifyOnlyThroughIssuersThatMayIssue) {
    // The leaf's holder makes a certificate for a name of his own under his key; even with the leaf among
    // the authorities it is no issuer.
    placeInStore("CA", chain_.leaf);
    const TestCertificate minted = issue(endEntity("Someone Else"), rsaKey(), &chain_.leaf);
    ComPtr<IEnumCertificate> list = importedList();
    ComPtr<IEnumCertificate> reader = newList();
    ASSERT_EQ(setListBytes(reader.get(), storedWith(list.get(), 3, minted)), S_OK);
    EXPECT_EQ(
        textsOf(reader.get(), u"Display name"),
        (std::vector<std::u16string>{u"Test Root", u"Test Intermediate", u"Test Leaf", u"Someone Else"}));
    ICertificate* invalid = nullptr;
    EXPECT_EQ(reader->Verify(security_.get(), TRUE, &invalid), AMBR_E_ISSUER_NOT_FOUND);
    EXPECT_EQ(invalid, certificatesOf(reader.get())[3]);

    // An intermediate allowed no authority below it, though the stores hold an unconstrained copy (same
    // name and key) through which the leaf's own walk passes: the list's own path counts.
    Spec constrainedSpec = authority("Test Intermediate");
    constrainedSpec.pathLength = 0;
    const TestCertificate constrained = issue(constrainedSpec, chain_.intermediate.key(), &chain_.root);
    const TestCertificate lower = issue(authority("Lower Authority"), rsaKey(), &chain_.intermediate);
    const TestCertificate leaf = issue(endEntity("Lower Leaf"), rsaKey(), &lower);
    placeInStore("CA", lower);
    list = newList();
    ASSERT_EQ(importDer(list.get(), leaf), S_OK);
    reader = newList();
    ASSERT_EQ(setListBytes(reader.get(), storedWith(list.get(), 1, constrained)), S_OK);
    EXPECT_EQ(reader->Verify(security_.get(), TRUE, &invalid), AMBR_E_ISSUER_NOT_FOUND);
    EXPECT_EQ(invalid, certificatesOf(reader.get())[2]);
    // The unconstrained copy in the same place verifies.
    reader = newList();
    ASSERT_EQ(setListBytes(reader.get(), listBytes(list.get())), S_OK);
    EXPECT_EQ(reader->Verify(security_.get(), TRUE, &invalid), S_OK);
}

// A stored list whose certificates anyone who holds it may have replaced, verified beside `openssl verify`
// given the user's root as its anchor and the list's own intermediate as its untrusted certificate.
TEST_F(X509Lists, StoredListsVerifyAsOpensslVerifiesTheirOwnPath) {
    struct Case {
        const char* what;
        // The list's intermediate and leaf as stored.
        std::function<std::pair<TestCertificate, TestCertificate>(const TestChain&)> stored;
        HRESULT result;
        int named;        // the certificate the failure names; -1 for none
        int opensslError; // 0: openssl accepts the chain
    };
    const auto leafUnder = [](const TestCertificate& intermediate, Spec spec = endEntity("Test Leaf")) {
        return issue(spec, rsaKey(), &intermediate);
    };
    const auto intermediateAs = [](const TestChain& c, Spec spec) {
        spec.digest = "SHA1";
        return issue(spec, c.intermediate.key(), &c.root);
    };
    const std::vector<Case> cases = {
        {"as imported",
         [](const TestChain& c) {
             return std::pair{c.intermediate, c.leaf};
         },
         S_OK, -1, 0},
        {"a critical extension nobody knows, on the leaf",
         [&](const TestChain& c) {
             Spec spec = endEntity("Test Leaf");
             spec.unknownCriticalExtension = true;
             return std::pair{c.intermediate, leafUnder(c.intermediate, spec)};
         },
         AMBR_E_BAD_SIGNATURE, 2, 34},
        {"a critical extension nobody knows, on the intermediate",
         [&](const TestChain& c) {
             Spec spec = authority("Test Intermediate");
             spec.unknownCriticalExtension = true;
             return std::pair{intermediateAs(c, spec), c.leaf};
         },
         AMBR_E_BAD_SIGNATURE, 1, 34},
        {"a leaf outside its intermediate's name constraints",
         [&](const TestChain& c) {
             Spec spec = authority("Test Intermediate");
             spec.nameConstraints = "critical,permitted;email:corvane.test";
             Spec leaf = endEntity("Test Leaf");
             leaf.emailAltNames = {"signer@mallory.example"};
             return std::pair{intermediateAs(c, spec), leafUnder(c.intermediate, leaf)};
         },
         AMBR_E_BAD_SIGNATURE, 2, 47},
        {"an expired intermediate",
         [&](const TestChain& c) {
             Spec spec = authority("Test Intermediate");
             spec.notBefore = now() - 60 * kDay;
             spec.notAfter = now() - kDay;
             return std::pair{intermediateAs(c, spec), c.leaf};
         },
         AMBR_E_ISSUER_TIME, 1, 10},
        {"an end certificate as the intermediate",
         [&](const TestChain& c) {
             return std::pair{intermediateAs(c, endEntity("Test Intermediate")), c.leaf};
         },
         AMBR_E_ISSUER_NOT_FOUND, 2, 79},
        {"a leaf signed by another key",
         [&](const TestChain& c) {
             return std::pair{c.intermediate,
                              issue(endEntity("Test Leaf"), rsaKey(), &c.intermediate, rsaKey())};
         },
         AMBR_E_ISSUER_SIGNATURE, 2, 7},
    };
    ComPtr<IEnumCertificate> list = importedList();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [intermediate, leaf] = c.stored(chain_);
        ComPtr<IEnumCertificate> reader = newList();
        ASSERT_EQ(setListBytes(reader.get(), storedWith(list.get(), {{1, intermediate}, {2, leaf}})), S_OK);
        ICertificate* invalid = nullptr;
        EXPECT_EQ(reader->Verify(security_.get(), TRUE, &invalid), c.result);
        EXPECT_EQ(invalid, c.named < 0 ? nullptr : certificatesOf(reader.get())[size_t(c.named)]);
        const OpensslVerdict openssl = opensslVerify(leaf, {intermediate}, {chain_.root});
        EXPECT_EQ(openssl.ok, c.opensslError == 0);
        EXPECT_EQ(openssl.error, c.opensslError);
    }
}

} // namespace
