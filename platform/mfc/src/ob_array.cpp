// CObArray's growing and shifting.
#include "corvane/mfc/ob_array.h"

#include <algorithm>
#include <stdexcept>

// Grows, shifts and shortens a vector of CObject pointers. Slots opened up by growing hold null,
// and bad indexes throw std::out_of_range before anything changes. The pointers are only stored
// and dropped here; the objects themselves are not deleted.
IMPLEMENT_DYNAMIC(CObArray, CObject)

INT_PTR CObArray::Add(CObject* object) {
    items_.push_back(object);
    return GetSize() - 1;
}

void CObArray::SetAtGrow(INT_PTR index, CObject* object) {
    if (index < 0)
        throw std::out_of_range("CObArray index");
    if (size_t(index) >= items_.size()) {
        // With 2 items and index 5 this makes 6 slots, of which 2 to 4 are null. The swap comes
        // last, so a failed allocation leaves the array as it was.
        std::vector<CObject*> grown(size_t(index) + 1);
        std::copy(items_.begin(), items_.end(), grown.begin());
        grown[size_t(index)] = object;
        items_.swap(grown);
        return;
    }
    items_[size_t(index)] = object;
}

void CObArray::InsertAt(INT_PTR index, CObject* object, INT_PTR count) {
    if (index < 0 || count < 0)
        throw std::out_of_range("CObArray index");
    // An index past the end is first reached with nulls: inserting one object at 4 into 2 items
    // gives 5 slots, with 2 and 3 null.
    if (size_t(index) > items_.size())
        items_.resize(size_t(index));
    items_.insert(items_.begin() + index, size_t(count), object);
}

void CObArray::RemoveAt(INT_PTR index, INT_PTR count) {
    if (index < 0 || count < 0 || size_t(index + count) > items_.size())
        throw std::out_of_range("CObArray index");
    items_.erase(items_.begin() + index, items_.begin() + index + count);
}
