/*
 * Dispatches loads and saves on the kind of medium. Loads bring the medium's bytes into memory and
 * unpack them into a TaskRecords, which owns the result until the public method releases it to the
 * caller. Saves pack the records into one block, or take a raw record as it is, before anything
 * goes to a file, and named files are then replaced as a whole. Storages add a fallback on
 * loading: if the current stream cannot be opened, the kind of medium decides which older layout
 * is tried.
 */
#include "storage_object.h"

#include "corvane/com/storage.h"
#include "storage_files.h"
#include "storage_hex_bag.h"
#include "storage_legacy.h"
#include "storage_packed_array.h"
#include "storage_single_record.h"

#include <vector>

namespace corvane::services {
namespace {

constexpr LPCOLESTR kStreamName = u"AmbrelStream";
// Only loads open a file with this mode; saves by name build a new image and never open the old
// compound file.
constexpr DWORD kOpenFileMode = STGM_DIRECT | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
// STGM_CREATE makes a stream that already has the name give way to a new one instead of failing
// the call.
constexpr DWORD kCreateMode = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;

// The current layout of a storage, else the older layout its medium may hold.
HRESULT loadFromStorage(IStorage* storage, ULONG medium, TaskRecords& records, ULONG& count) {
    ComPtr<IStream> stream;
    // Any failure to open the stream leads to the older layouts, not just a missing stream. Once
    // it is open, a failure to read or unpack it is final and no older layout is tried.
    if (SUCCEEDED(
            storage->OpenStream(kStreamName, nullptr, STGM_SHARE_EXCLUSIVE | STGM_READ, 0, stream.put()))) {
        std::vector<BYTE> packed;
        HRESULT hr = readStreamFromHere(stream.get(), packed);
        stream.reset();
        return SUCCEEDED(hr) ? unpackRecords(packed, records, count) : hr;
    }
    // A plain compound file has no older layout, so it ends in the default case with E_FAIL.
    switch (medium) {
    case AMBR_TYMED_DMKFILE: {
        CLegacySignList list(LegacyLayout::NineStreams);
        HRESULT hr = list.readStreams(storage);
        return SUCCEEDED(hr) ? list.handOut(records, count) : hr;
    }
    case AMBR_TYMED_ISTORAGE:
        return readEmbeddedLayout(storage, LegacyLayout::ContentsWithHeader, records, count);
    case AMBR_TYMED_ISTORAGE_EMBEDDED:
        return readEmbeddedLayout(storage, LegacyLayout::ContentsBare, records, count);
    default:
        return E_FAIL;
    }
}

// A compound file by name, opened exclusively for reading and writing; a read-only file is refused.
HRESULT openCompoundFile(LPCWSTR name, ComPtr<IStorage>& storage) {
    if (!name)
        return E_POINTER;
    // Tested before opening because the mode asks for write access even though the callers only
    // read.
    if (HRESULT hr = refuseReadOnly(widePath(name)); FAILED(hr))
        return hr;
    return StgOpenStorage(name, nullptr, kOpenFileMode, nullptr, 0, storage.put());
}

// The whole file that a name in the ANSI code page names.
HRESULT readWholeFile(LPCWSTR name, std::vector<BYTE>& bytes) {
    if (!name)
        return E_POINTER;
    std::string path;
    ReadFile file;
    // Each step runs only if the one before succeeded, so the first failure is the one returned.
    HRESULT hr = ansiFilePath(name, path);
    if (SUCCEEDED(hr))
        hr = file.open(path);
    if (SUCCEEDED(hr))
        hr = file.readAll(bytes);
    return hr;
}

// Pointers in the medium are tested in the branch that uses them, since which one matters depends
// on `ambr_tymed`. A branch sets `count` only when it succeeds; after a failure `records` may be
// partly filled and its owner frees it.
HRESULT loadAll(const AMBRSTGMEDIUM& medium, TaskRecords& records, ULONG& count) {
    switch (medium.ambr_tymed) {
    case AMBR_TYMED_FLATFILE: {
        std::vector<BYTE> packed;
        HRESULT hr = readWholeFile(medium.lpszFileName, packed);
        return SUCCEEDED(hr) ? unpackRecords(packed, records, count) : hr;
    }
    case AMBR_TYMED_ISTORAGE:
    case AMBR_TYMED_ISTORAGE_EMBEDDED:
        if (!medium.pstg)
            return E_POINTER;
        return loadFromStorage(medium.pstg, medium.ambr_tymed, records, count);
    case AMBR_TYMED_ISTREAM: {
        if (!medium.pstm)
            return E_POINTER;
        std::vector<BYTE> packed;
        HRESULT hr = readStreamFromHere(medium.pstm, packed);
        return SUCCEEDED(hr) ? unpackRecords(packed, records, count) : hr;
    }
    case AMBR_TYMED_COMPFILE:
    case AMBR_TYMED_DMKFILE: {
        // Held in this scope so that the file stays open until its records have been copied out.
        ComPtr<IStorage> storage;
        if (HRESULT hr = openCompoundFile(medium.lpszCompFileName, storage); FAILED(hr))
            return hr;
        return loadFromStorage(storage.get(), medium.ambr_tymed, records, count);
    }
    case AMBR_TYMED_PROPBAG: {
        if (!medium.pPropBag)
            return E_POINTER;
        std::vector<BYTE> packed;
        HRESULT hr = CHexPropBag::read(medium.pPropBag, packed);
        return SUCCEEDED(hr) ? unpackRecords(packed, records, count) : hr;
    }
    // The file has no count, lengths or flags of its own, so all its bytes become record 0 and the
    // flags are supplied here. An empty file gives one record of size 0.
    case AMBR_TYMED_RAWFILE: {
        std::vector<BYTE> bytes;
        HRESULT hr = readWholeFile(medium.lpszFileName, bytes);
        if (SUCCEEDED(hr))
            hr = records.allocate(1);
        if (SUCCEEDED(hr))
            hr = records.set(0, bytes, kUnstoredFlags);
        if (SUCCEEDED(hr))
            count = 1;
        return hr;
    }
    default:
        return STG_E_INVALIDPARAMETER;
    }
}

// Record `index` of an inkmark or compound file: through "AmbrelStream", or for an inkmark file of the
// older layout the root stream of that index.
HRESULT loadSingleFromCompoundFile(const AMBRSTGMEDIUM& medium, ULONG index, TaskRecords& record) {
    ComPtr<IStorage> storage;
    if (HRESULT hr = openCompoundFile(medium.lpszCompFileName, storage); FAILED(hr))
        return hr;
    ComPtr<IStream> stream;
    if (SUCCEEDED(
            storage->OpenStream(kStreamName, nullptr, STGM_SHARE_EXCLUSIVE | STGM_READ, 0, stream.put()))) {
        // The reader works on the open stream, so `storage` and `stream` have to outlive it; the
        // array is not unpacked as a whole here.
        StreamReader reader(stream.get());
        HRESULT hr = reader.open();
        return SUCCEEDED(hr) ? readSingleRecord(reader, index, record) : hr;
    }
    if (medium.ambr_tymed != AMBR_TYMED_DMKFILE)
        return E_FAIL;
    const auto names = nineStreamNames();
    // Nine names allow indexes 0 to 8. The test must come before the name is looked up, as the
    // span does no checking of its own.
    if (index >= names.size())
        return AMBR_STG_E_INDEX_PAST_END;
    std::vector<BYTE> bytes;
    HRESULT hr = readWholeStream(storage.get(), names[index], bytes);
    if (SUCCEEDED(hr))
        hr = record.allocate(1);
    return SUCCEEDED(hr) ? record.set(0, bytes, kUnstoredFlags) : hr;
}

// A caller's storage or property bag is answered with E_NOTIMPL, while a stream, an embedding
// storage and a raw file fall to the default case as invalid. The record comes back as an array of
// one, whatever its index was in the medium.
HRESULT loadSingle(const AMBRSTGMEDIUM& medium, ULONG index, TaskRecords& record) {
    switch (medium.ambr_tymed) {
    case AMBR_TYMED_FLATFILE: {
        if (!medium.lpszFileName)
            return E_POINTER;
        std::string path;
        ReadFile file;
        HRESULT hr = ansiFilePath(medium.lpszFileName, path);
        if (SUCCEEDED(hr))
            hr = file.open(path);
        // Built even when opening failed, but used only after success.
        FileReader reader(file);
        return SUCCEEDED(hr) ? readSingleRecord(reader, index, record) : hr;
    }
    case AMBR_TYMED_COMPFILE:
    case AMBR_TYMED_DMKFILE:
        return loadSingleFromCompoundFile(medium, index, record);
    case AMBR_TYMED_ISTORAGE:
    case AMBR_TYMED_PROPBAG:
        return E_NOTIMPL;
    default:
        return STG_E_INVALIDPARAMETER;
    }
}

// Creates or replaces "AmbrelStream" in `storage` and writes the packed array into it.
HRESULT writeStream(IStorage* storage, const RAW_SIGNDATA* records, ULONG count) {
    ComPtr<IStream> stream;
    if (HRESULT hr = storage->CreateStream(kStreamName, kCreateMode, 0, 0, stream.put()); FAILED(hr))
        return hr;
    std::vector<BYTE> packed;
    if (HRESULT hr = packRecords(records, count, packed); FAILED(hr))
        return hr;
    // The cast loses nothing, because packRecords refuses a total above 0xFFFFFFFF.
    return stream->Write(packed.data(), ULONG(packed.size()), nullptr);
}

// The image of a compound file holding only "AmbrelStream", made in memory so that the file it replaces
// stays whole until the image is complete.
HRESULT compoundImage(const RAW_SIGNDATA* records, ULONG count, std::vector<BYTE>& image) {
    ComPtr<ILockBytes> bytes;
    // With a null handle the lock bytes allocate their own memory, and TRUE frees it with the last
    // release.
    if (HRESULT hr = CreateILockBytesOnHGlobal(nullptr, TRUE, bytes.put()); FAILED(hr))
        return hr;
    {
        // The storage is released at the end of this scope, before the bytes are measured and
        // copied, so that the image is taken from a finished file.
        ComPtr<IStorage> storage;
        HRESULT hr = StgCreateDocfileOnILockBytes(bytes.get(), kCreateMode, 0, storage.put());
        if (SUCCEEDED(hr))
            hr = writeStream(storage.get(), records, count);
        if (SUCCEEDED(hr))
            hr = storage->Commit(STGC_DEFAULT);
        if (FAILED(hr))
            return hr;
    }
    STATSTG stat{};
    if (HRESULT hr = bytes->Stat(&stat, STATFLAG_NONAME); FAILED(hr))
        return hr;
    image.resize(size_t(stat.cbSize.QuadPart));
    ULONG read = 0;
    // A default ULARGE_INTEGER is offset 0. The count read is compared with the size below, so a
    // short read cannot pass for a complete image.
    if (HRESULT hr = bytes->ReadAt(ULARGE_INTEGER{}, image.data(), ULONG(image.size()), &read); FAILED(hr))
        return hr;
    return read == image.size() ? S_OK : E_UNEXPECTED;
}

HRESULT saveCompoundFile(LPCWSTR name, const RAW_SIGNDATA* records, ULONG count, FileAccess access) {
    if (!name)
        return E_POINTER;
    const std::string path = widePath(name);
    // An unusable name is turned away before the work of building the image.
    if (path.empty())
        return STG_E_INVALIDNAME;
    std::vector<BYTE> image;
    // The image is complete before replaceFile is called, so bad records or lack of memory leave
    // the existing file untouched.
    if (HRESULT hr = compoundImage(records, count, image); FAILED(hr))
        return hr;
    return replaceFile(path, image, access);
}

// An embedding storage can be loaded but not saved; it falls to the default case.
HRESULT saveAll(const AMBRSTGMEDIUM& medium, const RAW_SIGNDATA* records, ULONG count) {
    switch (medium.ambr_tymed) {
    case AMBR_TYMED_FLATFILE: {
        if (!medium.lpszFileName)
            return E_POINTER;
        std::string path;
        std::vector<BYTE> packed;
        // Packing also checks the records, so one with a size but no data fails before the file is
        // touched.
        HRESULT hr = packRecords(records, count, packed);
        if (SUCCEEDED(hr))
            hr = ansiFilePath(medium.lpszFileName, path);
        return SUCCEEDED(hr) ? replaceFile(path, packed, FileAccess::Shared) : hr;
    }
    case AMBR_TYMED_ISTORAGE:
        if (!medium.pstg)
            return E_POINTER;
        // No Commit follows: if the caller's storage is transacted, committing it remains the
        // caller's task.
        return writeStream(medium.pstg, records, count);
    case AMBR_TYMED_ISTREAM: {
        if (!medium.pstm)
            return E_POINTER;
        std::vector<BYTE> packed;
        if (HRESULT hr = packRecords(records, count, packed); FAILED(hr))
            return hr;
        // The array goes in at the stream's current position; nothing here seeks first.
        return medium.pstm->Write(packed.data(), ULONG(packed.size()), nullptr);
    }
    case AMBR_TYMED_COMPFILE:
        return saveCompoundFile(medium.lpszCompFileName, records, count, FileAccess::Shared);
    case AMBR_TYMED_DMKFILE:
        // Its key record holds the exchange key pair.
        return saveCompoundFile(medium.lpszSigFileName, records, count, FileAccess::OwnerOnly);
    case AMBR_TYMED_PROPBAG: {
        if (!medium.pPropBag)
            return E_POINTER;
        std::vector<BYTE> packed;
        if (HRESULT hr = packRecords(records, count, packed); FAILED(hr))
            return hr;
        return CHexPropBag::write(medium.pPropBag, packed);
    }
    case AMBR_TYMED_RAWFILE: {
        // A raw file has no room for a count, so exactly one record is accepted. Its storage flags
        // are not written.
        if (count != 1)
            return STG_E_INVALIDPARAMETER;
        // Null data is allowed when the size is 0, which gives an empty file.
        if (!medium.lpszFileName || (records[0].dwSize && !records[0].lpData))
            return E_POINTER;
        std::string path;
        if (HRESULT hr = ansiFilePath(medium.lpszFileName, path); FAILED(hr))
            return hr;
        // A private-key file holds the issuer's key.
        return replaceFile(path, {records[0].lpData, records[0].dwSize}, FileAccess::OwnerOnly);
    }
    default:
        return STG_E_INVALIDPARAMETER;
    }
}

} // namespace

HRESULT CSignatureStorage::LoadData(AMBRSTGMEDIUM* pMedium, RAW_SIGNDATA** ppSignData, ULONG* pdwCount) {
    if (!pMedium || !ppSignData || !pdwCount)
        return E_POINTER;
    *ppSignData = nullptr;
    *pdwCount = 0;
    // Owns whatever a load allocates. Without the release below, as after a failure, its
    // destructor frees the records and the caller's outputs stay null and 0.
    TaskRecords records;
    ULONG count = 0;
    const HRESULT hr = loadAll(*pMedium, records, count);
    if (SUCCEEDED(hr))
        records.release(ppSignData, pdwCount);
    return hr;
}

HRESULT CSignatureStorage::LoadDataSingle(AMBRSTGMEDIUM* pMedium, RAW_SIGNDATA** ppSignData, ULONG dwIndex) {
    if (!pMedium || !ppSignData)
        return E_POINTER;
    *ppSignData = nullptr;
    TaskRecords record;
    const HRESULT hr = loadSingle(*pMedium, dwIndex, record);
    // The null count is allowed by release; this method always hands out one record.
    if (SUCCEEDED(hr))
        record.release(ppSignData, nullptr);
    return hr;
}

HRESULT CSignatureStorage::SaveData(AMBRSTGMEDIUM* pMedium, RAW_SIGNDATA* pSignData, ULONG dwCount) {
    // The array pointer is required even for a count of 0, which the packed media store as a
    // 4-byte array.
    if (!pMedium || !pSignData)
        return E_POINTER;
    return saveAll(*pMedium, pSignData, dwCount);
}

} // namespace corvane::services
