// Test support: piece signatures made from bytes and read back as bytes.
#pragma once

#include "corvane/engine/piece_signatures.h"
#include "record_bytes.h"

namespace corvane::engine::testing {

inline CHash* NewHash(const Bytes& bytes) {
    auto* hash = new CHash;
    auto* data = static_cast<BYTE*>(CoTaskMemAlloc(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), data);
    hash->SetData(data, DWORD(bytes.size()));
    return hash;
}

inline Bytes HashBytes(const CHash* hash) {
    BYTE* data = nullptr;
    const DWORD length = hash->GetData(&data);
    return Bytes(data, data + length);
}

} // namespace corvane::engine::testing
