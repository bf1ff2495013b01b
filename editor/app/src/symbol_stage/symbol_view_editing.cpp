// The symbol view's mouse editing: the mouse handed to the tool of the tool state (each tool in its own
// symbol_tool_ file), the hit tests with their pixel radii, the drags of points, handles and whole
// contours, the segment and contour operations, and the marks drawn with the inverting mix while they run.
// Every edit records its contour for undo first.
#include "corvane/outline/zarn_font.h"
#include "corvane/ui/cursor.h"
#include "corvane/ui/dc.h"
#include "corvane/ui/gdi.h"
#include "corvane/ui/message_box.h"
#include "frame/editor_environment.h"
#include "frame/main_frame.h"
#include "frame/resource_ids.h"
#include "symbol_stage/symbol_stage_dialogs.h"
#include "symbol_stage/symbol_tools.h"

#include <algorithm>
#include <cmath>

namespace {

// Past this many samples a selected contour's hit region is cut short.
constexpr size_t kMostRegionPoints = 7900;
// Closer than this to a handle of the selected junction, the handle is under the mouse.
constexpr double kHandleReach = 10;

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// DrawSegmentMark takes this as an int and casts it back. Normal shows a curve's control handles,
// Junctions leaves them out, and Highlight replaces the whole mark with one wide stroke.
enum class MarkStyle { Normal, Highlight, Junctions };

// Uses whatever pen and brush are selected, so callers select NULL_BRUSH first to keep the inside
// clear. GDI leaves out the right and bottom edges: for p.x = 10 the square covers columns 8 to
// 11.
void Square(CDC& dc, POINT p) {
    dc.Rectangle(p.x - 2, p.y - 2, p.x + 2, p.y + 2);
}

void Line(CDC& dc, POINT from, POINT to) {
    dc.MoveTo(from);
    dc.LineTo(to);
}

void Curve(CDC& dc, const POINT (&p)[4]) {
    dc.PolyBezier(p, 4);
}

} // namespace

// The index is checked against the symbol on every call, so a selection left over after contours
// were removed yields null or another contour, but not an access out of range.
CZarnContour* CZarnSymEditView::CurrentContour() const {
    CZarnSymbol* symbol = Symbol();
    if (!symbol || m_contourIndex < 0 || m_contourIndex >= symbol->GetContourCount())
        return nullptr;
    return symbol->GetContour(m_contourIndex);
}

ZarnSegment* CZarnSymEditView::Current() const {
    CZarnContour* contour = CurrentContour();
    if (!contour || m_segmentIndex < 0 || m_segmentIndex >= contour->GetSegmentCount())
        return nullptr;
    return contour->GetSegment(m_segmentIndex);
}

// A contour is a closed ring, so the neighbour wraps round. A non-null Current() also proves that
// the contour exists and that count is above zero, which the modulo needs. In a contour of one
// segment the neighbour is the segment itself.
ZarnSegment* CZarnSymEditView::Adjacent() const {
    CZarnContour* contour = CurrentContour();
    if (!Current())
        return nullptr;
    const SHORT count = contour->GetSegmentCount();
    // With four segments, the one before index 0 is (0 + 4 - 1) % 4 = 3, and the one after index 3
    // is (3 + 1) % 4 = 0. Adding count first keeps the left side from going negative.
    const SHORT index =
        m_adjacentBefore ? SHORT((m_segmentIndex + count - 1) % count) : SHORT((m_segmentIndex + 1) % count);
    return contour->GetSegment(index);
}

// With -1 in both indices, CurrentContour, Current and Adjacent return null, which is how the
// editing methods learn that nothing is selected.
void CZarnSymEditView::ClearSelection() {
    m_contourIndex = -1;
    m_segmentIndex = -1;
}

void CZarnSymEditView::RedrawFill() {
    if (!m_fill)
        return;
    m_fullRedraw = TRUE;
    Invalidate();
}

// Resets the neighbour to the following segment, so a caller that wants the preceding one must set
// m_adjacentBefore after this call, as HitTestSegment does.
void CZarnSymEditView::SelectPlace(const ZarnSegmentPlace& place) {
    m_contourIndex = place.contour;
    m_segmentIndex = place.segment;
    m_adjacentBefore = FALSE;
}

// R2_NOT inverts the pixels, so a second call at the same place removes the marker. m_markerShown
// flips with each call and stays right only if the erasing call gets the position that was drawn.
void CZarnSymEditView::DrawMarker(CPoint at) {
    CClientDC dc(this);
    dc.SelectStockObject(NULL_PEN);
    dc.SelectStockObject(BLACK_BRUSH);
    const int old = dc.SetROP2(R2_NOT);
    dc.Rectangle(at.x - 4, at.y - 4, at.x + 5, at.y + 5);
    dc.SetROP2(old);
    dc.SelectStockObject(BLACK_PEN);
    m_markerShown = !m_markerShown;
}

void CZarnSymEditView::DrawSegmentMark(const ZarnSegment& segment, int style) {
    CClientDC dc(this);
    // Drawing the same mark twice with this mix restores the pixels. A mark is therefore erased by
    // drawing it again, with the same points, style, mapping and m_fill as the first time, and
    // before the segment is changed.
    dc.SetROP2(R2_NOTXORPEN);
    dc.SelectStockObject(NULL_BRUSH);
    const ZarnViewMapping m = Mapping();
    const POINT p[4] = {ZarnViewPoint(m, segment.P0), ZarnViewPoint(m, segment.P1),
                        ZarnViewPoint(m, segment.P2), ZarnViewPoint(m, segment.P3)};
    // A line as a Bezier with its control points on its ends, so that the highlight can use Curve
    // for both segment types.
    const POINT line[4] = {p[0], p[0], p[3], p[3]};
    const bool curve = segment.type == kZarnCubic;
    CPen black(PS_SOLID, 1, kBlack), red(PS_SOLID, 1, kRed), blue(PS_SOLID, 1, kBlue),
        wide(PS_SOLID, 4, kRed);
    CPen* old = dc.SelectObject(&black);
    if (MarkStyle(style) == MarkStyle::Highlight) {
        dc.SelectObject(&wide);
        Curve(dc, curve ? p : line);
    } else if (!curve) {
        // In fill mode the outline stroke is left out and only the squares and handles are
        // inverted.
        if (!m_fill) {
            dc.SelectObject(&red);
            Line(dc, p[0], p[3]);
        }
        dc.SelectObject(&black);
        // Only the end point gets a square. P0 is the P3 of the segment before, and a second
        // square there would invert the first one away when the whole contour is drawn.
        Square(dc, p[3]);
    } else {
        if (!m_fill) {
            dc.SelectObject(&blue);
            Curve(dc, p);
        }
        dc.SelectObject(&black);
        if (MarkStyle(style) == MarkStyle::Normal) {
            Square(dc, p[1]);
            Square(dc, p[2]);
            Line(dc, p[0], p[1]);
            Line(dc, p[2], p[3]);
        }
        Square(dc, p[3]);
    }
    // The pens are destroyed before dc, and GDI does not delete a pen that is still selected, so
    // the old one has to go back first.
    dc.SelectObject(old);
}

int CZarnSymEditView::SegmentStyle() const {
    return int(m_editMode == kEditJunctions ? MarkStyle::Junctions : MarkStyle::Normal);
}

// Toggles the handles on both sides of the selected junction, which is the current segment's P3. A
// second call takes them off, as DeleteContour and OnMouseMove do. It also leaves m_adjacentBefore
// at FALSE.
void CZarnSymEditView::DrawJunctionHandles() {
    const ZarnSegment* current = Current();
    if (!current)
        return;
    // The handles shown are those of the segment after the current one.
    m_adjacentBefore = FALSE;
    const ZarnSegment* adjacent = Adjacent();
    CClientDC dc(this);
    dc.SetROP2(R2_NOTXORPEN);
    dc.SelectStockObject(NULL_BRUSH);
    const ZarnViewMapping m = Mapping();
    CPen black(PS_SOLID, 1, kBlack), red(PS_SOLID, 1, kRed);
    CPen* old = dc.SelectObject(&black);
    if (current->type == kZarnCubic) {
        Square(dc, ZarnViewPoint(m, current->P2));
        Line(dc, ZarnViewPoint(m, current->P3), ZarnViewPoint(m, current->P2));
    }
    // The current segment's P2 and the next one's P1 are the two handles that meet at the
    // junction. A line on either side contributes none. Adjacent() cannot be null here, because
    // Current() was not.
    if (adjacent->type == kZarnCubic) {
        dc.SelectObject(&red);
        Square(dc, ZarnViewPoint(m, adjacent->P1));
        dc.SelectObject(&black);
        Line(dc, ZarnViewPoint(m, adjacent->P0), ZarnViewPoint(m, adjacent->P1));
    }
    dc.SelectObject(old);
}

// Inverts like the other marks: called twice with nothing repainted in between, it takes the
// highlight off again.
void CZarnSymEditView::HighlightContour() {
    if (const CZarnContour* contour = CurrentContour())
        for (SHORT s = 0; s < contour->GetSegmentCount(); ++s)
            DrawSegmentMark(*contour->GetSegment(s), int(MarkStyle::Highlight));
}

void CZarnSymEditView::DrawEndMarks() {
    const CZarnContour* contour = CurrentContour();
    if (!contour)
        return;
    CClientDC dc(this);
    dc.SetROP2(R2_NOTXORPEN);
    dc.SelectStockObject(NULL_BRUSH);
    const ZarnViewMapping m = Mapping();
    for (SHORT s = 0; s < contour->GetSegmentCount(); ++s)
        Square(dc, ZarnViewPoint(m, contour->GetSegment(s)->P3));
}

// The mapping goes along with the mouse position so that the test can compare in view pixels. The
// result points into the symbol, and SelectSegment turns it into indices.
const ZarnSegment* CZarnSymEditView::SegmentUnderMouse(CPoint point) const {
    const CZarnSymbol* symbol = Symbol();
    if (!symbol)
        return nullptr;
    const ZarnViewMapping m = Mapping();
    return ZarnSymbolHitTest(symbol, &m, point.x, point.y);
}

// number receives which point of the segment is nearest: 1 is the start, 2 the end, and higher
// numbers are control points. DragPoint and HitTestSegment rely on this numbering.
CPoint CZarnSymEditView::NearestPointOn(const ZarnSegment& segment, CPoint point, int& number) const {
    const ZarnViewMapping m = Mapping();
    POINT nearest{};
    ZarnSegmentNearestPoint(&segment, &m, point.x, point.y, &nearest, &number);
    return nearest;
}

// The selection is cleared first, so a miss leaves nothing selected. In junction mode
// m_nearestPosition and m_grabbedPoint keep their earlier values.
void CZarnSymEditView::NearestPointUnderMouse(CPoint point) {
    ClearSelection();
    const ZarnSegment* found = SegmentUnderMouse(point);
    if (!found)
        return;
    SelectSegment(found);
    if (m_editMode != kEditJunctions)
        m_nearestPosition = NearestPointOn(*found, point, m_grabbedPoint);
}

// Compares addresses, not coordinates, so two segments with equal points stay distinct. If the
// segment is not found the selection is left as it was, and the callers have cleared it
// beforehand. Symbol() is not checked, because the callers got the segment from it.
void CZarnSymEditView::SelectSegment(const ZarnSegment* segment) {
    const CZarnSymbol* symbol = Symbol();
    for (INT_PTR c = 0; c < symbol->GetContourCount(); ++c) {
        const CZarnContour& contour = *symbol->GetContour(c);
        for (SHORT s = 0; s < contour.GetSegmentCount(); ++s)
            if (contour.GetSegment(s) == segment) {
                SelectPlace({c, s});
                return;
            }
    }
}

void CZarnSymEditView::HitTestCurves(CPoint point) {
    ClearSelection();
    if (const CZarnSymbol* symbol = Symbol())
        SelectPlace(ZarnCurveHitTest(*symbol, Mapping(), point.x, point.y));
}

// Selects the segment under the mouse and finds its nearest point. Without one of the curve tools
// it also starts a drag by changing m_tool, so the next mouse messages go on as a junction or
// control point drag.
void CZarnSymEditView::HitTestSegment(CPoint point) {
    const BOOL curveTools = m_tool == kToolToggleCurve || m_tool == kToolSplit ||
                            m_tool == kToolDeleteSegment || m_tool == kToolDeleteContour ||
                            m_tool == kToolJunctionHover;
    if (curveTools)
        HitTestCurves(point);
    else {
        ClearSelection();
        if (const ZarnSegment* found = SegmentUnderMouse(point))
            SelectSegment(found);
    }
    const ZarnSegment* current = Current();
    if (!current)
        return;
    m_grabbedPosition = NearestPointOn(*current, point, m_grabbedPoint);
    // The start point is shared with the segment before, the end point with the one after. This
    // must come after the selection, since SelectPlace resets the flag.
    m_adjacentBefore = m_grabbedPoint == 1 && m_tool != kToolJunctionHover;
    // Points 1 and 2 are the segment's ends and move a junction; a number above 2 is a control
    // point.
    if (!curveTools)
        m_tool = m_grabbedPoint <= 2 ? kToolJunctionDrag : kToolControlPointDrag;
}

// Returns the view position of the nearest handle within reach, or (-1, -1), and stores its number
// for DragHandle: 0 none, 1 the junction, 2 the next segment's P1, 3 the current segment's P2.
CPoint CZarnSymEditView::HitTestHandles(CPoint point) {
    const ZarnSegment* current = Current();
    m_grabbedHandle = 0;
    if (!current)
        return CPoint(-1, -1);
    m_adjacentBefore = FALSE;
    const ZarnSegment* adjacent = Adjacent();
    const ZarnViewMapping m = Mapping();
    const POINT candidates[3] = {ZarnViewPoint(m, current->P3), ZarnViewPoint(m, adjacent->P1),
                                 ZarnViewPoint(m, current->P2)};
    CPoint found(-1, -1);
    double nearest = kHandleReach;
    for (int i = 0; i < 3; ++i) {
        const double distance =
            std::hypot(double(candidates[i].x - point.x), double(candidates[i].y - point.y));
        // The strict comparison lets the earlier candidate win a tie. Distances of 6, 4 and 4
        // choose handle 2, and a line's P2, which lies on its P3, loses to the junction. A
        // distance of exactly 10 is out of reach.
        if (distance < nearest) {
            nearest = distance;
            found = candidates[i];
            m_grabbedHandle = i + 1;
        }
    }
    return found;
}

void CZarnSymEditView::HoverJunction(CPoint point) {
    ClearSelection();
    if (const CZarnSymbol* symbol = Symbol())
        SelectPlace(ZarnJunctionHitTest(*symbol, Mapping(), point.x, point.y));
}

// Samples the contour into a polygon in view pixels and lets GDI test the point. If the samples
// were cut short, the user is told and the test goes on with those there are.
BOOL CZarnSymEditView::IsInContour(CPoint point) {
    const CZarnContour* contour = CurrentContour();
    if (!contour)
        return FALSE;
    bool truncated = false;
    const std::vector<POINT> points =
        ZarnContourRegionPoints(*contour, Mapping(), kMostRegionPoints, &truncated);
    if (truncated)
        AfxMessageBox(IDS_REGION_TOO_BIG, MB_OK);
    CRgn region;
    // Fewer than three points enclose no area and count as a miss. ALTERNATE applies the even-odd
    // rule, so the contour's direction does not matter.
    if (points.size() < 3 || !region.CreatePolygonRgn(points.data(), int(points.size()), ALTERNATE))
        return FALSE;
    return region.PtInRegion(point);
}

// Moves the grabbed point of the current segment, and with withAdjacent the shared junction in the
// neighbour too. The order is fixed: erase the marks from the old points, change the points, draw
// the marks again.
void CZarnSymEditView::DragPoint(CPoint point, BOOL withAdjacent) {
    ZarnSegment* current = Current();
    ZarnSegment* adjacent = withAdjacent ? Adjacent() : nullptr;
    if (!current)
        return;
    // Copies from before the change, which the fill needs to replace the old shape. Without a
    // neighbour the current segment stands in for it, here and in the call below.
    const ZarnSegment oldCurrent = *current;
    const ZarnSegment oldAdjacent = adjacent ? *adjacent : *current;
    DrawSegmentMark(*current, SegmentStyle());
    if (adjacent)
        DrawSegmentMark(*adjacent, SegmentStyle());
    const ZarnPoint to = ViewToSymbol(point.x, point.y);
    // Points are kept on whole symbol units, cut toward zero: 12.7 becomes 12 and -12.7 becomes
    // -12.
    const float x = std::trunc(to.x), y = std::trunc(to.y);
    ZarnSegmentSetPoint(current, m_grabbedPoint, x, y);
    // The neighbour's opposite end is the same junction.
    if (adjacent && (m_grabbedPoint == 1 || m_grabbedPoint == 2))
        ZarnSegmentSetPoint(adjacent, m_grabbedPoint == 1 ? 2 : 1, x, y);
    DrawSegmentMark(*current, SegmentStyle());
    if (adjacent)
        DrawSegmentMark(*adjacent, SegmentStyle());
    m_nearestPosition = point;
    m_markerPosition = point;
    if (m_fill) {
        CClientDC dc(this);
        DrawFillSegments(&dc, oldCurrent, oldAdjacent, *current, adjacent ? *adjacent : *current);
    }
    m_modified = TRUE;
}

// Converts the junction and its two handles to view points, lets DragZarnJunction move them there,
// and converts the result back into both segments.
void CZarnSymEditView::DragHandle(CPoint point) {
    ZarnSegment* current = Current();
    m_adjacentBefore = FALSE;
    ZarnSegment* adjacent = Adjacent();
    // One check covers both pointers, since Adjacent() is null just when Current() is.
    if (!current)
        return;
    m_modified = TRUE;
    const ZarnViewMapping m = Mapping();
    ZarnJunction junction{ZarnViewPoint(m, current->P3), ZarnViewPoint(m, current->P2),
                          ZarnViewPoint(m, adjacent->P1)};
    const ZarnSegment oldCurrent = *current, oldAdjacent = *adjacent;
    DrawSegmentMark(*current, SegmentStyle());
    DrawSegmentMark(*adjacent, SegmentStyle());
    // The marker is inverted too, so it is taken off at the position where it was drawn, and only
    // if it is showing.
    if (m_markerShown)
        DrawMarker(m_markerPosition);
    DragZarnJunction(junction, m_grabbedHandle, point, m_ctrlDown, m_handleAngleOffset);
    const auto back = [&](POINT p) { return ViewToSymbol(p.x, p.y); };
    current->P2 = back(junction.incoming);
    // Both segments get the same converted point, which keeps the contour closed at the junction.
    current->P3 = back(junction.junction);
    adjacent->P0 = back(junction.junction);
    adjacent->P1 = back(junction.outgoing);
    // A line's handles stay on its ends.
    for (ZarnSegment* s : {current, adjacent})
        if (s->type == kZarnLine) {
            s->P1 = s->P0;
            s->P2 = s->P3;
        }
    DrawSegmentMark(*current, SegmentStyle());
    DrawSegmentMark(*adjacent, SegmentStyle());
    if (m_fill) {
        CClientDC dc(this);
        DrawFillSegments(&dc, oldCurrent, oldAdjacent, *current, *adjacent);
    }
}

// Moves the contour by the mouse's step since m_lastMouse, not by its distance from the start of
// the drag.
void CZarnSymEditView::MoveContour(CPoint point) {
    CZarnContour* contour = CurrentContour();
    if (!contour)
        return;
    const LONG dx = point.x - m_lastMouse.x, dy = point.y - m_lastMouse.y;
    m_fullRedraw = TRUE;
    const CZarnContour before(*contour);
    // MoveZarnContour changes the segments in place, so their old points are kept here to erase
    // the old marks or the old fill.
    CZarnSegmentArray saved;
    for (SHORT s = 0; s < contour->GetSegmentCount(); ++s)
        saved.Add(*contour->GetSegment(s));
    // A refused move leaves m_lastMouse alone, so the distance is not lost. With the last position
    // at x = 100, a refused move to 105 followed by one to 103 gives dx = 3.
    if (!MoveZarnContour(*contour, Mapping(), dx, dy, m_scaledSize))
        return;
    // Take the old place off the screen and show the new one.
    for (SHORT s = 0; s < saved.GetSize(); ++s)
        if (!m_fill)
            DrawSegmentMark(*saved.GetAt(s), int(MarkStyle::Junctions));
    if (m_fill) {
        CZarnContour old;
        for (SHORT s = 0; s < saved.GetSize(); ++s)
            old.AddSegment(*saved.GetAt(s));
        CClientDC dc(this);
        DrawFillMoved(&dc, old, dx, dy);
    } else
        for (SHORT s = 0; s < contour->GetSegmentCount(); ++s)
            DrawSegmentMark(*contour->GetSegment(s), int(MarkStyle::Junctions));
    m_lastMouse = point;
    m_modified = TRUE;
}

void CZarnSymEditView::ToggleSegmentType() {
    ZarnSegment* current = Current();
    if (!current)
        return;
    DrawSegmentMark(*current, SegmentStyle());
    ToggleZarnSegmentType(*current);
    DrawSegmentMark(*current, SegmentStyle());
}

// Takes the marks of the segment and the following one off before deleting, since erasing needs
// their old points. Then it draws the segment at the index that DeleteZarnSegment returns, which
// becomes the selection.
void CZarnSymEditView::DeleteSegment() {
    CZarnContour* contour = CurrentContour();
    if (!Current())
        return;
    DrawSegmentMark(*Current(), SegmentStyle());
    m_adjacentBefore = FALSE;
    DrawSegmentMark(*Adjacent(), SegmentStyle());
    m_segmentIndex = DeleteZarnSegment(*contour, m_segmentIndex);
    DrawSegmentMark(*Current(), SegmentStyle());
}

// One mark goes off and two come on: the parts lie at m_segmentIndex and the index after it, and
// both are fetched anew once the contour has changed.
void CZarnSymEditView::SplitSegment(CPoint point) {
    CZarnContour* contour = CurrentContour();
    if (!Current())
        return;
    DrawSegmentMark(*Current(), SegmentStyle());
    SplitZarnSegment(*contour, m_segmentIndex, ViewToSymbol(point.x, point.y));
    DrawSegmentMark(*contour->GetSegment(m_segmentIndex), SegmentStyle());
    DrawSegmentMark(*contour->GetSegment(SHORT(m_segmentIndex + 1)), SegmentStyle());
}

void CZarnSymEditView::DeleteContour() {
    if (m_tool == kToolJunctionSelected) {
        DrawJunctionHandles();
        ReleaseCapture();
    }
    HighlightContour();
    CZarnSymbol* symbol = Symbol();
    // The second condition also covers a missing symbol, because there is no current contour
    // without one.
    if (AfxMessageBox(IDS_DELETE_CONTOUR, MB_OKCANCEL) == IDOK && CurrentContour()) {
        // The undo record needs the contour's content, so it is taken before RemoveContour.
        m_undo.Push(*CurrentContour(), kUndoContourDeleted);
        m_modified = TRUE;
        m_redo.Clear();
        symbol->RemoveContour(m_contourIndex);
        ClearSelection();
        Invalidate();
    }
    // Set after Cancel as well, so the user stays in the delete tool and can pick another contour.
    m_tool = kToolDeleteContour;
    DropCursor();
}

void CZarnSymEditView::NewContour(CPoint point) {
    CZarnSymbol* symbol = Symbol();
    if (!symbol)
        return;
    std::unique_ptr<CZarnContour> contour = NewZarnContour(Mapping(), point.x, point.y);
    // Moving the unique_ptr hands over ownership but leaves the contour itself in place, so this
    // reference can still be used for the undo record below.
    const CZarnContour& added = *contour;
    symbol->AddContour(std::move(contour));
    m_modified = TRUE;
    m_undo.Push(added, kUndoContourAdded);
    m_redo.Clear();
    Invalidate();
    ClearSelection();
}

// The reversed copy is added before the original is removed, as it is made from it. The contour
// thereby moves to the end: with three contours and index 1 the count goes to 4 and back to 3, and
// the new index is 2.
void CZarnSymEditView::ReverseContour() {
    CZarnSymbol* symbol = Symbol();
    CZarnContour* contour = CurrentContour();
    if (!contour)
        return;
    symbol->AddContour(ReversedZarnContour(*contour));
    symbol->RemoveContour(m_contourIndex);
    m_contourIndex = symbol->GetContourCount() - 1;
    m_modified = TRUE;
}

void CZarnSymEditView::ToggleContourDirection() {
    DropCursor();
    m_markerShown = FALSE;
    CContourDirectionDlg dialog;
    // Orientation 0 is clockwise and 1 counter-clockwise. Without a current contour the dialog
    // opens on clockwise.
    const BYTE orientation = CurrentContour() ? CurrentContour()->GetOrientation() : 0;
    dialog.m_clockwise = orientation == 0;
    dialog.m_counterClockwise = orientation == 1;
    if (dialog.DoModal() == IDOK) {
        // OK reverses the contour whichever button is chosen.
        ReverseContour();
        // Looked up again because ReverseContour has replaced the contour object; a pointer from
        // before would refer to the removed one.
        if (CZarnContour* reversed = CurrentContour())
            reversed->SetOrientation(dialog.m_counterClockwise ? 1 : 0);
        // RDW_UPDATENOW paints at once, so the highlight is inverted onto the finished picture
        // instead of being painted over later.
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        HighlightContour();
    } else {
        const int tool = m_tool;
        m_tool = kToolContourMove;
        Refresh();
        m_tool = tool;
        HighlightContour();
    }
    m_tool = m_editMode == kEditJunctions ? kToolJunctionHover : kToolPoints;
    m_markerShown = FALSE;
    m_fullRedraw = TRUE;
}

// Maps a tool state to its handler. Several states share one, so a drag stays with the tool that
// began it. The static objects serve all views, which is why each call is handed the view. States
// not listed, such as kToolNone, give null, and the mouse handlers then do nothing.
const CZarnSymEditView::Tool* CZarnSymEditView::ToolFor(int state) {
    static const EditPointsTool editPoints;
    static const EditJunctionsTool editJunctions;
    static const ZoomInTool zoomIn;
    static const ZoomOutTool zoomOut;
    static const ToggleCurveTool toggleCurve;
    static const DeleteSegmentTool deleteSegment;
    static const DeleteContourTool deleteContour;
    static const SplitTool split;
    static const NewContourTool newContour;
    static const ContourTool contour;
    switch (state) {
    case kToolPoints:
    case kToolJunctionDrag:
    case kToolControlPointDrag:
        return &editPoints;
    case kToolJunctionHover:
    case kToolJunctionSelected:
    case kToolHandleDrag:
        return &editJunctions;
    case kToolZoomIn:
    case kToolZoomRectangle:
        return &zoomIn;
    case kToolZoomOut:
        return &zoomOut;
    case kToolToggleCurve:
        return &toggleCurve;
    case kToolDeleteSegment:
        return &deleteSegment;
    case kToolDeleteContour:
        return &deleteContour;
    case kToolSplit:
        return &split;
    case kToolNewContour:
        return &newContour;
    case kToolContourSelected:
    case kToolContourMove:
        return &contour;
    default:
        return nullptr;
    }
}

// Leaves out the outermost pixels: in a client area 200 wide, x may run from 1 to 199.
BOOL CZarnSymEditView::InReach(CPoint point) const {
    return point.x >= 1 && point.x < m_client.right && point.y >= 1 && point.y < m_client.bottom;
}

// Outside is stricter here than in InReach. At a width of 200, x = 0 and x = 200 fail InReach but
// do not yet release the mouse; -1 and 201 do.
BOOL CZarnSymEditView::LetGoOfLeavingMouse(CPoint point) {
    if (!m_mouseCaptured ||
        !(point.x < 0 || point.y < 0 || point.x > m_client.right || point.y > m_client.bottom))
        return FALSE;
    DropCursor();
    m_mouseCaptured = FALSE;
    return TRUE;
}

BOOL CZarnSymEditView::ShiftHeld(UINT flags) const {
    return m_shiftDown || (flags & MK_SHIFT);
}

void CZarnSymEditView::OnLButtonDown(UINT flags, CPoint point) {
    // Refreshed with each mouse message, as the window may have been resized and the reach tests
    // read m_client.
    GetClientRect(&m_client);
    if (point.x > m_scaledSize.cx || point.y > m_scaledSize.cy || !m_client.PtInRect(point))
        return;
    if (const Tool* tool = ToolFor(m_tool))
        tool->LButtonDown(*this, flags, point);
}

void CZarnSymEditView::OnMouseMove(UINT flags, CPoint point) {
    GetClientRect(&m_client);
    CMainFrame* frame = GetEditorEnvironment()->GetMainFrame();
    CPoint screen = point;
    ClientToScreen(&screen);
    if ((frame && frame->HitTestControlBars(screen)) || point.x > m_scaledSize.cx ||
        point.y > m_scaledSize.cy || !m_client.PtInRect(point)) {
        // The junction's handles are inverted away as the mouse leaves, and m_handlesPending
        // records that the selection is still there.
        if (m_tool == kToolJunctionSelected || m_tool == kToolContourSelected) {
            m_handlesPending = TRUE;
            if (m_tool == kToolJunctionSelected)
                DrawJunctionHandles();
        }
        m_mouseCaptured = FALSE;
        DropCursor();
        return;
    }
    UpdateStatusPanes(point.x, point.y);
    if (const Tool* tool = ToolFor(m_tool))
        tool->MouseMove(*this, flags, point);
}

// There is no bounds check as in the other two handlers, so a button released outside the image
// still reaches the tool and can end its drag.
void CZarnSymEditView::OnLButtonUp(UINT, CPoint point) {
    m_handleAngleOffset = 0;
    GetClientRect(&m_client);
    if (const Tool* tool = ToolFor(m_tool))
        tool->LButtonUp(*this, point);
}

void CZarnSymEditView::OnEditPath() {
    // An editing tool already active is kept. The range test depends on the states from
    // kToolPoints to kToolHandleDrag being numbered without a foreign one in between.
    if (m_tool >= kToolPoints && m_tool <= kToolHandleDrag)
        return;
    m_handlesPending = FALSE;
    // Comes before the mode check, so a zoom rectangle is wiped off even where the command then
    // does nothing more.
    if (m_tool == kToolZoomRectangle)
        Invalidate();
    if (m_editMode == kEditGuides || m_editMode == kEditHints)
        return;
    if (m_tool == kToolContourSelected)
        Invalidate();
    m_tool = m_editMode == kEditOutline ? kToolPoints : kToolJunctionHover;
    SetToolCursor(IDC_EDIT_CURSOR);
}

BOOL CZarnSymEditView::SegmentToolsAllowed() const {
    return m_editMode != kEditGuides && m_editMode != kEditHints;
}

void CZarnSymEditView::StartSegmentTool(int tool, UINT cursorId) {
    // The guide and hint views edit nothing.
    if (!SegmentToolsAllowed())
        return;
    // A rubber band or a contour's highlight goes with the old tool.
    if (m_tool == kToolZoomRectangle || m_tool == kToolContourSelected)
        Invalidate();
    m_handlesPending = FALSE;
    m_tool = tool;
    SetToolCursor(cursorId);
}

void CZarnSymEditView::OnSplitPath() {
    StartSegmentTool(kToolSplit, IDC_SPLIT_CURSOR);
}

void CZarnSymEditView::OnToggleCurve() {
    StartSegmentTool(kToolToggleCurve, IDC_TOGGLE_CURSOR);
}

void CZarnSymEditView::OnDeletePath() {
    StartSegmentTool(kToolDeleteSegment, IDC_DELETE_PATH_CURSOR);
}

void CZarnSymEditView::OnDeleteContour() {
    StartSegmentTool(kToolDeleteContour, IDC_DELETE_CONTOUR_CURSOR);
}

void CZarnSymEditView::OnNewContour() {
    StartSegmentTool(kToolNewContour, IDC_NEW_CONTOUR_CURSOR);
}

// Switches between outline editing with control points and junction editing without them; a mode
// other than outline goes to outline. m_controlsPreference remembers the choice for OnShowPoints.
void CZarnSymEditView::OnShowControls() {
    m_handlesPending = FALSE;
    if (!m_editBarWanted)
        OnAdvancedEditing();
    CMainFrame* frame = GetEditorEnvironment()->GetMainFrame();
    if (frame && frame->GetOutlineBar())
        frame->GetOutlineBar()->SetViewMode(4);
    if (m_editMode == kEditOutline) {
        m_editMode = kEditJunctions;
        m_controlsPreference = FALSE;
        if (frame)
            m_fill ? frame->SetEditBarFillNoControls() : frame->SetEditBarNoControls();
    } else {
        m_editMode = kEditOutline;
        m_controlsPreference = TRUE;
        if (frame)
            m_fill ? frame->SetEditBarFillControls() : frame->LoadEditBarBitmap();
    }
    ReleaseCapture();
    // With no tool set, ToolFor returns null and mouse input is ignored until another tool is
    // chosen.
    m_tool = kToolNone;
    m_shownCursor = kNoToolCursor;
    m_markerShown = FALSE;
    m_fullRedraw = TRUE;
    Invalidate();
}

void CZarnSymEditView::OnShowPoints() {
    m_handlesPending = FALSE;
    // The pointer steps off the segments under it, so that the next move finds them again. Each step
    // leaves a point further down and right, so the steps end at the image's corner at the latest.
    for (LONG steps = 0; Current() && steps <= std::max(m_scaledSize.cx, m_scaledSize.cy) / 10; ++steps) {
        HitTestSegment(m_markerPosition);
        m_markerPosition = CPoint(m_markerPosition.x + 10, m_markerPosition.y + 10);
        SetCursorPos(m_markerPosition.x, m_markerPosition.y);
    }
    m_markerPosition = CPoint(0, 0);
    m_markerShown = FALSE;
    if (m_showPoints) {
        m_shownCursor = kNoToolCursor;
        ReleaseCapture();
        m_showPoints = FALSE;
    } else {
        // The lists below hold tool states as plain numbers, so renumbering the tool constants
        // changes which states match.
        const auto dragging = [&](std::initializer_list<int> tools) {
            for (int t : tools)
                if (m_tool == t)
                    return true;
            return false;
        };
        // Turning the points on again brings back the tool and mode of the remembered preference.
        // If the current tool is in neither list, both stay as they are.
        if (m_controlsPreference && dragging({1, 3, 4, 5, 6, 7})) {
            m_tool = kToolPoints;
            m_editMode = kEditOutline;
        } else if (!m_controlsPreference && dragging({2, 3, 4, 5, 6, 7})) {
            m_tool = kToolJunctionHover;
            m_editMode = kEditJunctions;
        }
        m_showPoints = TRUE;
    }
    m_fullRedraw = TRUE;
    Invalidate();
}
