// The signer's private-key record: read from a medium, and written to one. On an inkmark file, writing
// replaces only the file's private-key record; every other record stays as it was.
#include "corvane/base/text.h"
#include "corvane/com/hresults.h"
#include "corvane/services/results.h"
#include "signature_data_object.h"
#include "signature_storage_records.h"

#include <cstring>
#include <openssl/crypto.h>

namespace corvane::services {

namespace {

// Overwrites the bytes but frees nothing and leaves pointer and size as they are, so the owner can
// still free the record.
void WipeRecord(RAW_SIGNDATA& record) {
    if (record.lpData)
        OPENSSL_cleanse(record.lpData, record.dwSize);
}

// A key record that holds its key, wiped and freed when done.
struct PackedKey {
    RAW_SIGNDATA record{0, nullptr, 0};
    // Once ReplaceKeyRecord has taken the bytes the record is null, and both steps do nothing.
    ~PackedKey() {
        WipeRecord(record);
        CoTaskMemFree(record.lpData);
    }
};

// `key` in place of the private-key record of the inkmark file that `records` were loaded from; E_FAIL
// when the file's first record is not one.
HRESULT ReplaceKeyRecord(LoadedRecords& loaded, RAW_SIGNDATA& key) {
    CPrivateKeyBlob first;
    if (loaded.count == 0 || FAILED(first.Unpack(&loaded.records[0])))
        return E_FAIL;
    // The old key is wiped while its memory is still owned, then freed, and only then is the slot
    // overwritten.
    WipeRecord(loaded.records[0]);
    CoTaskMemFree(loaded.records[0].lpData);
    loaded.records[0] = key;
    // Ownership has moved to `loaded`; emptying `key` keeps PackedKey from freeing the same bytes
    // a second time.
    key = {0, nullptr, 0};
    return S_OK;
}

} // namespace

HRESULT CSignatureData::LoadKey(AMBRSTGMEDIUM* pMedium, BYTE** ppKeyData, ULONG* lpdwDataLen,
                                LPWSTR* lpszKeyID) {
    if (!pMedium || !ppKeyData || !lpdwDataLen || !lpszKeyID)
        return AMBR_E_MISSING_ARGUMENT;
    ComPtr<ISignatureStorage> storage;
    if (const HRESULT hr = takeStorage(storage); FAILED(hr))
        return hr;
    LoadedRecords loaded;
    HRESULT hr = S_OK;
    if (pMedium->ambr_tymed == AMBR_TYMED_RAWFILE) {
        hr = storage->LoadData(pMedium, &loaded.records, &loaded.count);
    } else {
        hr = storage->LoadDataSingle(pMedium, &loaded.records, 0);
        // The single load reports no count, so it follows from whether a record came back.
        loaded.count = loaded.records ? 1 : 0;
    }
    if (SUCCEEDED(hr))
        hr = loaded.count > 0 ? keyRecord_.Unpack(&loaded.records[0]) : E_FAIL;
    void* key = nullptr;
    const char* id = nullptr;
    const DWORD length = SUCCEEDED(hr) ? keyRecord_.GetKey(&key, &id) : 0;
    // A record that unpacks but holds no key bytes counts as a failure, so a zero length is never
    // allocated or returned.
    if (SUCCEEDED(hr) && length == 0)
        hr = E_FAIL;
    BYTE* keyCopy = nullptr;
    LPWSTR idCopy = nullptr;
    if (SUCCEEDED(hr)) {
        const std::u16string wideId = ansiToWide(id ? id : "");
        keyCopy = static_cast<BYTE*>(CoTaskMemAlloc(length));
        // The terminator is counted in: an id of 3 characters takes 4 * 2 = 8 bytes. The caller's
        // three outputs are set only when both allocations succeeded, so it never gets a key
        // without its id.
        idCopy = static_cast<LPWSTR>(CoTaskMemAlloc((wideId.size() + 1) * sizeof(WCHAR)));
        if (keyCopy && idCopy) {
            std::memcpy(keyCopy, key, length);
            std::memcpy(idCopy, wideId.c_str(), (wideId.size() + 1) * sizeof(WCHAR));
            *ppKeyData = keyCopy;
            *lpdwDataLen = length;
            *lpszKeyID = idCopy;
        } else {
            CoTaskMemFree(keyCopy);
            CoTaskMemFree(idCopy);
            hr = E_OUTOFMEMORY;
        }
    }
    // Runs on success and failure alike, and only after the copies are made from what GetKey
    // pointed to.
    keyRecord_.Clear();
    return hr;
}

HRESULT CSignatureData::SaveKey(AMBRSTGMEDIUM* pMedium, BYTE* pKeyData, ULONG dwDataLen, LPWSTR lpszKeyID,
                                LONG bEncrypted) {
    if (!pMedium || !pKeyData || dwDataLen == 0)
        return AMBR_E_MISSING_ARGUMENT;
    ComPtr<ISignatureStorage> storage;
    if (const HRESULT hr = takeStorage(storage); FAILED(hr))
        return hr;
    const std::string id = lpszKeyID ? wideToAnsi(lpszKeyID) : std::string();
    if (const HRESULT hr = keyRecord_.SetKey(pKeyData, dwDataLen, id.c_str(), bEncrypted); FAILED(hr))
        return hr;
    PackedKey packed;
    if (const HRESULT hr = keyRecord_.Pack(&packed.record); FAILED(hr))
        return hr;
    if (pMedium->ambr_tymed != AMBR_TYMED_DMKFILE)
        return storage->SaveData(pMedium, &packed.record, 1);

    LoadedRecords file;
    const HRESULT loaded = storage->LoadData(pMedium, &file.records, &file.count);
    // With no file there are no other records to preserve, so the key record is saved alone. Other
    // load errors are returned before anything is written, which keeps a file that could not be
    // read from being replaced.
    if (loaded == STG_E_FILENOTFOUND)
        return storage->SaveData(pMedium, &packed.record, 1);
    if (FAILED(loaded))
        return loaded;
    if (const HRESULT hr = ReplaceKeyRecord(file, packed.record); FAILED(hr))
        return hr;
    const HRESULT saved = storage->SaveData(pMedium, file.records, file.count);
    // The new key now sits in the file's array and `packed` is empty, so it is wiped here, after
    // the save has used it and whether or not the save succeeded.
    WipeRecord(file.records[0]);
    return saved;
}

} // namespace corvane::services
