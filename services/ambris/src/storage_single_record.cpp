/*
 * Fetches one record of a packed array in three reads through a RandomReader: the count, the size
 * table up to the wanted entry, then the body, which unpackBody turns into the record. A
 * StreamReader has to be opened first, because its size stays 0 until open() succeeds and the
 * table check would then refuse the data.
 */
#include "storage_single_record.h"

#include "corvane/base/little_endian.h"
#include "storage_object.h"

#include <new>
#include <vector>

namespace corvane::services {

HRESULT FileReader::readAt(ULONGLONG offset, BYTE* buffer, ULONG size, ULONG& read) {
    size_t got = 0;
    const HRESULT hr = file_.readAt(offset, buffer, size, got);
    read = ULONG(got);
    return hr;
}

HRESULT StreamReader::open() {
    STATSTG stat{};
    if (HRESULT hr = stream_->Stat(&stat, STATFLAG_NONAME); FAILED(hr))
        return hr;
    size_ = stat.cbSize.QuadPart;
    return S_OK;
}

HRESULT StreamReader::readAt(ULONGLONG offset, BYTE* buffer, ULONG size, ULONG& read) {
    read = 0;
    LARGE_INTEGER move{};
    move.QuadPart = LONGLONG(offset);
    // The OR keeps the low bits of the stream's error, so E_FAIL (0x80004005) reaches the caller
    // as 0x80034005.
    if (HRESULT hr = stream_->Seek(move, STREAM_SEEK_SET, nullptr); FAILED(hr))
        return hresult(0x80030000u | DWORD(hr));
    if (HRESULT hr = stream_->Read(buffer, size, &read); FAILED(hr))
        return hresult(0x80030000u | DWORD(hr));
    return S_OK;
}

HRESULT readSingleRecord(RandomReader& reader, ULONG index, TaskRecords& record) {
    BYTE head[4];
    ULONG read = 0;
    if (HRESULT hr = reader.readAt(0, head, sizeof head, read); FAILED(hr))
        return hr;
    if (read < sizeof head)
        return E_UNEXPECTED;
    const DWORD count = loadDword(head);
    if (index >= count)
        return AMBR_STG_E_INDEX_PAST_END;

    // The table entries up to the wanted one must be there before they are read.
    const ULONGLONG entries = ULONGLONG(index) + 1;
    // Record 2 needs entries 0 to 2, so at least 4 + 12 = 16 bytes; checking first keeps a lying
    // count from causing a large allocation.
    if (reader.size() < 4 + 4 * entries)
        return E_UNEXPECTED;
    std::vector<BYTE> table;
    try {
        table.resize(size_t(4 * entries));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    if (HRESULT hr = reader.readAt(4, table.data(), ULONG(table.size()), read); FAILED(hr))
        return hr;
    if (read < table.size())
        return E_UNEXPECTED;
    ULONGLONG before = 0;
    for (ULONG i = 0; i < index; ++i)
        before += loadDword(table.data() + 4 * i);
    const DWORD length = loadDword(table.data() + 4 * index);
    if (length < kBodyOverhead)
        return E_UNEXPECTED;

    // Bodies start after the whole table, not just the part read: with 3 records, index 1 and a
    // first length of 20, the offset is 4 + 12 + 20 = 36. Testing the offset before subtracting it
    // keeps the unsigned difference from wrapping.
    const ULONGLONG offset = 4 + 4 * ULONGLONG(count) + before;
    if (offset > reader.size() || reader.size() - offset < length)
        return AMBR_STG_E_BODY_SHORT;
    std::vector<BYTE> body;
    try {
        body.resize(length);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    if (HRESULT hr = reader.readAt(offset, body.data(), length, read); FAILED(hr))
        return hr;
    if (read < length)
        return AMBR_STG_E_BODY_SHORT;
    return unpackBody(body, record);
}

} // namespace corvane::services
