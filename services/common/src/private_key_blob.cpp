// The private-key record.
#include "corvane/services/common/private_key_blob.h"

#include "corvane/com/memory.h"
#include "corvane/mfc/mem_buffer.h"
#include "corvane/services/common/packed_text.h"
#include "corvane/services/results.h"

#include <cstring>
#include <new>
#include <openssl/crypto.h>

namespace {

// Task memory that held a key: wiped before it is freed.
void FreeTaskSecret(void* bytes, size_t length) {
    if (bytes && length)
        OPENSSL_cleanse(bytes, length);
    CoTaskMemFree(bytes);
}

BYTE* TaskCopy(const void* bytes, DWORD length) {
    auto* copy = static_cast<BYTE*>(CoTaskMemAlloc(length));
    if (copy)
        std::memcpy(copy, bytes, length);
    return copy;
}

// A null text gives an empty copy, so a null result can only mean that memory failed.
char* TextCopy(const char* text) {
    const size_t length = text ? std::strlen(text) : 0;
    char* copy = new (std::nothrow) char[length + 1];
    if (copy) {
        if (length)
            std::memcpy(copy, text, length);
        copy[length] = '\0';
    }
    return copy;
}

} // namespace

// The old key is wiped before the new one is copied, so `key` and `id` must not be pointers that
// GetKey gave out, and a failed allocation leaves the blob empty. A stored key sets both lengths
// to `len`; a plain one leaves the stored length 0, which is how the other methods tell the two
// apart.
HRESULT CPrivateKeyBlob::SetKey(const void* key, DWORD len, const char* id, BOOL storedForm) {
    if (!key || len == 0)
        return AMBR_E_MISSING_ARGUMENT;
    Clear();
    plainLen = len;
    BYTE* copy = TaskCopy(key, len);
    keyId = TextCopy(id);
    if (!copy || !keyId) {
        CoTaskMemFree(copy);
        Clear();
        return E_OUTOFMEMORY;
    }
    if (storedForm) {
        storedData = copy;
        storedLen = len;
    } else {
        plainData = copy;
    }
    return S_OK;
}

// The record is the packed id, the plain length, then for a stored key its own length, then the
// key bytes. With a 16-byte key the part after the id takes 4 + 16 = 20 bytes in the plain form
// and 4 + 4 + 16 = 24 in the stored form.
HRESULT CPrivateKeyBlob::Pack(RAW_SIGNDATA* out) {
    const bool storedForm = storedLen != 0;
    if (!keyId || !(storedForm ? storedData : plainData))
        return E_OUTOFMEMORY;
    if (!out)
        return AMBR_E_MISSING_ARGUMENT;
    // Summed in 64 bits, so that a key length near the DWORD limit is caught below instead of
    // wrapping to a small block.
    const ULONGLONG size = ULONGLONG(PackedStringSize(keyId)) + 4 +
                           (storedForm ? 4 + ULONGLONG(storedLen) : ULONGLONG(plainLen));
    if (size > 0xFFFFFFFF)
        return E_OUTOFMEMORY;
    auto* block = static_cast<BYTE*>(CoTaskMemAlloc(size_t(size)));
    if (!block)
        return E_OUTOFMEMORY;
    CMemBuffer buffer;
    buffer.Attach(block, DWORD(size));
    const bool written = WritePackedString(buffer, keyId) && buffer.WriteDword(plainLen) &&
                         (storedForm ? buffer.WriteDword(storedLen) && buffer.Write(storedData, storedLen)
                                     : buffer.Write(plainData, plainLen));
    // The block may already hold part of the key, hence the wipe.
    if (!written) {
        FreeTaskSecret(block, DWORD(size));
        return E_OUTOFMEMORY;
    }
    // From here the block belongs to the caller, as task memory.
    out->lpData = block;
    out->dwSize = DWORD(size);
    out->dwStorageFlags = 0;
    return S_OK;
}

// Everything is read into locals first and the blob is cleared only once the key is complete, so a
// damaged record leaves the present key as it was.
HRESULT CPrivateKeyBlob::Unpack(const RAW_SIGNDATA* in) {
    if (!in)
        return AMBR_E_MISSING_ARGUMENT;
    CMemBuffer buffer;
    buffer.Attach(in->lpData, in->lpData ? in->dwSize : 0);
    char* id = nullptr;
    if (!ReadPackedString(buffer, &id))
        return E_OUTOFMEMORY;
    DWORD plain = 0;
    DWORD stored = 0;
    bool valid = buffer.ReadDword(&plain) && plain != 0;
    // Four bytes beyond a first-form key mean a stored length comes first. A stored key shorter than the
    // plain one would pack back to bytes that read as the first form, so such a record is refused as damaged;
    // every record this code packs keeps the two lengths equal.
    if (valid && buffer.GetRemaining() >= ULONGLONG(plain) + 4)
        valid = buffer.ReadDword(&stored) && stored >= plain;
    // `stored` is 0 only in the first form, because a stored length must reach the non-zero plain
    // one. For a plain length of 16, 16 bytes left are the key itself; with 20 or more left, the
    // next four are the stored length, and 15 there is refused.
    const DWORD keyLength = stored ? stored : plain;
    BYTE* key = nullptr;
    if (valid && buffer.HasRoom(keyLength)) {
        key = static_cast<BYTE*>(CoTaskMemAlloc(keyLength));
        if (key && !buffer.Read(key, keyLength)) {
            FreeTaskSecret(key, keyLength);
            key = nullptr;
        }
    }
    if (!key) {
        delete[] id;
        return E_OUTOFMEMORY;
    }
    Clear();
    plainLen = plain;
    storedLen = stored;
    keyId = id;
    (stored ? storedData : plainData) = key;
    return S_OK;
}

// The pointers are borrowed: the next SetKey, Clear or successful Unpack frees what they point to.
DWORD CPrivateKeyBlob::GetKey(void** key, const char** id) const {
    if (key)
        *key = storedLen ? storedData : plainData;
    if (id)
        *id = keyId;
    return storedLen ? storedLen : plainLen;
}

// The keys are freed before the lengths are reset, because FreeTaskSecret wipes only as many bytes
// as the length says and a zero length would skip the wipe.
void CPrivateKeyBlob::Clear() {
    FreeTaskSecret(plainData, plainLen);
    FreeTaskSecret(storedData, storedLen);
    delete[] keyId;
    plainData = nullptr;
    plainLen = 0;
    storedData = nullptr;
    storedLen = 0;
    keyId = nullptr;
}
