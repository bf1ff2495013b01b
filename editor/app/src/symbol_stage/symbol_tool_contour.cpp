// The tool on a contour selected with Shift: move it with a drag, set its direction with Ctrl and a click,
// or click outside it to go back to editing.
#include "symbol_stage/symbol_tools.h"

// While the contour is merely selected, moving the mouse changes nothing but the cursor and a
// pending redraw. During a move, flags of 0 mean that the button came up without LButtonUp being
// seen, so the tool falls back to the selected state.
void CZarnSymEditView::ContourTool::MouseMove(CZarnSymEditView& view, UINT flags, CPoint point) const {
    view.SetToolCursor(IDC_DRAG_CURSOR);
    if (view.m_tool == kToolContourSelected) {
        if (view.m_handlesPending) {
            view.Refresh();
            view.m_handlesPending = FALSE;
        }
        return;
    }
    if (flags != 0) {
        if (view.m_showPoints && point.x >= 0 && point.y >= 0)
            view.MoveContour(point);
    } else {
        view.DropCursor();
        view.m_tool = kToolContourSelected;
        view.HighlightContour();
    }
}

void CZarnSymEditView::ContourTool::LButtonDown(CZarnSymEditView& view, UINT flags, CPoint point) const {
    if (!view.m_showPoints)
        return;
    if (view.m_tool == kToolContourMove) {
        view.RecordContour();
        return;
    }
    if (view.m_handlesPending) {
        view.Refresh();
        view.m_handlesPending = FALSE;
    }
    if (view.IsInContour(point)) {
        if (view.m_ctrlDown || (flags & MK_CONTROL)) {
            // Clearing m_ctrlDown afterwards lets the next plain press inside the contour start a
            // move instead of asking for the direction again.
            view.m_contourMoveStarted = FALSE;
            view.ToggleContourDirection();
            view.m_ctrlDown = FALSE;
            return;
        }
        if (view.m_fill && !view.m_contourMoveStarted)
            view.DrawEndMarks();
        view.m_tool = kToolContourMove;
        view.m_contourMoveStarted = TRUE;
        // The press point is where the drag starts from.
        view.m_lastMouse = point;
        view.HighlightContour();
    } else {
        view.m_contourMoveStarted = FALSE;
        view.SetToolCursor(IDC_EDIT_CURSOR);
        view.ClearSelection();
        // The tool state is set before Refresh, which would highlight the contour again if it
        // still found kToolContourSelected.
        view.m_tool = view.m_editMode == kEditJunctions ? kToolJunctionHover : kToolPoints;
        view.Refresh();
    }
}

void CZarnSymEditView::ContourTool::LButtonUp(CZarnSymEditView& view, CPoint) const {
    if (view.m_tool != kToolContourMove)
        return;
    view.m_tool = kToolContourSelected;
    view.HighlightContour();
}
