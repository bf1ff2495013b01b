// The edit tool with every handle shown: hover, grab and drag a junction or a control point.
#include "symbol_stage/symbol_tools.h"

// A state other than kToolPoints is a drag in progress. If the button is no longer down, its
// release was missed, so the drag ends here and the cursor is dropped.
void CZarnSymEditView::EditPointsTool::MouseMove(CZarnSymEditView& view, UINT flags, CPoint point) const {
    if (view.m_tool != kToolPoints) {
        view.SetToolCursor(IDC_DRAG_CURSOR);
        if (!(flags & MK_LBUTTON)) {
            view.m_tool = kToolPoints;
            view.DropCursor();
            return;
        }
        if (view.m_showPoints && point.x >= 0 && point.y >= 0 && view.Current())
            view.DragPoint(point, view.m_tool == kToolJunctionDrag);
        return;
    }
    if (!view.m_showPoints)
        return;
    view.m_markerPending = TRUE;
    if (view.LetGoOfLeavingMouse(point) || !view.InReach(point))
        return;
    view.NearestPointUnderMouse(point);
    view.m_mouseCaptured = TRUE;
    // Drawing the marker again at its old position removes it, so this must come before
    // m_markerPosition is overwritten.
    if (view.m_markerShown)
        view.DrawMarker(view.m_markerPosition);
    if (view.Current()) {
        view.DrawMarker(view.m_nearestPosition);
        view.m_markerPosition = view.m_nearestPosition;
        view.SetToolCursor(IDC_DRAG_CURSOR);
    } else {
        view.m_markerPosition = CPoint(0, 0);
        view.SetToolCursor(IDC_EDIT_CURSOR);
    }
}

void CZarnSymEditView::EditPointsTool::LButtonDown(CZarnSymEditView& view, UINT flags, CPoint point) const {
    if (view.m_tool != kToolPoints || !view.m_showPoints)
        return;
    view.HitTestSegment(point);
    if (!view.Current())
        return;
    // Recorded once a segment has been hit, and before a drag can alter it.
    view.RecordContour();
    if (view.m_markerPending) {
        view.DrawMarker(view.m_markerPosition);
        view.m_markerPending = FALSE;
    }
    // The marker goes to the nearest point; the selection and the grabbed point stay the hit test's.
    if (const ZarnSegment* under = view.SegmentUnderMouse(point);
        under && view.m_editMode != kEditJunctions) {
        int number = 0;
        view.m_nearestPosition = view.NearestPointOn(*under, point, number);
    }
    view.m_markerPosition = view.m_nearestPosition;
    if (view.ShiftHeld(flags)) {
        // RDW_UPDATENOW paints inside the RedrawWindow call, so the selection is saved before it
        // and put back after it. The edit mode is switched to junctions just for that painting and
        // the highlight, then returns to kEditOutline.
        const INT_PTR contour = view.m_contourIndex;
        const SHORT segment = view.m_segmentIndex;
        view.m_editMode = kEditJunctions;
        view.m_fullRedraw = TRUE;
        view.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        view.m_contourIndex = contour;
        view.m_segmentIndex = segment;
        view.m_markerShown = FALSE;
        view.m_tool = kToolContourSelected;
        view.HighlightContour();
        view.m_editMode = kEditOutline;
    }
}

void CZarnSymEditView::EditPointsTool::LButtonUp(CZarnSymEditView& view, CPoint) const {
    // The release ends the drag; the selection is left as it is.
    view.m_tool = kToolPoints;
}
