// The four ways a part's record is written or read.
#include "corvane/base/files.h"
#include "corvane/com/unknown.h"
#include "corvane/engine/part_records.h"
#include "corvane/engine/service_objects.h"
#include "corvane/engine/string_ids.h"
#include "corvane/mfc/mem_file.h"
#include "corvane/mfc/stream_file.h"

namespace corvane::engine {

namespace {

// Runs a part's Serialize over a storage stream, a blob record or a file. The paths differ in
// where the bytes lie, but all go through RunArchive. As Serialize returns nothing, each path
// reads the result from the context's error afterwards, so the part must report to that same
// context.
constexpr int kArchiveBuffer = 4096;
constexpr UINT kLoadFlags = CFile::modeRead | CFile::typeBinary;

// One archive over `file` for the part's Serialize, closed at the end. What escapes the part's own
// handling (a failed flush while closing) is the part's failure too.
void RunArchive(CObject& part, CSecurityContext& context, CFile& file, BOOL loading) {
    CArchive ar(&file, loading ? CArchive::load : CArchive::store, kArchiveBuffer);
    RunPartRecord(ar, context, [&] {
        part.Serialize(ar);
        ar.Close();
    });
    // After a failure the archive is dropped without another flush, so its destructor does not try
    // to write the rest.
    if (context.GetError() != 0)
        ar.Abort();
}

// Frees the block on every way out of SerializePartToBlob, early returns included.
struct BlockHolder {
    HGLOBAL block = nullptr;
    ~BlockHolder() {
        if (block)
            GlobalFree(block);
    }
};

} // namespace

// A stream that cannot be opened is reported before the part's Serialize runs, so the part is
// unchanged.
BOOL SerializePartToStorage(CObject& part, CSecurityContext& context, IStorage* storage,
                            const char* streamName, BOOL loading) {
    ComPtr<IStream> stream;
    if (!OpenPartStream(storage, streamName, loading, stream.put())) {
        context.SetError(int(ids::kCantOpenFile));
        return FALSE;
    }
    StreamFile file(stream.get());
    RunArchive(part, context, file, loading);
    return context.GetError() == 0;
}

// Uses the slot at `*index` and moves on only after success, so a failed call leaves the index on
// the same slot.
HRESULT SerializePartToBlob(CObject& part, CSecurityContext& context, RAW_SIGNDATA* records, DWORD* index,
                            DWORD capacity, BOOL loading) {
    if (!records || !index)
        return E_INVALIDARG;
    if (*index >= capacity) {
        context.SetError(int(ids::kInvalidClassName));
        return E_OUTOFMEMORY;
    }
    RAW_SIGNDATA& slot = records[*index];
    // Declared before the stream, and so destroyed after it: the stream is released before its
    // memory is freed.
    BlockHolder memory;
    ComPtr<IStream> stream;
    if (const HRESULT hr = BlobToStream(loading, slot.lpData, slot.dwSize, &memory.block, stream.put());
        FAILED(hr))
        return hr;
    {
        // The inner scope ends the file object before StreamToBlob takes the bytes from the
        // stream.
        StreamFile file(stream.get());
        RunArchive(part, context, file, loading);
    }
    if (context.GetError() != 0)
        return E_FAIL;
    if (!loading) {
        void* data = nullptr;
        RAW_SIGNDATA stored{};
        if (const HRESULT hr = StreamToBlob(stream.get(), &data, &stored, &memory.block); FAILED(hr))
            return hr;
        // The slot is filled only now, so a failure while storing leaves its old values.
        slot.dwSize = stored.dwSize;
        slot.lpData = static_cast<BYTE*>(data);
        slot.dwStorageFlags = 0;
    }
    ++*index;
    return S_OK;
}

BOOL SavePartToFile(CObject& part, CSecurityContext& context, const char* path) {
    // The record is made in memory and then replaces the file whole, so a failure never loses the old one.
    CMemFile memory;
    RunArchive(part, context, memory, FALSE);
    if (context.GetError() != 0)
        return FALSE;
    const std::vector<BYTE>& bytes = memory.Data();
    // The path is tested after the record is made, so a failure of the part is reported ahead of a
    // null path.
    if (!path ||
        !corvane::replaceFile(corvane::fileSystemPath(path),
                              std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        context.SetError(int(ids::kCantOpenFile));
        return FALSE;
    }
    return TRUE;
}

BOOL LoadPartFromFile(CObject& part, CSecurityContext& context, const char* path) {
    CFile file;
    // A null path gives the same error as a file that cannot be opened, and the part is not
    // touched.
    if (!path || !file.Open(path, kLoadFlags)) {
        context.SetError(int(ids::kCantOpenFile));
        return FALSE;
    }
    RunArchive(part, context, file, TRUE);
    return context.GetError() == 0;
}

} // namespace corvane::engine
