// The two older layouts of inkmark data, read and never written: nine root streams of an inkmark file,
// and the image of a compound file of ten streams kept in a "Contents" stream of an embedding storage.
// Each stream's whole content is one record with the flags 1.
#pragma once

#include "corvane/com/storage.h"
#include "storage_packed_array.h"

#include <span>
#include <vector>

namespace corvane::services {

enum class LegacyLayout { None, NineStreams, ContentsWithHeader, ContentsBare };

// The names of the inkmark file's nine root streams, in record order.
std::span<const LPCOLESTR> nineStreamNames();

// CLegacySignList: the records of an older layout while they are gathered.
class CLegacySignList {
public:
    explicit CLegacySignList(LegacyLayout layout) : layout_(layout) {}

    LegacyLayout layout() const { return layout_; }
    // Reads the streams that the layout names from `storage`, in order; the first that fails ends it.
    HRESULT readStreams(IStorage* storage);
    // The gathered records in task memory, as a current layout would hand them out.
    HRESULT handOut(TaskRecords& records, ULONG& count) const;

private:
    LegacyLayout layout_;
    std::vector<std::vector<BYTE>> records_;
};

// The whole content of stream `name` of `storage`, opened for reading only. A stream that gives fewer
// bytes than its size is E_UNEXPECTED; a failed read is passed on.
HRESULT readWholeStream(IStorage* storage, LPCOLESTR name, std::vector<BYTE>& bytes);
// The same for a stream the caller holds, from its current position.
HRESULT readStreamFromHere(IStream* stream, std::vector<BYTE>& bytes);

// The records of the embedded layout in `storage`'s "Contents" (ContentsWithHeader or ContentsBare).
HRESULT readEmbeddedLayout(IStorage* storage, LegacyLayout layout, TaskRecords& records, ULONG& count);

} // namespace corvane::services
