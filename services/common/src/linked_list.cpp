/*
 * Keeps untyped pointers in a doubly linked list whose nodes carry their own position. The list
 * owns its nodes but not what the pointers lead to, so removing an entry frees nothing behind it.
 * An entry is found by walking from the head; inserting ahead of the end, or removing one entry,
 * ends in Renumber.
 */
#include "corvane/services/common/linked_list.h"

#include <new>

CLinkedList::~CLinkedList() {
    RemoveAll();
}

bool CLinkedList::Append(void* entry) {
    if (count_ > kCountLimit)
        return false;
    Node* node = new (std::nothrow) Node{entry, count_, nullptr, tail_};
    if (!node)
        return false;
    if (tail_)
        tail_->next = node;
    else
        head_ = node;
    tail_ = node;
    ++count_;
    return true;
}

bool CLinkedList::Prepend(void* entry) {
    if (count_ > kCountLimit)
        return false;
    Node* node = new (std::nothrow) Node{entry, 0, head_, nullptr};
    if (!node)
        return false;
    if (head_)
        head_->prev = node;
    else
        tail_ = node;
    head_ = node;
    Renumber();
    return true;
}

bool CLinkedList::InsertBefore(ULONG position, void* entry) {
    if (position >= count_)
        return Append(entry);
    if (position == 0)
        return Prepend(entry);
    // Position 0 and positions at or past the end were handed on above, so `at->prev` is not null
    // here.
    Node* at = walkTo(position);
    Node* node = new (std::nothrow) Node{entry, position, at, at->prev};
    if (!node)
        return false;
    at->prev->next = node;
    at->prev = node;
    Renumber();
    return true;
}

bool CLinkedList::GetAt(ULONG position, void** entry) {
    if (position >= count_ || !head_)
        return false;
    *entry = walkTo(position)->entry;
    return true;
}

bool CLinkedList::RemoveAt(ULONG position) {
    if (position >= count_ || !head_)
        return false;
    Node* node = walkTo(position);
    if (node->prev)
        node->prev->next = node->next;
    else
        head_ = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        tail_ = node->prev;
    // walkTo left the cursor on this node, which is about to be deleted.
    cursor_ = nullptr;
    delete node;
    Renumber();
    return true;
}

void CLinkedList::RemoveAll() {
    for (Node* node = head_; node;) {
        Node* next = node->next;
        delete node;
        node = next;
    }
    cursor_ = head_ = tail_ = nullptr;
    count_ = 0;
}

// `position` must be below the count: the walk does not look for the end.
CLinkedList::Node* CLinkedList::walkTo(ULONG position) {
    cursor_ = head_;
    for (ULONG i = 0; i < position; ++i)
        cursor_ = cursor_->next;
    return cursor_;
}

// The count comes from the walk itself, which is why Prepend, InsertBefore and RemoveAt leave
// `count_` alone.
void CLinkedList::Renumber() {
    ULONG index = 0;
    for (Node* node = head_; node; node = node->next)
        node->index = index++;
    count_ = index;
}
