// What the inkmark's three lists (piece signatures, identifiers, history) share: items that keep their own
// error, owned in order, a cursor on one of them, and the error holder the first item error goes to.
#pragma once

#include "corvane/engine/part_records.h"
#include "corvane/engine/string_ids.h"

#include <memory>
#include <optional>
#include <vector>

// An item of a list; its own error is a string id, 0 for none.
class CListItem : public CObject {
public:
    DWORD GetError() const { return error_; }
    void SetError(DWORD id) { error_ = id; }
    void ClearError() { error_ = 0; }

private:
    DWORD error_ = 0;
};

template <class Item> class CPartList : public CObject {
public:
    CPartList() = default;
    CPartList(const CPartList&) = delete;
    CPartList& operator=(const CPartList&) = delete;
    ~CPartList() override = default;

    void SetErrorHolder(CSecurityContext* context) { holder_ = context; }
    void RemoveAll() {
        items_.clear();
        cursor_.reset();
    }
    // Takes over the other list's items and cursor; the other list is left empty.
    void TakeItemsFrom(CPartList& other) {
        items_ = std::move(other.items_);
        cursor_ = other.cursor_;
        other.RemoveAll();
    }

    // 1 with the cursor on the first (last) item; 0 with no cursor when the list is empty.
    BOOL MoveFirst() { return MoveTo(0); }
    BOOL MoveLast() { return MoveTo(items_.size() - 1); }
    // Without a cursor as MoveLast; at the last item 0, the cursor staying there.
    BOOL MoveNext() {
        if (!cursor_)
            return MoveLast();
        if (*cursor_ + 1 >= items_.size())
            return FALSE;
        ++*cursor_;
        return TRUE;
    }
    Item* GetCurrent() const { return cursor_ ? items_[*cursor_].get() : nullptr; }
    // The item at `index` (none past the end); the cursor stays where it is.
    const Item* GetAt(size_t index) const { return index < items_.size() ? items_[index].get() : nullptr; }
    // Deletes the last item; the cursor rests on the new last one (none when the list is empty).
    void RemoveLast() {
        if (items_.empty())
            return;
        items_.pop_back();
        MoveTo(items_.size() - 1);
    }

    // 1 when an item from the first up to the cursor (all without one) has an error of its own; the first
    // such error goes to the holder.
    BOOL Validate() {
        const size_t end = cursor_ ? *cursor_ + 1 : items_.size();
        for (size_t i = 0; i < end; ++i) {
            if (const DWORD error = items_[i]->GetError()) {
                if (holder_)
                    holder_->SetError(int(error));
                return TRUE;
            }
        }
        return FALSE;
    }

protected:
    // 1 with the cursor on `index`; 0 with the cursor on the last item when the index is outside (none
    // when the list is empty).
    BOOL MoveTo(size_t index) {
        if (items_.empty()) {
            cursor_.reset();
            return FALSE;
        }
        if (index >= items_.size()) {
            cursor_ = items_.size() - 1;
            return FALSE;
        }
        cursor_ = index;
        return TRUE;
    }
    // Appends `item`, taking it over; the cursor rests on it. 0 (the item stays the caller's, the cursor on
    // the last item) when it cannot be appended.
    BOOL Append(Item* item) {
        try {
            items_.emplace_back(item);
        } catch (const std::bad_alloc&) {
            MoveTo(items_.size());
            return FALSE;
        }
        cursor_ = items_.size() - 1;
        return TRUE;
    }
    // The items in object form.
    void StoreItems(CArchive& ar) {
        std::vector<CObject*> objects;
        for (const auto& item : items_)
            objects.push_back(item.get());
        corvane::engine::WriteObjectList(ar, objects);
    }
    // The items of an object list, read without touching the list.
    std::vector<std::unique_ptr<Item>> ReadItems(CArchive& ar) {
        std::vector<std::unique_ptr<Item>> read;
        for (auto& object : corvane::engine::ReadObjectList(ar, Item::GetThisClass()))
            read.emplace_back(static_cast<Item*>(object.release()));
        return read;
    }
    // The items read take the list's place (no cursor), unless one reports an error of its own: that error
    // goes to the holder, 0, and the list stays as it was.
    BOOL ReplaceItems(std::vector<std::unique_ptr<Item>>& read) {
        for (const auto& item : read) {
            if (const DWORD error = item->GetError()) {
                if (holder_)
                    holder_->SetError(int(error));
                return FALSE;
            }
        }
        items_ = std::move(read);
        cursor_.reset();
        return TRUE;
    }

    // The items' object list with the holder's error cleared first; 0 with ids::kInvalidClassName when it
    // cannot be written or read, or with an item's own error. A list that is not read whole stays as it was.
    BOOL SerializeItemList(CArchive& ar) {
        auto fail = [&] {
            if (holder_)
                holder_->SetError(int(corvane::engine::ids::kInvalidClassName));
            return FALSE;
        };
        if (holder_)
            holder_->ClearError();
        try {
            if (ar.IsStoring()) {
                StoreItems(ar);
                return TRUE;
            }
            std::vector<std::unique_ptr<Item>> read = ReadItems(ar);
            return ReplaceItems(read);
        } catch (const CException&) {
            return fail();
        } catch (const std::bad_alloc&) {
            return fail();
        }
    }

    // The record of the identifier and history lists: the items' object list, then Validate; after
    // loading the cursor rests on the last item.
    void SerializeListRecord(CArchive& ar) {
        if (!SerializeItemList(ar))
            return;
        Validate();
        if (ar.IsLoading() && (!holder_ || holder_->GetError() == 0))
            MoveLast();
    }

    std::vector<std::unique_ptr<Item>> items_;
    std::optional<size_t> cursor_;
    CSecurityContext* holder_ = nullptr;
};
