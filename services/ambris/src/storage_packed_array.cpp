/*
 * Converts between records in task memory and one packed block of little-endian DWORDs and data.
 * The block holds the count, a table with the length of each body, then the bodies back to back,
 * each made of its data size, the data and the flags. Unpacking checks the whole block before it
 * allocates, then fills a TaskRecords, which frees the records unless they are released to a
 * caller.
 */
#include "storage_packed_array.h"

#include "corvane/base/little_endian.h"

#include <cstring>
#include <new>

namespace corvane::services {

TaskRecords::~TaskRecords() {
    if (!records_)
        return;
    for (ULONG i = 0; i < count_; ++i)
        CoTaskMemFree(records_[i].lpData);
    CoTaskMemFree(records_);
}

HRESULT TaskRecords::allocate(ULONG count) {
    // A count of 0 still yields a pointer, because CoTaskMemAlloc returns a valid one for zero
    // bytes.
    auto* records = static_cast<RAW_SIGNDATA*>(CoTaskMemAlloc(size_t(count) * sizeof(RAW_SIGNDATA)));
    if (!records)
        return E_OUTOFMEMORY;
    // Null data pointers let the destructor run over an array that was only partly filled.
    for (ULONG i = 0; i < count; ++i)
        records[i] = RAW_SIGNDATA{0, nullptr, 0};
    records_ = records;
    count_ = count;
    return S_OK;
}

// Needs a successful allocate and an index below its count, neither of which is tested. Set each
// index once: the former data pointer is overwritten, not freed.
HRESULT TaskRecords::set(ULONG index, std::span<const BYTE> bytes, ULONG flags) {
    auto* data = static_cast<BYTE*>(CoTaskMemAlloc(bytes.size()));
    if (!data)
        return E_OUTOFMEMORY;
    if (!bytes.empty())
        std::memcpy(data, bytes.data(), bytes.size());
    records_[index] = RAW_SIGNDATA{ULONG(bytes.size()), data, flags};
    return S_OK;
}

void TaskRecords::release(RAW_SIGNDATA** records, ULONG* count) {
    *records = records_;
    if (count)
        *count = count_;
    // Ownership has passed to the caller, so the destructor must find nothing to free.
    records_ = nullptr;
    count_ = 0;
}

namespace {

// Stores the number at `out` and moves past it.
void storeDwordAndMove(BYTE*& out, DWORD value) {
    storeDword(out, value);
    out += 4;
}

} // namespace

HRESULT packRecords(const RAW_SIGNDATA* records, ULONG count, std::vector<BYTE>& packed) {
    // Summed in 64 bits so that large sizes cannot wrap before the limit is tested. Records of 3
    // and 0 bytes take 4 + 8 + 11 + 8 = 31.
    uint64_t total = 4 + 4 * uint64_t(count);
    for (ULONG i = 0; i < count; ++i) {
        if (records[i].dwSize && !records[i].lpData)
            return E_POINTER;
        total += uint64_t(records[i].dwSize) + kBodyOverhead;
    }
    // Every length of the layout is a DWORD, the whole array's too when it is written to a stream.
    if (total > 0xFFFFFFFFu)
        return E_OUTOFMEMORY;
    try {
        packed.assign(size_t(total), 0);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    BYTE* out = packed.data();
    storeDwordAndMove(out, count);
    for (ULONG i = 0; i < count; ++i)
        storeDwordAndMove(out, DWORD(records[i].dwSize + kBodyOverhead));
    for (ULONG i = 0; i < count; ++i) {
        storeDwordAndMove(out, records[i].dwSize);
        if (records[i].dwSize)
            std::memcpy(out, records[i].lpData, records[i].dwSize);
        out += records[i].dwSize;
        storeDwordAndMove(out, records[i].dwStorageFlags);
    }
    return out == packed.data() + packed.size() ? S_OK : E_UNEXPECTED;
}

HRESULT unpackRecords(std::span<const BYTE> packed, TaskRecords& records, ULONG& count) {
    if (packed.size() < 4)
        return E_UNEXPECTED;
    const DWORD n = loadDword(packed.data());
    // Each record takes a table entry and a body of at least 8 bytes.
    if ((packed.size() - 4) / (4 + kBodyOverhead) < n)
        return E_UNEXPECTED;
    std::vector<std::span<const BYTE>> bodies;
    bodies.reserve(n);
    // Skips the table: each body is located by its own leading size, not by its table entry.
    size_t offset = 4 + 4 * size_t(n);
    for (DWORD i = 0; i < n; ++i) {
        if (packed.size() - offset < kBodyOverhead)
            return E_UNEXPECTED;
        const size_t size = loadDword(packed.data() + offset);
        // Written as a subtraction so that a huge size cannot overflow a sum; the test above keeps
        // the left side from going below zero.
        if (packed.size() - offset - kBodyOverhead < size)
            return E_UNEXPECTED;
        bodies.push_back(packed.subspan(offset, size + kBodyOverhead));
        offset += size + kBodyOverhead;
    }
    if (HRESULT hr = records.allocate(n); FAILED(hr))
        return hr;
    for (DWORD i = 0; i < n; ++i) {
        const auto body = bodies[i];
        const HRESULT hr = records.set(i, body.subspan(4, body.size() - kBodyOverhead),
                                       loadDword(body.data() + body.size() - 4));
        if (FAILED(hr))
            return hr;
    }
    count = n;
    return S_OK;
}

HRESULT unpackBody(std::span<const BYTE> body, TaskRecords& record) {
    // The size must match exactly, with no spare bytes: a body of 13 bytes has to state 5.
    if (body.size() < kBodyOverhead || loadDword(body.data()) != body.size() - kBodyOverhead)
        return E_UNEXPECTED;
    if (HRESULT hr = record.allocate(1); FAILED(hr))
        return hr;
    return record.set(0, body.subspan(4, body.size() - kBodyOverhead),
                      loadDword(body.data() + body.size() - 4));
}

} // namespace corvane::services
