#include "key_record.h"

#include "corvane/crypto/cryptoapi.h"

#include <string_view>

namespace corvane::services {

namespace {

constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kSchema = 1;
constexpr std::string_view kClassName = "CSign";

void putWord(std::vector<BYTE>& out, WORD value) {
    out.push_back(BYTE(value));
    out.push_back(BYTE(value >> 8));
}

void putBlob(std::vector<BYTE>& out, const std::vector<BYTE>& blob) {
    const DWORD size = DWORD(blob.size());
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(BYTE(size >> shift));
    out.insert(out.end(), blob.begin(), blob.end());
}

// Reads one part; false when its length is 0 or passes the end.
bool takeBlob(std::span<const BYTE>& rest, std::vector<BYTE>& blob) {
    if (rest.size() < 4)
        return false;
    const DWORD size = DWORD(rest[0]) | DWORD(rest[1]) << 8 | DWORD(rest[2]) << 16 | DWORD(rest[3]) << 24;
    rest = rest.subspan(4);
    if (size == 0 || size > rest.size())
        return false;
    blob.assign(rest.begin(), rest.begin() + size);
    rest = rest.subspan(size);
    return true;
}

WORD wordAt(std::span<const BYTE> bytes, size_t at) {
    return WORD(bytes[at] | bytes[at + 1] << 8);
}

} // namespace

std::vector<BYTE> writeKeyRecord(const KeySetBlobs& keys, DWORD flags) {
    std::vector<BYTE> out;
    putWord(out, kNewClassTag);
    putWord(out, kSchema);
    putWord(out, WORD(kClassName.size()));
    out.insert(out.end(), kClassName.begin(), kClassName.end());
    if (flags & KEY_EXCHANGE_DATA) {
        putBlob(out, keys.publicKey);
        putBlob(out, keys.privateKey);
    }
    if (flags & ENCRYPT_KEY_DATA)
        putBlob(out, keys.sessionKey);
    return out;
}

HRESULT readKeyRecord(std::span<const BYTE> record, DWORD flags, KeySetBlobs& keys) {
    if (record.size() < 2)
        return NTE_NO_MEMORY;
    std::span<const BYTE> rest = record.subspan(2);
    // Another first word refers to a class read before; it is taken as it stands.
    if (wordAt(record, 0) == kNewClassTag) {
        if (rest.size() < 4)
            return NTE_BAD_DATA;
        const WORD nameLength = wordAt(rest, 2);
        rest = rest.subspan(4);
        if (nameLength != kClassName.size() || rest.size() < nameLength ||
            std::string_view(reinterpret_cast<const char*>(rest.data()), nameLength) != kClassName)
            return NTE_BAD_DATA;
        rest = rest.subspan(nameLength);
    }
    KeySetBlobs read;
    if (flags & KEY_EXCHANGE_DATA) {
        if (!takeBlob(rest, read.publicKey) || !takeBlob(rest, read.privateKey))
            return NTE_NO_MEMORY;
    }
    if ((flags & ENCRYPT_KEY_DATA) && !takeBlob(rest, read.sessionKey))
        return NTE_NO_MEMORY;
    if (flags & KEY_EXCHANGE_DATA) {
        keys.publicKey = std::move(read.publicKey);
        keys.privateKey = std::move(read.privateKey);
    }
    if (flags & ENCRYPT_KEY_DATA)
        keys.sessionKey = std::move(read.sessionKey);
    return S_OK;
}

} // namespace corvane::services
