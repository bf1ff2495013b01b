// Enciphering and deciphering with session keys.
#include "corvane/crypto/cryptoapi.h"
#include "failure.h"
#include "objects.h"

using namespace corvane::crypto;

namespace {

// RC4 runs the same way in both directions; the hash takes the plain bytes, before enciphering or after
// deciphering.
BOOL runCipher(HCRYPTKEY key, HCRYPTHASH hash, BOOL final, DWORD flags, BYTE* data, DWORD length,
               bool enciphering) {
    const auto object = Handles::instance().key(key);
    if (!object || !object->rc4())
        return fail(NTE_BAD_KEY);
    std::shared_ptr<Hash> hashObject;
    if (hash && !(hashObject = Handles::instance().hash(hash)))
        return fail(NTE_BAD_HASH);
    // Every argument is checked before the hash or the cipher runs, so a refused call leaves both
    // where they were.
    if (flags != 0)
        return fail(NTE_BAD_FLAGS);
    if (!data && length)
        return fail(ERROR_INVALID_PARAMETER);
    const std::span<BYTE> bytes(data, length);
    // RC4 works in place, so the plain bytes must be hashed now; after apply() they are gone.
    if (hashObject && enciphering) {
        if (const HRESULT hr = hashObject->add(bytes); FAILED(hr))
            return fail(hr);
    }
    if (!object->rc4()->apply(bytes, final != FALSE))
        return fail(NTE_FAIL);
    // When deciphering, the plain bytes exist only from here on.
    if (hashObject && !enciphering) {
        if (const HRESULT hr = hashObject->add(bytes); FAILED(hr))
            return fail(hr);
    }
    return TRUE;
}

} // namespace

BOOL CryptEncrypt(HCRYPTKEY key, HCRYPTHASH hash, BOOL final, DWORD flags, BYTE* data, DWORD* length,
                  DWORD bufferLength) {
    if (!length)
        return fail(ERROR_INVALID_PARAMETER);
    // Refused before the key stream moves: 100 bytes in a buffer of 64 fail here, and the key can
    // still encipher them later. RC4 output is as long as its input, so `*length` stays as it is.
    if (data && *length > bufferLength)
        return fail(ERROR_MORE_DATA);
    return runCipher(key, hash, final, flags, data, *length, true);
}

BOOL CryptDecrypt(HCRYPTKEY key, HCRYPTHASH hash, BOOL final, DWORD flags, BYTE* data, DWORD* length) {
    if (!length)
        return fail(ERROR_INVALID_PARAMETER);
    return runCipher(key, hash, final, flags, data, *length, false);
}
