// CObList: a doubly linked list of CObject pointers, walked by POSITION. The list does not own its objects.
#pragma once

#include "corvane/mfc/object.h"

struct CObListPosition;
// A place in a list; null stands for none.
using POSITION = CObListPosition*;

class CObList : public CObject {
    DECLARE_DYNAMIC(CObList)
public:
    CObList() = default;
    // Nodes are allocated one by one; the block size is accepted for the framework's signature.
    explicit CObList(INT_PTR /*blockSize*/) {}
    CObList(const CObList&) = delete;
    CObList& operator=(const CObList&) = delete;
    ~CObList() override { RemoveAll(); }

    INT_PTR GetCount() const { return count_; }
    BOOL IsEmpty() const { return count_ == 0; }

    // Head and tail of a non-empty list.
    CObject*& GetHead();
    CObject*& GetTail();
    CObject* RemoveHead();
    CObject* RemoveTail();
    POSITION AddHead(CObject* object);
    POSITION AddTail(CObject* object);
    // Forgets every pointer; the objects stay alive.
    void RemoveAll();

    POSITION GetHeadPosition() const;
    POSITION GetTailPosition() const;
    // The object at `position`, which then moves to the next (or previous) place, null after the end.
    CObject*& GetNext(POSITION& position);
    CObject*& GetPrev(POSITION& position);
    CObject*& GetAt(POSITION position);
    void SetAt(POSITION position, CObject* object);
    void RemoveAt(POSITION position);
    POSITION InsertBefore(POSITION position, CObject* object);
    POSITION InsertAfter(POSITION position, CObject* object);

    // The first place holding `object` after `startAfter` (from the head when null), or null.
    POSITION Find(CObject* object, POSITION startAfter = nullptr) const;
    // The place of the zero-based index, or null when outside.
    POSITION FindIndex(INT_PTR index) const;

    // A count, then each object in object form; loading appends the objects read, which the caller owns.
    void Serialize(CArchive& ar) override;

private:
    CObListPosition* head_ = nullptr;
    CObListPosition* tail_ = nullptr;
    INT_PTR count_ = 0;
};
