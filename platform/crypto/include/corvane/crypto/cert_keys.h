// Signing with the private key that a certificate's key-provider property names, and verifying with the
// public key the certificate itself holds: SHA-1 over the given bytes, PKCS#1 v1.5, the signature
// little-endian as VantrelHashA gives it.
#pragma once

#include "corvane/crypto/certstore.h"

#include <span>
#include <vector>

namespace corvane::crypto {

// Signs with the container's signature key, else its exchange key (`keySpec` receives which). The
// container is opened, never made. FALSE with GetLastError: CRYPT_E_NO_KEY_PROPERTY for a certificate
// without a key, NTE_BAD_KEYSET when its container is gone, NTE_NO_KEY when it holds no key.
BOOL signWithCertificateKey(PCCERT_CONTEXT certificate, std::span<const BYTE> data,
                            std::vector<BYTE>& signature, DWORD* keySpec = nullptr);

// S_OK when `signature` holds for `data` under the certificate's public key; NTE_BAD_SIGNATURE when it
// does not; another failure when the certificate or its key cannot be used.
HRESULT verifyWithCertificate(PCCERT_CONTEXT certificate, std::span<const BYTE> data,
                              std::span<const BYTE> signature);

} // namespace corvane::crypto
