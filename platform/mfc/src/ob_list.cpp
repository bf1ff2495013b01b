// CObList's nodes and its archive form.
#include "corvane/mfc/ob_list.h"

#include "corvane/mfc/archive.h"

#include <cassert>
#include <memory>
#include <utility>

IMPLEMENT_DYNAMIC(CObList, CObject)

struct CObListPosition {
    CObListPosition* next;
    CObListPosition* prev;
    CObject* data;
};

CObject*& CObList::GetHead() {
    assert(head_);
    return head_->data;
}

CObject*& CObList::GetTail() {
    assert(tail_);
    return tail_->data;
}

CObject* CObList::RemoveHead() {
    CObject* object = GetHead();
    RemoveAt(head_);
    return object;
}

CObject* CObList::RemoveTail() {
    CObject* object = GetTail();
    RemoveAt(tail_);
    return object;
}

POSITION CObList::AddHead(CObject* object) {
    return head_ ? InsertBefore(head_, object) : InsertAfter(nullptr, object);
}

POSITION CObList::AddTail(CObject* object) {
    return InsertAfter(tail_, object);
}

void CObList::RemoveAll() {
    while (head_)
        delete std::exchange(head_, head_->next);
    tail_ = nullptr;
    count_ = 0;
}

POSITION CObList::GetHeadPosition() const {
    return head_;
}
POSITION CObList::GetTailPosition() const {
    return tail_;
}

CObject*& CObList::GetNext(POSITION& position) {
    CObListPosition* node = position;
    position = node->next;
    return node->data;
}

CObject*& CObList::GetPrev(POSITION& position) {
    CObListPosition* node = position;
    position = node->prev;
    return node->data;
}

CObject*& CObList::GetAt(POSITION position) {
    return position->data;
}

void CObList::SetAt(POSITION position, CObject* object) {
    position->data = object;
}

void CObList::RemoveAt(POSITION position) {
    (position->prev ? position->prev->next : head_) = position->next;
    (position->next ? position->next->prev : tail_) = position->prev;
    delete position;
    --count_;
}

POSITION CObList::InsertBefore(POSITION position, CObject* object) {
    if (!position)
        return AddHead(object);
    auto* node = new CObListPosition{position, position->prev, object};
    (position->prev ? position->prev->next : head_) = node;
    position->prev = node;
    ++count_;
    return node;
}

POSITION CObList::InsertAfter(POSITION position, CObject* object) {
    if (!position && head_)
        return AddTail(object);
    auto* node = new CObListPosition{position ? position->next : nullptr, position, object};
    (position ? position->next : head_) = node;
    (node->next ? node->next->prev : tail_) = node;
    ++count_;
    return node;
}

POSITION CObList::Find(CObject* object, POSITION startAfter) const {
    for (POSITION p = startAfter ? startAfter->next : head_; p; p = p->next) {
        if (p->data == object)
            return p;
    }
    return nullptr;
}

POSITION CObList::FindIndex(INT_PTR index) const {
    if (index < 0 || index >= count_)
        return nullptr;
    POSITION p = head_;
    while (index--)
        p = p->next;
    return p;
}

void CObList::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteCount(DWORD(count_));
        for (POSITION p = head_; p; p = p->next)
            ar.WriteObject(p->data);
        return;
    }
    for (DWORD n = ar.ReadCount(); n > 0; --n) {
        std::unique_ptr<CObject> object = ar.ReadObject(RUNTIME_CLASS(CObject));
        AddTail(object.get());
        object.release();
    }
}
