// The symbol's contours flattened into polygons: the fill shown on the screen, and the preview shape that
// the inkmark carries as its drawing, in bitmap pixels from the corner of the ink.
#include "corvane/editor/editor_app.h"
#include "corvane/editor/main_frame.h"
#include "corvane/editor/resource_ids.h"
#include "corvane/editor/symbol_stage_dialogs.h"
#include "corvane/editor/zarn_sym_edit_view.h"
#include "corvane/outline/zarn_font.h"
#include "corvane/ui/cursor.h"
#include "corvane/ui/dc.h"
#include "corvane/ui/message_box.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// A symbol needing this many points or more gives no preview and no fill.
constexpr size_t kMostPoints = 15000;
// A symbol of more contours than this is not filled.
constexpr INT_PTR kMostFilledContours = 2000;

struct Box {
    // Left and top start high and right and bottom at 0, so the first point normally sets all
    // four. Points (5,7) and (20,3) give left 5, top 3, right 20, bottom 7.
    LONG left = 999999, top = 999999, right = 0, bottom = 0;
    void Widen(POINT p) {
        left = std::min(left, p.x);
        top = std::min(top, p.y);
        right = std::max(right, p.x);
        bottom = std::max(bottom, p.y);
    }
};

// The segment's points in pixels through `map`; a line's handles are taken on its ends.
template <class Map> void SegmentPixels(const ZarnSegment& s, const Map& map, POINT (&p)[4]) {
    p[0] = map(s.P0);
    p[1] = map(s.P1);
    p[2] = map(s.P2);
    p[3] = map(s.P3);
}

// The contours flattened at the view's mapping into one polygon each (fewer than 3 points: left out);
// false when the curves need kMostPoints points or more.
bool FlattenSymbol(const CZarnSymbol& symbol, const ZarnViewMapping& m, double separation,
                   std::vector<POINT>& points, std::vector<INT>& counts) {
    for (INT_PTR c = 0; c < symbol.GetContourCount(); ++c) {
        const CZarnContour& contour = *symbol.GetContour(c);
        // Marks where this contour begins in the shared list, so its points can be counted or
        // taken back.
        const size_t first = points.size();
        for (SHORT s = 0; s < contour.GetSegmentCount(); ++s) {
            POINT p[4];
            SegmentPixels(
                *contour.GetSegment(s), [&](const ZarnPoint& q) { return ZarnViewPoint(m, q); }, p);
            // The callback refuses once the list reaches the limit. The list holds the whole
            // symbol, so the limit covers all contours together. After a false return `points` and
            // `counts` are incomplete and must not be drawn.
            if (!FlattenZarnSegment(p, contour.GetSegment(s)->type == kZarnCubic, separation, m.zoom, points,
                                    [&](POINT) { return points.size() < kMostPoints; }))
                return false;
        }
        // PolyPolygon reads the points one polygon after another by these counts, so a dropped
        // contour must lose its points too. If it began at 40 and added 2, the list is cut back to
        // 40.
        if (points.size() - first > 2)
            counts.push_back(INT(points.size() - first));
        else
            points.resize(first);
    }
    return true;
}

// The contour's polygon, and the same moved by (dx, dy) behind it.
std::vector<POINT> FlattenSegments(std::initializer_list<const ZarnSegment*> segments,
                                   const ZarnViewMapping& m, double separation) {
    // The segments are joined in the order given into one list, with no break between them. The
    // callback accepts everything, so no point limit applies here.
    std::vector<POINT> points;
    for (const ZarnSegment* segment : segments) {
        POINT p[4];
        SegmentPixels(
            *segment, [&](const ZarnPoint& q) { return ZarnViewPoint(m, q); }, p);
        FlattenZarnSegment(p, segment->type == kZarnCubic, separation, m.zoom, points,
                           [](POINT) { return true; });
    }
    return points;
}

} // namespace

void CZarnSymEditView::BuildPreviewShape() {
    CWaitCursor wait;
    CEditorApp* app = GetEditorApp();
    const CZarnSymbol* symbol = app->GetCurrentSymbol();
    if (!symbol) {
        app->SetPreviewValid(FALSE);
        return;
    }
    ZarnViewMapping m = Mapping();
    // At zoom 1 and without the scroll position: the drawing is the same however the view is scrolled.
    m.zoom = 1;
    m.scrollX = m.scrollY = 0;
    const RECT bounds = app->GetSymbolBounds();
    const auto map = [&](const ZarnPoint& point) {
        POINT p = ZarnViewPoint(m, point);
        p.x -= bounds.left;
        p.y -= bounds.top;
        // A coordinate that lands exactly on the corner moves to 1, so with bounds.left at 100,
        // both 100 and 101 become 1. Negative values stay as they are.
        if (p.x == 0)
            p.x = 1;
        if (p.y == 0)
            p.y = 1;
        return p;
    };

    Box box;
    std::vector<POINT> kept;
    std::vector<WORD> points;
    std::vector<WORD> counts;
    DWORD contours = 0;
    for (int c = 0; c < ZarnSymbolGetContourCount(symbol); ++c) {
        const CZarnContour* contour = ZarnSymbolGetContour(symbol, c);
        const size_t first = points.size();
        for (int s = 0; s < ZarnContourGetSegmentCount(contour); ++s) {
            const ZarnSegment& segment = *ZarnContourGetSegment(contour, s);
            POINT p[4];
            SegmentPixels(segment, map, p);
            const bool curve = segment.type == kZarnCubic;
            // Emptied for each segment, so the limit test below can add this segment's points to
            // those already stored.
            kept.clear();
            const bool complete =
                FlattenZarnSegment(p, curve, m_separationFactor, 1, kept, [&](POINT sample) {
                    box.Widen(sample);
                    // `points` holds two words per point, hence the halving: 28000 words are 14000
                    // points, and flattening stops when `kept` reaches 1000.
                    return points.size() / 2 + kept.size() < kMostPoints;
                });
            if (!complete) {
                // Leaves before SetPoints, so m_previewShape and the application's drawing keep
                // their former content and only the valid flag changes.
                app->SetPreviewValid(FALSE);
                return;
            }
            // A line's start is added to the box here; for a curve, only the end point is added
            // besides the samples seen by the callback.
            if (!curve)
                box.Widen(p[0]);
            box.Widen(p[3]);
            for (const POINT& q : kept) {
                points.push_back(WORD(q.x));
                points.push_back(WORD(q.y));
            }
        }
        const size_t count = (points.size() - first) / 2;
        // Only the stored words are taken back; the box keeps what this contour added to it.
        if (count < 3) {
            points.resize(first);
            continue;
        }
        counts.push_back(WORD(count));
        ++contours;
    }
    m_previewShape.SetPoints(points, counts, contours, SHORT(std::labs(box.right - box.left)),
                             SHORT(std::labs(box.bottom - box.top)));
    app->SetInkmarkDrawing(m_previewShape);
    // Set last, after the shape and the application's drawing have both been replaced.
    app->SetPreviewValid(TRUE);
}

void CZarnSymEditView::DrawFill(CDC* dc) {
    const CZarnSymbol* symbol = Symbol();
    if (!symbol)
        return;
    if (symbol->GetContourCount() > kMostFilledContours) {
        AfxMessageBox(IDS_TOO_MANY_CONTOURS, MB_OK);
        // Switches the fill off instead of only skipping this drawing; OnShowFill can switch it on
        // again.
        m_fill = FALSE;
        return;
    }
    ZarnViewMapping m = Mapping();
    // The painting context is already moved by the scroll position.
    m.scrollX = m.scrollY = 0;
    std::vector<POINT> points;
    std::vector<INT> counts;
    if (!FlattenSymbol(*symbol, m, m_separationFactor, points, counts)) {
        AfxMessageBox(IDS_TOO_MANY_POINTS, MB_OK);
        // Lets the user pick another separation factor. Accepting it invalidates the view, so a
        // later paint can try again; cancelling leaves the fill switched on.
        OnPreviewFillSeparation();
        return;
    }
    // With a black brush R2_NOTXORPEN inverts what is on the screen, so drawing the same area
    // twice restores it. R2_COPYPEN simply paints black.
    const int oldMix = dc->SetROP2(m_fullRedraw ? R2_NOTXORPEN : R2_COPYPEN);
    dc->SelectStockObject(BLACK_BRUSH);
    dc->SelectStockObject(NULL_PEN);
    // Winding makes contour direction matter: an inner contour running the opposite way leaves a
    // hole, one running the same way is filled.
    dc->SetPolyFillMode(WINDING);
    // A symbol whose contours were all dropped has no polygon to pass.
    if (!counts.empty())
        dc->PolyPolygon(points.data(), counts.data(), int(counts.size()));
    dc->SelectStockObject(BLACK_PEN);
    dc->SetROP2(oldMix);
}

void CZarnSymEditView::DrawFillMoved(CDC* dc, const CZarnContour& contour, LONG dx, LONG dy) {
    // Unlike DrawFill, this keeps the scroll position in the mapping. dx and dy are added after
    // the mapping, so they are in pixels, not symbol units.
    const ZarnViewMapping m = Mapping();
    std::vector<POINT> points;
    for (SHORT s = 0; s < contour.GetSegmentCount(); ++s) {
        POINT p[4];
        SegmentPixels(
            *contour.GetSegment(s), [&](const ZarnPoint& q) { return ZarnViewPoint(m, q); }, p);
        if (!FlattenZarnSegment(p, contour.GetSegment(s)->type == kZarnCubic, m_separationFactor, m.zoom,
                                points, [&](POINT) { return points.size() < kMostPoints; })) {
            AfxMessageBox(IDS_TOO_MANY_POINTS, MB_OK);
            OnPreviewFillSeparation();
            return;
        }
    }
    // The contour where it is and where it goes: the area between flips.
    const size_t here = points.size();
    for (size_t i = 0; i < here; ++i)
        points.push_back({points[i].x + dx, points[i].y + dy});
    dc->SetROP2(m_fullRedraw ? R2_NOTXORPEN : R2_COPYPEN);
    dc->SelectStockObject(BLACK_BRUSH);
    dc->SelectStockObject(NULL_PEN);
    // Alternate filling leaves out what both copies enclose, so only the parts covered by one of
    // them are painted.
    dc->SetPolyFillMode(ALTERNATE);
    dc->Polygon(points.data(), int(points.size()));
}

void CZarnSymEditView::DrawFillSegments(CDC* dc, const ZarnSegment& oldCurrent,
                                        const ZarnSegment& oldAdjacent, const ZarnSegment& current,
                                        const ZarnSegment& adjacent) {
    // The old pair is followed by the new pair in a single polygon, so alternate filling covers
    // the area between the two courses. R2_NOTXORPEN then inverts just that area.
    const std::vector<POINT> points =
        FlattenSegments({&oldCurrent, &oldAdjacent, &current, &adjacent}, Mapping(), m_separationFactor);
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
    CMainFrame* frame = GetEditorApp()->GetMainFrame();
    // m_fill still holds the state before the command, so this branch switches the fill off and
    // the other switches it on.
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
        // Guide and hint editing survive switching the fill on; other modes give way to junction
        // editing.
        if (m_editMode != kEditGuides && m_editMode != kEditHints) {
            m_editMode = kEditJunctions;
            m_tool = kToolJunctionHover;
        }
        if (frame)
            frame->SetEditBarFillNoControls();
        m_fill = TRUE;
    }
    m_markerShown = FALSE;
    // Overrides the tool chosen above: switching the fill off in guide mode first selects
    // kToolPoints and ends with kToolNone.
    if (m_editMode == kEditGuides || m_editMode == kEditHints)
        m_tool = kToolNone;
    m_fullRedraw = TRUE;
    Invalidate();
}

void CZarnSymEditView::OnPreviewFillSeparation() {
    m_handlesPending = FALSE;
    CSeparationFactorDlg dialog;
    dialog.m_factor = m_separationFactor;
    // Cancelling keeps the factor, tool and selection; only the pending handles have been dropped.
    if (dialog.DoModal() != IDOK)
        return;
    // Stored before the rebuild, because BuildPreviewShape reads the member. If the new factor
    // still needs too many points, the preview simply stays invalid.
    m_separationFactor = dialog.m_factor;
    // A valid preview is kept: only a refused one is built again with the new factor.
    if (!GetEditorApp()->IsPreviewValid())
        BuildPreviewShape();
    m_tool = kToolJunctionHover;
    ClearSelection();
    m_markerShown = FALSE;
    m_fullRedraw = TRUE;
    Invalidate();
}
