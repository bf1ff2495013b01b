// Service objects of the engine and the storage utilities on them.
#include "corvane/engine/service_objects.h"

#include "corvane/base/text.h"
#include "corvane/com/hresults.h"
#include "corvane/com/runtime.h"
#include "corvane/engine/cert_fields.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The process's storage object and the reference count it last reported. The engine runs on one thread
// per process, so the pair is not locked.
ISignatureStorage* cachedStorage = nullptr;
// Zero means that the last reference is gone, and the cached pointer is dropped with it.
LONG storageUseCount = 0;

// Runs `call` with a one-record-file medium on the shared storage object.
template <class Call> BOOL WithOneRecordFile(const CString& path, Call call) {
    // With no other holder, the storage object lives only for this one call. A failed Get takes no
    // reference, so it needs no release.
    ISignatureStorage* storage = nullptr;
    if (FAILED(GetSignatureStorage(&storage)))
        return FALSE;
    // Must outlive the call, as the medium points into its buffer.
    std::u16string wide = corvane::ansiToWide(path.str());
    AMBRSTGMEDIUM medium{};
    medium.ambr_tymed = AMBR_TYMED_RAWFILE;
    medium.lpszFileName = wide.data();
    const BOOL ok = call(storage, medium);
    ReleaseSignatureStorage();
    return ok;
}

} // namespace

// Each success gives the caller one reference, to be returned through ReleaseSignatureStorage.
// Calling Release on the pointer directly could destroy the object while the cache still points to
// it.
HRESULT GetSignatureStorage(ISignatureStorage** out) {
    if (!out)
        return E_INVALIDARG;
    if (cachedStorage) {
        storageUseCount = LONG(cachedStorage->AddRef());
    } else {
        ISignatureStorage* created = nullptr;
        const HRESULT hr = CoCreateInstance(CLSID_SignatureStorage, nullptr, CLSCTX_INPROC_SERVER,
                                            IID_ISignatureStorage, reinterpret_cast<void**>(&created));
        if (FAILED(hr) || !created)
            return FAILED(hr) ? hr : E_UNEXPECTED;
        cachedStorage = created;
        // The first caller owns the reference that creation made, so there is no extra AddRef and
        // the cache itself holds none.
        storageUseCount = 1;
    }
    *out = cachedStorage;
    return S_OK;
}

void ReleaseSignatureStorage() {
    if (!cachedStorage)
        return;
    storageUseCount = LONG(cachedStorage->Release());
    if (storageUseCount == 0)
        cachedStorage = nullptr;
}

HRESULT CreateCertificateList(IEnumCertificate** out) {
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    IEnumCertificate* list = nullptr;
    if (const HRESULT hr = CoCreateInstance(CLSID_EnumCertificate, nullptr, CLSCTX_INPROC_SERVER,
                                            IID_IEnumCertificate, reinterpret_cast<void**>(&list));
        FAILED(hr))
        return hr;
    // A list without its master is not handed out: it is released here, and *out stays null.
    if (const HRESULT hr = list->LoadMemMaster(CORVANE_MASTER); FAILED(hr)) {
        list->Release();
        return hr;
    }
    *out = list;
    return S_OK;
}

HRESULT CreateSecurityObject(ISecurity** out) {
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    return CoCreateInstance(CLSID_Security, nullptr, CLSCTX_INPROC_SERVER, IID_ISecurity,
                            reinterpret_cast<void**>(out));
}

void ReleaseAndClear(IUnknown** p) {
    ReleaseAndClear<IUnknown>(p);
}

// A null list or a failed query counts as 0, which lets LastCertificate skip the lookup instead of
// computing index 0 - 1.
ULONG CertificateCount(IEnumCertificate* list) {
    ULONG count = 0;
    return list && SUCCEEDED(list->GetCertificatesCount(&count)) ? count : 0;
}

ICertificate* CertificateAt(IEnumCertificate* list, ULONG index) {
    ICertificate* certificate = nullptr;
    return list && SUCCEEDED(list->GetCertificateByIndex(index, &certificate)) ? certificate : nullptr;
}

ICertificate* LastCertificate(IEnumCertificate* list) {
    const ULONG count = CertificateCount(list);
    return count ? CertificateAt(list, count - 1) : nullptr;
}

void ClearCertificateList(IEnumCertificate* list) {
    if (!list)
        return;
    ULONG count = 0;
    // Removes from the end and asks for the count again each round; a failed removal ends the
    // loop, which could otherwise repeat without end.
    while (SUCCEEDED(list->GetCertificatesCount(&count)) && count > 0) {
        if (FAILED(list->RemoveCertByIndex(count - 1)))
            return;
    }
}

BOOL SwitchBuiltInMaster(IEnumCertificate* list) {
    if (!list)
        return FALSE;
    // The list keeps the master: the pointer is borrowed, not released here.
    ICertificate* master = nullptr;
    if (FAILED(list->GetMemMaster(&master)) || !master)
        return FALSE;
    CString id;
    if (!GetCertFieldString(master, "Certificate ID", &id))
        return FALSE;
    // Toggles: the id "Ambrel" loads CORVANE_MASTER, and any other id loads AMBREL_MASTER.
    return SUCCEEDED(list->LoadMemMaster(id.str() == "Ambrel" ? CORVANE_MASTER : AMBREL_MASTER));
}

BOOL LoadOneRecordFile(CString path, RAW_SIGNDATA** out) {
    if (!out)
        return FALSE;
    return WithOneRecordFile(path, [out](ISignatureStorage* storage, AMBRSTGMEDIUM& medium) {
        // Passed in as 1 and checked afterwards, since LoadData can change it.
        ULONG count = 1;
        RAW_SIGNDATA* records = nullptr;
        if (FAILED(storage->LoadData(&medium, &records, &count)))
            return FALSE;
        if (count != 1) {
            // Any other count is a failure; what came back is freed, data first.
            FreeSignDataRecords(records, count);
            return FALSE;
        }
        *out = records;
        return TRUE;
    });
}

BOOL SaveOneRecordFile(CString path, RAW_SIGNDATA* record) {
    return WithOneRecordFile(path, [record](ISignatureStorage* storage, AMBRSTGMEDIUM& medium) {
        return BOOL(SUCCEEDED(storage->SaveData(&medium, record, 1)));
    });
}

// With load set, a new block gets a copy of data and is stored in *mem; otherwise the stream is
// built on what *mem already holds.
HRESULT BlobToStream(BOOL load, const void* data, DWORD len, HGLOBAL* mem, IStream** out) {
    if (!mem || !out)
        return E_INVALIDARG;
    if (load) {
        if (!data || len == 0)
            return E_INVALIDARG;
        // CreateStreamOnHGlobal needs a movable block, hence the lock around the copy.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, len);
        if (!block)
            return E_OUTOFMEMORY;
        std::memcpy(GlobalLock(block), data, len);
        GlobalUnlock(block);
        *mem = block;
    }
    // FALSE keeps the block alive when the stream is released, so whoever holds *mem frees it,
    // also when this call fails.
    return CreateStreamOnHGlobal(*mem, FALSE, out);
}

// *data becomes a separate task-memory copy that the caller frees, while *mem receives the
// stream's own block. The stream's position is read but not moved.
HRESULT StreamToBlob(IStream* stream, void** data, RAW_SIGNDATA* record, HGLOBAL* mem) {
    if (!stream || !data || !record || !mem)
        return E_INVALIDARG;
    if (const HRESULT hr = GetHGlobalFromStream(stream, mem); FAILED(hr))
        return hr;
    // The record is what was written, which ends at the stream's position: a block may hold more than that.
    ULARGE_INTEGER end{};
    if (const HRESULT hr = stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &end); FAILED(hr))
        return hr;
    // A block of 4096 bytes with the position at 300 gives 300; a position past the block's end is
    // cut to the block's size.
    const SIZE_T size = SIZE_T(std::min<ULONGLONG>(end.QuadPart, GlobalSize(*mem)));
    record->dwSize = ULONG(size);
    // An empty stream fails, with dwSize already set to 0 and *data untouched.
    if (size == 0)
        return E_OUTOFMEMORY;
    void* copy = CoTaskMemAlloc(size);
    if (!copy)
        return E_OUTOFMEMORY;
    std::memcpy(copy, GlobalLock(*mem), size);
    GlobalUnlock(*mem);
    *data = copy;
    return S_OK;
}

// Reading needs an existing stream, while writing creates one, with STGM_CREATE replacing a stream
// of the same name. Streams within a storage must be opened with exclusive sharing.
BOOL OpenPartStream(IStorage* storage, CString name, BOOL forReading, IStream** out) {
    if (!storage || !out)
        return FALSE;
    const std::u16string wide = corvane::ansiToWide(name.str());
    constexpr DWORD kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;
    constexpr DWORD kWrite = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    if (forReading)
        return SUCCEEDED(storage->OpenStream(wide.c_str(), nullptr, kRead, 0, out));
    HRESULT hr = storage->CreateStream(wide.c_str(), kWrite, 0, 0, out);
    if (hr == STG_E_FILEALREADYEXISTS)
        hr = storage->OpenStream(wide.c_str(), nullptr, kWrite, 0, out);
    return SUCCEEDED(hr);
}

HRESULT AllocTaskMemory(void** out, DWORD len) {
    // A zero length is refused before *out is touched; after a failed allocation *out is null.
    if (!out || len == 0)
        return E_INVALIDARG;
    *out = CoTaskMemAlloc(len);
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Clearing the caller's pointer makes a second call harmless, since CoTaskMemFree ignores null.
void FreeTaskMemory(void** p) {
    if (!p)
        return;
    CoTaskMemFree(*p);
    *p = nullptr;
}
