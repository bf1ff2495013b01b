// One record of a packed array found through its size table, without reading the others: the count, the
// table entries up to the wanted one, then that one body. Works on a file or a stream alike.
#pragma once

#include "corvane/com/stream.h"
#include "storage_files.h"
#include "storage_packed_array.h"

namespace corvane::services {

// Bytes that can be read at any offset.
class RandomReader {
public:
    virtual ~RandomReader() = default;
    virtual ULONGLONG size() const = 0;
    // Up to `size` bytes from `offset`; `read` tells how many were there.
    virtual HRESULT readAt(ULONGLONG offset, BYTE* buffer, ULONG size, ULONG& read) = 0;
};

class FileReader : public RandomReader {
public:
    explicit FileReader(ReadFile& file) : file_(file) {}
    ULONGLONG size() const override { return file_.size(); }
    HRESULT readAt(ULONGLONG offset, BYTE* buffer, ULONG size, ULONG& read) override;

private:
    ReadFile& file_;
};

// A failed seek or read of the stream is 0x80030000 OR'ed with the stream's error.
class StreamReader : public RandomReader {
public:
    explicit StreamReader(IStream* stream) : stream_(stream) {}
    // Learns the stream's size.
    HRESULT open();
    ULONGLONG size() const override { return size_; }
    HRESULT readAt(ULONGLONG offset, BYTE* buffer, ULONG size, ULONG& read) override;

private:
    IStream* stream_;
    ULONGLONG size_ = 0;
};

// Record `index` (from 0). An index not below the count is AMBR_STG_E_INDEX_PAST_END; a body the reader
// cannot give whole is AMBR_STG_E_BODY_SHORT; a count, table or body that lies is E_UNEXPECTED.
HRESULT readSingleRecord(RandomReader& reader, ULONG index, TaskRecords& record);

} // namespace corvane::services
