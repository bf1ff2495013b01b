// CObList: a list of CObject pointers, filled at the tail and emptied from the head. The list does not own
// its objects.
#pragma once

#include "corvane/mfc/object.h"

#include <deque>

class CObList : public CObject {
    DECLARE_DYNAMIC(CObList)
public:
    CObList() = default;
    CObList(const CObList&) = delete;
    CObList& operator=(const CObList&) = delete;

    INT_PTR GetCount() const { return INT_PTR(items_.size()); }
    BOOL IsEmpty() const { return items_.empty(); }

    void AddTail(CObject* object) { items_.push_back(object); }
    // The head of a non-empty list, taken off it.
    CObject* RemoveHead();
    // Forgets every pointer; the objects stay alive.
    void RemoveAll() { items_.clear(); }

    // A count, then each object in object form; loading appends the objects read, which the caller owns.
    void Serialize(CArchive& ar) override;

private:
    std::deque<CObject*> items_;
};
