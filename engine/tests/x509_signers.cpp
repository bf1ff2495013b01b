/*
 * Gives tests a user's own certificate in the form the "MY" store hands out. The steps build on
 * each other: a certificate and its key are imported into the store, the stored copy is found by
 * thumbprint and exported, and a new list is imported from those bytes. Failures are recorded as
 * test expectations and do not stop the calls.
 */
#include "x509_signers.h"

#include "corvane/com/memory.h"
#include "corvane/crypto/certstore.h"
#include "corvane/crypto/personal_import.h"
#include "corvane/engine/service_objects.h"

#include <gtest/gtest.h>

namespace corvane::engine::testing {

std::vector<BYTE> ExportedFromMy(const corvane::x509testing::TestCertificate& mine) {
    ComPtr<IEnumCertificate> list;
    EXPECT_EQ(CreateCertificateList(list.put()), S_OK);
    BYTE* context = nullptr;
    for (ULONG i = 0; list->GetSysCertByIndex(i, &context) == S_OK; ++i) {
        const auto facts = crypto::certificateFacts(crypto::contextFromBytes(context));
        if (facts && crypto::thumbprintText(facts->thumbprint) == mine.thumbprint())
            break;
        list->ReleaseSysCert(context);
        // A context that does not match is released and set to null at once, so after the loop a
        // non-null context means the certificate was found.
        context = nullptr;
    }
    EXPECT_NE(context, nullptr) << "not in MY";
    BYTE* bytes = nullptr;
    ULONG size = 0;
    EXPECT_EQ(list->GetX509BinaryData(context, &bytes, &size), S_OK);
    list->ReleaseSysCert(context);
    std::vector<BYTE> exported(bytes, bytes + size);
    CoTaskMemFree(bytes);
    return exported;
}

std::vector<BYTE> PersonalX509Bytes(const corvane::x509testing::TestCertificate& mine) {
    const std::string pem = mine.pem() + corvane::x509testing::keyPem(mine.key());
    EXPECT_EQ(crypto::importPersonal(std::vector<BYTE>(pem.begin(), pem.end()), {}).status,
              crypto::PersonalImportStatus::Imported);
    return ExportedFromMy(mine);
}

ComPtr<IEnumCertificate> PersonalX509List(const corvane::x509testing::TestCertificate& mine) {
    std::vector<BYTE> bytes = PersonalX509Bytes(mine);
    ComPtr<IEnumCertificate> list;
    EXPECT_EQ(CreateCertificateList(list.put()), S_OK);
    EXPECT_EQ(list->ImportX509(bytes.data(), ULONG(bytes.size())), S_OK);
    return list;
}

} // namespace corvane::engine::testing
