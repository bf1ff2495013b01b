/*
 * Turns key blobs into structs and structs back into blobs. A parser walks the bytes once from the
 * front, starting with the shared header, and stops at the first field that is missing or wrong,
 * so a failed parse can leave the struct partly filled. The writers put the fields out in the
 * order the parsers read them and check nothing: each number must already have the length its
 * place asks for.
 */
#include "key_blobs.h"

#include "corvane/base/little_endian.h"

namespace corvane::crypto {

namespace {

void putHeader(std::vector<BYTE>& out, const BlobHeader& header) {
    out.push_back(header.type);
    out.push_back(header.version);
    putWord(out, header.reserved);
    putDword(out, header.keyAlg);
}

HRESULT readHeader(ByteReader& in, BlobHeader& header) {
    const auto type = in.byte();
    const auto version = in.byte();
    const auto reserved = in.word();
    const auto alg = in.dword();
    // One test covers all four reads. They take 1, 1, 2 and 4 bytes, so when an earlier one runs
    // out of bytes this one does too, and past this point the other values are there.
    if (!alg)
        return NTE_BAD_DATA;
    if (*version != CUR_BLOB_VERSION)
        return NTE_BAD_VER;
    header = {*type, *version, *reserved, *alg};
    return S_OK;
}

} // namespace

HRESULT readBlobHeader(std::span<const BYTE> bytes, BlobHeader& header) {
    ByteReader in(bytes);
    return readHeader(in, header);
}

HRESULT parseRsaBlob(std::span<const BYTE> bytes, RsaBlob& blob) {
    ByteReader in(bytes);
    if (const HRESULT hr = readHeader(in, blob.header); FAILED(hr))
        return hr;
    const bool isPrivate = blob.header.type == PRIVATEKEYBLOB;
    if (!isPrivate && blob.header.type != PUBLICKEYBLOB)
        return NTE_BAD_TYPE;
    const auto magic = in.dword();
    const auto bits = in.dword();
    const auto exponent = in.dword();
    // The exponent is the last of three equal reads, so its presence proves the other two. The bit
    // length is bounded here, before sizes are worked out from it.
    if (!exponent || *magic != (isPrivate ? kRsa2Magic : kRsa1Magic) || *bits == 0 || *bits > kMaxRsaBits)
        return NTE_BAD_DATA;
    blob.bitLength = *bits;
    blob.publicExponent = *exponent;
    const size_t full = rsaModulusBytes(*bits);
    // Both round up: 1000 bits give a modulus of 125 bytes and halves of 63. A private blob of
    // 2048 bits takes 8 + 12 + 256 + 5 * 128 + 256 = 1172 bytes.
    const size_t half = rsaHalfBytes(*bits);
    const auto modulus = in.bytes(full);
    if (!modulus)
        return NTE_BAD_DATA;
    blob.modulus = *modulus;
    if (!isPrivate)
        return S_OK;
    // The list follows the order of the bytes in the blob; writeRsaBlob has to keep the same one.
    std::span<const BYTE>* halves[] = {&blob.prime1, &blob.prime2, &blob.exponent1, &blob.exponent2,
                                       &blob.coefficient};
    for (auto* part : halves) {
        const auto bytesOfPart = in.bytes(half);
        if (!bytesOfPart)
            return NTE_BAD_DATA;
        *part = *bytesOfPart;
    }
    const auto privateExponent = in.bytes(full);
    if (!privateExponent)
        return NTE_BAD_DATA;
    blob.privateExponent = *privateExponent;
    return S_OK;
}

HRESULT parseSimpleBlob(std::span<const BYTE> bytes, SimpleBlob& blob) {
    ByteReader in(bytes);
    if (const HRESULT hr = readHeader(in, blob.header); FAILED(hr))
        return hr;
    if (blob.header.type != SIMPLEBLOB)
        return NTE_BAD_TYPE;
    const auto wrapAlg = in.dword();
    // All that follows the algorithm is the wrapped key, so its length needs no field, but it may
    // not be empty.
    if (!wrapAlg || in.left() == 0)
        return NTE_BAD_DATA;
    blob.wrapAlg = *wrapAlg;
    blob.wrappedKey = in.rest();
    return S_OK;
}

std::vector<BYTE> writeRsaBlob(const RsaBlob& blob) {
    std::vector<BYTE> out;
    putHeader(out, blob.header);
    putDword(out, blob.header.type == PRIVATEKEYBLOB ? kRsa2Magic : kRsa1Magic);
    putDword(out, blob.bitLength);
    putDword(out, blob.publicExponent);
    putBytes(out, blob.modulus);
    if (blob.header.type == PRIVATEKEYBLOB) {
        for (auto part : {blob.prime1, blob.prime2, blob.exponent1, blob.exponent2, blob.coefficient,
                          blob.privateExponent})
            putBytes(out, part);
    }
    return out;
}

std::vector<BYTE> writeSimpleBlob(const SimpleBlob& blob) {
    std::vector<BYTE> out;
    putHeader(out, blob.header);
    putDword(out, blob.wrapAlg);
    putBytes(out, blob.wrappedKey);
    return out;
}

} // namespace corvane::crypto
