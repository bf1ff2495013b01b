// The byte layouts of CryptoAPI's key blobs. Every blob starts with an 8-byte header (type, version,
// reserved word, key algorithm). An RSA blob follows it with the magic ("RSA1" public, "RSA2" private), the
// modulus length in bits and the public exponent, then the numbers little-endian: the modulus (bitlen/8
// bytes) and, in a private blob, the two primes, the two exponents and the coefficient (bitlen/16 bytes
// each) and the private exponent (bitlen/8). A SIMPLEBLOB follows it with the wrapping key's algorithm and
// the session key encrypted by that RSA key, little-endian.
#pragma once

#include "corvane/crypto/cryptoapi.h"

#include <span>
#include <vector>

namespace corvane::crypto {

inline constexpr DWORD kRsa1Magic = 0x31415352; // "RSA1"
inline constexpr DWORD kRsa2Magic = 0x32415352; // "RSA2"
// Larger moduli than this are refused before anything is allocated for them.
inline constexpr DWORD kMaxRsaBits = 16384;

struct BlobHeader {
    BYTE type = 0;
    BYTE version = CUR_BLOB_VERSION;
    WORD reserved = 0;
    ALG_ID keyAlg = 0;
};

// The numbers of an RSA key, each little-endian and exactly as long as its place in the blob.
struct RsaBlob {
    BlobHeader header;
    DWORD bitLength = 0;
    DWORD publicExponent = 0;
    std::span<const BYTE> modulus;
    std::span<const BYTE> prime1, prime2, exponent1, exponent2, coefficient, privateExponent; // private only
};

struct SimpleBlob {
    BlobHeader header;
    ALG_ID wrapAlg = 0;
    std::span<const BYTE> wrappedKey;
};

inline DWORD rsaModulusBytes(DWORD bitLength) {
    return (bitLength + 7) / 8;
}
inline DWORD rsaHalfBytes(DWORD bitLength) {
    return (bitLength + 15) / 16;
}

// S_OK, or NTE_BAD_DATA for a short or malformed blob, NTE_BAD_VER for another version, NTE_BAD_TYPE for
// another blob type. The spans of the result point into `bytes`.
HRESULT readBlobHeader(std::span<const BYTE> bytes, BlobHeader& header);
HRESULT parseRsaBlob(std::span<const BYTE> bytes, RsaBlob& blob);
HRESULT parseSimpleBlob(std::span<const BYTE> bytes, SimpleBlob& blob);

std::vector<BYTE> writeRsaBlob(const RsaBlob& blob);
std::vector<BYTE> writeSimpleBlob(const SimpleBlob& blob);

} // namespace corvane::crypto
