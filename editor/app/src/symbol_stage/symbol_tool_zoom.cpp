// The zoom tools: zoom in at a click or onto a dragged rectangle, zoom out at a click.
#include "corvane/ui/message_box.h"
#include "frame/editor_environment.h"
#include "symbol_stage/symbol_tools.h"

void CZarnSymEditView::ZoomInTool::MouseMove(CZarnSymEditView& view, UINT flags, CPoint point) const {
    if (view.m_tool != kToolZoomRectangle)
        return;
    // The button came up without LButtonUp arriving, so the rectangle is abandoned and the repaint
    // wipes the rubber band off.
    if (!(flags & MK_LBUTTON)) {
        view.m_tool = kToolZoomIn;
        view.Invalidate();
        return;
    }
    view.DrawRubberBand(point);
}

void CZarnSymEditView::ZoomInTool::LButtonDown(CZarnSymEditView& view, UINT, CPoint point) const {
    if (view.m_tool != kToolZoomIn)
        return;
    // Set by ApplyZoom when the limit is reached; zooming out or going to one-to-one clears it.
    if (view.m_zoomLimit) {
        AfxMessageBox(IDS_ZOOM_LIMIT, MB_OK);
        return;
    }
    if (point.x < 0 || point.y < 0) {
        view.DropCursor();
        return;
    }
    view.m_zoom = GetEditorEnvironment()->Session().zoom;
    view.m_zoomStart = point;
    // Starting the last corner at the press point makes the first rectangle that DrawRubberBand
    // takes away an empty one.
    view.m_lastMouse = point;
    view.m_tool = kToolZoomRectangle;
}

// ZoomRectangleDone decides whether this was a click or a rectangle.
void CZarnSymEditView::ZoomInTool::LButtonUp(CZarnSymEditView& view, CPoint point) const {
    if (view.m_tool == kToolZoomRectangle)
        view.ZoomRectangleDone(point);
}

void CZarnSymEditView::ZoomOutTool::LButtonDown(CZarnSymEditView& view, UINT, CPoint point) const {
    view.ZoomOutAt(point);
}
