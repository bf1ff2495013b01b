/*
 * Moves signature records between byte spans, certificate lists and record arrays, with each
 * record's data in task memory that has one owner at a time.
 */
#include "signature_storage_records.h"

#include "corvane/com/memory.h"
#include "corvane/services/common/task_bytes.h"

namespace corvane::services {

LoadedRecords::~LoadedRecords() {
    FreeSignDataRecords(records, count);
}

SavedRecords::~SavedRecords() {
    for (RAW_SIGNDATA& record : records_)
        CoTaskMemFree(record.lpData);
}

RAW_SIGNDATA* SavedRecords::Add() {
    // The pointer goes into a vector, so it holds only until the next Add.
    records_.push_back({0, nullptr, 0});
    return &records_.back();
}

HRESULT CopyRecord(std::span<const BYTE> bytes, RAW_SIGNDATA* out) {
    *out = {0, nullptr, 0};
    if (bytes.empty())
        return S_OK;
    if (const HRESULT hr = copyToTaskMemory(bytes, &out->lpData, &out->dwSize); FAILED(hr))
        return hr;
    return S_OK;
}

HRESULT TakeListRecord(IEnumCertificate* list, RAW_SIGNDATA* out) {
    RAW_SIGNDATA* record = nullptr;
    if (const HRESULT hr = list->GetData(&record, nullptr); FAILED(hr))
        return hr;
    // Ownership of the data moves to `out`, whose former data is not freed.
    out->dwSize = record->dwSize;
    out->lpData = record->lpData;
    CoTaskMemFree(record);
    return S_OK;
}

} // namespace corvane::services
