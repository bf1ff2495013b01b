// Walks over every segment of a symbol in contour order and record appends that report a full array.
#pragma once

#include "corvane/outline/zarn_symbol.h"

namespace zarn {

template <class Visit> void ForEachSegment(const CZarnSymbol& symbol, Visit&& visit) {
    for (INT_PTR c = 0; c < symbol.GetContourCount(); ++c) {
        CZarnSegmentArray& segments = symbol.GetContour(c)->GetSegments();
        for (SHORT i = 0; i < segments.GetSize(); ++i)
            visit(segments[i]);
    }
}

// Appends a record; false when the array is at its 16-bit limit and the record was not stored.
template <class Record, SHORT GrowBy>
bool Append(CTypedRecordArray<Record, GrowBy>& array, const Record& record) {
    const SHORT before = array.GetSize();
    array.Add(record);
    return array.GetSize() != before;
}

} // namespace zarn
