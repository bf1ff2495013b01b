/*
 * Stores fixed-size records as raw bytes in one heap block indexed by SHORT. Calls that add
 * records go through GrowFor, which may replace the block, so a pointer into it is good only until
 * the next growth. A refused growth leaves contents and count as they were; it shows in the count
 * or, for AddRange, in the result. The short array at the end keeps one value per slot on top of
 * this.
 */
#include "corvane/outline/record_array.h"

#include "corvane/base/little_endian.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// A copy of one record, on the stack for the editor's record sizes.
class RecordCopy {
public:
    RecordCopy(const void* record, SHORT size) {
        if (std::size_t(size) > sizeof(small_)) {
            large_ = std::make_unique<BYTE[]>(std::size_t(size));
            bytes_ = large_.get();
        }
        std::memcpy(bytes_, record, std::size_t(size));
    }
    const BYTE* data() const { return bytes_; }

private:
    BYTE small_[256];
    std::unique_ptr<BYTE[]> large_;
    BYTE* bytes_ = small_;
};

} // namespace

// Rounds the slot size up to a multiple of four: 6 bytes become 8, 20 stay 20.
CRecordArray::CRecordArray(SHORT elementSize, SHORT growBy)
    : growBy_(growBy), elementSize_(SHORT((elementSize + 3) & ~3)) {}

CRecordArray::CRecordArray(CRecordArray&& other) noexcept
    : data_(other.data_), count_(other.count_), capacity_(other.capacity_), growBy_(other.growBy_),
      elementSize_(other.elementSize_) {
    other.data_ = nullptr;
    other.count_ = 0;
    other.capacity_ = 0;
}

CRecordArray::~CRecordArray() {
    delete[] data_;
}

bool CRecordArray::GrowFor(SHORT index, int written) {
    if (index < capacity_)
        return true;
    if (growBy_ <= 0) // a read-only array
        return false;
    // Capacity becomes the next multiple of growBy_ above the index: with 8, index 7 gives 8 slots
    // and index 8 gives 16.
    const int newCapacity = (index / growBy_ + 1) * growBy_;
    if (newCapacity > kMaxRecords)
        return false;
    const std::size_t slot = std::size_t(elementSize_);
    BYTE* block = new BYTE[std::size_t(newCapacity) * slot];
    if (count_ > 0)
        std::memcpy(block, data_, std::size_t(count_) * slot);
    // AddRange passes the count it is about to reach, so slots it overwrites at once are not
    // cleared first; the rest start as zeros.
    const int clearFrom = std::max<int>(count_, std::min(written, newCapacity));
    std::memset(block + std::size_t(clearFrom) * slot, 0, std::size_t(newCapacity - clearFrom) * slot);
    delete[] data_;
    data_ = block;
    capacity_ = SHORT(newCapacity);
    return true;
}

void CRecordArray::SetAtGrow(SHORT index, const void* record) {
    if (index < 0)
        return;
    // The source may lie in the block that growing replaces.
    RecordCopy copy(record, elementSize_);
    if (!GrowFor(index))
        return;
    std::memcpy(data_ + std::size_t(index) * std::size_t(elementSize_), copy.data(),
                std::size_t(elementSize_));
    if (index >= count_)
        count_ = SHORT(index + 1);
}

SHORT CRecordArray::Add(const void* record) {
    const SHORT index = count_;
    SetAtGrow(index, record);
    return index;
}

// Copies straight from the source after growing, without a RecordCopy, so `records` must not point
// into this array.
int CRecordArray::AddRange(const void* records, int n) {
    const int stored = std::min(n, GetMaxSize() - count_);
    if (stored <= 0 || !GrowFor(SHORT(count_ + stored - 1), count_ + stored))
        return 0;
    std::memcpy(data_ + std::size_t(count_) * std::size_t(elementSize_), records,
                std::size_t(stored) * std::size_t(elementSize_));
    count_ = SHORT(count_ + stored);
    return stored;
}

void CRecordArray::InsertAt(SHORT index, const void* record) {
    if (index < 0)
        return;
    // An index past the end appends without a gap, unlike SetAtGrow.
    if (index >= count_) {
        Add(record);
        return;
    }
    const std::size_t slot = std::size_t(elementSize_);
    // Taken before growing and shifting, since either could free or overwrite a source inside this
    // array.
    RecordCopy copy(record, elementSize_);
    if (count_ == kMaxRecords || !GrowFor(count_))
        return;
    BYTE* at = data_ + std::size_t(index) * slot;
    std::memmove(at + slot, at, std::size_t(count_ - index) * slot);
    std::memcpy(at, copy.data(), slot);
    ++count_;
}

void CRecordArray::RemoveAt(SHORT index, SHORT n) {
    if (index + n > count_)
        return;
    const std::size_t slot = std::size_t(elementSize_);
    std::memmove(data_ + std::size_t(index) * slot, data_ + std::size_t(index + n) * slot,
                 std::size_t(count_ - index - n) * slot);
    count_ = SHORT(count_ - n);
}

void CRecordArray::RemoveAll() {
    delete[] data_;
    data_ = nullptr;
    count_ = 0;
    capacity_ = 0;
}

// Rotating a b c d e by 2 gives c d e a b; only the n leading records need a temporary buffer.
void CRecordArray::RotateLeft(SHORT n) {
    if (n <= 0 || n > count_)
        return;
    const std::size_t slot = std::size_t(elementSize_);
    const std::size_t head = std::size_t(n) * slot;
    const auto saved = std::make_unique<BYTE[]>(head);
    std::memcpy(saved.get(), data_, head);
    std::memmove(data_, data_ + head, std::size_t(count_ - n) * slot);
    std::memcpy(data_ + std::size_t(count_ - n) * slot, saved.get(), head);
}

SHORT CShortRecordArray::GetAt(SHORT index) const {
    const BYTE* slot = CRecordArray::GetAt(index);
    return SHORT(corvane::loadWord(slot));
}

SHORT CShortRecordArray::Add(SHORT value) {
    // The base class copies a whole slot from the source, so the two-byte value is first padded
    // with zeros.
    BYTE slot[4] = {};
    corvane::storeWord(slot, WORD(value));
    return CRecordArray::Add(slot);
}
