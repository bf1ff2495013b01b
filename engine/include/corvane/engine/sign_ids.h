// Inkmark identifiers: CSignID is one (a creation time in seconds); CSignIDList keeps the identifiers of
// the inkmarks that signed one document, ascending and without duplicates.
#pragma once

#include "corvane/engine/part_list.h"

class CSignID : public CListItem {
    DECLARE_SERIAL(CSignID)
public:
    void SetId(DWORD id) { id_ = id; }
    DWORD GetId() const { return id_; }
    // The current time in seconds since 1970.
    void SetToNow();

    void Serialize(CArchive& ar) override;

private:
    DWORD id_ = 0;
};

class CSignIDList : public CPartList<CSignID> {
public:
    // Inserts `id` in ascending order (1, the cursor on it) and takes it over. An identifier already held
    // is not inserted: `id` is deleted, the cursor rests on the equal item and the result is still 1.
    // 0 for a null object, or when it cannot be inserted (it then stays the caller's).
    BOOL AddSorted(CSignID* id);
    // Nonzero when there is an item at the cursor and its identifier is not 0.
    BOOL GetCurrentId(DWORD* id) const;
    // 1 with the cursor on the zero-based index; 0 when empty or outside (the cursor on the last item).
    BOOL MoveTo(int index);
    BOOL GetIdAt(int index, DWORD* id);
    int GetCount() const { return int(items_.size()); }
    BOOL IsNotEmpty() const { return !items_.empty(); }

    // The identifiers as an object list; the cursor then rests on the last one.
    void Serialize(CArchive& ar) override;
    HRESULT SerializeToBlob(RAW_SIGNDATA* records, DWORD* index, DWORD capacity, BOOL loading);
};
