// The private-key file.
#include "corvane/engine/private_key_file.h"

#include "context/task_secret.h"
#include "corvane/engine/service_objects.h"
#include "corvane/services/common/task_bytes.h"
#include "corvane/services/results.h"

using corvane::engine::FreeTaskSecret;

namespace {

// A loaded or packed record whose bytes hold a key: wiped before they are freed.
void FreeRecordSecret(RAW_SIGNDATA* record) {
    // Null is accepted, so a caller can pass a record that was never made.
    if (!record)
        return;
    // The key bytes go first, because their address and size are read from the record that the
    // next call frees.
    FreeTaskSecret(record->lpData, record->dwSize);
    CoTaskMemFree(record);
}

} // namespace

BOOL SavePrivateKeyFile(CString path, CString keyId, const void* key, DWORD keyLen) {
    if (path.IsEmpty())
        return FALSE;
    CPrivateKeyBlob blob;
    RAW_SIGNDATA record{};
    if (FAILED(blob.SetKey(key, keyLen, keyId, FALSE)) || FAILED(blob.Pack(&record)))
        return FALSE;
    // The result is kept rather than returned at once, so that the packed key is wiped and freed
    // whether or not the file was written. The record itself is on the stack, so only its bytes
    // need freeing.
    const BOOL saved = SaveOneRecordFile(path, &record);
    FreeTaskSecret(record.lpData, record.dwSize);
    return saved;
}

BOOL LoadPrivateKeyFile(CString path, CString* keyId, void** key, DWORD* keyLen) {
    if (path.IsEmpty() || !keyId || !key || !keyLen)
        return FALSE;
    RAW_SIGNDATA* record = nullptr;
    if (!LoadOneRecordFile(path, &record))
        return FALSE;
    CPrivateKeyBlob blob;
    const HRESULT unpacked = blob.Unpack(record);
    // Freed before the result is tested, so a record that fails to unpack is wiped too.
    FreeRecordSecret(record);
    if (FAILED(unpacked))
        return FALSE;
    void* stored = nullptr;
    const char* id = nullptr;
    const DWORD length = blob.GetKey(&stored, &id);
    if (length == 0)
        return FALSE;
    // The caller gets a task-memory copy, to be freed by it, since the blob ends with this call.
    // The three outputs are set only after the copy succeeded.
    BYTE* copy = nullptr;
    ULONG copied = 0;
    if (FAILED(
            corvane::services::copyToTaskMemory({static_cast<const BYTE*>(stored), length}, &copy, &copied)))
        return FALSE;
    *keyId = CString(id);
    *key = copy;
    *keyLen = length;
    return TRUE;
}
