/*
 * Gathers records from storages in which each record is a stream of its own. A layout selects a
 * list of stream names, the streams are read whole in that order, and the copies then go into task
 * memory. The embedded layouts first need a detour: the image is cut out of its stream, copied to
 * global memory and opened as a storage there. The stream readers also serve callers that want a
 * single stream.
 */
#include "storage_legacy.h"

#include "corvane/mfc/archive.h"
#include "corvane/mfc/exception.h"
#include "corvane/mfc/mem_file.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace corvane::services {
namespace {

// The position in this list is the record's index, both when all are read and when one is picked
// by index, so the order must not change.
constexpr LPCOLESTR kNineStreams[] = {
    u"User private key", u"Cryptography keys",     u"User data",
    u"Font data",        u"Watermark data",        u"Object states data",
    u"Certificates",     u"Signature events list", u"Signature show data",
};

// Two names lead here and the private key is absent, which moves the shared streams up by one:
// "Cryptography keys" is record 2 here and record 1 in the list of nine.
constexpr LPCOLESTR kEmbeddedStreams[] = {
    u"Ambrel control data", u"Signature hash data", u"Cryptography keys",
    u"User data",           u"Font data",           u"Watermark data",
    u"Object states data",  u"Certificates",        u"Signature events list",
    u"Signature show data",
};

constexpr ULONG kReadChunk = 64 * 1024;

// Reads up to `size` bytes in chunks, so that a size that lies costs no more memory than the bytes that
// are really there.
HRESULT readUpTo(IStream* stream, ULONGLONG size, std::vector<BYTE>& bytes) {
    bytes.clear();
    try {
        while (bytes.size() < size) {
            const size_t start = bytes.size();
            // A size of 150000 is read as 65536, 65536 and 18928 bytes.
            const ULONG want = ULONG(std::min<ULONGLONG>(kReadChunk, size - start));
            bytes.resize(start + want);
            ULONG got = 0;
            if (HRESULT hr = stream->Read(bytes.data() + start, want, &got); FAILED(hr))
                return hr;
            // Cuts the vector back to what arrived; the minimum keeps a stream that reports more
            // than was asked from leaving bytes nobody wrote.
            bytes.resize(start + std::min(got, want));
            if (got < want)
                return E_UNEXPECTED;
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT streamSize(IStream* stream, ULONGLONG& size) {
    STATSTG stat{};
    if (HRESULT hr = stream->Stat(&stat, STATFLAG_NONAME); FAILED(hr))
        return hr;
    size = stat.cbSize.QuadPart;
    return S_OK;
}

// The compound-file image in the "Contents" archive: two ignored DWORDs (with a header), a DWORD L and
// L bytes.
HRESULT readContentsImage(IStorage* storage, LegacyLayout layout, std::vector<BYTE>& image) {
    std::vector<BYTE> contents;
    if (HRESULT hr = readWholeStream(storage, u"Contents", contents); FAILED(hr))
        return hr;
    CMemFile file(std::move(contents));
    CArchive archive(&file, CArchive::load, 4096);
    try {
        DWORD ignored = 0;
        if (layout == LegacyLayout::ContentsWithHeader)
            archive >> ignored >> ignored;
        DWORD length = 0;
        archive >> length;
        // Tested before the resize, so a length greater than the bytes left costs no allocation.
        if (archive.GetRemaining() < length)
            return E_UNEXPECTED;
        image.resize(length);
        archive.Read(image.data(), length);
    } catch (const CArchiveException&) {
        return E_UNEXPECTED;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// Opens the compound-file image kept in global memory, for reading only.
HRESULT openImage(const std::vector<BYTE>& image, HGLOBAL& block, ComPtr<IStorage>& storage) {
    // The handle is stored in the caller's variable at once, so the caller can free it even when a
    // later step here fails.
    block = GlobalAlloc(GHND, image.size());
    if (!block)
        return E_OUTOFMEMORY;
    if (!image.empty()) {
        std::memcpy(GlobalLock(block), image.data(), image.size());
        GlobalUnlock(block);
    }
    ComPtr<ILockBytes> bytes;
    // FALSE leaves the memory to the caller: releasing the lock bytes does not free it.
    if (HRESULT hr = CreateILockBytesOnHGlobal(block, FALSE, bytes.put()); FAILED(hr))
        return hr;
    return StgOpenStorageOnILockBytes(bytes.get(), nullptr, STGM_SHARE_EXCLUSIVE | STGM_READ, nullptr, 0,
                                      storage.put());
}

} // namespace

std::span<const LPCOLESTR> nineStreamNames() {
    return kNineStreams;
}

HRESULT readStreamFromHere(IStream* stream, std::vector<BYTE>& bytes) {
    ULONGLONG size = 0;
    if (HRESULT hr = streamSize(stream, size); FAILED(hr))
        return hr;
    return readUpTo(stream, size, bytes);
}

HRESULT readWholeStream(IStorage* storage, LPCOLESTR name, std::vector<BYTE>& bytes) {
    ComPtr<IStream> stream;
    // A stream inside a compound file has to be opened with exclusive sharing.
    if (HRESULT hr = storage->OpenStream(name, nullptr, STGM_SHARE_EXCLUSIVE | STGM_READ, 0, stream.put());
        FAILED(hr))
        return hr;
    return readStreamFromHere(stream.get(), bytes);
}

HRESULT CLegacySignList::readStreams(IStorage* storage) {
    // Every layout other than NineStreams selects the ten names; the caller has to pass one that
    // fits the storage.
    const std::span<const LPCOLESTR> names = layout_ == LegacyLayout::NineStreams
                                                 ? std::span<const LPCOLESTR>(kNineStreams)
                                                 : std::span<const LPCOLESTR>(kEmbeddedStreams);
    records_.clear();
    for (LPCOLESTR name : names) {
        std::vector<BYTE> bytes;
        // A failure leaves the earlier streams in `records_`, so handOut should follow only a
        // successful read.
        if (HRESULT hr = readWholeStream(storage, name, bytes); FAILED(hr))
            return hr;
        records_.push_back(std::move(bytes));
    }
    return S_OK;
}

HRESULT CLegacySignList::handOut(TaskRecords& records, ULONG& count) const {
    if (HRESULT hr = records.allocate(ULONG(records_.size())); FAILED(hr))
        return hr;
    for (size_t i = 0; i < records_.size(); ++i) {
        if (HRESULT hr = records.set(ULONG(i), records_[i], kUnstoredFlags); FAILED(hr))
            return hr;
    }
    // Set last, so the caller's count changes only when every record has been copied.
    count = ULONG(records_.size());
    return S_OK;
}

HRESULT readEmbeddedLayout(IStorage* storage, LegacyLayout layout, TaskRecords& records, ULONG& count) {
    std::vector<BYTE> image;
    if (HRESULT hr = readContentsImage(storage, layout, image); FAILED(hr))
        return hr;
    HGLOBAL block = nullptr;
    HRESULT hr;
    {
        // This scope must close before the block is freed: the embedded storage still works on
        // that memory until its pointer is released.
        ComPtr<IStorage> embedded;
        hr = openImage(image, block, embedded);
        CLegacySignList list(layout);
        if (SUCCEEDED(hr))
            hr = list.readStreams(embedded.get());
        if (SUCCEEDED(hr))
            hr = list.handOut(records, count);
    }
    // Reached on success and failure alike. The block is null if its allocation failed, which
    // GlobalFree ignores.
    GlobalFree(block);
    return hr;
}

} // namespace corvane::services
