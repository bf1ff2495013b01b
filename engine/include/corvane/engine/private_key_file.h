// The issuer's private-key file (.prk): one private-key record (corvane/services/common/private_key_blob.h)
// moved whole through the storage object as a one-record file, which is its owner's alone (0600).
#pragma once

#include "corvane/mfc/cstring.h"
#include "corvane/services/common/private_key_blob.h"

// 0 for an empty path or when the key cannot be packed or saved.
BOOL SavePrivateKeyFile(CString path, CString keyId, const void* key, DWORD keyLen);
// On success the id, the key's length and a new task-memory copy of the key (the caller wipes and frees
// it); 0 for an empty path, a file that cannot be read or a key of length 0.
BOOL LoadPrivateKeyFile(CString path, CString* keyId, void** key, DWORD* keyLen);
