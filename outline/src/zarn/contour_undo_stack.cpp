// Contour snapshots for undo and redo, ten deep.
#include "corvane/outline/contour_undo_stack.h"

#include "corvane/outline/zarn_symbol.h"

#include <utility>

namespace {

// Appends without clearing, so the target has to be empty beforehand if it is to match the source.
void CopySegments(const CZarnSegmentArray& from, CZarnSegmentArray& to) {
    for (SHORT i = 0; i < from.GetSize(); ++i)
        to.Add(from[i]);
}

} // namespace

void CContourUndoStack::Empty(Slot& slot) {
    slot.kind = kUndoEmpty;
    slot.contour = 0;
    slot.copy.reset();
    slot.source = 0;
    slot.records.RemoveAll();
}

void CContourUndoStack::DropOldest() {
    for (int i = 0; i + 1 < kDepth; ++i) {
        Slot& to = slots_[i];
        Slot& from = slots_[i + 1];
        to.kind = from.kind;
        to.contour = from.contour;
        to.copy = std::move(from.copy);
        to.source = from.source;
        to.records.RemoveAll();
        CopySegments(from.records, to.records);
    }
    Empty(slots_[kDepth - 1]);
}

void CContourUndoStack::Push(const CZarnContour& contour, LONG kind) {
    // top_ is the index of the newest entry and -1 when there is none. On a full stack it would
    // reach kDepth, so the entries move down one place and the new one takes the last slot.
    if (++top_ >= kDepth) {
        DropOldest();
        top_ = kDepth - 1;
    }
    Slot& slot = slots_[top_];
    Empty(slot);
    if (kind == kUndoContourDeleted) {
        // The copy constructor of CZarnContour leaves the segments out. They are kept in
        // slot.records, and Apply puts them back. The copy's own id goes in contour, the deleted
        // contour's id in source.
        slot.copy = std::make_unique<CZarnContour>(contour);
        slot.contour = slot.copy->GetId();
        slot.source = contour.GetId();
    } else {
        slot.contour = contour.GetId();
    }
    slot.kind = kind;
    CopySegments(contour.GetSegments(), slot.records);
}

CZarnContour* CContourUndoStack::GetContour(const CZarnSymbol& symbol) const {
    if (!HasEntry())
        return nullptr;
    const Slot& slot = slots_[top_];
    // A deleted contour is no longer in the symbol, so the held copy is returned. It still belongs
    // to the stack, and the pointer must not be used after the entry is applied or emptied.
    if (slot.copy)
        return slot.copy.get();
    const INT_PTR index = symbol.FindContour(slot.contour);
    return index < 0 ? nullptr : symbol.GetContour(index);
}

// Undoes the newest entry and removes it, even when its contour can no longer be found. If contour
// 7 was deleted and its copy has id 9, older entries for 7 are changed to 9, so that later calls
// find the restored contour.
void CContourUndoStack::Apply(CZarnSymbol& symbol) {
    if (!HasEntry())
        return;
    Slot& slot = slots_[top_];
    const INT_PTR index = slot.copy ? -1 : symbol.FindContour(slot.contour);
    switch (slot.kind) {
    case kUndoSegmentsChanged:
        if (index >= 0) {
            CZarnSegmentArray& segments = symbol.GetContour(index)->GetSegments();
            segments.RemoveAll();
            CopySegments(slot.records, segments);
        }
        break;
    case kUndoContourAdded:
        if (index >= 0)
            symbol.RemoveContour(index);
        break;
    case kUndoContourDeleted:
        // Older entries named the contour that was deleted; the copy now stands for it.
        for (int i = 0; i < top_; ++i)
            if (slots_[i].contour == slot.source)
                slots_[i].contour = slot.contour;
        if (slot.copy) {
            // The segments go in before the move, because slot.copy is null afterwards. Appending
            // is enough, as the copy was made without segments.
            CopySegments(slot.records, slot.copy->GetSegments());
            symbol.AddContour(std::move(slot.copy));
            slot.kind = kUndoConsumed;
        }
        break;
    default:
        break;
    }
    Empty(slot);
    --top_;
}

void CContourUndoStack::Clear() {
    for (Slot& slot : slots_)
        Empty(slot);
    top_ = -1;
}
