// The packed record array: N, a table of body lengths, then the bodies {dwSize, bytes, dwStorageFlags}
// back to back, every DWORD little-endian and unaligned. Readers prove the bytes are there before they
// allocate anything; a count, size or length that runs past the end is E_UNEXPECTED.
#pragma once

#include "corvane/services/records.h"

#include <span>
#include <vector>

namespace corvane::services {

// Records handed out in task memory: an array and one block per record. Freed whole unless released.
class TaskRecords {
public:
    TaskRecords() = default;
    TaskRecords(const TaskRecords&) = delete;
    TaskRecords& operator=(const TaskRecords&) = delete;
    ~TaskRecords();

    // Room for `count` records, all empty; E_OUTOFMEMORY.
    HRESULT allocate(ULONG count);
    // Record `index` becomes a copy of `bytes` with `flags`; E_OUTOFMEMORY.
    HRESULT set(ULONG index, std::span<const BYTE> bytes, ULONG flags);
    // Hands the array and its count to the caller, who frees it.
    void release(RAW_SIGNDATA** records, ULONG* count);

private:
    RAW_SIGNDATA* records_ = nullptr;
    ULONG count_ = 0;
};

inline constexpr size_t kBodyOverhead = 8; // the dwSize and dwStorageFlags around a body's bytes
// The flags of a record read from a layout that keeps none: an older layout or a one-record file.
inline constexpr ULONG kUnstoredFlags = 1;

// The packed array of `count` records. E_OUTOFMEMORY when it cannot be held (more than 4 GiB included);
// E_POINTER for a record with bytes but no data pointer.
HRESULT packRecords(const RAW_SIGNDATA* records, ULONG count, std::vector<BYTE>& packed);

// Every record of a packed array, walking the bodies after the size table.
HRESULT unpackRecords(std::span<const BYTE> packed, TaskRecords& records, ULONG& count);

// One body as a record of its own; the body must be exactly its dwSize plus 8 bytes long.
HRESULT unpackBody(std::span<const BYTE> body, TaskRecords& record);

} // namespace corvane::services
