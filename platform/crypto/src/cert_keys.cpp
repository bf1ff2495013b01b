/*
 * Signs data with the private key that belongs to a certificate, and checks signatures against a
 * certificate's public key, both through the CryptoAPI calls. Signing finds its key container
 * through the certificate's key-provider property; verifying imports the public key into a
 * provider opened without a container. Both sides hash with SHA-1 in hashData, so a change there
 * must suit signatures that already exist. CallHandles releases whatever a call had opened, on
 * each way out.
 */
#include "corvane/crypto/cert_keys.h"

#include "corvane/base/text.h"
#include "failure.h"

#include <memory>

namespace corvane::crypto {

namespace {

// Releases the provider, key and hash handles of one call.
struct CallHandles {
    HCRYPTPROV provider = 0;
    HCRYPTKEY key = 0;
    HCRYPTHASH hash = 0;
    ~CallHandles() {
        if (hash)
            CryptDestroyHash(hash);
        if (key)
            CryptDestroyKey(key);
        if (provider)
            CryptReleaseContext(provider, 0);
    }
};

// Opens the container the certificate's key-provider property names.
BOOL openKeyContainer(PCCERT_CONTEXT certificate, HCRYPTPROV* provider) {
    DWORD size = 0;
    if (!CertGetCertificateContextProperty(certificate, CERT_KEY_PROV_INFO_PROP_ID, nullptr, &size))
        return fail(CRYPT_E_NO_KEY_PROPERTY);
    // Allocated as whole structures so that the block is aligned for one, and rounded up so the
    // strings behind it fit: with a 48-byte structure, 130 bytes give 130 / 48 + 1 = 3 elements,
    // or 144 bytes.
    auto block = std::make_unique<CRYPT_KEY_PROV_INFO[]>(size / sizeof(CRYPT_KEY_PROV_INFO) + 1);
    if (!CertGetCertificateContextProperty(certificate, CERT_KEY_PROV_INFO_PROP_ID, block.get(), &size))
        return fail(CRYPT_E_NO_KEY_PROPERTY);
    // The name pointers lead into the block itself, so it has to live until CryptAcquireContextA
    // returns.
    const CRYPT_KEY_PROV_INFO& info = block[0];
    return CryptAcquireContextA(provider, wideToAnsi(info.pwszContainerName).c_str(),
                                wideToAnsi(info.pwszProvName).c_str(), info.dwProvType, 0);
}

// The hash handle may be set even when this fails, if the data could not be added; the caller's
// CallHandles then destroys it.
BOOL hashData(HCRYPTPROV provider, std::span<const BYTE> data, HCRYPTHASH* hash) {
    return CryptCreateHash(provider, CALG_SHA1, 0, 0, hash) &&
           CryptHashData(*hash, data.data(), DWORD(data.size()), 0);
}

} // namespace

BOOL signWithCertificateKey(PCCERT_CONTEXT certificate, std::span<const BYTE> data,
                            std::vector<BYTE>& signature, DWORD* keySpec) {
    CallHandles call;
    if (!openKeyContainer(certificate, &call.provider))
        return FALSE;
    // The signature key is preferred and the exchange key is the fallback. keySpec tells the
    // caller which one signed, and is written only on success.
    DWORD spec = AT_SIGNATURE;
    if (!CryptGetUserKey(call.provider, spec, &call.key)) {
        spec = AT_KEYEXCHANGE;
        if (!CryptGetUserKey(call.provider, spec, &call.key))
            return FALSE;
    }
    DWORD size = 0;
    if (!hashData(call.provider, data, &call.hash) ||
        !VantrelHashA(call.hash, spec, nullptr, 0, nullptr, &size))
        return FALSE;
    // The first call gave the size needed; the second fills the buffer and sets size to what was
    // written, to which the vector is then trimmed.
    signature.assign(size, 0);
    if (!VantrelHashA(call.hash, spec, nullptr, 0, signature.data(), &size))
        return FALSE;
    signature.resize(size);
    if (keySpec)
        *keySpec = spec;
    return TRUE;
}

HRESULT verifyWithCertificate(PCCERT_CONTEXT certificate, std::span<const BYTE> data,
                              std::span<const BYTE> signature) {
    // The steps stop at the first failure, which leaves its code in GetLastError. That code is
    // read before the destructor of `call` runs, so releasing the handles cannot replace it.
    CallHandles call;
    if (!CryptAcquireContextA(&call.provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT) ||
        !CryptImportPublicKeyInfo(call.provider, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, certificate,
                                  &call.key) ||
        !hashData(call.provider, data, &call.hash) ||
        !CryptVerifySignatureA(call.hash, signature.data(), DWORD(signature.size()), call.key, nullptr, 0))
        return GetLastError() ? HRESULT_FROM_WIN32(GetLastError()) : E_FAIL;
    return S_OK;
}

} // namespace corvane::crypto
