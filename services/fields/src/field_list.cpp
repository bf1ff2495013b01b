/*
 * Keeps an ordered list of named values in which each item owns task-memory copies of its name and
 * value. A caller creates and fills an item, then hands it over with append or insertBefore; after
 * that, remove or the list's destructor deletes it.
 */
#include "field_list.h"

#include "corvane/com/memory.h"
#include "corvane/services/common/wide_text.h"
#include "field_value.h"

namespace corvane::services {

CFieldItem::~CFieldItem() {
    CoTaskMemFree(name_);
    freeFieldValue(value_);
}

bool CFieldItem::assign(const WCHAR* name, const FIELD_MEDIUM& value) {
    bool ok = true;
    WCHAR* nameCopy = copyWide(name, ok);
    if (!ok)
        return false;
    // Both copies are made before the old ones are freed, so a failure leaves the item as it was.
    FIELD_MEDIUM valueCopy;
    if (!copyFieldValue(value, valueCopy, CopyDirection::In)) {
        CoTaskMemFree(nameCopy);
        return false;
    }
    CoTaskMemFree(name_);
    freeFieldValue(value_);
    name_ = nameCopy;
    value_ = valueCopy;
    return true;
}

CFieldList::~CFieldList() {
    // Going from the end keeps the remaining indexes valid, and an empty list skips the loop.
    for (ULONG index = count(); index-- > 0;)
        remove(index);
}

CFieldItem* CFieldList::at(ULONG index) {
    void* entry = nullptr;
    return list_.GetAt(index, &entry) ? static_cast<CFieldItem*>(entry) : nullptr;
}

bool CFieldList::find(const WCHAR* name, ULONG& index) {
    for (ULONG i = 0; i < count(); ++i) {
        if (sameWide(at(i)->name(), name)) {
            index = i;
            return true;
        }
    }
    return false;
}

bool CFieldList::append(CFieldItem* item) {
    return list_.Append(item);
}

bool CFieldList::insertBefore(ULONG index, CFieldItem* item) {
    return list_.InsertBefore(index, item);
}

bool CFieldList::remove(ULONG index) {
    CFieldItem* item = at(index);
    // The item is deleted only once its entry has left the list.
    if (!item || !list_.RemoveAt(index))
        return false;
    delete item;
    return true;
}

} // namespace corvane::services
