// The tools that act on the segment under a click: toggle it between line and curve, delete it, delete its
// contour, split it in two.
#include "corvane/outline/zarn_font.h"
#include "corvane/ui/message_box.h"
#include "symbol_stage/symbol_tools.h"

namespace {

// A contour keeps at least this many segments.
constexpr SHORT kFewestSegments = 3;

} // namespace

void CZarnSymEditView::SegmentTool::MouseMove(CZarnSymEditView& view, UINT, CPoint point) const {
    if (!view.m_showPoints || view.LetGoOfLeavingMouse(point) || !view.InReach(point))
        return;
    view.m_mouseCaptured = TRUE;
    view.HitTestCurves(point);
    view.SetToolCursor(view.Current() ? overCursor_ : cursor_);
}

void CZarnSymEditView::SegmentTool::LButtonDown(CZarnSymEditView& view, UINT, CPoint point) const {
    if (!view.m_showPoints)
        return;
    view.HitTestSegment(point);
    if (view.Current() && Apply(view, point))
        view.RedrawFill();
}

BOOL CZarnSymEditView::ToggleCurveTool::Apply(CZarnSymEditView& view, CPoint) const {
    view.RecordContour();
    view.ToggleSegmentType();
    return TRUE;
}

BOOL CZarnSymEditView::DeleteSegmentTool::Apply(CZarnSymEditView& view, CPoint) const {
    if (view.CurrentContour()->GetSegmentCount() <= kFewestSegments) {
        AfxMessageBox(IDS_TOO_FEW_PATHS, MB_OK);
        return FALSE;
    }
    view.RecordContour();
    view.DeleteSegment();
    view.m_fullRedraw = view.m_fill;
    return FALSE;
}

BOOL CZarnSymEditView::DeleteContourTool::Apply(CZarnSymEditView& view, CPoint) const {
    view.DeleteContour();
    return TRUE;
}

BOOL CZarnSymEditView::SplitTool::Apply(CZarnSymEditView& view, CPoint point) const {
    view.RecordContour();
    view.SplitSegment(point);
    return TRUE;
}

void CZarnSymEditView::SplitTool::LButtonUp(CZarnSymEditView& view, CPoint point) const {
    view.HitTestCurves(point);
}
