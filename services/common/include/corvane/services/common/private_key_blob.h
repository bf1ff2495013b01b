// The private-key record: one packed record holding the id of the certificate the key belongs to and the
// key's bytes. Layout: the id as a packed text, the DWORD plainLen (never 0), then either plainLen key
// bytes (the first form, the one the engine writes) or, when at least four more bytes follow, a DWORD
// storedLen (never 0) and storedLen key bytes (the second form, an enciphered key that the signature data
// object writes). Bytes after the key are ignored. The engine's private-key file and an inkmark file's
// first record hold it; the engine and the signature data object read and write it alike.
#pragma once

#include "corvane/services/records.h"

class CPrivateKeyBlob {
public:
    CPrivateKeyBlob() = default;
    ~CPrivateKeyBlob() { Clear(); }
    CPrivateKeyBlob(const CPrivateKeyBlob&) = delete;
    CPrivateKeyBlob& operator=(const CPrivateKeyBlob&) = delete;

    // 0x80400209 for no key; E_OUTOFMEMORY when a copy cannot be had. A null id is an empty one.
    HRESULT SetKey(const void* key, DWORD len, const char* keyId, BOOL storedForm);
    // The record in new task memory; E_OUTOFMEMORY for an empty record, 0x80400209 for no `out`.
    HRESULT Pack(RAW_SIGNDATA* out);
    // Reads a record; a damaged one gives E_OUTOFMEMORY and leaves this record as it was.
    HRESULT Unpack(const RAW_SIGNDATA* in);
    // The key's length, the stored form's when there is one; the pointers stay the record's.
    DWORD GetKey(void** key, const char** keyId) const;
    // Wipes and frees both key copies and frees the id.
    void Clear();

private:
    BYTE* plainData = nullptr;
    DWORD plainLen = 0;
    BYTE* storedData = nullptr;
    DWORD storedLen = 0;
    char* keyId = nullptr;
};
