// Certificates from outside: serialized stores (the "X509 buffer" of stored lists, the imported system
// certificate in the registry), single DER certificates, and certificate files of every kind (PEM, DER,
// PKCS#7, serialized stores). Every byte string is read or refused, never read past; what reads gives
// its names and facts, and a store written back reads the same again.
#include "cert_encodings.h"
#include "corvane/crypto/certstore.h"

#include <cstdint>
#include <cstdlib>

namespace {

void use(PCCERT_CONTEXT context) {
    const DWORD form = CERT_SIMPLE_NAME_STR;
    for (DWORD flags : {DWORD(0), CERT_NAME_ISSUER_FLAG}) {
        WCHAR text[256];
        CertGetNameStringW(context, CERT_NAME_RDN_TYPE, flags, &form, text, 256);
        for (const char* oid : {"2.5.4.3", "2.5.4.16", "1.2.840.113549.1.9.1"})
            CertGetNameStringW(context, CERT_NAME_ATTR_TYPE, flags, oid, text, 256);
    }
    if (!corvane::crypto::certificateFacts(context))
        std::abort();
}

// The serialized store of `certificates` reads back as the same certificates.
void roundTrip(const std::vector<corvane::crypto::CertificatePtr>& certificates) {
    const auto written = corvane::crypto::writeSerializedStore(certificates);
    const auto again = corvane::crypto::readSerializedStore(written);
    if (!again || again->size() != certificates.size())
        std::abort();
    for (size_t i = 0; i < certificates.size(); ++i) {
        if ((*again)[i]->der() != certificates[i]->der())
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CRYPT_DATA_BLOB blob{DWORD(size), const_cast<BYTE*>(data)};
    if (HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SERIALIZED, X509_ASN_ENCODING, 0, 0, &blob)) {
        for (PCCERT_CONTEXT at = CertEnumCertificatesInStore(store, nullptr); at;
             at = CertEnumCertificatesInStore(store, at))
            use(at);
        CertCloseStore(store, 0);
    }
    if (PCCERT_CONTEXT single = CertCreateCertificateContext(X509_ASN_ENCODING, data, DWORD(size))) {
        use(single);
        CertFreeCertificateContext(single);
    }
    roundTrip(corvane::crypto::readCertificateFile({data, size}));
    return 0;
}
