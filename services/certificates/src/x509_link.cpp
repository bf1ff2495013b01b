/*
 * Connects a certificate's fields with live system contexts. contextOf resolves the pointer field
 * through the crypto layer's table, decodeX509Data turns stored bytes back into a context and
 * exportX509Data makes such bytes. Contexts found through the table are borrowed and not freed
 * here, while decodeX509Data returns one that the caller frees.
 */
#include "x509_link.h"

#include "corvane/services/common/chain_results.h"
#include "field_access.h"
#include "field_names.h"

namespace corvane::services::x509 {

namespace {

bool isLive(PCCERT_CONTEXT context) {
    return crypto::certificateFacts(context).has_value();
}

} // namespace

// Tries the pointer first and decodes the buffer only when that names no live context. The decoded
// context is freed at once; afterwards the pointer is only compared with null.
bool standsForX509(IFields* certificate) {
    BYTE* context = nullptr;
    if (SUCCEEDED(contextOf(certificate, &context)))
        return true;
    std::vector<BYTE> stored;
    if (FAILED(readBytes(certificate, names::kX509Buffer, stored)) || stored.empty())
        return false;
    PCCERT_CONTEXT decoded = decodeX509Data(stored);
    CertFreeCertificateContext(decoded);
    return decoded != nullptr;
}

HRESULT contextOf(IFields* certificate, BYTE** context) {
    *context = nullptr;
    ULONG handle = 0;
    if (const HRESULT hr = readNumber(certificate, names::kX509Pointer, handle); FAILED(hr))
        return hr;
    const PCCERT_CONTEXT named = crypto::contextFromHandle(handle);
    // A pointer field taken from stored data is 0 and so fails here until a live handle is put in.
    if (!handle || !isLive(named))
        return E_FAIL;
    *context = crypto::contextAsBytes(named);
    return S_OK;
}

HRESULT verifyAgainstIssuer(BYTE* subject, BYTE* issuer) {
    const PCCERT_CONTEXT subjectContext = crypto::contextFromBytes(subject);
    const PCCERT_CONTEXT issuerContext = crypto::contextFromBytes(issuer);
    if (!isLive(subjectContext) || !isLive(issuerContext))
        return E_FAIL;
    // A memory store that holds just the issuer serves as the set of anchors; the issuer contexts
    // that verifyChain returns are freed before it closes.
    HCERTSTORE anchor = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
    CertAddCertificateContextToStore(anchor, issuerContext, CERT_STORE_ADD_USE_EXISTING, nullptr);
    const crypto::IssuerChain chain =
        crypto::verifyChain(subjectContext, {}, anchor, crypto::AnchorRule::AnyCertificate);
    for (PCCERT_CONTEXT link : chain.issuers)
        CertFreeCertificateContext(link);
    CertCloseStore(anchor, 0);
    return chainResult(chain.verdict);
}

// Equality is by thumbprint, so two separate contexts of one certificate match; a context that is
// not live matches nothing, not even itself.
bool sameCertificate(PCCERT_CONTEXT first, PCCERT_CONTEXT second) {
    const auto one = crypto::certificateFacts(first);
    const auto other = crypto::certificateFacts(second);
    return one && other && one->thumbprint == other->thumbprint;
}

PCCERT_CONTEXT decodeX509Data(std::span<const BYTE> bytes, bool* fromStore) {
    CRYPT_DATA_BLOB blob{DWORD(bytes.size()), const_cast<BYTE*>(bytes.data())};
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SERIALIZED, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0,
                                     CERT_STORE_READONLY_FLAG, &blob);
    if (fromStore)
        *fromStore = store != nullptr;
    if (!store)
        return CertCreateCertificateContext(X509_ASN_ENCODING, bytes.data(), DWORD(bytes.size()));
    PCCERT_CONTEXT first = CertEnumCertificatesInStore(store, nullptr);
    // The context keeps its own reference to the store, so it stays valid after this close; an
    // empty store gives null.
    CertCloseStore(store, 0);
    return first;
}

std::vector<BYTE> exportX509Data(PCCERT_CONTEXT context) {
    HCERTSTORE memory = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
    CRYPT_DATA_BLOB blob;
    std::vector<BYTE> bytes;
    if (CertAddCertificateContextToStore(memory, context, CERT_STORE_ADD_USE_EXISTING, nullptr) &&
        CertSaveStore(memory, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, CERT_STORE_SAVE_AS_STORE,
                      CERT_STORE_SAVE_TO_MEMORY, &blob, 0)) {
        bytes.resize(blob.cbData);
        blob.pbData = bytes.data();
        if (!CertSaveStore(memory, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, CERT_STORE_SAVE_AS_STORE,
                           CERT_STORE_SAVE_TO_MEMORY, &blob, 0))
            bytes.clear();
    }
    CertCloseStore(memory, 0);
    return bytes;
}

} // namespace corvane::services::x509
