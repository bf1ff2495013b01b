// CObArray: a growing array of CObject pointers. The array does not own its objects; a failed allocation
// leaves it unchanged.
#pragma once

#include "corvane/mfc/object.h"

#include <vector>

class CObArray : public CObject {
    DECLARE_DYNAMIC(CObArray)
public:
    INT_PTR GetSize() const { return INT_PTR(items_.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return items_.empty(); }
    // New places hold null.
    void SetSize(INT_PTR newSize) { items_.resize(size_t(newSize)); }
    void RemoveAll() { items_.clear(); }

    CObject* GetAt(INT_PTR index) const { return items_.at(size_t(index)); }
    CObject* operator[](INT_PTR index) const { return GetAt(index); }
    CObject*& operator[](INT_PTR index) { return items_.at(size_t(index)); }

    // The index of the new element.
    INT_PTR Add(CObject* object);
    // Grows the array (with nulls) as far as `index` first.
    void SetAtGrow(INT_PTR index, CObject* object);
    void InsertAt(INT_PTR index, CObject* object, INT_PTR count = 1);
    void RemoveAt(INT_PTR index, INT_PTR count = 1);

private:
    std::vector<CObject*> items_;
};
