// The editor's container for sequences of small plain records: fixed-size records stored by value in one
// heap block, counted in signed 16 bits and grown by a fixed number of records at a time.
#pragma once

#include "corvane/base/types.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <span>
#include <type_traits>
#include <vector>

// Records are raw bytes: the array copies them with memmove and never constructs or destroys them. A
// record's size is raised to the next multiple of 4. Allocation failures throw std::bad_alloc and leave
// the array as it was.
class CRecordArray {
public:
    // The largest count a record array can reach.
    static constexpr int kMaxRecords = 32767;

    CRecordArray(SHORT elementSize, SHORT growBy);
    ~CRecordArray();
    CRecordArray(const CRecordArray&) = delete;
    CRecordArray& operator=(const CRecordArray&) = delete;
    // Takes over the other array's block; the other is left empty.
    CRecordArray(CRecordArray&& other) noexcept;

    SHORT GetSize() const { return count_; }
    SHORT GetCapacity() const { return capacity_; }
    SHORT GetElementSize() const { return elementSize_; }
    SHORT GetGrowBy() const { return growBy_; }
    // The largest count the grow step can reach: the largest multiple of it not above kMaxRecords.
    int GetMaxSize() const { return growBy_ > 0 ? kMaxRecords / growBy_ * growBy_ : 0; }

    // The record at `index`, or null outside 0 .. count - 1. Valid until the block is replaced or freed.
    BYTE* GetAt(SHORT index) const {
        if (index < 0 || index >= count_)
            return nullptr;
        return data_ + std::size_t(index) * std::size_t(elementSize_);
    }
    // Copies one record into slot `index`, growing the block by whole grow steps as needed. Past the 16-bit
    // limit nothing is stored. `record` may point into this array.
    void SetAtGrow(SHORT index, const void* record);
    // Appends a record; returns the index it was given (the same index when the limit refused it).
    SHORT Add(const void* record);
    // Appends `n` records from `records`, which must not lie in this array: the array ends as n calls of
    // Add would leave it, but the block grows once. Returns how many were stored, fewer than n only at the
    // 16-bit limit.
    int AddRange(const void* records, int n);
    // Moves the records from `index` on up one place and stores the record at `index`; at or past the
    // count the record is appended. A full array (at its 16-bit limit) stores nothing, so no record is lost.
    void InsertAt(SHORT index, const void* record);
    // Removes `n` records from `index`; nothing happens when index + n exceeds the count.
    void RemoveAt(SHORT index, SHORT n);
    void RemoveAll();
    // Moves the first `n` records, in order, behind the others.
    void RotateLeft(SHORT n);

private:
    // Makes room for slot `index`; false at the 16-bit limit. A new block holds zero bytes from the count
    // on, except in the slots below `written`, which the caller fills.
    bool GrowFor(SHORT index, int written = 0);

    BYTE* data_ = nullptr;
    SHORT count_ = 0;
    SHORT capacity_ = 0;
    SHORT growBy_;
    SHORT elementSize_;
};

// A record array of one plain record type.
template <class Record, SHORT GrowBy = 32> class CTypedRecordArray : public CRecordArray {
    static_assert(std::is_trivially_copyable_v<Record>, "records are moved as raw bytes");

public:
    CTypedRecordArray() : CRecordArray(SHORT(sizeof(Record)), GrowBy) {}
    explicit CTypedRecordArray(SHORT growBy) : CRecordArray(SHORT(sizeof(Record)), growBy) {}

    Record* GetAt(SHORT index) const { return reinterpret_cast<Record*>(CRecordArray::GetAt(index)); }
    // The record at a valid index.
    Record& operator[](SHORT index) const { return *GetAt(index); }
    SHORT Add(const Record& record) { return CRecordArray::Add(&record); }
    int AddRange(std::span<const Record> records) {
        static_assert(sizeof(Record) % 4 == 0, "the records lie in the span as in the array's slots");
        return CRecordArray::AddRange(records.data(), int(std::min<std::size_t>(records.size(), INT_MAX)));
    }
    void SetAtGrow(SHORT index, const Record& record) { CRecordArray::SetAtGrow(index, &record); }
    void InsertAt(SHORT index, const Record& record) { CRecordArray::InsertAt(index, &record); }
};

// Records gathered for a typed array and stored in it with one growth of its block, leaving it as the same
// Adds would: Add refuses a record once the array and the records gathered reach the array's limit.
template <class Record, SHORT GrowBy> class CRecordGatherer {
public:
    explicit CRecordGatherer(CTypedRecordArray<Record, GrowBy>& array) : array_(array) {}

    bool Add(const Record& record) {
        if (std::size_t(array_.GetSize()) + gathered_.size() >= std::size_t(array_.GetMaxSize()))
            return false;
        gathered_.push_back(record);
        return true;
    }
    // The records gathered so far, which may still be changed.
    std::vector<Record>& Gathered() { return gathered_; }
    // Moves the gathered records into the array.
    void Store() {
        array_.AddRange(gathered_);
        gathered_.clear();
    }

private:
    CTypedRecordArray<Record, GrowBy>& array_;
    std::vector<Record> gathered_;
};

// 16-bit values, each in a 4-byte slot whose first two bytes (little-endian) hold the value.
class CShortRecordArray : public CRecordArray {
public:
    CShortRecordArray() : CRecordArray(2, 32) {}
    // The value at a valid index.
    SHORT GetAt(SHORT index) const;
    SHORT Add(SHORT value);
};
