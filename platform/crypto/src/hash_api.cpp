// Hash objects, and signing and verifying what they hold.
#include "corvane/base/text.h"
#include "corvane/crypto/cryptoapi.h"
#include "failure.h"
#include "objects.h"

#include <cstring>

using namespace corvane::crypto;

namespace {

// The description joins the hash as its wide characters, little-endian, without terminator.
HRESULT addDescription(Hash& hash, LPCSTR description) {
    if (!description)
        return S_OK;
    const std::u16string wide = corvane::ansiToWide(description);
    BYTE chunk[4096];
    for (size_t at = 0; at < wide.size();) {
        size_t filled = 0;
        for (; at < wide.size() && filled < sizeof chunk; ++at) {
            chunk[filled++] = BYTE(wide[at]);
            chunk[filled++] = BYTE(wide[at] >> 8);
        }
        if (const HRESULT hr = hash.add({chunk, filled}); FAILED(hr))
            return hr;
    }
    return S_OK;
}

} // namespace

BOOL CryptCreateHash(HCRYPTPROV prov, ALG_ID alg, HCRYPTKEY key, DWORD flags, HCRYPTHASH* hash) {
    auto provider = Handles::instance().provider(prov);
    if (!provider)
        return fail(NTE_BAD_UID);
    if (!hash)
        return fail(ERROR_INVALID_PARAMETER);
    if (key != 0 || flags != 0)
        return fail(key ? NTE_BAD_KEY : NTE_BAD_FLAGS);
    if (!mdOf(alg))
        return fail(NTE_BAD_ALGID);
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
    if (!data && length)
        return fail(ERROR_INVALID_PARAMETER);
    const HRESULT hr = object->add({data, length});
    return SUCCEEDED(hr) ? TRUE : fail(hr);
}

BOOL CryptGetHashParam(HCRYPTHASH hash, DWORD param, BYTE* data, DWORD* length, DWORD flags) {
    const auto object = Handles::instance().hash(hash);
    if (!object)
        return fail(NTE_BAD_HASH);
    if (!length)
        return fail(ERROR_INVALID_PARAMETER);
    if (flags != 0)
        return fail(NTE_BAD_FLAGS);
    std::vector<BYTE> value;
    if (param == HP_HASHVAL) {
        value = object->value();
    } else if (param == HP_HASHSIZE) {
        const DWORD size = DWORD(object->size());
        value = {BYTE(size), BYTE(size >> 8), BYTE(size >> 16), BYTE(size >> 24)};
    } else {
        return fail(NTE_BAD_TYPE);
    }
    const DWORD room = *length;
    *length = DWORD(value.size());
    if (!data)
        return TRUE;
    if (room < value.size())
        return fail(ERROR_MORE_DATA);
    std::memcpy(data, value.data(), value.size());
    return TRUE;
}

BOOL CryptDestroyHash(HCRYPTHASH hash) {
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
    const auto pair = object->provider()->container->pair(keySpec);
    if (!pair)
        return fail(NTE_NO_KEY);
    const DWORD size = pair->key->modulusBytes();
    const DWORD room = *length;
    *length = size;
    if (!signature)
        return TRUE;
    if (room < size)
        return fail(ERROR_MORE_DATA);
    if (const HRESULT hr = addDescription(*object, description); FAILED(hr))
        return fail(hr);
    std::vector<BYTE> made;
    if (const HRESULT hr = pair->key->sign(object->md(), object->value(), made); FAILED(hr))
        return fail(hr);
    std::memcpy(signature, made.data(), made.size());
    *length = DWORD(made.size());
    return TRUE;
}

BOOL CryptVerifySignatureA(HCRYPTHASH hash, const BYTE* signature, DWORD length, HCRYPTKEY publicKey,
                           LPCSTR description, DWORD flags) {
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
    if (const HRESULT hr = addDescription(*object, description); FAILED(hr))
        return fail(hr);
    const HRESULT hr = key->rsa()->key->verify(object->md(), object->value(), {signature, length});
    return SUCCEEDED(hr) ? TRUE : fail(hr);
}
