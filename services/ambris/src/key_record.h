// The key record "CSign": the Security object's key set as bytes. Little-endian, no gaps: the new-class
// tag 0xFFFF, the schema (1), the class name's length and "CSign"; then, for KEY_EXCHANGE_DATA, the public
// and the private blob of the exchange pair, and for ENCRYPT_KEY_DATA the session key's blob, each after
// its 32-bit length. A reader must be given the writer's flags.
#pragma once

#include "corvane/services/records.h"

#include <span>
#include <vector>

namespace corvane::services {

struct KeySetBlobs {
    std::vector<BYTE> publicKey;
    std::vector<BYTE> privateKey;
    std::vector<BYTE> sessionKey;
};

std::vector<BYTE> writeKeyRecord(const KeySetBlobs& keys, DWORD flags);

// Fills the parts named by `flags`. NTE_BAD_DATA when the class header names another class; NTE_NO_MEMORY
// (the record's "cannot be read" result) when a length is 0 or passes the end.
HRESULT readKeyRecord(std::span<const BYTE> record, DWORD flags, KeySetBlobs& keys);

} // namespace corvane::services
