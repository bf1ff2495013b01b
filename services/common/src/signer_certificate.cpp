/*
 * Finds the signer's certificate by its place in the chain. The list itself says whether it is an
 * X509 list, which decides between a fixed length and a check of every certificate after the
 * first.
 */
#include "corvane/services/common/signer_certificate.h"

#include "corvane/crypto/certstore.h"

namespace corvane::services {

namespace {

constexpr ULONG kOwnChainLength = 3;

// Whether the certificate names a live X509 context in its "X509 pointer".
bool standsForX509(ICertificate* certificate) {
    std::u16string name = u"X509 pointer";
    FIELD_MEDIUM* field = nullptr;
    ULONG index = 0;
    if (!certificate || FAILED(certificate->GetFieldByName(name.data(), &field, &index)) || !field)
        return false;
    // A non-zero number is not enough: certificate facts must also be readable from the context it
    // names.
    const bool live = field->field_type == FT_DWORD && field->dwNumber != 0 &&
                      crypto::certificateFacts(crypto::contextFromHandle(field->dwNumber)).has_value();
    CoTaskMemFree(field);
    return live;
}

// A failed lookup gives null, which standsForX509 answers with false, so a gap in the middle
// refuses the chain.
ICertificate* at(IEnumCertificate* chain, ULONG index) {
    ICertificate* certificate = nullptr;
    return SUCCEEDED(chain->GetCertificateByIndex(index, &certificate)) ? certificate : nullptr;
}

} // namespace

ICertificate* SignerCertificateOf(IEnumCertificate* chain) {
    ULONG count = 0;
    LONG isX509 = 0;
    if (!chain || FAILED(chain->GetCertificatesCount(&count)) || FAILED(chain->IsX509CertList(&isX509)))
        return nullptr;
    if (!isX509)
        return count == kOwnChainLength ? at(chain, kOwnChainLength - 1) : nullptr;
    if (count < kOwnChainLength)
        return nullptr;
    // With five certificates this checks indexes 1, 2 and 3; index 4 must then fail the same test.
    for (ULONG i = 1; i + 1 < count; ++i)
        if (!standsForX509(at(chain, i)))
            return nullptr;
    ICertificate* signer = at(chain, count - 1);
    return standsForX509(signer) ? nullptr : signer;
}

} // namespace corvane::services
