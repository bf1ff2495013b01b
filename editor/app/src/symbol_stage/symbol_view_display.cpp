// The symbol view's display: zoom steps and the zoom rectangle with their limits, scrolling that paints only
// the outline until it ends, showing and hiding the image, the refresh, the tool cursors and the status
// panes.
#include "corvane/bitmap/mono_dib.h"
#include "corvane/outline/plane_geometry.h"
#include "corvane/ui/control_bars.h"
#include "corvane/ui/cursor.h"
#include "corvane/ui/dc.h"
#include "corvane/ui/message_box.h"
#include "frame/editor_environment.h"
#include "frame/main_frame.h"
#include "frame/pointer_in_view.h"
#include "frame/resource_ids.h"
#include "symbol_stage/zarn_sym_edit_doc.h"
#include "symbol_stage/zarn_sym_edit_view.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Past this many scaled pixels the image is not painted under the symbol.
constexpr LONG kLargestShownImage = 7000;
// Past this many the view cannot scroll the image.
constexpr LONG kLargestScaledImage = 32000;
// Applied only once a size limit has been hit. A 50 x 50 image at zoom 120 scales to 6000 and so
// keeps its zoom.
constexpr float kLargestZoomWithLimit = 100;
// Tested before halving, so the zoom can end below it: 0.125 still goes to 0.0625, and the next
// step is refused.
constexpr float kSmallestZoom = 0.1f;
// A zoom rectangle narrower or lower than this is a click.
constexpr LONG kSmallestZoomRectangle = 10;

// Fractions are cut off: 33 pixels at zoom 0.5 give 16.
CSize Scaled(CSize document, float zoom) {
    return CSize(LONG(document.cx * zoom), LONG(document.cy * zoom));
}

} // namespace

// The early return lets the tools call this on every mouse move. Code that releases the capture
// elsewhere must also reset m_shownCursor, or the next call with the same id does nothing.
void CZarnSymEditView::SetToolCursor(UINT cursorId) {
    if (m_shownCursor == cursorId)
        return;
    // The capture keeps the cursor while the mouse is over the view.
    ReleaseCapture();
    ::SetCursor(::LoadCursor(nullptr, cursorId));
    SetCapture();
    m_shownCursor = cursorId;
}

void CZarnSymEditView::DropCursor() {
    ReleaseCapture();
    m_shownCursor = kNoToolCursor;
}

// Takes the point to centre in bitmap pixels, not client pixels, and expects m_zoom to hold the
// wanted zoom already. It may lower that zoom, hide the image, show a message and switch the tool
// to zooming in, so callers must read m_zoom again afterwards.
void CZarnSymEditView::ApplyZoom(LONG x, LONG y) {
    CEditorEnvironment* editor = GetEditorEnvironment();
    const CSize document = GetDocument()->GetSize();
    editor->Session().zoom = m_zoom;
    m_scaledSize = Scaled(document, m_zoom);
    const BOOL tooLarge = m_scaledSize.cx > kLargestScaledImage || m_scaledSize.cy > kLargestScaledImage;
    if ((m_showBitmap && (m_scaledSize.cx > kLargestShownImage || m_scaledSize.cy > kLargestShownImage)) ||
        tooLarge) {
        if (tooLarge || m_zoom > kLargestZoomWithLimit) {
            // The whole-number division rounds down, so the scaled image stays within the limit:
            // 1000 x 500 gives min(32, 64) = 32 and a width of 32000. The max with 1 keeps an
            // empty document from dividing by zero.
            m_zoom = float(std::min(kLargestScaledImage / std::max<LONG>(1, document.cx),
                                    kLargestScaledImage / std::max<LONG>(1, document.cy)));
            editor->Session().zoom = m_zoom;
        }
        UINT message = IDS_ZOOM_LIMIT;
        // With the image shown, hiding it may be enough: a document 1000 wide at zoom 8 scales to
        // 8000, loses the image and keeps its zoom. Without the image there is nothing left to
        // give up, so m_zoomLimit blocks further zooming in.
        if (m_showBitmap) {
            message = IDS_ZOOM_LIMIT_WITH_BITMAP;
            HideBitmap();
        } else
            m_zoomLimit = TRUE;
        m_zoom = std::min(m_zoom, kLargestZoomWithLimit);
        AfxMessageBox(message, MB_OK);
        // Worked out again because the zoom may have been lowered since the first time.
        m_scaledSize = Scaled(document, m_zoom);
        m_shownCursor = kNoToolCursor;
        m_tool = kToolZoomIn;
    }
    const CSize step(LONG(10 * m_zoom), LONG(10 * m_zoom));
    SetScrollSizes(MM_TEXT, m_scaledSize, step, step);
    CRect client;
    GetClientRect(&client);
    // Turns a bitmap coordinate into a scroll position that puts it mid-window: 300 at zoom 4 in a
    // client 800 wide gives 1200 - 400 = 800. The scroll limit read here depends on SetScrollSizes
    // having run. The max with 0 keeps the clamp's upper bound from falling under its lower one.
    const auto centre = [&](LONG at, LONG clientSize, LONG scaled, int bar) {
        if (scaled < clientSize)
            return LONG(0);
        const LONG position = LONG(at * m_zoom) - clientSize / 2;
        return std::clamp<LONG>(position, 0, std::max(0, GetScrollLimit(bar)));
    };
    ScrollToPosition(CPoint(centre(x, client.Width(), m_scaledSize.cx, SB_HORZ),
                            centre(y, client.Height(), m_scaledSize.cy, SB_VERT)));
}

void CZarnSymEditView::ZoomInAt(LONG x, LONG y, BOOL client) {
    // Converted before m_zoom changes, while the point still matches the picture the user clicked
    // on.
    if (client) {
        const CPoint bitmap = ClientToBitmap(CPoint(x, y));
        x = bitmap.x;
        y = bitmap.y;
    }
    // From 1 upwards the zoom grows by 1 (1, 2, 3); below 1 it doubles (0.25, 0.5, 1).
    m_zoom = m_zoom >= 1 ? m_zoom + 1 : m_zoom * 2;
    ShowZoomAt(x, y);
}

void CZarnSymEditView::ShowZoomAt(LONG x, LONG y) {
    ApplyZoom(x, y);
    m_fullRedraw = TRUE;
    Invalidate();
    SetToolCursor(IDC_ZOOM_IN_CURSOR);
    // Stored again because ApplyZoom can still cap m_zoom at 100 after its own last store.
    GetEditorEnvironment()->Session().zoom = m_zoom;
    ShowStatusAtPointer();
}

// After a zoom the panes would speak of the old zoom until the pointer moves.
void CZarnSymEditView::ShowStatusAtPointer() {
    const CPoint at = PointerInView(*this);
    UpdateStatusPanes(at.x, at.y);
}

void CZarnSymEditView::ZoomOutAt(CPoint point) {
    // Going smaller lifts the block on zooming in that ApplyZoom may have set.
    m_zoomLimit = FALSE;
    if (m_zoom >= kSmallestZoom) {
        const CPoint bitmap = ClientToBitmap(point);
        m_zoom /= 2;
        ApplyZoom(bitmap.x, bitmap.y);
        m_fullRedraw = TRUE;
        Invalidate();
        ShowStatusAtPointer();
    } else {
        // At the minimum the tool is switched off, so another zoom needs a tool to be chosen
        // again.
        m_tool = kToolNone;
        DropCursor();
        AfxMessageBox(IDS_ZOOM_MINIMUM, MB_OK);
    }
    GetEditorEnvironment()->Session().zoom = m_zoom;
}

// Expects m_zoomStart from the press. A drag of less than 10 pixels in either direction counts as
// a click, which also keeps zeros out of the divisions below.
void CZarnSymEditView::ZoomRectangleDone(CPoint point) {
    m_tool = kToolZoomIn;
    const LONG dx = std::labs(m_zoomStart.x - point.x), dy = std::labs(m_zoomStart.y - point.y);
    if (point.x == m_zoomStart.x || point.y == m_zoomStart.y || dx < kSmallestZoomRectangle ||
        dy < kSmallestZoomRectangle) {
        ZoomInAt(point.x, point.y, TRUE);
        return;
    }
    CRect client;
    GetClientRect(&client);
    const LONG w = client.Width(), h = client.Height();
    // The side that fills the client first sets the factor, so the whole rectangle stays visible.
    // In an 800 x 600 client a 200 x 100 rectangle has a ratio of 2 against 1.33, so the width
    // decides: 800 / 200 = 4. Rounding down keeps it inside.
    LONG factor = float(dx) / float(dy) >= float(w) / float(h) ? w / dx : h / dy;
    // A rectangle larger than the client would give a factor of 0 and so no zoom at all.
    factor = std::max<LONG>(1, factor);
    // The middle is converted under the old zoom, so this has to come before m_zoom is multiplied.
    const CPoint centre =
        ClientToBitmap(CPoint((m_zoomStart.x + point.x) / 2, (m_zoomStart.y + point.y) / 2));
    m_zoom *= float(factor);
    ShowZoomAt(centre.x, centre.y);
}

void CZarnSymEditView::DrawRubberBand(CPoint corner) {
    corner.x = std::min(corner.x, m_scaledSize.cx);
    corner.y = std::min(corner.y, m_scaledSize.cy);
    CClientDC dc(this);
    CPen pen(PS_DOT, 1, RGB(0, 0, 0));
    CPen* oldPen = dc.SelectObject(&pen);
    dc.SelectStockObject(NULL_BRUSH);
    // With this mode drawing the same rectangle twice restores the pixels. The new rectangle is
    // drawn first and the previous one is then drawn again to remove it.
    dc.SetROP2(R2_NOTXORPEN);
    dc.Rectangle(m_zoomStart.x, m_zoomStart.y, corner.x, corner.y);
    dc.Rectangle(m_zoomStart.x, m_zoomStart.y, m_lastMouse.x, m_lastMouse.y);
    dc.SelectObject(oldPen);
    // The clamped corner is kept, not the raw mouse point, because the next call must repeat
    // exactly the rectangle that was drawn.
    m_lastMouse = corner;
}

void CZarnSymEditView::OnZoomIn() {
    m_handlesPending = FALSE;
    // Leaving a half-drawn zoom rectangle needs a repaint to remove the rubber band.
    if (m_tool == kToolZoomRectangle)
        Invalidate();
    m_tool = kToolZoomIn;
    SetToolCursor(IDC_ZOOM_IN_CURSOR);
}

void CZarnSymEditView::OnZoomOut() {
    m_handlesPending = FALSE;
    if (m_tool == kToolZoomRectangle)
        Invalidate();
    m_tool = kToolZoomOut;
    SetToolCursor(IDC_ZOOM_OUT_CURSOR);
}

void CZarnSymEditView::OnZoomOneToOne() {
    const CSize document = GetDocument()->GetSize();
    m_scaledSize = document;
    m_zoom = 1.0f;
    m_zoomLimit = FALSE;
    // ApplyZoom takes bitmap pixels, so half the document size centres the view on the middle of
    // the image.
    ApplyZoom(document.cx / 2, document.cy / 2);
    Invalidate();
    ShowStatusAtPointer();
}

void CZarnSymEditView::OnInitialUpdate() {
    CView::OnInitialUpdate();
    CEditorEnvironment* editor = GetEditorEnvironment();
    GetClientRect(&m_client);
    SetTitleFromBitmapName();

    const CSize document = GetDocument()->GetSize();
    m_zoom = editor->Session().zoom;
    m_scaledSize = Scaled(document, m_zoom);
    // The zoom carried over from the session may be too large for this document. It is reduced
    // here without a message, and an empty document is left out because the next line divides by
    // its size.
    if ((m_scaledSize.cx > kLargestScaledImage || m_scaledSize.cy > kLargestScaledImage) && document.cx > 0 &&
        document.cy > 0) {
        m_zoom = float(std::min(kLargestScaledImage / document.cx, kLargestScaledImage / document.cy));
        editor->Session().zoom = m_zoom;
        m_scaledSize = Scaled(document, m_zoom);
    }
    SetScrollSizes(MM_TEXT, m_scaledSize, CSize(LONG(10 * m_zoom), LONG(10 * m_zoom)),
                   CSize(LONG(m_zoom), LONG(m_zoom)));
    // The scroll range must be set first for the saved position to be reachable.
    ScrollToPosition(editor->Session().bitmapScroll);
    if (m_scaledSize.cx > kLargestShownImage || m_scaledSize.cy > kLargestShownImage)
        HideBitmap();
    m_statusFont.CreateFont(14, 5, 0, 0, 400, FALSE, FALSE, FALSE, 1, 0, 0, 0, 0x20, "MS Sans Serif");

    CWaitCursor wait;
    BuildPreviewShape();
    if (CMainFrame* frame = editor->GetMainFrame()) {
        frame->ShowSymbolStageBar(FALSE);
        frame->ShowHintingBar(FALSE);
        frame->ShowOutlineBar(FALSE);
        if (COutlineBar* bar = frame->GetOutlineBar())
            bar->ShowOutlineViewCaption();
    }
    m_dockBarsOnFocus = TRUE;
    editor->SetSymbolView(this);
}

void CZarnSymEditView::HideBitmap() {
    m_showBitmap = FALSE;
    // Cleared as well, or the end of the next scroll would bring the image back.
    m_bitmapWanted = FALSE;
    if (CMainFrame* frame = GetEditorEnvironment()->GetMainFrame())
        frame->SetHintingBarBmpHidden();
}

void CZarnSymEditView::OnShowBitmap() {
    m_handlesPending = FALSE;
    if (m_showBitmap)
        HideBitmap();
    else if (m_scaledSize.cx > kLargestShownImage || m_scaledSize.cy > kLargestShownImage)
        AfxMessageBox(IDS_ZOOM_LIMIT_WITH_BITMAP, MB_OK);
    else {
        m_showBitmap = m_bitmapWanted = TRUE;
        if (CMainFrame* frame = GetEditorEnvironment()->GetMainFrame())
            frame->SetHintingBarBmpShown();
    }
    // The current contour is dropped because the repaint removes its marks; the tool starts again
    // from a state that holds no selection.
    if (m_fill) {
        m_tool = kToolJunctionHover;
        m_contourIndex = -1;
        m_markerShown = FALSE;
    } else if (m_tool == kToolContourSelected) {
        m_tool = kToolPoints;
        m_contourIndex = -1;
        m_markerShown = FALSE;
    }
    m_fullRedraw = TRUE;
    // Comes after the choices above so that it overrides them: the guide and hint modes run
    // without a mouse tool.
    if (m_editMode == kEditGuides || m_editMode == kEditHints)
        m_tool = kToolNone;
    Refresh();
}

void CZarnSymEditView::Scrolling(UINT code) {
    if (code != SB_ENDSCROLL) {
        // A scroll sends several codes before SB_ENDSCROLL. From the second one on m_showPoints is
        // already FALSE, so a saved TRUE must not be overwritten.
        if (!m_pointsSaved)
            m_pointsSaved = m_showPoints;
        m_showPoints = FALSE;
        m_showBitmap = FALSE;
        return;
    }
    // Follows the wish kept in m_bitmapWanted, since m_showBitmap was cleared for the scroll.
    if (m_bitmapWanted)
        m_showBitmap = TRUE;
    m_showPoints = m_pointsSaved;
    m_pointsSaved = FALSE;
    m_fullRedraw = TRUE;
    m_handlesPending = FALSE;
    Refresh();
}

void CZarnSymEditView::OnHScroll(UINT code, UINT pos, CWnd* bar) {
    // Runs before the base class scrolls, so that painting caused by the scroll already sees the
    // reduced display.
    Scrolling(code);
    CScrollView::OnHScroll(code, pos, bar);
}

void CZarnSymEditView::OnVScroll(UINT code, UINT pos, CWnd* bar) {
    Scrolling(code);
    CScrollView::OnVScroll(code, pos, bar);
}

// Repaints at once and then puts back what the tools draw on top. A selected contour is painted in
// junction mode, without points if the fill is on, and highlighted afterwards.
void CZarnSymEditView::Refresh() {
    m_fullRedraw = TRUE;
    const BOOL contourSelected = m_tool == kToolContourSelected;
    const BOOL wasOutline = m_editMode == kEditOutline;
    if (contourSelected) {
        m_editMode = kEditJunctions;
        if (m_fill)
            m_showPoints = FALSE;
    }
    // RDW_UPDATENOW paints before returning, so the temporary mode set above is in force during
    // the painting and can be undone below.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    if ((m_tool == kToolJunctionHover || m_tool == kToolJunctionSelected || m_tool == kToolHandleDrag) &&
        m_segmentIndex >= 0 && m_contourIndex >= 0) {
        // The repaint wiped the handles, so drawing them once brings them back; a current segment
        // is needed for that.
        DrawJunctionHandles();
        if (m_nearestPosition != CPoint(-1, -1) && m_tool != kToolHandleDrag) {
            DrawMarker(m_nearestPosition);
            m_markerShown = TRUE;
        }
    }
    if (m_tool == kToolPoints)
        m_markerShown = FALSE;
    if (contourSelected) {
        if (wasOutline)
            m_editMode = kEditOutline;
        HighlightContour();
        m_showPoints = TRUE;
    }
}

// Sizes the panes to their new texts and gives pane 0 the space left over. Does nothing without a
// status bar, a main frame or a current image.
void CZarnSymEditView::UpdateStatusPanes(LONG x, LONG y) {
    CMainFrame* frame = GetEditorEnvironment()->GetMainFrame();
    CMonoDib* image = GetEditorEnvironment()->Session().currentImage;
    if (!m_statusBar || !frame || !image)
        return;
    m_statusBar->SetFont(&m_statusFont);
    LONG step = 5;
    {
        CClientDC dc(m_statusBar);
        CFont* old = dc.SelectObject(&m_statusFont);
        TEXTMETRIC metrics{};
        if (dc.GetTextMetrics(&metrics))
            step = metrics.tmAveCharWidth - 1;
        // The old font goes back before the device context is destroyed.
        dc.SelectObject(old);
    }
    char text[5][64];
    const DWORD fileSize = image->GetFileSize();
    // Decimal units: 1500000 bytes show as 1.5Mb and 12500 as 12.50Kb.
    if (fileSize > 1000000)
        std::snprintf(text[0], sizeof text[0], "File size: %.1fMb", fileSize / 1000000.0);
    else
        std::snprintf(text[0], sizeof text[0], "File size: %.2fKb", fileSize / 1000.0);
    std::snprintf(text[1], sizeof text[1], "Image: %d w, %d h", int(image->GetWidth()),
                  int(image->GetHeight()));
    const ZarnPoint world = ViewToSymbol(x, y);
    std::snprintf(text[2], sizeof text[2], "ttf: %d,%d (x,y)", int(world.x), int(world.y));
    std::snprintf(text[3], sizeof text[3], "screen: %d,%d (x,y)", int(x), int(y));
    std::snprintf(text[4], sizeof text[4], "zoom: %.2f", m_zoom);
    struct Pane {
        UINT id;
        int less;
        int counted;
    };
    // Each pane's width is its text less a few characters; the zoom pane counts twice in the total.
    const Pane panes[5] = {{ID_INDICATOR_SIZE, 3, 1},
                           {ID_INDICATOR_IMAGE, 2, 1},
                           {ID_INDICATOR_WORLD, 2, 1},
                           {ID_INDICATOR_SCREEN, 3, 1},
                           {ID_INDICATOR_ZOOM, 0, 2}};
    CRect bar;
    m_statusBar->GetClientRect(&bar);
    LONG total = 0;
    for (int i = 0; i < 5; ++i) {
        const int index = m_statusBar->CommandToIndex(panes[i].id);
        if (index < 0)
            continue;
        // "zoom: 2.00" has 10 characters, so with a step of 5 its pane is 50 wide and adds 100 to
        // the total.
        const LONG width = LONG(std::string(text[i]).size() - panes[i].less) * step;
        total += width * panes[i].counted;
        // When the bar is too narrow the update stops here: panes already handled keep their new
        // text, while the later ones and pane 0 stay as they were.
        if (total > bar.Width())
            return;
        UINT id = 0, style = 0;
        int ignored = 0;
        // Reads the id and style so that SetPaneInfo can hand them back and change just the width.
        m_statusBar->GetPaneInfo(index, id, style, ignored);
        m_statusBar->SetPaneInfo(index, id, style, int(width));
        m_statusBar->SetPaneText(index, text[i]);
    }
    UINT id = 0, style = 0;
    int ignored = 0;
    m_statusBar->GetPaneInfo(0, id, style, ignored);
    // Pane 0 takes the rest, which pushes the others to the right: a bar of 800 with a total of
    // 500 leaves it 300.
    m_statusBar->SetPaneInfo(0, id, style, int(std::max<LONG>(0, bar.Width() - total)));
}
