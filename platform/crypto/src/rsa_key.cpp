/*
 * Turns CryptoAPI key blobs into OpenSSL keys and back, and signs, verifies, encrypts and decrypts
 * with them. Import hashes the blob's numbers, looks for a live key under that digest in a
 * mutex-guarded table, and builds a new OpenSSL key only when there is none; export reads the
 * numbers back at fixed widths. OpenSSL takes signatures and cipher texts big-endian, so they are
 * reversed on the way in and out. Operations each make an OpenSSL context of their own, and the
 * public numbers, the one part of a key filled in late, are read under a once flag.
 */
#include "rsa_key.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>
#include <optional>

namespace corvane::crypto {

namespace {

// Clears a number's memory before freeing it, because the same deleter serves private exponents
// and primes.
struct BnFree {
    void operator()(BIGNUM* bn) const { BN_clear_free(bn); }
};
using Bignum = std::unique_ptr<BIGNUM, BnFree>;

struct CtxFree {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, CtxFree>;

// The least significant byte comes first, so 01 00 01 00 reads as 65537. Empty input gives the
// number zero, not null; null means that the allocation failed.
Bignum fromLittleEndian(std::span<const BYTE> bytes) {
    return Bignum(BN_lebin2bn(bytes.data(), int(bytes.size()), nullptr));
}

Bignum fromDword(DWORD value) {
    Bignum bn(BN_new());
    if (bn && !BN_set_word(bn.get(), value))
        bn.reset();
    return bn;
}

// `name` of the key as `size` little-endian bytes; false when it is missing or does not fit.
bool numberToLittleEndian(EVP_PKEY* key, const char* name, size_t size, std::vector<BYTE>& out) {
    // Starting from null makes OpenSSL allocate the number, which then belongs to this function
    // and is cleared by Bignum.
    BIGNUM* raw = nullptr;
    if (!EVP_PKEY_get_bn_param(key, name, &raw))
        return false;
    Bignum bn(raw);
    out.assign(size, 0);
    // Short numbers are filled up with zero bytes at the high end, so 65537 in four bytes is 01 00
    // 01 00. A number wider than `size` returns -1, which fails the comparison instead of being
    // cut off.
    return BN_bn2lebinpad(bn.get(), out.data(), int(size)) == int(size);
}

// A fresh context for one operation: padding and digest settings live in the context, so calls on
// a shared key do not see each other's.
PkeyCtx contextFor(EVP_PKEY* key) {
    return PkeyCtx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
}

// The OpenSSL key of a blob's numbers; null when they do not make a key.
EVP_PKEY* pkeyFromBlob(const RsaBlob& blob) {
    const bool withPrivate = blob.header.type == PRIVATEKEYBLOB;
    std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> build(OSSL_PARAM_BLD_new(),
                                                                          OSSL_PARAM_BLD_free);
    if (!build)
        return nullptr;
    // The builder keeps only pointers to the pushed numbers until OSSL_PARAM_BLD_to_param copies
    // them, so they have to stay alive here until then.
    std::vector<Bignum> numbers;
    const auto push = [&](const char* name, Bignum bn) {
        if (!bn || !OSSL_PARAM_BLD_push_BN(build.get(), name, bn.get()))
            return false;
        numbers.push_back(std::move(bn));
        return true;
    };
    bool ok = push(OSSL_PKEY_PARAM_RSA_N, fromLittleEndian(blob.modulus)) &&
              push(OSSL_PKEY_PARAM_RSA_E, fromDword(blob.publicExponent));
    // The short-circuiting `ok &&` stops at the first number that fails. A public blob skips this
    // block and gives OpenSSL N and E alone.
    if (withPrivate) {
        ok = ok && push(OSSL_PKEY_PARAM_RSA_D, fromLittleEndian(blob.privateExponent)) &&
             push(OSSL_PKEY_PARAM_RSA_FACTOR1, fromLittleEndian(blob.prime1)) &&
             push(OSSL_PKEY_PARAM_RSA_FACTOR2, fromLittleEndian(blob.prime2)) &&
             push(OSSL_PKEY_PARAM_RSA_EXPONENT1, fromLittleEndian(blob.exponent1)) &&
             push(OSSL_PKEY_PARAM_RSA_EXPONENT2, fromLittleEndian(blob.exponent2)) &&
             push(OSSL_PKEY_PARAM_RSA_COEFFICIENT1, fromLittleEndian(blob.coefficient));
    }
    // numbers[0] is the modulus, the first one pushed, and it exists whenever `ok` is true. The
    // zero test also refuses an empty modulus, which fromLittleEndian reads as zero.
    if (!ok || BN_is_zero(numbers[0].get()))
        return nullptr;
    std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(OSSL_PARAM_BLD_to_param(build.get()),
                                                                   OSSL_PARAM_free);
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* key = nullptr;
    // The selection has to agree with the numbers pushed: the key pair for a private blob, the
    // public key otherwise. The caller owns the key that comes back.
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0 ||
        EVP_PKEY_fromdata(ctx.get(), &key, withPrivate ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY,
                          params.get()) <= 0)
        return nullptr;
    return key;
}

using Digest = std::array<BYTE, 32>;

// A digest of whether `blob` is private and of every number it holds: keys of equal digests are one key.
std::optional<Digest> digestOf(const RsaBlob& blob) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1;
    const auto add = [&](std::span<const BYTE> bytes) {
        // The length goes in ahead of the bytes so that neighbouring numbers cannot run together:
        // without it, 01 02 followed by 03 would hash like 01 followed by 02 03.
        const DWORD length = DWORD(bytes.size());
        ok = ok && EVP_DigestUpdate(ctx.get(), &length, sizeof length) == 1 &&
             EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) == 1;
    };
    // The type keeps a public blob and a private blob of one modulus apart, so importing the
    // private one does not return a key without its private half. The header's algorithm is left
    // out, so equal numbers share a key whatever algorithm they came under.
    const BYTE type = blob.header.type;
    add({&type, 1});
    add({reinterpret_cast<const BYTE*>(&blob.publicExponent), sizeof blob.publicExponent});
    for (const auto& number : {blob.modulus, blob.privateExponent, blob.prime1, blob.prime2, blob.exponent1,
                               blob.exponent2, blob.coefficient})
        add(number);
    Digest digest{};
    unsigned size = 0;
    if (!ok || EVP_DigestFinal_ex(ctx.get(), digest.data(), &size) != 1 || size != digest.size())
        return std::nullopt;
    return digest;
}

// The keys made from blobs, by digest, for as long as anyone holds them: a key set imported into several
// containers at once (a file tried and then taken, an inkmark opened again) is one OpenSSL key, whose
// precomputations for private operations (blinding, Montgomery forms) are made once. Only digests are
// kept here; a key still goes with its last holder.
struct LiveKeys {
    // Guards `keys` during lookups and updates only; keys are built outside it.
    std::mutex mutex;
    std::map<Digest, std::weak_ptr<const RsaKey>> keys;
};

LiveKeys& liveKeys() {
    static auto* keys = new LiveKeys; // outlives containers released while statics go
    return *keys;
}

} // namespace

// Gives up the one reference this object owns, whether it came from generation, from a blob or
// from fromPkey's up_ref.
RsaKey::~RsaKey() {
    EVP_PKEY_free(key_);
}

// The new object takes over the generated key. It is not entered in the live table, so importing
// its exported blob makes a second OpenSSL key.
std::shared_ptr<const RsaKey> RsaKey::generate() {
    EVP_PKEY* key = EVP_RSA_gen(kGeneratedRsaBits);
    if (!key)
        return nullptr;
    return std::shared_ptr<const RsaKey>(new RsaKey(key, true));
}

// Without a digest the key is still built, but it is neither looked up nor shared. The lock is
// dropped while OpenSSL builds the key, so two threads importing the same blob may both build one;
// both work, and the table keeps the later.
std::shared_ptr<const RsaKey> RsaKey::fromBlob(const RsaBlob& blob) {
    const auto digest = digestOf(blob);
    auto& live = liveKeys();
    if (digest) {
        std::lock_guard lock(live.mutex);
        if (const auto found = live.keys.find(*digest); found != live.keys.end()) {
            // lock() gives null when the last holder has gone although the entry remains; a new
            // key is then built and replaces it.
            if (auto key = found->second.lock())
                return key;
        }
    }
    EVP_PKEY* pkey = pkeyFromBlob(blob);
    if (!pkey)
        return nullptr;
    std::shared_ptr<const RsaKey> key(new RsaKey(pkey, blob.header.type == PRIVATEKEYBLOB));
    if (digest) {
        std::lock_guard lock(live.mutex);
        // Dead entries are swept on insertion, since nothing removes them when a key is destroyed.
        // This keeps the table from growing with every key ever imported.
        std::erase_if(live.keys, [](const auto& entry) { return entry.second.expired(); });
        live.keys[*digest] = key;
    }
    return key;
}

std::shared_ptr<const RsaKey> RsaKey::fromPkey(EVP_PKEY* key) {
    // The reference is taken last, so a refused key leaves the caller's count unchanged.
    if (!key || EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA || !EVP_PKEY_up_ref(key))
        return nullptr;
    BIGNUM* privateExponent = nullptr;
    // Asking for the private exponent is how a key pair is told from a public key. The copy is
    // cleared at once, and the errors a public key leaves behind are dropped so that later OpenSSL
    // calls do not report them; this empties the thread's whole error queue.
    const bool withPrivate = EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_D, &privateExponent) == 1;
    BN_clear_free(privateExponent);
    ERR_clear_error();
    return std::shared_ptr<const RsaKey>(new RsaKey(key, withPrivate));
}

DWORD RsaKey::bits() const {
    return DWORD(EVP_PKEY_get_bits(key_));
}

const RsaKey::PublicNumbers& RsaKey::publicNumbers() const {
    // Returning early from the lambda still counts as done, so a failed read is remembered as `ok`
    // false and not tried again. Threads arriving meanwhile wait until public_ is filled in.
    std::call_once(publicRead_, [this] {
        BIGNUM* rawExponent = nullptr;
        if (!EVP_PKEY_get_bn_param(key_, OSSL_PKEY_PARAM_RSA_E, &rawExponent))
            return;
        Bignum exponent(rawExponent);
        // A blob stores the exponent in a DWORD. 65537 takes 17 bits and passes; an exponent of 33
        // bits or more makes the key impossible to export.
        if (BN_num_bits(exponent.get()) > 32 ||
            !numberToLittleEndian(key_, OSSL_PKEY_PARAM_RSA_N, rsaModulusBytes(bits()), public_.modulus))
            return;
        public_.exponent = DWORD(BN_get_word(exponent.get()));
        public_.ok = true;
    });
    return public_;
}

std::vector<BYTE> RsaKey::toBlob(BYTE blobType, ALG_ID keyAlg) const {
    const bool withPrivate = blobType == PRIVATEKEYBLOB;
    if (withPrivate && !hasPrivate_)
        return {};
    const PublicNumbers& numbers = publicNumbers();
    if (!numbers.ok)
        return {};
    const DWORD bitLength = bits();
    // Widths follow from the modulus: the modulus and the private exponent take the full width,
    // while the primes, their exponents and the coefficient take the half width. A number too wide
    // for its place yields an empty blob.
    const size_t full = rsaModulusBytes(bitLength);
    const size_t half = rsaHalfBytes(bitLength);
    std::vector<BYTE> p, q, dp, dq, qinv, d;
    if (withPrivate && !(numberToLittleEndian(key_, OSSL_PKEY_PARAM_RSA_FACTOR1, half, p) &&
                         numberToLittleEndian(key_, OSSL_PKEY_PARAM_RSA_FACTOR2, half, q) &&
                         numberToLittleEndian(key_, OSSL_PKEY_PARAM_RSA_EXPONENT1, half, dp) &&
                         numberToLittleEndian(key_, OSSL_PKEY_PARAM_RSA_EXPONENT2, half, dq) &&
                         numberToLittleEndian(key_, OSSL_PKEY_PARAM_RSA_COEFFICIENT1, half, qinv) &&
                         numberToLittleEndian(key_, OSSL_PKEY_PARAM_RSA_D, full, d)))
        return {};
    RsaBlob blob;
    blob.header = {blobType, CUR_BLOB_VERSION, 0, keyAlg};
    blob.bitLength = bitLength;
    blob.publicExponent = numbers.exponent;
    blob.modulus = numbers.modulus;
    blob.prime1 = p;
    blob.prime2 = q;
    blob.exponent1 = dp;
    blob.exponent2 = dq;
    blob.coefficient = qinv;
    blob.privateExponent = d;
    auto bytes = writeRsaBlob(blob);
    // The private numbers are wiped only after writeRsaBlob has used them; the returned blob still
    // carries them. For a public blob these vectors are empty and nothing happens.
    for (auto* secret : {&p, &q, &dp, &dq, &qinv, &d})
        std::fill(secret->begin(), secret->end(), 0);
    return bytes;
}

HRESULT RsaKey::sign(const EVP_MD* md, std::span<const BYTE> digest, std::vector<BYTE>& signature) const {
    if (!hasPrivate_)
        return NTE_NO_KEY;
    PkeyCtx ctx = contextFor(key_);
    size_t size = 0;
    // Naming the digest algorithm makes OpenSSL wrap `digest` in its DigestInfo, so `digest` must
    // be the finished hash, as long as `md` produces. The last call, without a buffer, only asks
    // for the size.
    if (!ctx || EVP_PKEY_sign_init(ctx.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0 ||
        EVP_PKEY_CTX_set_signature_md(ctx.get(), md) <= 0 ||
        EVP_PKEY_sign(ctx.get(), nullptr, &size, digest.data(), digest.size()) <= 0)
        return NTE_FAIL;
    signature.assign(size, 0);
    if (EVP_PKEY_sign(ctx.get(), signature.data(), &size, digest.data(), digest.size()) <= 0)
        return NTE_FAIL;
    // The signature is as long as the modulus; OpenSSL pads it on the left, CryptoAPI stores it reversed.
    signature.resize(size);
    std::reverse(signature.begin(), signature.end());
    return S_OK;
}

HRESULT RsaKey::verify(const EVP_MD* md, std::span<const BYTE> digest,
                       std::span<const BYTE> signature) const {
    // A signature must be exactly as long as the modulus, 256 bytes for a 2048-bit key; other
    // lengths are answered before OpenSSL is called.
    if (signature.size() != modulusBytes())
        return NTE_BAD_SIGNATURE;
    std::vector<BYTE> bigEndian(signature.rbegin(), signature.rend());
    PkeyCtx ctx = contextFor(key_);
    if (!ctx || EVP_PKEY_verify_init(ctx.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0 ||
        EVP_PKEY_CTX_set_signature_md(ctx.get(), md) <= 0)
        return NTE_FAIL;
    // Zero (no match) and negative results (an error while verifying) both count as a bad
    // signature; NTE_FAIL is kept for a context that could not be set up.
    return EVP_PKEY_verify(ctx.get(), bigEndian.data(), bigEndian.size(), digest.data(), digest.size()) == 1
               ? S_OK
               : NTE_BAD_SIGNATURE;
}

HRESULT RsaKey::encrypt(std::span<const BYTE> plain, std::vector<BYTE>& cipher) const {
    PkeyCtx ctx = contextFor(key_);
    size_t size = 0;
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0 ||
        EVP_PKEY_encrypt(ctx.get(), nullptr, &size, plain.data(), plain.size()) <= 0)
        return NTE_FAIL;
    cipher.assign(size, 0);
    // The padding takes at least 11 bytes, so a 2048-bit key holds at most 256 - 11 = 245 bytes of
    // plain text. Longer text fails here, not in the size query above, hence the length error.
    if (EVP_PKEY_encrypt(ctx.get(), cipher.data(), &size, plain.data(), plain.size()) <= 0)
        return NTE_BAD_LEN;
    cipher.resize(size);
    std::reverse(cipher.begin(), cipher.end());
    return S_OK;
}

HRESULT RsaKey::decrypt(std::span<const BYTE> cipher, std::vector<BYTE>& plain) const {
    if (!hasPrivate_)
        return NTE_NO_KEY;
    if (cipher.size() != modulusBytes())
        return NTE_BAD_DATA;
    std::vector<BYTE> bigEndian(cipher.rbegin(), cipher.rend());
    PkeyCtx ctx = contextFor(key_);
    size_t size = 0;
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0 ||
        EVP_PKEY_decrypt(ctx.get(), nullptr, &size, bigEndian.data(), bigEndian.size()) <= 0)
        return NTE_FAIL;
    // The size query gives an upper bound; the second call sets the true length, and the resize
    // drops the rest. The plain text is not reversed, just as encrypt takes it unreversed.
    plain.assign(size, 0);
    if (EVP_PKEY_decrypt(ctx.get(), plain.data(), &size, bigEndian.data(), bigEndian.size()) <= 0)
        return NTE_BAD_DATA;
    plain.resize(size);
    return S_OK;
}

} // namespace corvane::crypto
