// The editor's container for sequences of small plain records: fixed-size records stored by value in one
// heap block, counted in signed 16 bits and grown by a fixed number of records at a time.
#pragma once

#include "corvane/base/types.h"

#include <cstddef>
#include <type_traits>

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
    // Moves the records from `index` on up one place and stores the record at `index`; at or past the
    // count the record is appended. A full array (at its 16-bit limit) stores nothing, so no record is lost.
    void InsertAt(SHORT index, const void* record);
    // Removes `n` records from `index`; nothing happens when index + n exceeds the count.
    void RemoveAt(SHORT index, SHORT n);
    void RemoveAll();
    // Moves the first `n` records, in order, behind the others.
    void RotateLeft(SHORT n);

private:
    // Makes room for slot `index`; false at the 16-bit limit.
    bool GrowFor(SHORT index);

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
    void SetAtGrow(SHORT index, const Record& record) { CRecordArray::SetAtGrow(index, &record); }
    void InsertAt(SHORT index, const Record& record) { CRecordArray::InsertAt(index, &record); }
};

// 16-bit values, each in a 4-byte slot whose first two bytes (little-endian) hold the value.
class CShortRecordArray : public CRecordArray {
public:
    CShortRecordArray() : CRecordArray(2, 32) {}
    // The value at a valid index.
    SHORT GetAt(SHORT index) const;
    SHORT Add(SHORT value);
};
