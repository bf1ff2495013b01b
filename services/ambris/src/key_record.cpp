/*
 * Turns a key set into one byte record and back. Both directions follow the same order of class
 * header, exchange pair and session key, and the flags alone decide which parts are expected,
 * since the record does not name them. The reader gathers the parts in a local set and moves them
 * to the caller's only once all have been read, so a failure leaves the caller's set as it was.
 */
#include "key_record.h"

#include "corvane/base/little_endian.h"
#include "corvane/crypto/cryptoapi.h"

#include <string_view>

namespace corvane::services {

namespace {

constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kSchema = 1;
constexpr std::string_view kClassName = "CSign";

void putBlob(std::vector<BYTE>& out, const std::vector<BYTE>& blob) {
    // An empty blob is written as a bare zero length, which takeBlob refuses to read back.
    putDword(out, DWORD(blob.size()));
    putBytes(out, blob);
}

// Reads one part; false when its length is 0 or passes the end.
bool takeBlob(ByteReader& in, std::vector<BYTE>& blob) {
    const auto size = in.dword();
    const auto bytes = size && *size != 0 ? in.bytes(*size) : std::nullopt;
    if (!bytes)
        return false;
    blob.assign(bytes->begin(), bytes->end());
    return true;
}

} // namespace

std::vector<BYTE> writeKeyRecord(const KeySetBlobs& keys, DWORD flags) {
    std::vector<BYTE> out;
    putWord(out, kNewClassTag);
    putWord(out, kSchema);
    // With the five-letter name the header takes 2 + 2 + 2 + 5 = 11 bytes; a 20-byte session blob
    // alone then makes a record of 11 + 4 + 20 = 35.
    putWord(out, WORD(kClassName.size()));
    putBytes(out, {reinterpret_cast<const BYTE*>(kClassName.data()), kClassName.size()});
    if (flags & KEY_EXCHANGE_DATA) {
        putBlob(out, keys.publicKey);
        putBlob(out, keys.privateKey);
    }
    if (flags & ENCRYPT_KEY_DATA)
        putBlob(out, keys.sessionKey);
    return out;
}

HRESULT readKeyRecord(std::span<const BYTE> record, DWORD flags, KeySetBlobs& keys) {
    ByteReader in(record);
    const auto tag = in.word();
    // A record too short for its first word counts as unreadable; one cut later in the header
    // counts as bad data.
    if (!tag)
        return NTE_NO_MEMORY;
    // Another first word refers to a class read before; it is taken as it stands.
    if (*tag == kNewClassTag) {
        if (!in.skip(sizeof(WORD))) // the schema
            return NTE_BAD_DATA;
        const auto nameLength = in.word();
        if (!nameLength || *nameLength != kClassName.size() || !in.skipIfNext(kClassName))
            return NTE_BAD_DATA;
    }
    KeySetBlobs read;
    if (flags & KEY_EXCHANGE_DATA) {
        if (!takeBlob(in, read.publicKey) || !takeBlob(in, read.privateKey))
            return NTE_NO_MEMORY;
    }
    if ((flags & ENCRYPT_KEY_DATA) && !takeBlob(in, read.sessionKey))
        return NTE_NO_MEMORY;
    // Parts whose flag is not set keep what the caller had.
    if (flags & KEY_EXCHANGE_DATA) {
        keys.publicKey = std::move(read.publicKey);
        keys.privateKey = std::move(read.privateKey);
    }
    if (flags & ENCRYPT_KEY_DATA)
        keys.sessionKey = std::move(read.sessionKey);
    return S_OK;
}

} // namespace corvane::services
