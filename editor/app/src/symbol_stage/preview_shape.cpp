// The symbol's contours flattened into polygons: the fill shown on the screen, and the preview shape that
// the inkmark carries as its drawing, in bitmap pixels from the corner of the ink.
#include "corvane/outline/zarn_font.h"
#include "corvane/outline/zarn_polygons.h"
#include "corvane/ui/cursor.h"
#include "corvane/ui/dc.h"
#include "corvane/ui/message_box.h"
#include "frame/editor_environment.h"
#include "frame/main_frame.h"
#include "frame/resource_ids.h"
#include "symbol_stage/symbol_stage_dialogs.h"
#include "symbol_stage/zarn_sym_edit_view.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// A symbol needing this many points or more gives no preview and no fill.
constexpr size_t kMostPoints = 15000;
// A symbol of more contours than this is not filled.
constexpr INT_PTR kMostFilledContours = 2000;

// The segments flattened one after the other into one polygon; false when the points reach `limit`.
bool FlattenSegments(const std::vector<const ZarnSegment*>& segments, const ZarnViewMapping& m,
                     double separation, size_t limit, std::vector<POINT>& points) {
    for (const ZarnSegment* segment : segments) {
        const POINT p[4] = {ZarnViewPoint(m, segment->P0), ZarnViewPoint(m, segment->P1),
                            ZarnViewPoint(m, segment->P2), ZarnViewPoint(m, segment->P3)};
        if (!FlattenZarnSegment(p, segment->type == kZarnCubic, separation, m.zoom, points,
                                [&](POINT) { return points.size() < limit; }))
            return false;
    }
    return true;
}

} // namespace

void CZarnSymEditView::BuildPreviewShape() {
    CWaitCursor wait;
    CEditorEnvironment* editor = GetEditorEnvironment();
    const CZarnSymbol* symbol = editor->Session().zarn.currentSymbol;
    if (!symbol) {
        editor->Session().previewValid = FALSE;
        return;
    }
    ZarnViewMapping m = Mapping();
    // At zoom 1 and without the scroll position: the drawing is the same however the view is scrolled.
    m.zoom = 1;
    m.scrollX = m.scrollY = 0;
    const RECT bounds = editor->Session().symbolBounds;
    const auto map = [&](const ZarnPoint& point) {
        POINT p = ZarnViewPoint(m, point);
        p.x -= bounds.left;
        p.y -= bounds.top;
        if (p.x == 0)
            p.x = 1;
        if (p.y == 0)
            p.y = 1;
        return p;
    };
    ZarnPolygons polygons;
    if (!FlattenZarnSymbol(*symbol, map, m_separationFactor, 1, kMostPoints, polygons)) {
        editor->Session().previewValid = FALSE;
        return;
    }
    std::vector<WORD> points;
    for (const POINT& p : polygons.points) {
        points.push_back(WORD(p.x));
        points.push_back(WORD(p.y));
    }
    std::vector<WORD> counts(polygons.counts.begin(), polygons.counts.end());
    const RECT& box = polygons.extent;
    m_previewShape.SetPoints(points, counts, DWORD(counts.size()), SHORT(std::labs(box.right - box.left)),
                             SHORT(std::labs(box.bottom - box.top)));
    editor->Session().inkmarkDrawing = m_previewShape;
    editor->Session().previewValid = TRUE;
}

void CZarnSymEditView::DrawFill(CDC* dc) {
    const CZarnSymbol* symbol = Symbol();
    if (!symbol)
        return;
    if (symbol->GetContourCount() > kMostFilledContours) {
        AfxMessageBox(IDS_TOO_MANY_CONTOURS, MB_OK);
        m_fill = FALSE;
        return;
    }
    ZarnViewMapping m = Mapping();
    // The painting context is already moved by the scroll position.
    m.scrollX = m.scrollY = 0;
    ZarnPolygons polygons;
    if (!FlattenZarnSymbol(
            *symbol, [&](const ZarnPoint& q) { return ZarnViewPoint(m, q); }, m_separationFactor, m.zoom,
            kMostPoints, polygons)) {
        AfxMessageBox(IDS_TOO_MANY_POINTS, MB_OK);
        OnPreviewFillSeparation();
        return;
    }
    const int oldMix = dc->SetROP2(m_fullRedraw ? R2_NOTXORPEN : R2_COPYPEN);
    dc->SelectStockObject(BLACK_BRUSH);
    dc->SelectStockObject(NULL_PEN);
    dc->SetPolyFillMode(WINDING);
    if (!polygons.counts.empty())
        dc->PolyPolygon(polygons.points.data(), polygons.counts.data(), int(polygons.counts.size()));
    dc->SelectStockObject(BLACK_PEN);
    dc->SetROP2(oldMix);
}

void CZarnSymEditView::DrawFillMoved(CDC* dc, const CZarnContour& contour, LONG dx, LONG dy) {
    std::vector<const ZarnSegment*> segments;
    for (SHORT s = 0; s < contour.GetSegmentCount(); ++s)
        segments.push_back(contour.GetSegment(s));
    std::vector<POINT> points;
    if (!FlattenSegments(segments, Mapping(), m_separationFactor, kMostPoints, points)) {
        AfxMessageBox(IDS_TOO_MANY_POINTS, MB_OK);
        OnPreviewFillSeparation();
        return;
    }
    // The contour where it is and where it goes: the area between flips.
    const size_t here = points.size();
    for (size_t i = 0; i < here; ++i)
        points.push_back({points[i].x + dx, points[i].y + dy});
    dc->SetROP2(m_fullRedraw ? R2_NOTXORPEN : R2_COPYPEN);
    dc->SelectStockObject(BLACK_BRUSH);
    dc->SelectStockObject(NULL_PEN);
    dc->SetPolyFillMode(ALTERNATE);
    dc->Polygon(points.data(), int(points.size()));
}

void CZarnSymEditView::DrawFillSegments(CDC* dc, const ZarnSegment& oldCurrent,
                                        const ZarnSegment& oldAdjacent, const ZarnSegment& current,
                                        const ZarnSegment& adjacent) {
    // The old and new places of the two segments: the area between flips. Two segments need no limit.
    std::vector<POINT> points;
    FlattenSegments({&oldCurrent, &oldAdjacent, &current, &adjacent}, Mapping(), m_separationFactor, SIZE_MAX,
                    points);
    dc->SetROP2(R2_NOTXORPEN);
    dc->SelectStockObject(BLACK_BRUSH);
    dc->SelectStockObject(NULL_PEN);
    dc->SetPolyFillMode(ALTERNATE);
    dc->Polygon(points.data(), int(points.size()));
}

void CZarnSymEditView::OnShowFill() {
    CWaitCursor wait;
    m_handlesPending = FALSE;
    if (m_tool == kToolZoomRectangle)
        Invalidate();
    if (!m_editBarWanted)
        OnAdvancedEditing();
    CMainFrame* frame = GetEditorEnvironment()->GetMainFrame();
    if (m_fill) {
        if (m_editMode == kEditJunctions) {
            if (frame)
                frame->SetEditBarNoControls();
            m_tool = kToolJunctionHover;
        } else {
            if (frame)
                frame->LoadEditBarBitmap();
            m_tool = kToolPoints;
        }
        m_fill = FALSE;
    } else {
        if (m_editMode != kEditGuides && m_editMode != kEditHints) {
            m_editMode = kEditJunctions;
            m_tool = kToolJunctionHover;
        }
        if (frame)
            frame->SetEditBarFillNoControls();
        m_fill = TRUE;
    }
    m_markerShown = FALSE;
    if (m_editMode == kEditGuides || m_editMode == kEditHints)
        m_tool = kToolNone;
    m_fullRedraw = TRUE;
    Invalidate();
}

void CZarnSymEditView::OnPreviewFillSeparation() {
    m_handlesPending = FALSE;
    CSeparationFactorDlg dialog;
    dialog.m_factor = m_separationFactor;
    if (dialog.DoModal() != IDOK)
        return;
    m_separationFactor = dialog.m_factor;
    // A valid preview is kept: only a refused one is built again with the new factor.
    if (!GetEditorEnvironment()->Session().previewValid)
        BuildPreviewShape();
    m_tool = kToolJunctionHover;
    ClearSelection();
    m_markerShown = FALSE;
    m_fullRedraw = TRUE;
    Invalidate();
}
