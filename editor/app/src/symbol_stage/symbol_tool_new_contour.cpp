// The new-contour tool: a click far enough inside the image adds a small contour there.
#include "symbol_stage/symbol_tools.h"

namespace {

// The tool needs this many bitmap pixels round the click inside the image.
constexpr LONG kNewContourMargin = 10;

} // namespace

void CZarnSymEditView::NewContourTool::MouseMove(CZarnSymEditView& view, UINT, CPoint point) const {
    if (!view.m_showPoints)
        return;
    view.ClearSelection();
    const LONG margin = LONG(kNewContourMargin * view.m_zoom);
    const BOOL inside = point.x - margin >= 0 && point.y - margin >= 0 &&
                        point.x + margin <= view.m_scaledSize.cx && point.y + margin <= view.m_scaledSize.cy;
    if (view.m_mouseCaptured && !inside) {
        view.DropCursor();
        view.m_mouseCaptured = FALSE;
    } else if (view.InReach(point)) {
        view.m_mouseCaptured = TRUE;
        view.SetToolCursor(IDC_NEW_CONTOUR_CURSOR);
    }
}

void CZarnSymEditView::NewContourTool::LButtonDown(CZarnSymEditView& view, UINT, CPoint point) const {
    if (!view.m_showPoints)
        return;
    const LONG margin = LONG(kNewContourMargin * view.m_zoom);
    if (point.x + margin > view.m_scaledSize.cx || point.y + margin > view.m_scaledSize.cy ||
        point.x - margin < 0 || point.y - margin < 0)
        return;
    view.NewContour(point);
    view.RedrawFill();
}
