/*
 * Keeps a private copy of key bytes, overwrites it before replacing or clearing it, and hands out
 * separate task-memory copies.
 */
#include "corvane/engine/kept_key.h"

#include "corvane/com/memory.h"

#include <cstring>
#include <openssl/crypto.h>

void CKeptKey::Keep(const BYTE* key, size_t length) {
    Wipe();
    if (key && length)
        bytes_.assign(key, key + length);
}

void CKeptKey::Wipe() {
    // Clearing alone would leave the bytes in the vector's storage.
    if (!bytes_.empty())
        OPENSSL_cleanse(bytes_.data(), bytes_.size());
    bytes_.clear();
}

BOOL CKeptKey::CopyOut(BYTE** out, int* length) const {
    if (!out || !length)
        return FALSE;
    // Whatever *out holds is freed first, so on entry it must be null or task memory.
    CoTaskMemFree(*out);
    *out = nullptr;
    *length = 0;
    if (bytes_.empty())
        return FALSE;
    *out = static_cast<BYTE*>(CoTaskMemAlloc(bytes_.size()));
    if (!*out)
        return FALSE;
    std::memcpy(*out, bytes_.data(), bytes_.size());
    *length = int(bytes_.size());
    return TRUE;
}
