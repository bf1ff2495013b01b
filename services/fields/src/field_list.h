// The ordered fields of a Fields object: each a name and a private copy of its value.
#pragma once

#include "corvane/services/common/linked_list.h"
#include "corvane/services/records.h"

namespace corvane::services {

class CFieldItem {
public:
    CFieldItem() = default;
    virtual ~CFieldItem();
    CFieldItem(const CFieldItem&) = delete;
    CFieldItem& operator=(const CFieldItem&) = delete;

    // False when the name or the value cannot be copied (the item then owns nothing).
    bool assign(const WCHAR* name, const FIELD_MEDIUM& value);

    const WCHAR* name() const { return name_; }
    const FIELD_MEDIUM& value() const { return value_; }

private:
    WCHAR* name_ = nullptr;
    FIELD_MEDIUM value_{};
};

class CFieldList {
public:
    CFieldList() = default;
    virtual ~CFieldList();

    ULONG count() const { return list_.count(); }
    CFieldItem* at(ULONG index);
    // The lowest index whose name equals `name` (a field without a name has the empty name).
    bool find(const WCHAR* name, ULONG& index);
    // Take over `item` on success.
    bool append(CFieldItem* item);
    bool insertBefore(ULONG index, CFieldItem* item);
    bool remove(ULONG index);

private:
    CLinkedList list_;
};

} // namespace corvane::services
