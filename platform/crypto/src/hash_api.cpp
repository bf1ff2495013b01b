// Hash objects, and signing and verifying what they hold.
#include "corvane/base/text.h"
#include "corvane/crypto/cryptoapi.h"
#include "corvane/crypto/key_signing.h"
#include "failure.h"
#include "objects.h"
#include "wide_length.h"

#include <bit>
#include <cstring>

using namespace corvane::crypto;

namespace {

// The description joins the hash as its wide characters, little-endian, without terminator.
HRESULT addDescription(Hash& hash, std::u16string_view description) {
    // On a little-endian machine the characters already lie in memory as the bytes wanted, two for
    // each, so they go in without a copy.
    if constexpr (std::endian::native == std::endian::little)
        return hash.add({reinterpret_cast<const BYTE*>(description.data()), description.size() * 2});
    // Elsewhere the bytes are put in order by hand, low byte first: U+0041 becomes 41 00. A chunk
    // holds 2048 characters, so 3000 of them go in as 4096 and then 1904 bytes. `filled` grows by
    // two and the chunk's size is even, so the second write of a step stays inside it.
    BYTE chunk[4096];
    for (size_t at = 0; at < description.size();) {
        size_t filled = 0;
        for (; at < description.size() && filled < sizeof chunk; ++at) {
            chunk[filled++] = BYTE(description[at]);
            chunk[filled++] = BYTE(description[at] >> 8);
        }
        if (const HRESULT hr = hash.add({chunk, filled}); FAILED(hr))
            return hr;
    }
    return S_OK;
}

// A null description counts as an empty one, which adds no bytes to the hash.
std::u16string_view wideOf(LPCWSTR text) {
    return text ? std::u16string_view(text, wideLength(text)) : std::u16string_view();
}

// An ANSI description as the wide characters the code page gives it.
std::u16string wideOf(LPCSTR text) {
    return text ? corvane::ansiToWide(text) : std::u16string();
}

// Signs the hash, with the description after its data, by `key`; the size alone when `signature` is null.
BOOL signWith(Hash& hash, const RsaKey& key, std::u16string_view description, BYTE* signature,
              DWORD* length) {
    const DWORD size = key.modulusBytes();
    const DWORD room = *length;
    *length = size;
    if (!signature)
        return TRUE;
    // Checked before the hash is touched, so a caller with too small a buffer can try again with
    // the size now in `*length`: a 1024-bit key wants 128 bytes, and room for 100 ends here with
    // nothing added.
    if (room < size)
        return fail(ERROR_MORE_DATA);
    // The description goes into the hash object itself, not into a copy, so it has to follow all
    // the data and come before value() is asked for.
    if (const HRESULT hr = addDescription(hash, description); FAILED(hr))
        return fail(hr);
    std::vector<BYTE> made;
    if (const HRESULT hr = key.sign(hash.md(), hash.value(), made); FAILED(hr))
        return fail(hr);
    std::memcpy(signature, made.data(), made.size());
    *length = DWORD(made.size());
    return TRUE;
}

BOOL verifyWith(HCRYPTHASH hash, const BYTE* signature, DWORD length, HCRYPTKEY publicKey,
                std::u16string_view description, DWORD flags) {
    const auto object = Handles::instance().hash(hash);
    if (!object)
        return fail(NTE_BAD_HASH);
    const auto key = Handles::instance().key(publicKey);
    if (!key || !key->rsa())
        return fail(NTE_BAD_KEY);
    if (!signature)
        return fail(ERROR_INVALID_PARAMETER);
    if (flags != 0)
        return fail(NTE_BAD_FLAGS);
    // Mirrors signWith: the same description must follow the same data, or value() differs from
    // what was signed. It comes after the argument checks because it changes the hash.
    if (const HRESULT hr = addDescription(*object, description); FAILED(hr))
        return fail(hr);
    const HRESULT hr = key->rsa()->key->verify(object->md(), object->value(), {signature, length});
    return SUCCEEDED(hr) ? TRUE : fail(hr);
}

} // namespace

BOOL CryptCreateHash(HCRYPTPROV prov, ALG_ID alg, HCRYPTKEY key, DWORD flags, HCRYPTHASH* hash) {
    auto provider = Handles::instance().provider(prov);
    if (!provider)
        return fail(NTE_BAD_UID);
    if (!hash)
        return fail(ERROR_INVALID_PARAMETER);
    // Keyed hashes are not made, so `key` must be null. When both arguments are set, the error for
    // the key wins.
    if (key != 0 || flags != 0)
        return fail(key ? NTE_BAD_KEY : NTE_BAD_FLAGS);
    if (!mdOf(alg))
        return fail(NTE_BAD_ALGID);
    // The hash takes its provider along; VantrelHashA later gets the signing pair from it.
    auto object = std::make_shared<Hash>(std::move(provider), alg);
    if (!object->valid())
        return fail(NTE_FAIL);
    *hash = Handles::instance().add(std::move(object));
    return TRUE;
}

BOOL CryptHashData(HCRYPTHASH hash, const BYTE* data, DWORD length, DWORD flags) {
    const auto object = Handles::instance().hash(hash);
    if (!object)
        return fail(NTE_BAD_HASH);
    if (flags != 0)
        return fail(NTE_BAD_FLAGS);
    // Null data is accepted with a length of 0 and adds an empty span.
    if (!data && length)
        return fail(ERROR_INVALID_PARAMETER);
    const HRESULT hr = object->add({data, length});
    return SUCCEEDED(hr) ? TRUE : fail(hr);
}

BOOL CryptDestroyHash(HCRYPTHASH hash) {
    // A call that has already looked the hash up holds a shared pointer, so the object lasts until
    // that call is done.
    return Handles::instance().removeHash(hash) ? TRUE : fail(NTE_BAD_HASH);
}

BOOL VantrelHashA(HCRYPTHASH hash, DWORD keySpec, LPCSTR description, DWORD flags, BYTE* signature,
                  DWORD* length) {
    const auto object = Handles::instance().hash(hash);
    if (!object)
        return fail(NTE_BAD_HASH);
    if (!length)
        return fail(ERROR_INVALID_PARAMETER);
    if (flags != 0)
        return fail(NTE_BAD_FLAGS);
    // The pair comes from the container of the hash's own provider, chosen by `keySpec`;
    // signHashWithKey is the way to sign with a key given by handle.
    const auto pair = object->provider()->container->pair(keySpec);
    if (!pair)
        return fail(NTE_NO_KEY);
    // The widened text is a temporary that lives until signWith returns, long enough for the view
    // made of it.
    return signWith(*object, *pair->key, wideOf(description), signature, length);
}

BOOL corvane::crypto::signHashWithKey(HCRYPTHASH hash, HCRYPTKEY privateKey, LPCWSTR description,
                                      BYTE* signature, DWORD* length) {
    const auto object = Handles::instance().hash(hash);
    if (!object)
        return fail(NTE_BAD_HASH);
    const auto key = Handles::instance().key(privateKey);
    if (!key || !key->rsa())
        return fail(NTE_BAD_KEY);
    // A key imported from a public blob has an RSA object too, but cannot sign.
    if (!key->rsa()->key->hasPrivate())
        return fail(NTE_NO_KEY);
    if (!length)
        return fail(ERROR_INVALID_PARAMETER);
    return signWith(*object, *key->rsa()->key, wideOf(description), signature, length);
}

BOOL CryptVerifySignatureA(HCRYPTHASH hash, const BYTE* signature, DWORD length, HCRYPTKEY publicKey,
                           LPCSTR description, DWORD flags) {
    return verifyWith(hash, signature, length, publicKey, wideOf(description), flags);
}

BOOL CryptVerifySignatureW(HCRYPTHASH hash, const BYTE* signature, DWORD length, HCRYPTKEY publicKey,
                           LPCWSTR description, DWORD flags) {
    return verifyWith(hash, signature, length, publicKey, wideOf(description), flags);
}
