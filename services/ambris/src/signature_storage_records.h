// Record arrays as the signature data object moves them through the storage object: one loaded by the
// storage object (freed whole when done), and one being built for a save (every record's data task memory
// of its own).
#pragma once

#include "corvane/services/certificates.h"
#include "corvane/services/records.h"

#include <deque>
#include <span>
#include <vector>

namespace corvane::services {

struct LoadedRecords {
    LoadedRecords() = default;
    LoadedRecords(const LoadedRecords&) = delete;
    LoadedRecords& operator=(const LoadedRecords&) = delete;
    ~LoadedRecords();

    RAW_SIGNDATA* records = nullptr;
    ULONG count = 0;
};

class SavedRecords {
public:
    SavedRecords() = default;
    SavedRecords(const SavedRecords&) = delete;
    SavedRecords& operator=(const SavedRecords&) = delete;
    ~SavedRecords();

    // A new empty record at the end (size 0, no data, storage flags 0).
    RAW_SIGNDATA* Add();
    RAW_SIGNDATA* Data() { return records_.data(); }
    ULONG Count() const { return ULONG(records_.size()); }

private:
    std::vector<RAW_SIGNDATA> records_;
};

// `bytes` into `out` as a new task-memory record; an empty one has no data.
HRESULT CopyRecord(std::span<const BYTE> bytes, RAW_SIGNDATA* out);
// The whole list's record from GetData, taken into `out`; the record structure it came in is freed.
HRESULT TakeListRecord(IEnumCertificate* list, RAW_SIGNDATA* out);

} // namespace corvane::services
