// An RSA key pair (or its public half) held by OpenSSL, and the operations the providers run with it.
// Numbers and signatures cross this class little-endian, as in CryptoAPI's blobs.
#pragma once

#include "key_blobs.h"

#include <memory>
#include <mutex>
#include <span>
#include <vector>

struct evp_pkey_st;
struct evp_md_st;

namespace corvane::crypto {

class RsaKey {
public:
    // A new pair of kGeneratedRsaBits, or null when OpenSSL fails.
    static std::shared_ptr<const RsaKey> generate();
    // The key of a parsed blob: the one the process holds already for the same numbers, if any; null when
    // the numbers do not make a key.
    static std::shared_ptr<const RsaKey> fromBlob(const RsaBlob& blob);
    // The RSA key `key` holds (with a reference of its own), private when it has the private exponent;
    // null for a key of another kind.
    static std::shared_ptr<const RsaKey> fromPkey(evp_pkey_st* key);

    ~RsaKey();
    RsaKey(const RsaKey&) = delete;
    RsaKey& operator=(const RsaKey&) = delete;

    bool hasPrivate() const { return hasPrivate_; }
    DWORD bits() const;
    DWORD modulusBytes() const { return rsaModulusBytes(bits()); }

    // The PUBLICKEYBLOB or PRIVATEKEYBLOB of the key under `keyAlg`; empty when a number does not fit its
    // place or the private half is asked of a public key.
    std::vector<BYTE> toBlob(BYTE blobType, ALG_ID keyAlg) const;

    // PKCS#1 v1.5 with the DigestInfo of `md`; the signature little-endian.
    HRESULT sign(const evp_md_st* md, std::span<const BYTE> digest, std::vector<BYTE>& signature) const;
    HRESULT verify(const evp_md_st* md, std::span<const BYTE> digest, std::span<const BYTE> signature) const;
    // PKCS#1 v1.5 block type 2; the cipher text little-endian.
    HRESULT encrypt(std::span<const BYTE> plain, std::vector<BYTE>& cipher) const;
    HRESULT decrypt(std::span<const BYTE> cipher, std::vector<BYTE>& plain) const;

private:
    // The public exponent, and the modulus as a blob's little-endian bytes; `ok` false when the exponent
    // does not fit a DWORD or a number cannot be read.
    struct PublicNumbers {
        bool ok = false;
        DWORD exponent = 0;
        std::vector<BYTE> modulus;
    };

    RsaKey(evp_pkey_st* key, bool hasPrivate) : key_(key), hasPrivate_(hasPrivate) {}
    // Read from OpenSSL on first use only: a key never changes, and every check of a container's key
    // against a key set exports its public blob.
    const PublicNumbers& publicNumbers() const;

    evp_pkey_st* key_;
    bool hasPrivate_;
    mutable std::once_flag publicRead_;
    mutable PublicNumbers public_;
};

inline constexpr int kGeneratedRsaBits = 2048;

} // namespace corvane::crypto
