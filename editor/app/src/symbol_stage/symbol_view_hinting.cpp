// The symbol view's hinting recalculation with its new frame, the guide and hint views, and the contour undo
// and redo commands.
#include "corvane/outline/zarn_font.h"
#include "corvane/outline/zarn_rescale.h"
#include "corvane/ui/cursor.h"
#include "corvane/ui/dc.h"
#include "corvane/ui/message_box.h"
#include "frame/editor_environment.h"
#include "frame/main_frame.h"
#include "frame/resource_ids.h"
#include "symbol_stage/zarn_sym_edit_view.h"

namespace {

// The outline bar's texts for the guide and hint views.
constexpr SHORT kHorizontalHintsText = 0;
constexpr SHORT kVerticalHintsText = 1;
constexpr SHORT kHorizontalGuidesText = 2;
constexpr SHORT kVerticalGuidesText = 3;
constexpr SHORT kOutlineViewText = 4;

} // namespace

// The bounds come from drawing the symbol into a client DC under the current mapping.
// RecalculateZarnHints turns them into the world transform that Mapping() reads from then on.
// ShowGuidesOrHints, OnCreateInkmark and OnSaveTrueType call this while m_modified is set, so they
// work on hints that match the edited contours.
BOOL CZarnSymEditView::RecalculateHinting() {
    m_handlesPending = FALSE;
    CWaitCursor wait;
    CEditorEnvironment* editor = GetEditorEnvironment();
    CZarnSymbol* symbol = Symbol();
    if (!symbol || ZarnSymbolGetContourCount(symbol) == 0) {
        AfxMessageBox(IDS_SYMBOL_EMPTY, MB_OK);
        return FALSE;
    }
    // Taken once, before the session's transform is replaced: the bounds and the recalculation
    // must share the same mapping.
    const ZarnViewMapping shown = Mapping();
    // Starts inside out, left and top high, right and bottom low, so that the first coordinates
    // measured replace all four sides.
    RECT bounds{999999, 999999, -999999, -999999};
    {
        // The block gives the DC back before the recalculation starts.
        CClientDC dc(this);
        ZarnSymbolDrawSegments(symbol, &bounds, &dc, shown);
    }
    // The edits before the new frame cannot be undone in it.
    m_undo.Clear();
    m_redo.Clear();
    CMainFrame* mainFrame = editor->GetMainFrame();
    if (mainFrame)
        mainFrame->OpenVectorizeProgress();
    const corvane::WorldTransform frame = corvane::RecalculateZarnHints(
        editor->Session().zarn.font, &editor->Session().zarn.fit, *symbol, shown, bounds);
    editor->Session().transform = frame;
    editor->Session().symbolBounds = {bounds.left, bounds.top, bounds.right, bounds.bottom};
    m_fullRedraw = TRUE;
    Invalidate();
    // The hints match the contours again; RecordContour and UndoOrRedo set the flag anew.
    m_modified = FALSE;
    BuildPreviewShape();
    if (mainFrame)
        mainFrame->CloseVectorizeProgress();
    return TRUE;
}

// The result can be dropped, since the message box has already told the user about an empty
// symbol.
void CZarnSymEditView::OnRecalculateHinting() {
    RecalculateHinting();
}

// Common body of the four guide and hint commands. Axis 1 is horizontal and 0 vertical, as in
// DrawOptions and OnUpdateChecks.
void CZarnSymEditView::ShowGuidesOrHints(int editMode, int axis, SHORT barText, BOOL releaseCapture) {
    m_handlesPending = FALSE;
    const CZarnSymbol* symbol = Symbol();
    if (!symbol || ZarnSymbolGetContourCount(symbol) == 0) {
        // Without a symbol there are no guides or hints to show; the user is told why.
        if (!symbol)
            AfxMessageBox(IDS_SYMBOL_EMPTY, MB_OK);
        return;
    }
    // Comes before the test for an unchanged mode, so choosing the view already shown still brings
    // its hints up to date after an edit.
    if (m_modified && !RecalculateHinting())
        return;
    if (m_editMode == editMode && m_axis == axis)
        return;
    if (CMainFrame* frame = GetEditorEnvironment()->GetMainFrame(); frame && frame->GetOutlineBar())
        frame->GetOutlineBar()->SetViewMode(barText);
    m_editMode = editMode;
    m_axis = axis;
    m_tool = kToolNone;
    if (releaseCapture)
        ReleaseCapture();
    m_fullRedraw = TRUE;
    Invalidate();
}

void CZarnSymEditView::OnHorizontalGuides() {
    ShowGuidesOrHints(kEditGuides, 1, kHorizontalGuidesText, TRUE);
}

void CZarnSymEditView::OnVerticalGuides() {
    ShowGuidesOrHints(kEditGuides, 0, kVerticalGuidesText, TRUE);
}

void CZarnSymEditView::OnHorizontalHints() {
    ShowGuidesOrHints(kEditHints, 1, kHorizontalHintsText, TRUE);
}

void CZarnSymEditView::OnVerticalHints() {
    ShowGuidesOrHints(kEditHints, 0, kVerticalHintsText, FALSE);
}

// Junction mode goes back to the outline here too, not only guides and hints. The mode is set
// before OnShowControls runs; when the edit bar is not wanted, a full repaint is enough.
void CZarnSymEditView::OnRevertToOutline() {
    if (m_editMode == kEditOutline)
        return;
    if (CMainFrame* frame = GetEditorEnvironment()->GetMainFrame(); frame && frame->GetOutlineBar())
        frame->GetOutlineBar()->SetViewMode(kOutlineViewText);
    m_editMode = kEditOutline;
    if (m_editBarWanted)
        OnShowControls();
    else {
        m_fullRedraw = TRUE;
        Invalidate();
    }
}

// Does nothing when no contour is selected (m_contourIndex is -1) or when the index lies past the
// last contour.
void CZarnSymEditView::RecordContour() {
    CZarnSymbol* symbol = Symbol();
    if (!symbol || m_contourIndex < 0 || m_contourIndex >= symbol->GetContourCount())
        return;
    m_undo.Push(*symbol->GetContour(m_contourIndex), kUndoSegmentsChanged);
    m_modified = TRUE;
    // Redo entries describe steps from the state before this edit and would no longer fit the
    // contours.
    m_redo.Clear();
}

// Serves both directions: OnUndo passes (m_undo, m_redo) and OnRedo the reverse, so each step
// taken from one stack leaves its opposite on the other.
void CZarnSymEditView::UndoOrRedo(CContourUndoStack& from, CContourUndoStack& to) {
    CZarnSymbol* symbol = Symbol();
    if (!symbol || !from.HasEntry())
        return;
    m_handlesPending = FALSE;
    m_modified = TRUE;
    // The other stack learns how to take back what this one is about to do.
    if (const CZarnContour* contour = from.GetContour(*symbol)) {
        // Adding and deleting are each other's opposite: undoing an added contour pushes a
        // "deleted" entry, so that redo brings the contour back. Other kinds keep their value.
        LONG kind = from.GetKind();
        if (kind == kUndoContourAdded)
            kind = kUndoContourDeleted;
        else if (kind == kUndoContourDeleted)
            kind = kUndoContourAdded;
        to.Push(*contour, kind);
    }
    // Must follow the push above, which needs the contour as it was before this step changes or
    // removes it.
    from.Apply(*symbol);
    // The selection may name a contour or segment that is gone.
    ClearSelection();
    m_fullRedraw = TRUE;
    DropCursor();
    m_tool = kToolNone;
    Invalidate();
}

// OnUpdateUndo disables the menu item in these modes, but Ctrl+Z in OnKeyDown calls this directly,
// so the mode is tested again.
void CZarnSymEditView::OnUndo() {
    if (m_editMode == kEditGuides || m_editMode == kEditHints)
        return;
    UndoOrRedo(m_undo, m_redo);
}

void CZarnSymEditView::OnRedo() {
    UndoOrRedo(m_redo, m_undo);
}

void CZarnSymEditView::OnUpdateUndo(CCmdUI* ui) {
    ui->Enable(m_undo.HasEntry() && m_editMode != kEditGuides && m_editMode != kEditHints);
}

void CZarnSymEditView::OnUpdateRedo(CCmdUI* ui) {
    ui->Enable(m_redo.HasEntry() && m_editMode != kEditGuides && m_editMode != kEditHints);
}
