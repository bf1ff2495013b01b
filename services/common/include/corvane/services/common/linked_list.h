// A doubly linked list of untyped entry pointers, numbered from 0 at the head. The list owns its nodes,
// never its entries. Every access by position walks from the head, and every insertion or removal
// renumbers the whole list: the lists of the suite are short.
#pragma once

#include "corvane/base/types.h"

class CLinkedList {
public:
    // Append and Prepend refuse to grow a list that already holds more than this many entries.
    static constexpr ULONG kCountLimit = 2000000;

    CLinkedList() = default;
    virtual ~CLinkedList();
    CLinkedList(const CLinkedList&) = delete;
    CLinkedList& operator=(const CLinkedList&) = delete;

    bool Append(void* entry);
    bool Prepend(void* entry);
    // A position not below the count appends, position 0 prepends; a middle insertion has no limit.
    bool InsertBefore(ULONG position, void* entry);
    // False when `position` is not below the count.
    bool GetAt(ULONG position, void** entry);
    bool RemoveAt(ULONG position);
    void RemoveAll();

    ULONG count() const { return count_; }

private:
    struct Node {
        void* entry;
        ULONG index;
        Node* next;
        Node* prev;
    };

    Node* walkTo(ULONG position);
    void Renumber();

    Node* cursor_ = nullptr;
    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    ULONG count_ = 0;
};
