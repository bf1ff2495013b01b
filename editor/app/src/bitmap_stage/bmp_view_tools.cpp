// The bitmap view's mouse tools, one state machine over the tool mode: the eraser rectangle, the free-hand
// and straight-line pens, the crop selection with its edges and rotation, and the zoom tools. Transient
// marks are drawn with the inverting mix, so that drawing one again removes it.
#include "bitmap_stage/bmp_doc.h"
#include "bitmap_stage/bmp_view.h"
#include "corvane/bitmap/view_math.h"
#include "corvane/ui/cursor.h"
#include "corvane/ui/dc.h"
#include "corvane/ui/message_box.h"
#include "frame/editor_environment.h"
#include "frame/main_frame.h"
#include "frame/resource_ids.h"

#include <algorithm>
#include <cmath>
#include <map>

using corvane::PixelPoint;

namespace {

// The cursor of each cursor state, 1 to 9.
constexpr UINT kCursors[] = {0,          IDC_PENCIL,         IDC_BACKGROUND_PENCIL, IDC_MOVE,   IDC_CROP,
                             IDC_ROTATE, IDC_ZOOM_IN_CURSOR, IDC_ZOOM_OUT_CURSOR,   IDC_ERASER, IDC_ADJUST};
constexpr int kHandle = 7;       // corner handles' side
constexpr int kCornerReach = 15; // how near a corner the pointer must come
constexpr int kRotationMarkSize = 20;

// The rotation centre: a circle with a cross, in red.
void DrawRotationMark(CDC& dc, CPoint centre) {
    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    dc.SelectObject(&red);
    dc.SelectStockObject(NULL_BRUSH);
    // Reaches 10 pixels to either side of the centre. The mix is the caller's, so under the
    // inverting one a second call with the same centre removes the mark.
    const int half = kRotationMarkSize / 2;
    dc.Ellipse(centre.x - half, centre.y - half, centre.x + half, centre.y + half);
    dc.MoveTo(centre.x - half, centre.y);
    dc.LineTo(centre.x + half, centre.y);
    dc.MoveTo(centre.x, centre.y - half);
    dc.LineTo(centre.x, centre.y + half);
}

} // namespace

// Picking a tool.

void CBMPView::SetTool(int mode) {
    // The cursor state is 0 after this, so the next mouse move inside the image sets the new
    // tool's cursor.
    StartCommand();
    m_toolMode = mode;
}

void CBMPView::OnZoomInTool() {
    SetTool(kZoomInReady);
}

void CBMPView::OnZoomOutTool() {
    SetTool(kZoomOut);
}

void CBMPView::OnStraightLine() {
    SetTool(m_backgroundPen ? kBackgroundLineReady : kInkLineReady);
}

void CBMPView::OnFreeHand() {
    SetTool(m_backgroundPen ? kBackgroundHandReady : kInkHandReady);
}

void CBMPView::OnEraser() {
    SetTool(kEraserReady);
}

// Swaps the mode directly and not through SetTool, which would end the stroke: in the middle of an
// ink stroke, 4 becomes 6 and the next move paints background. Modes outside the pairs stay, but
// the pen choice still counts for the pen tool picked next.
void CBMPView::OnToggleBlackWhite() {
    m_backgroundPen = !m_backgroundPen;
    // The same tool with the other pen, a stroke in progress included.
    static const std::pair<int, int> kPairs[] = {{kInkHandReady, kBackgroundHandReady},
                                                 {kInkHandDrawing, kBackgroundHandDrawing},
                                                 {kInkLineReady, kBackgroundLineReady},
                                                 {kInkLine, kBackgroundLine}};
    for (const auto& [ink, background] : kPairs)
        if (m_toolMode == ink || m_toolMode == background) {
            m_toolMode = m_backgroundPen ? background : ink;
            break;
        }
    if (CMainFrame* frame = GetEditorEnvironment()->GetMainFrame())
        m_backgroundPen ? frame->SetLineWidthBarBackgroundPen() : frame->SetLineWidthBarInkPen();
}

void CBMPView::OnReadLineWidth() {
    ReadLineWidth();
}

void CBMPView::ReadLineWidth() {
    if (CMainFrame* frame = GetEditorEnvironment()->GetMainFrame())
        m_lineWidth = frame->GetLineWidth();
}

// A repeat of the current state does nothing, so callers may ask on each mouse move. A change
// takes the mouse capture as well, which lets OnMouseMove see the pointer leave the image and give
// the mouse back.
void CBMPView::SetToolCursor(int state) {
    if (state == m_cursorState)
        return;
    m_cursorState = state;
    ReleaseCapture();
    SetCapture();
    if (state > 0 && state < int(std::size(kCursors)))
        SetCursor(LoadCursor(nullptr, kCursors[state]));
}

// Pens.

void CBMPView::ApplyPen(int row, int column) {
    CMonoDib* image = Image();
    const bool ink = !m_backgroundPen;
    // Widths other than 1, 3, 6 and 9 paint nothing. The row comes first here, while points carry
    // x first, so callers pass y, then x.
    if (m_lineWidth == 1)
        ink ? image->SetInk(row, column) : image->SetBackground(row, column);
    else if (m_lineWidth == 3 || m_lineWidth == 6 || m_lineWidth == 9)
        ink ? image->StampInk(m_lineWidth, row, column) : image->StampBackground(m_lineWidth, row, column);
}

BOOL CBMPView::InDisplay(CPoint point) const {
    return point.x > 0 && point.y > 0 && point.x < m_displaySize.cx && point.y < m_displaySize.cy;
}

// Includes the far border, unlike InDisplay: on a display 200 wide, -5 becomes 0 and 250 becomes
// 200.
CPoint CBMPView::ClampToDisplay(CPoint point) const {
    return {std::clamp(int(point.x), 0, int(m_displaySize.cx)),
            std::clamp(int(point.y), 0, int(m_displaySize.cy))};
}

// A pen may start only where its whole stamp lies on the image.
BOOL CBMPView::InPaintMargin(CPoint point) const {
    // The large margin is at the left and top because the pen's square reaches that way from its
    // point, as in DrawLinePreview: width 6 at zoom 2 needs an x of at least 12.
    const float margin = float(m_lineWidth) * m_zoom;
    return float(point.x) >= margin && float(point.y) >= margin && point.x <= m_displaySize.cx - 2 &&
           point.y <= m_displaySize.cy - 2;
}

void CBMPView::PaintAt(CPoint point) {
    const PixelPoint at = ImagePoint(point);
    const CMonoDib* image = Image();
    const int width = m_lineWidth;
    if (float(at.x + width) >= float(image->GetWidth()) * m_zoom ||
        float(at.y + width) >= float(image->GetHeight()) * m_zoom || width >= at.x || width >= at.y)
        return;
    GetDocument()->SetModifiedFlag(TRUE);
    ApplyPen(at.y, at.x);
    const int reach = int(m_zoom * float(width)) + 1;
    const CRect square(point.x - reach, point.y - reach, point.x + reach, point.y + reach);
    InvalidateRect(&square);
}

// Paints from the pointer back to the previous point, so that a quick movement leaves no gaps
// between two mouse messages.
void CBMPView::PaintSegment(CPoint point) {
    const PixelPoint at = ImagePoint(point);
    const CMonoDib* image = Image();
    if (at.x < image->GetWidth() && at.y < image->GetHeight() && m_lineWidth < at.x && m_lineWidth < at.y) {
        for (const PixelPoint& pixel : corvane::RasteriseLine(at, ImagePoint(m_lastPoint)))
            ApplyPen(pixel.y, pixel.x);
        const int reach = int((m_zoom + 2) * float(m_lineWidth));
        CRect area(m_lastPoint, CSize(0, 0));
        area.SetRect(std::min(point.x, m_lastPoint.x) - reach, std::min(point.y, m_lastPoint.y) - reach,
                     std::max(point.x, m_lastPoint.x) + reach, std::max(point.y, m_lastPoint.y) + reach);
        InvalidateRect(&area);
    }
    // Moved on even when nothing was painted, so the next segment starts here and does not bridge
    // the part that was left out.
    m_lastPoint = point;
}

// The straight line from the anchor to the pointer, previewed as the pen's squares.
void CBMPView::ComputeLine(CPoint point) {
    if (point.x <= 1 || point.y <= 1)
        return;
    // Drawing the old preview again removes it. That works while the zoom and the line width are
    // what they were when it was drawn, since the squares are worked out afresh from both.
    DrawLinePreview(m_previewPoints);
    m_previewPoints.clear();
    m_linePreviewDrawn = FALSE;
    PixelPoint at = ImagePoint(point);
    const PixelPoint anchor = ImagePoint(m_lastPoint);
    const CMonoDib* image = Image();
    const float margin = float(m_lineWidth) * m_zoom;
    if (at.x >= image->GetWidth() || at.y >= image->GetHeight() || float(at.x) <= margin ||
        float(at.y) <= margin)
        return;
    // Shift with the ink pen makes the line level or upright by dropping the smaller difference:
    // from (10, 10) to (40, 18) the end becomes (40, 10). Equal differences give an upright line.
    if (m_shift && m_toolMode == kInkLine) {
        if (std::abs(at.y - anchor.y) < std::abs(at.x - anchor.x))
            at.y = anchor.y;
        else
            at.x = anchor.x;
    }
    m_linePoints = corvane::RasteriseLine(at, anchor);
    DrawLinePreview(m_linePoints);
    m_previewPoints = m_linePoints;
    m_linePreviewDrawn = TRUE;
}

// Each pixel's pen square, the union inverted once, row by row, so that overlapping squares do not undo
// each other.
void CBMPView::DrawLinePreview(const std::vector<PixelPoint>& points) {
    CClientDC dc(this);
    if (points.empty())
        return;
    // The square reaches left and up by the width less one and covers the point's own pixel: width
    // 3 at zoom 2 spans 4 before and 2 after, six screen pixels for three of the image. Below zoom
    // 1 the lower bound keeps one pixel to draw.
    const int before = int(m_zoom * float(m_lineWidth - 1)), after = std::max(1, int(m_zoom));
    std::map<int, std::vector<std::pair<int, int>>> rows;
    for (const PixelPoint& pixel : points) {
        const CPoint at = ClientPoint(pixel);
        for (int y = at.y - before; y < at.y + after; ++y)
            rows[y].push_back({at.x - before, at.x + after});
    }
    CBrush blue(RGB(0, 0, 255));
    dc.SelectObject(&blue);
    dc.SelectStockObject(NULL_PEN);
    const int mode = dc.SetROP2(R2_NOTXORPEN);
    for (auto& [y, spans] : rows) {
        // Sorted by their start, the spans can be joined in one pass: 4 to 10, 6 to 12 and 20 to
        // 26 become 4 to 12 and 20 to 26. Inverted separately, the stretch from 6 to 10 would be
        // flipped twice and vanish.
        std::sort(spans.begin(), spans.end());
        int start = spans.front().first, end = spans.front().second;
        // With no pen, GDI fills one pixel less each way, so this covers start to end - 1 on the
        // single row y.
        const auto flush = [&, y = y] { dc.Rectangle(start, y, end + 1, y + 2); };
        for (const auto& [from, to] : spans) {
            if (from > end) {
                flush();
                start = from;
            }
            end = std::max(end, to);
        }
        flush();
    }
    dc.SetROP2(mode);
}

void CBMPView::DrawBand(std::optional<CRect> band) {
    CClientDC dc(this);
    CPen dotted(PS_DOT, 1, RGB(0, 0, 0));
    dc.SelectObject(&dotted);
    dc.SelectStockObject(NULL_BRUSH);
    const int mode = dc.SetROP2(R2_NOTXORPEN);
    if (m_bandShown)
        dc.Rectangle(&*m_bandShown);
    // Remembered exactly as drawn, because the next call erases it by drawing the same rectangle
    // again.
    m_bandShown = band;
    if (band)
        dc.Rectangle(&*band);
    dc.SetROP2(mode);
}

// Corners run clockwise from the top left, 1 to 4. DrawRotatedOutline joins them in that order, so
// another order would make the outline's sides cross.
CPoint CBMPView::SelectionCorner(int corner) const {
    switch (corner) {
    case 1:
        return m_selection.TopLeft();
    case 2:
        return {m_selection.right, m_selection.top};
    case 3:
        return m_selection.BottomRight();
    default:
        return {m_selection.left, m_selection.bottom};
    }
}

// The selection's outline and corner handles, `offset` from the client area.
void CBMPView::DrawSelectionMarks(CDC& dc, CPoint offset) const {
    const int mode = dc.SetROP2(R2_NOTXORPEN);
    CPen dotted(PS_DOT, 1, RGB(0, 0, 0));
    dc.SelectObject(&dotted);
    dc.SelectStockObject(NULL_BRUSH);
    CRect outline = m_selection;
    outline.OffsetRect(offset.x, offset.y);
    dc.Rectangle(&outline);
    CBrush red(RGB(255, 0, 0));
    dc.SelectObject(&red);
    dc.SelectStockObject(NULL_PEN);
    for (int corner = 1; corner <= 4; ++corner) {
        const CPoint at = SelectionCorner(corner) + CSize(offset.x, offset.y);
        // The square comes out 7 pixels wide, from 3 before the corner to 3 after; the extra 2
        // makes up for the excluded border and the missing pen.
        dc.Rectangle(at.x - kHandle / 2, at.y - kHandle / 2, at.x + kHandle / 2 + 2, at.y + kHandle / 2 + 2);
    }
    if (m_rotationHandle == 3) {
        DrawRotationMark(dc, m_selection.CenterPoint() + CSize(offset.x, offset.y));
    }
    dc.SetROP2(mode);
}

// The context is made first: a repaint it still owes redraws the marks that should stay.
void CBMPView::ShowSelection(BOOL shown) {
    CClientDC dc(this);
    // Drawing the marks a second time would erase them, hence the test. They are drawn from
    // m_selection as it stands, so a caller that changes the selection must hide it first and show
    // it afterwards.
    if (m_selectionShown == shown)
        return;
    // Drawn again with the rotation mark as it stands, which the toggle below leaves alone.
    const SHORT handle = m_rotationHandle;
    m_rotationHandle = 0;
    DrawSelectionMarks(dc, CPoint(0, 0));
    m_rotationHandle = handle;
    m_selectionShown = shown;
}

void CBMPView::ShowRotationMark(BOOL shown) {
    CClientDC dc(this);
    if ((m_rotationHandle == 3) == bool(shown))
        return;
    const int mode = dc.SetROP2(R2_NOTXORPEN);
    DrawRotationMark(dc, m_selection.CenterPoint());
    dc.SetROP2(mode);
    // 3 records that the mark is drawn, 1 that it is not. Drawing and erasing both use the
    // selection's centre, so the mark has to go before the selection changes.
    m_rotationHandle = shown ? 3 : 1;
}

void CBMPView::DrawRotatedOutline(std::optional<std::array<CPoint, 4>> corners) {
    CClientDC dc(this);
    const int mode = dc.SetROP2(R2_NOTXORPEN);
    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    dc.SelectObject(&red);
    dc.SelectStockObject(NULL_BRUSH);
    if (m_rotatedShown)
        dc.Polygon(m_rotatedShown->data(), 4);
    m_rotatedShown = corners;
    if (corners)
        dc.Polygon(corners->data(), 4);
    dc.SetROP2(mode);
}

// The pointer over a finished selection: a corner offers the rotation, an edge its move, the inside the
// crop.
void CBMPView::MoveOverSelection(CPoint point) {
    // Corners are tried before edges, since a corner lies on two of them; within 15 pixels across
    // and down the corner wins.
    for (int corner = 1; corner <= 4; ++corner) {
        const CPoint at = SelectionCorner(corner);
        if (std::abs(point.x - at.x) <= kCornerReach && std::abs(point.y - at.y) <= kCornerReach) {
            m_corner = corner;
            ShowRotationMark(TRUE);
            m_toolMode = kOnCorner;
            SetToolCursor(5);
            return;
        }
    }
    ShowRotationMark(FALSE);
    const bool acrossX = point.x >= m_selection.left - 5 && point.x <= m_selection.right + 5;
    const bool acrossY = point.y >= m_selection.top - 5 && point.y <= m_selection.bottom + 5;
    // The reach is lopsided: an edge at 100 answers from 94 to 102.
    const auto near = [](int at, int edge) { return at - edge >= -6 && at - edge <= 2; };
    const struct {
        bool on;
        int mode;
    } edges[] = {{acrossY && near(point.x, m_selection.left), kOnLeftEdge},
                 {acrossY && near(point.x, m_selection.right), kOnLeftEdge + 1},
                 {acrossX && near(point.y, m_selection.top), kOnLeftEdge + 2},
                 {acrossX && near(point.y, m_selection.bottom), kOnBottomEdge}};
    for (const auto& edge : edges)
        if (edge.on) {
            // The table follows the order of the modes, 11 to 14, so that a press can turn them
            // into the drag modes by a fixed step.
            m_toolMode = edge.mode;
            SetToolCursor(4);
            return;
        }
    // Away from the corners and edges, the cursor tells a click that crops (3, inside) from one
    // that just drops the selection (9, outside).
    m_toolMode = kSelection;
    SetToolCursor(m_selection.PtInRect(point) ? 3 : 9);
}

void CBMPView::FinishSelection(CPoint point) {
    DrawBand(std::nullopt);
    const CPoint end = ClampToDisplay(point);
    const int minimum = int(float(corvane::kMinimumSelection) * m_zoom);
    m_selection = CRect(m_dragStart.x, m_dragStart.y,
                        corvane::WidenSelectionSide(m_dragStart.x, end.x, minimum, m_displaySize.cx),
                        corvane::WidenSelectionSide(m_dragStart.y, end.y, minimum, m_displaySize.cy));
    // The drag may have gone up or left, while the corner and edge tests count on left before
    // right and top before bottom.
    m_selection.NormalizeRect();
    m_toolMode = kSelection;
    m_rotationHandle = 1;
    ShowSelection(TRUE);
}

std::optional<CRect> CBMPView::WidenedSelection() const {
    // An edge dragged nearer than the smallest selection to the one across stops at that distance.
    const int edge = m_toolMode - kDraggingLeftEdge;
    const int minimum = int(float(corvane::kMinimumSelection) * m_zoom);
    CRect widened = m_selection;
    // In the order of the drag modes 15 to 18, so that the mode less 15 picks the dragged edge,
    // and flipping its lowest bit picks the one across: 0 with 1, 2 with 3.
    LONG* edges[] = {&widened.left, &widened.right, &widened.top, &widened.bottom};
    LONG& moved = *edges[edge];
    const LONG across = *edges[edge ^ 1];
    if (std::abs(moved - across) >= minimum)
        return std::nullopt;
    // Left and top edges go below the one across, right and bottom edges above it. If the minimum
    // were 20 and the right edge at 100, a left edge at 95, or one dragged past to 105, would land
    // at 80.
    moved = edge % 2 == 0 ? across - minimum : across + minimum;
    widened.NormalizeRect();
    return widened;
}

void CBMPView::FinishZoomRectangle(CPoint point) {
    DrawBand(std::nullopt);
    const CPoint end = ClampToDisplay(point);
    m_toolMode = kZoomInReady;
    const int width = std::abs(end.x - m_dragStart.x), height = std::abs(end.y - m_dragStart.y);
    // A rectangle under 10 screen pixels either way is taken as a click, which zooms at its end
    // point.
    if (end.x == m_dragStart.x || end.y == m_dragStart.y || width < 10 || height < 10) {
        ZoomInAt(ImagePoint(end));
        return;
    }
    RECT client;
    GetClientRect(&client);
    // Converted to image coordinates before m_zoom changes, because the rectangle was drawn at the
    // old zoom.
    const PixelPoint centre = ImagePoint(CPoint((end.x + m_dragStart.x) / 2, (end.y + m_dragStart.y) / 2));
    m_zoom = corvane::ZoomForRectangle(m_zoom, {client.right, client.bottom}, {width, height});
    ZoomInAt(centre);
}

// Mouse events.

void CBMPView::OnMouseMove(UINT flags, CPoint point) {
    RECT client;
    GetClientRect(&client);
    CPoint screen = point;
    ClientToScreen(&screen);
    CMainFrame* frame = GetEditorEnvironment()->GetMainFrame();
    const bool inside = point.x >= 0 && point.y >= 0 && point.x < client.right && point.y < client.bottom &&
                        point.x <= m_displaySize.cx && point.y <= m_displaySize.cy &&
                        !(frame && frame->HitTestControlBars(screen));
    const bool selectionMode = m_toolMode >= kSelection && m_toolMode <= kRotating;
    // Gives the mouse back so that the rest of the window can use it; with the cursor state at 0,
    // a ready tool sets its cursor and the capture again on return. Selection modes go on outside,
    // so an edge drag can pass the border.
    if (!inside && !selectionMode) {
        m_captured = FALSE;
        m_cursorState = 0;
        ReleaseCapture();
        return;
    }
    if (m_toolMode != kInkHandDrawing && m_toolMode != kBackgroundHandDrawing)
        ShowStatus(point);
    static const std::pair<int, int> kReadyCursors[] = {
        {kEraserReady, 8}, {kInkHandReady, 1}, {kBackgroundHandReady, 2}, {kCropReady, 4},
        {kZoomInReady, 6}, {kZoomOut, 7},      {kInkLineReady, 1},        {kBackgroundLineReady, 2}};
    for (const auto& [mode, cursor] : kReadyCursors)
        if (m_toolMode == mode)
            SetToolCursor(cursor);
    m_captured = TRUE;
    const bool button = (flags & MK_LBUTTON) != 0;
    switch (m_toolMode) {
    case kEraserDragging:
    case kCropDragging:
    case kZoomRectangle:
        if (button) {
            const CPoint end = ClampToDisplay(point);
            if (float(point.x) > m_zoom && float(point.y) > m_zoom) {
                CRect band(m_dragStart.x, m_dragStart.y, end.x, end.y);
                band.NormalizeRect();
                DrawBand(band);
            }
        } else {
            // The button came up without this view handling it, so the drag is abandoned: back to
            // the ready state, with nothing filled, selected or zoomed.
            m_toolMode = m_toolMode == kEraserDragging ? kEraserReady
                         : m_toolMode == kCropDragging ? kCropReady
                                                       : kZoomInReady;
            ReleaseCapture();
            Redraw();
        }
        break;
    case kInkHandDrawing:
    case kBackgroundHandDrawing:
        if (button) {
            ReadLineWidth();
            PaintSegment(point);
        } else {
            --m_toolMode;
            ReleaseCapture();
        }
        break;
    case kInkLine:
    case kBackgroundLine:
        ComputeLine(point);
        break;
    case kSelection:
    case kOnLeftEdge:
    case kOnLeftEdge + 1:
    case kOnLeftEdge + 2:
    case kOnBottomEdge:
    case kOnCorner:
        MoveOverSelection(point);
        break;
    case kDraggingLeftEdge:
    case kDraggingLeftEdge + 1:
    case kDraggingLeftEdge + 2:
    case kDraggingBottomEdge: {
        const CPoint end = ClampToDisplay(point);
        // Hidden at its old place before the edge moves, then shown at the new one; in another
        // order the old marks would stay on the screen.
        ShowSelection(FALSE);
        LONG* edges[] = {&m_selection.left, &m_selection.right, &m_selection.top, &m_selection.bottom};
        const bool horizontal = m_toolMode - kDraggingLeftEdge < 2;
        *edges[m_toolMode - kDraggingLeftEdge] = horizontal ? end.x : end.y;
        ShowSelection(TRUE);
        // A selection too small to crop shows the frame it will be widened to when the button goes up.
        DrawBand(WidenedSelection());
        break;
    }
    case kRotating:
        if (button) {
            const CPoint centre = m_selection.CenterPoint();
            m_previousPointerAngle = m_pointerAngle;
            m_pointerAngle = std::atan2(float(point.y - centre.y), float(point.x - centre.x));
            const CPoint dragged = SelectionCorner(m_corner);
            // The turn is how far the pointer's direction differs from the dragged corner's own.
            // With the centre at (100, 100), corner 2 at (150, 50) and the pointer at (150, 150),
            // that is 45 degrees less -45, a quarter turn, and the corner lands under the pointer.
            const float turn =
                m_pointerAngle - std::atan2(float(dragged.y - centre.y), float(dragged.x - centre.x));
            // Worked out from the unturned m_selection on each move, so rounding does not build
            // up.
            std::array<CPoint, 4> corners;
            for (int corner = 1; corner <= 4; ++corner) {
                const CPoint at = SelectionCorner(corner);
                const float dx = float(at.x - centre.x), dy = float(at.y - centre.y);
                corners[corner - 1] =
                    CPoint(centre.x + int(std::lround(dx * std::cos(turn) - dy * std::sin(turn))),
                           centre.y + int(std::lround(dx * std::sin(turn) + dy * std::cos(turn))));
            }
            m_rotatedCorners = corners;
            DrawRotatedOutline(corners);
        }
        break;
    default:
        break;
    }
    m_lastMovePoint = point;
}

void CBMPView::OnLButtonDown(UINT flags, CPoint point) {
    m_selectionBefore = m_selection;
    CMonoDib* image = Image();
    if (!image)
        return;
    // Takes back the tint that showing the traced outlines puts on the ink.
    image->SetInkBlack();
    switch (m_toolMode) {
    case kEraserReady:
        if (InDisplay(point)) {
            TakeUndoSnapshot();
            m_toolMode = kEraserDragging;
            m_dragStart = m_lastPoint = point;
            SetCapture();
        }
        break;
    case kInkHandReady:
    case kBackgroundHandReady:
        if (InPaintMargin(point)) {
            ReadLineWidth();
            TakeUndoSnapshot();
            PaintAt(point);
            m_lastPoint = point;
            ++m_toolMode;
            SetCapture();
        }
        break;
    case kInkLineReady:
    case kBackgroundLineReady:
        if (InPaintMargin(point)) {
            ReadLineWidth();
            // No undo step yet: the first press sets the anchor and paints nothing.
            m_lastPoint = point;
            ++m_toolMode;
            m_linePoints.clear();
            SetCapture();
        }
        break;
    case kInkLine:
    case kBackgroundLine:
        if (point.x > 1 && point.y > 1) {
            // A click paints the previewed line under an undo step of its own and then becomes the
            // anchor of the next, so lines can be chained until the right button ends them.
            ReadLineWidth();
            TakeUndoSnapshot();
            for (const PixelPoint& pixel : m_linePoints)
                ApplyPen(pixel.y, pixel.x);
            m_linePoints.clear();
            m_lastPoint = point;
            Redraw();
        }
        break;
    case kCropReady:
        if (InDisplay(point)) {
            m_dragStart = m_lastPoint = point;
            m_toolMode = kCropDragging;
        }
        break;
    case kOnLeftEdge:
    case kOnLeftEdge + 1:
    case kOnLeftEdge + 2:
    case kOnBottomEdge:
        // A step of 4 turns a hover mode into its drag mode: 11 to 15, 14 to 18.
        m_toolMode += kDraggingLeftEdge - kOnLeftEdge;
        ShowSelection(TRUE);
        break;
    case kOnCorner:
        m_rotateApplied = FALSE;
        m_toolMode = kRotating;
        SetToolCursor(5);
        m_rotationCentre = m_selection.CenterPoint();
        m_lastPoint = point;
        break;
    case kSelection:
        SetToolCursor(4);
        // Must come before m_rotateApplied is cleared below, since the crop reads it. Inside or
        // outside, the click ends the selection and the tool.
        if (m_selection.PtInRect(point))
            CropSelectionNow();
        ReleaseCapture();
        m_toolMode = kNone;
        m_rotateApplied = FALSE;
        Redraw();
        break;
    case kZoomInReady:
        if (m_zoomLimit) {
            AfxMessageBox(IDS_ZOOM_LIMIT, MB_OK);
            m_toolMode = kNone;
        } else if (InDisplay(point)) {
            m_zoom = GetEditorEnvironment()->Session().zoom;
            m_dragStart = point;
            m_toolMode = kZoomRectangle;
        }
        break;
    case kZoomOut:
        if (InDisplay(point))
            ZoomOut(point);
        break;
    default:
        break;
    }
}

void CBMPView::OnLButtonUp(UINT, CPoint point) {
    switch (m_toolMode) {
    case kEraserDragging: {
        DrawBand(std::nullopt);
        // The corners are put in order, x and y separately, as the drag may have gone up or left:
        // (40, 30) to (10, 50) fills from (10, 30) to (40, 50).
        PixelPoint from = ImagePoint(m_dragStart), to = ImagePoint(ClampToDisplay(point));
        if (from.x > to.x)
            std::swap(from.x, to.x);
        if (from.y > to.y)
            std::swap(from.y, to.y);
        Image()->FillRect(from.x, from.y, to.x, to.y, !m_backgroundPen);
        m_toolMode = kEraserReady;
        Redraw();
        break;
    }
    case kInkHandDrawing:
    case kBackgroundHandDrawing:
        --m_toolMode;
        break;
    case kCropDragging:
        FinishSelection(point);
        break;
    case kDraggingLeftEdge:
    case kDraggingLeftEdge + 1:
    case kDraggingLeftEdge + 2:
    case kDraggingBottomEdge: {
        // Selection and band leave the screen before m_selection changes. The widening comes
        // before the mode is set to kSelection, because WidenedSelection finds the dragged edge
        // from the drag mode.
        ShowSelection(FALSE);
        DrawBand(std::nullopt);
        if (const std::optional<CRect> widened = WidenedSelection())
            m_selection = *widened;
        m_selection.NormalizeRect();
        m_toolMode = kSelection;
        ShowSelection(TRUE);
        break;
    }
    case kRotating:
        // Erased while it is still known to be drawn.
        ShowRotationMark(FALSE);
        m_rotationHandle = 0;
        m_rotateApplied = TRUE;
        ReleaseCapture();
        m_toolMode = kSelection;
        m_previewEnd = point;
        break;
    case kZoomInReady:
        ZoomInAt(ImagePoint(point));
        break;
    case kZoomRectangle:
        FinishZoomRectangle(point);
        break;
    default:
        break;
    }
    // Worked out again after a release in any mode, because a zoom above may have changed m_zoom.
    const CSize size = GetDocument()->GetSize();
    m_displaySize = CSize(corvane::DisplayLength(size.cx, m_zoom), corvane::DisplayLength(size.cy, m_zoom));
}

void CBMPView::OnRButtonDown(UINT, CPoint) {
    // During a line the right button ends the chain and keeps the tool, ready for a new anchor; at
    // other times it drops the tool altogether.
    if (m_toolMode == kInkLine || m_toolMode == kBackgroundLine) {
        --m_toolMode;
        Redraw();
        return;
    }
    m_toolMode = kNone;
    m_cursorState = 0;
    ReleaseCapture();
    Redraw();
}
