// The engine's way to the suite's services: the one shared storage object of the process, new Security
// objects and certificate lists, one-record files, and memory streams for part records. Nothing here shows
// a message; each function answers an HRESULT or 1/0 and the caller chooses the message.
#pragma once

#include "corvane/com/memory.h"
#include "corvane/com/storage.h"
#include "corvane/com/stream.h"
#include "corvane/mfc/cstring.h"
#include "corvane/services/certificates.h"
#include "corvane/services/signature.h"

// The shared storage object: every successful get is given back with one ReleaseSignatureStorage (never
// with Release through the pointer). The cache empties when the object's own count reaches 0.
HRESULT GetSignatureStorage(ISignatureStorage** out);
void ReleaseSignatureStorage();

// A new certificate list whose built-in master is the suite's own.
HRESULT CreateCertificateList(IEnumCertificate** out);
HRESULT CreateSecurityObject(ISecurity** out);
void ReleaseAndClear(IUnknown** p);
template <class I> void ReleaseAndClear(I** p) {
    if (p && *p) {
        (*p)->Release();
        *p = nullptr;
    }
}

// The list's count (0 without a list), and certificates borrowed from it (null when there is none).
ULONG CertificateCount(IEnumCertificate* list);
ICertificate* CertificateAt(IEnumCertificate* list, ULONG index);
ICertificate* LastCertificate(IEnumCertificate* list);

// Removes every certificate, last first; the built-in master stays.
void ClearCertificateList(IEnumCertificate* list);
// Loads the other built-in master, chosen by the current master's "Certificate ID".
BOOL SwitchBuiltInMaster(IEnumCertificate* list);

// One-record files through the storage object.
BOOL LoadOneRecordFile(CString path, RAW_SIGNDATA** out);
BOOL SaveOneRecordFile(CString path, RAW_SIGNDATA* record);

// Memory streams behind record slots. Loading: a stream over a new moveable block holding a copy of the
// bytes (handed out in *mem). Storing: *mem is null and the stream grows its own block. The block outlives
// the stream: the caller releases the stream, then frees the block.
HRESULT BlobToStream(BOOL load, const void* data, DWORD len, HGLOBAL* mem, IStream** out);
// The bytes written into the stream's block, up to the stream's position (never the rest of the block),
// copied into new task memory (*data) with their size in record->dwSize; the block itself goes to *mem.
HRESULT StreamToBlob(IStream* stream, void** data, RAW_SIGNDATA* record, HGLOBAL* mem);
// A part's named stream: opened for reading, or created (opened when it exists) for writing.
BOOL OpenPartStream(IStorage* storage, CString name, BOOL forReading, IStream** out);

HRESULT AllocTaskMemory(void** out, DWORD len);
void FreeTaskMemory(void** p);
