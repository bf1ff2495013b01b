// The symbol view's undo and redo stacks: up to ten snapshots of contours of the symbol being edited, each
// with what undoing it means. Entries name their contour by its identity (CZarnContour::GetId), so an entry
// whose contour has left the symbol stays inert even when a new contour takes the old one's memory.
#pragma once

#include "corvane/outline/zarn_contour.h"

#include <array>
#include <memory>

class CZarnSymbol;

enum ContourUndoKind : LONG {
    kUndoEmpty = 0,
    kUndoContourAdded = 1,    // undo removes the contour
    kUndoContourDeleted = 2,  // undo puts back a copy kept by the entry
    kUndoSegmentsChanged = 3, // undo puts back the segments as they were
    kUndoConsumed = 4,        // a deleted contour that has been put back
};

class CContourUndoStack {
public:
    static constexpr int kDepth = 10;

    CContourUndoStack() = default;
    CContourUndoStack(const CContourUndoStack&) = delete;
    CContourUndoStack& operator=(const CContourUndoStack&) = delete;

    // Records `contour` and its segments as they are now; a full stack drops its oldest entry. A deleted
    // contour is recorded as a copy that the entry owns.
    void Push(const CZarnContour& contour, LONG kind);
    // Undoes the newest entry in `symbol` and pops it; nothing when the stack is empty.
    void Apply(CZarnSymbol& symbol);
    void Clear();
    BOOL HasEntry() const { return top_ >= 0; }
    LONG GetKind() const { return HasEntry() ? slots_[top_].kind : kUndoEmpty; }
    // The newest entry's contour: for a deleted contour the entry's copy, else the contour in `symbol`
    // that the entry names; null when the stack is empty or that contour has left the symbol.
    CZarnContour* GetContour(const CZarnSymbol& symbol) const;

private:
    struct Slot {
        LONG kind = kUndoEmpty;
        ULONGLONG contour = 0;              // the identity of the contour the entry names
        std::unique_ptr<CZarnContour> copy; // a deleted contour's copy, named by `contour`
        ULONGLONG source = 0;               // the identity the deleted contour had
        CZarnSegmentArray records;          // the segments when the entry was pushed
    };
    static void Empty(Slot& slot);
    void DropOldest();

    std::array<Slot, kDepth> slots_;
    int top_ = -1;
};
