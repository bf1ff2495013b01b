// Keys: making RSA pairs and RC4 session keys, the container's pairs, and the key blobs in and out.
#include "corvane/crypto/cryptoapi.h"
#include "failure.h"
#include "objects.h"

#include <cstring>
#include <openssl/crypto.h>
#include <openssl/rand.h>

using namespace corvane::crypto;

namespace {

// Takes key specs as well as algorithm ids, so CryptGenKey and the header of an RSA blob may use
// either. Anything else, such as CALG_RC4, gives nothing, which the callers turn into
// NTE_BAD_ALGID.
std::optional<DWORD> keySpecOf(ALG_ID alg) {
    if (alg == AT_KEYEXCHANGE || alg == CALG_RSA_KEYX)
        return AT_KEYEXCHANGE;
    if (alg == AT_SIGNATURE || alg == CALG_RSA_SIGN)
        return AT_SIGNATURE;
    return std::nullopt;
}

ALG_ID algOfSpec(DWORD keySpec) {
    return keySpec == AT_SIGNATURE ? CALG_RSA_SIGN : CALG_RSA_KEYX;
}

BOOL handOut(std::shared_ptr<Key> key, HCRYPTKEY* out) {
    *out = Handles::instance().add(std::move(key));
    return TRUE;
}

BOOL importRsa(const std::shared_ptr<Provider>& provider, std::span<const BYTE> bytes, DWORD flags,
               HCRYPTKEY* out) {
    RsaBlob blob;
    if (const HRESULT hr = parseRsaBlob(bytes, blob); FAILED(hr))
        return fail(hr);
    const auto spec = keySpecOf(blob.header.keyAlg);
    if (!spec)
        return fail(NTE_BAD_ALGID);
    auto rsa = RsaKey::fromBlob(blob);
    if (!rsa)
        return fail(NTE_BAD_DATA);
    const bool exportable = (flags & CRYPT_EXPORTABLE) != 0;
    // Only a private key becomes the container's pair for its spec; a public key is reached
    // through its handle alone. The pair is stored first, so a failure there hands out no handle.
    if (rsa->hasPrivate()) {
        if (const HRESULT hr = provider->container->setPair(*spec, {rsa, exportable}); FAILED(hr))
            return fail(hr);
    }
    return handOut(std::make_shared<Key>(Key{provider, RsaKeyObject{rsa, blob.header.keyAlg, exportable}}),
                   out);
}

BOOL importSimple(const std::shared_ptr<Provider>& provider, std::span<const BYTE> bytes, HCRYPTKEY wrapKey,
                  HCRYPTKEY* out) {
    SimpleBlob blob;
    if (const HRESULT hr = parseSimpleBlob(bytes, blob); FAILED(hr))
        return fail(hr);
    if (blob.header.keyAlg != CALG_RC4)
        return fail(NTE_BAD_ALGID);
    // A given `wrapKey` wins and must be an RSA key; without one the container's key exchange pair
    // unwraps. Either way may end without a private key, or with no key at all, and the check
    // after both branches turns that into NTE_NO_KEY.
    std::shared_ptr<const RsaKey> unwrapper;
    if (wrapKey) {
        const auto key = Handles::instance().key(wrapKey);
        if (!key || !key->rsa())
            return fail(NTE_BAD_KEY);
        unwrapper = key->rsa()->key;
    } else if (const auto pair = provider->container->pair(AT_KEYEXCHANGE)) {
        unwrapper = pair->key;
    }
    if (!unwrapper || !unwrapper->hasPrivate())
        return fail(NTE_NO_KEY);
    std::vector<BYTE> secret;
    if (const HRESULT hr = unwrapper->decrypt(blob.wrappedKey, secret); FAILED(hr))
        return fail(hr);
    auto rc4 = Rc4Key::create(secret);
    // Wiped before the result is looked at, so the plain session key does not stay in this buffer
    // whether or not create() worked.
    OPENSSL_cleanse(secret.data(), secret.size());
    if (!rc4)
        return fail(NTE_BAD_DATA);
    return handOut(std::make_shared<Key>(Key{provider, std::move(rc4)}), out);
}

BOOL exportSimple(Key& key, HCRYPTKEY wrapKey, BYTE* data, DWORD* length) {
    const auto wrapper = Handles::instance().key(wrapKey);
    // A null `wrapKey` has an error of its own, apart from that of a handle that names no RSA key.
    if (!wrapKey)
        return fail(NTE_NO_KEY);
    if (!wrapper || !wrapper->rsa())
        return fail(NTE_BAD_KEY);
    SimpleBlob blob;
    blob.header = {SIMPLEBLOB, CUR_BLOB_VERSION, 0, CALG_RC4};
    blob.wrapAlg = CALG_RSA_KEYX;
    std::vector<BYTE> wrapped;
    // This runs for a call that asks only for the size as well, since the blob's length depends on
    // the encrypted key.
    if (const HRESULT hr = wrapper->rsa()->key->encrypt(key.rc4()->secret(), wrapped); FAILED(hr))
        return fail(hr);
    // The blob only points at `wrapped`, which therefore has to live until the blob is written.
    blob.wrappedKey = wrapped;
    return copyOut(writeSimpleBlob(blob), data, length);
}

} // namespace

BOOL CryptGenKey(HCRYPTPROV prov, ALG_ID alg, DWORD flags, HCRYPTKEY* key) {
    const auto provider = Handles::instance().provider(prov);
    if (!provider)
        return fail(NTE_BAD_UID);
    if (!key)
        return fail(ERROR_INVALID_PARAMETER);
    // A session key does not enter the container and is reached through its handle alone. It is
    // handled ahead of keySpecOf, which has no spec for RC4.
    if (alg == CALG_RC4) {
        BYTE secret[kGeneratedRc4Bytes];
        if (RAND_bytes(secret, sizeof secret) != 1)
            return fail(NTE_FAIL);
        auto rc4 = Rc4Key::create(secret);
        // The stack copy is wiped before the check, so the failing path leaves none behind either.
        OPENSSL_cleanse(secret, sizeof secret);
        if (!rc4)
            return fail(NTE_BAD_ALGID);
        return handOut(std::make_shared<Key>(Key{provider, std::move(rc4)}), key);
    }
    const auto spec = keySpecOf(alg);
    if (!spec)
        return fail(NTE_BAD_ALGID);
    auto rsa = RsaKey::generate();
    if (!rsa)
        return fail(NTE_FAIL);
    const bool exportable = (flags & CRYPT_EXPORTABLE) != 0;
    // The container takes the pair before a handle is made, so CryptGetUserKey can find it under
    // the same spec, and a failure to store it hands out nothing.
    if (const HRESULT hr = provider->container->setPair(*spec, {rsa, exportable}); FAILED(hr))
        return fail(hr);
    return handOut(std::make_shared<Key>(Key{provider, RsaKeyObject{rsa, algOfSpec(*spec), exportable}}),
                   key);
}

BOOL CryptGetUserKey(HCRYPTPROV prov, DWORD keySpec, HCRYPTKEY* key) {
    const auto provider = Handles::instance().provider(prov);
    if (!provider)
        return fail(NTE_BAD_UID);
    if (!key)
        return fail(ERROR_INVALID_PARAMETER);
    const auto pair = provider->container->pair(keySpec);
    if (!pair)
        return fail(NTE_NO_KEY);
    // The handle shares the container's key and takes over its exportable mark, so CryptExportKey
    // applies the same rule to it as to the handle CryptGenKey gave.
    return handOut(
        std::make_shared<Key>(Key{provider, RsaKeyObject{pair->key, algOfSpec(keySpec), pair->exportable}}),
        key);
}

BOOL CryptDestroyKey(HCRYPTKEY key) {
    return Handles::instance().removeKey(key) ? TRUE : fail(NTE_BAD_KEY);
}

BOOL CryptDuplicateKey(HCRYPTKEY key, DWORD* reserved, DWORD flags, HCRYPTKEY* newKey) {
    const auto object = Handles::instance().key(key);
    if (!object)
        return fail(NTE_BAD_KEY);
    if (reserved || !newKey)
        return fail(ERROR_INVALID_PARAMETER);
    if (flags != 0)
        return fail(NTE_BAD_FLAGS);
    // The RSA key itself is shared between the two handles, as signing or encrypting does not
    // change it. An RC4 key moves on with each byte it enciphers, so it is copied below and the
    // two handles then run apart.
    if (const auto* rsa = object->rsa())
        return handOut(std::make_shared<Key>(Key{object->provider, *rsa}), newKey);
    auto rc4 = object->rc4()->copy();
    if (!rc4)
        return fail(NTE_NO_MEMORY);
    return handOut(std::make_shared<Key>(Key{object->provider, std::move(rc4)}), newKey);
}

BOOL CryptImportKey(HCRYPTPROV prov, const BYTE* data, DWORD dataLength, HCRYPTKEY wrapKey, DWORD flags,
                    HCRYPTKEY* key) {
    const auto provider = Handles::instance().provider(prov);
    if (!provider)
        return fail(NTE_BAD_UID);
    if (!data || !key)
        return fail(ERROR_INVALID_PARAMETER);
    const std::span<const BYTE> bytes(data, dataLength);
    BlobHeader header;
    // The header is read here only to choose the importer, which parses the blob again from its
    // first byte.
    if (const HRESULT hr = readBlobHeader(bytes, header); FAILED(hr))
        return fail(hr);
    switch (header.type) {
    case PUBLICKEYBLOB:
    case PRIVATEKEYBLOB:
        // Wrapped private blobs are not among the blobs the suite keeps.
        if (wrapKey)
            return fail(NTE_BAD_KEY);
        return importRsa(provider, bytes, flags, key);
    case SIMPLEBLOB:
        return importSimple(provider, bytes, wrapKey, key);
    default:
        return fail(NTE_BAD_TYPE);
    }
}

BOOL CryptExportKey(HCRYPTKEY key, HCRYPTKEY wrapKey, DWORD blobType, DWORD flags, BYTE* data,
                    DWORD* length) {
    const auto object = Handles::instance().key(key);
    if (!object)
        return fail(NTE_BAD_KEY);
    if (!length)
        return fail(ERROR_INVALID_PARAMETER);
    if (flags != 0)
        return fail(NTE_BAD_FLAGS);
    if (blobType == SIMPLEBLOB) {
        if (!object->rc4())
            return fail(NTE_BAD_KEY);
        return exportSimple(*object, wrapKey, data, length);
    }
    const auto* rsa = object->rsa();
    if (!rsa || (blobType != PUBLICKEYBLOB && blobType != PRIVATEKEYBLOB))
        return fail(NTE_BAD_TYPE);
    if (wrapKey)
        return fail(NTE_BAD_KEY);
    // A public blob may be had of any RSA key, a private one only when the key is marked
    // exportable and has its private half. A pair imported without CRYPT_EXPORTABLE thus still
    // gives a PUBLICKEYBLOB, but NTE_BAD_KEY_STATE for a PRIVATEKEYBLOB.
    if (blobType == PRIVATEKEYBLOB && !(rsa->exportable && rsa->key->hasPrivate()))
        return fail(NTE_BAD_KEY_STATE);
    auto blob = rsa->key->toBlob(BYTE(blobType), rsa->alg);
    if (blob.empty())
        return fail(NTE_BAD_KEY);
    // The outcome is kept until the blob, which may hold the private numbers, is wiped; that
    // happens whether the bytes were copied, the buffer was too small or only the size was asked
    // for.
    const BOOL copied = copyOut(blob, data, length);
    OPENSSL_cleanse(blob.data(), blob.size());
    return copied;
}
