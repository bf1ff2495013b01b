// The edit tool with the junctions only: hover a junction to show its handles, press to select it, drag the
// junction or one of its handles.
#include "symbol_stage/symbol_tools.h"

// The state in m_tool picks the branch: hovering looks for a junction, selected looks for one of
// its handles, and dragging moves what was grabbed.
void CZarnSymEditView::EditJunctionsTool::MouseMove(CZarnSymEditView& view, UINT flags, CPoint point) const {
    switch (view.m_tool) {
    case kToolJunctionHover: {
        if (!view.m_showPoints || view.LetGoOfLeavingMouse(point) || !view.InReach(point))
            return;
        // Taken before HoverJunction changes the selection; the old place is needed below to
        // remove the old handles.
        const ZarnSegmentPlace previous{view.m_contourIndex, view.m_segmentIndex};
        view.HoverJunction(point);
        view.m_mouseCaptured = TRUE;
        if (view.Current()) {
            view.m_nearestPosition = view.SymbolToView(view.Current()->P3);
            // The marker and the handles come and go together: the previous junction's handles are still
            // drawn only while the marker is, and a junction hovered again after the pointer left it shows
            // them again.
            const BOOL moved =
                previous.contour != view.m_contourIndex || previous.segment != view.m_segmentIndex;
            if (moved || !view.m_markerShown) {
                // Read before DrawMarker is called, so that the test below depends on what was on
                // screen when the move began.
                const BOOL handlesShown = view.m_markerShown;
                if (view.m_markerShown)
                    view.DrawMarker(view.m_markerPosition);
                if (handlesShown && previous.Found()) {
                    const ZarnSegmentPlace now{view.m_contourIndex, view.m_segmentIndex};
                    // DrawJunctionHandles works on the selected place, and drawing the same
                    // handles a second time takes them off. So the previous junction is selected
                    // for a moment, its handles are drawn again, and the new selection is put
                    // back.
                    view.SelectPlace(previous);
                    view.DrawJunctionHandles();
                    view.SelectPlace(now);
                }
                view.DrawMarker(view.m_nearestPosition);
                view.m_markerPosition = view.m_nearestPosition;
                view.DrawJunctionHandles();
            }
            // Kept for the move that leaves the junction: by then nothing is current, and the
            // handles can be removed only by selecting this place again.
            view.m_remembered = {view.m_contourIndex, view.m_segmentIndex};
            view.SetToolCursor(IDC_DRAG_CURSOR);
        } else {
            if (view.m_markerShown) {
                view.DrawMarker(view.m_markerPosition);
                view.SelectPlace(view.m_remembered);
                view.DrawJunctionHandles();
            }
            // The selection returns to the last hovered junction even when no marker had to be
            // removed.
            view.SelectPlace(view.m_remembered);
            view.m_markerPosition = CPoint(0, 0);
            view.SetToolCursor(IDC_EDIT_CURSOR);
        }
        return;
    }
    case kToolJunctionSelected: {
        if (view.m_handlesPending) {
            view.DrawJunctionHandles();
            view.m_handlesPending = FALSE;
        }
        if (!view.m_showPoints || view.LetGoOfLeavingMouse(point) || !view.InReach(point))
            return;
        const CPoint handle = view.HitTestHandles(point);
        view.m_nearestPosition = handle;
        view.m_mouseCaptured = TRUE;
        if (view.m_markerShown)
            view.DrawMarker(view.m_markerPosition);
        // (-1, -1) is the hit test's answer for no handle under the mouse.
        if (handle != CPoint(-1, -1)) {
            view.DrawMarker(handle);
            view.m_markerPosition = handle;
            view.SetToolCursor(IDC_DRAG_CURSOR);
        } else
            view.SetToolCursor(IDC_JUNCTION_CURSOR);
        return;
    }
    default: // kToolHandleDrag
        view.SetToolCursor(IDC_DRAG_CURSOR);
        // An exact comparison, not a bit test: the left button alone or with Ctrl goes on
        // dragging, while left with Shift (1 | 4 = 5) ends the drag just as a released button
        // does.
        if (flags == MK_LBUTTON || flags == (MK_LBUTTON | MK_CONTROL)) {
            if (view.m_showPoints && point.x >= 0 && point.y >= 0)
                view.DragHandle(point);
        } else {
            view.DropCursor();
            view.m_tool = kToolJunctionSelected;
        }
        return;
    }
}

void CZarnSymEditView::EditJunctionsTool::LButtonDown(CZarnSymEditView& view, UINT flags,
                                                      CPoint point) const {
    if (!view.m_showPoints)
        return;
    if (view.m_tool == kToolJunctionHover) {
        if (!view.Current())
            return;
        // Recorded before the drag can change the contour.
        view.RecordContour();
        view.m_adjacentBefore = FALSE;
        view.m_tool = kToolHandleDrag;
        view.DrawMarker(view.SymbolToView(view.Current()->P3));
        // A press from the hover state grabs the junction itself; its handles can be grabbed once
        // it is selected.
        view.m_grabbedHandle = kJunctionPoint;
        view.SetToolCursor(IDC_DRAG_CURSOR);
        // Shift turns the drag just set up into a contour selection. The handles are drawn a
        // second time to remove them before the whole contour is highlighted.
        if (view.ShiftHeld(flags)) {
            view.DrawJunctionHandles();
            view.m_markerShown = FALSE;
            view.m_contourMoveStarted = FALSE;
            view.m_tool = kToolContourSelected;
            view.HighlightContour();
        }
    } else if (view.m_tool == kToolJunctionSelected) {
        if (view.m_handlesPending) {
            view.DrawJunctionHandles();
            view.m_handlesPending = FALSE;
        }
        // A press away from the handles just lets go of the junction. Selecting another one takes
        // a further press, made from the hover state.
        if (view.HitTestHandles(point) == CPoint(-1, -1)) {
            view.DrawJunctionHandles();
            view.m_tool = kToolJunctionHover;
            view.SetToolCursor(IDC_EDIT_CURSOR);
        } else {
            view.m_tool = kToolHandleDrag;
            view.RecordContour();
        }
    }
}

void CZarnSymEditView::EditJunctionsTool::LButtonUp(CZarnSymEditView& view, CPoint) const {
    if (view.m_tool != kToolHandleDrag)
        return;
    view.m_tool = kToolJunctionSelected;
    // The drag cursor is shown anew.
    view.ReleaseCapture();
    // Without this reset SetToolCursor would find the drag cursor already noted as shown and
    // return early, leaving the mouse uncaptured after the release above.
    view.m_shownCursor = kNoToolCursor;
    view.SetToolCursor(IDC_DRAG_CURSOR);
}
