// Signing with a key pair held by a handle, where VantrelHashA signs with the container's pair of a key
// spec: a caller that keeps an imported private key signs with that key, whatever pair the container
// holds meanwhile, and without importing it again for every signature.
#pragma once

#include "corvane/crypto/cryptoapi.h"

namespace corvane::crypto {

// As VantrelHashA, by the private key `privateKey` (NTE_NO_KEY for a public key alone), with the
// description's own UTF-16 characters hashed as given, little-endian, without terminator.
BOOL signHashWithKey(HCRYPTHASH hash, HCRYPTKEY privateKey, LPCWSTR description, BYTE* signature,
                     DWORD* length);

} // namespace corvane::crypto
