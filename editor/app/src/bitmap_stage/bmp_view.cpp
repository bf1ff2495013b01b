// The bitmap view: its first showing, its drawing at a zoom, the zoom and its limits, the status panes,
// its focus, keys and bars, the one undo step, and the way on to the symbol stage and to a new inkmark.
#include "bitmap_stage/bmp_view.h"

#include "bitmap_stage/bmp_doc.h"
#include "bitmap_stage/mono_dib_drawing.h"
#include "corvane/bitmap/view_math.h"
#include "corvane/engine/system_certificate.h"
#include "corvane/ui/app.h"
#include "corvane/ui/dc.h"
#include "corvane/ui/message_box.h"
#include "frame/common_view.h"
#include "frame/editor_environment.h"
#include "frame/main_frame.h"
#include "frame/pointer_in_view.h"
#include "frame/resource_ids.h"
#include "frame/x509_title.h"

#include <QImage>
#include <algorithm>
#include <cstdio>

using corvane::PixelPoint;

namespace {

constexpr UINT_PTR kCreateInkmarkTimer = 1;
constexpr const char* kBitmapViewSuffix = "- Bitmap View";
const char* const kIndicatorTexts[] = {"SIZE", "IMAGE", "WORLD", "SCREEN", "ZOOM"};

// The part `shown` of the image as displayed at `display` size, one display pixel per image pixel or fewer:
// a display pixel is ink when any image pixel it covers is ink, so that thin strokes do not vanish. Only the
// image rows and columns under `shown` are read, and the part is no larger than the window, however large
// the image.
CMonoDib ShrinkKeepingInk(const CMonoDib& image, CSize display, const RECT& shown) {
    CMonoDib part = CMonoDib::Blank(image, shown.right - shown.left, shown.bottom - shown.top);
    const int64_t sourceWidth = image.GetWidth(), sourceHeight = image.GetHeight();
    // The first image row or column whose display row or column is at least `at`.
    const auto firstUnder = [](int64_t at, int64_t source, int64_t shownLength) {
        // This is a division rounded up. With 1000 image columns shown on 400, display column 1
        // starts at (1000 + 399) / 400 = 3, and indeed 3 * 400 / 1000 is 1 while 2 * 400 / 1000 is
        // 0. The end of a range uses the same rule, so neighbouring parts neither overlap nor
        // leave a gap. The 64-bit operands keep the product from overflowing on large images.
        return int((at * source + shownLength - 1) / shownLength);
    };
    const int firstRow = firstUnder(shown.top, sourceHeight, display.cy),
              endRow = firstUnder(shown.bottom, sourceHeight, display.cy);
    const int firstColumn = firstUnder(shown.left, sourceWidth, display.cx),
              endColumn = firstUnder(shown.right, sourceWidth, display.cx);
    // Each ink pixel is mapped down to its display pixel and shifted by the corner of `shown`,
    // because `part` starts at that corner. Several image pixels may set the same display pixel;
    // blank ones never clear it.
    for (int row = firstRow; row < endRow; ++row)
        for (int column = firstColumn; column < endColumn; ++column)
            if (image.IsBlack(row, column))
                part.SetInk(int(row * int64_t(display.cy) / sourceHeight) - shown.top,
                            int(column * int64_t(display.cx) / sourceWidth) - shown.left);
    return part;
}

} // namespace

CBMPView::CBMPView() {
    MapCommand(ID_NEXT_STAGE, &CBMPView::OnNextStageCommand);
    MapCommand(ID_CREATE_INKMARK, &CBMPView::OnCreateInkmark);
    MapCommand(ID_CONNECT_PIXELS, &CBMPView::OnConnectPixels);
    MapCommand(ID_IMAGE_SIZE, &CBMPView::OnChangeImageSize);
    MapCommand(ID_ZOOM_IN, &CBMPView::OnZoomInTool);
    MapCommand(ID_ZOOM_OUT, &CBMPView::OnZoomOutTool);
    MapCommand(ID_STRAIGHT_LINE, &CBMPView::OnStraightLine);
    MapCommand(ID_FREE_HAND_LINE, &CBMPView::OnFreeHand);
    MapCommand(ID_ADVANCED_EDITING, &CBMPView::OnEditingToolbar);
    MapCommand(ID_SCANNER, &CBMPView::OnScannerHere);
    MapCommand(ID_AUTO_CROP, &CBMPView::OnAutoCrop);
    MapCommand(ID_CROP, &CBMPView::OnCrop);
    MapCommand(ID_INVERT, &CBMPView::OnInvert);
    MapCommand(ID_ROTATE, &CBMPView::OnRotate);
    MapCommand(ID_MARGINS, &CBMPView::OnMargins);
    MapCommand(ID_TOGGLE_BLACK_WHITE, &CBMPView::OnToggleBlackWhite);
    MapCommand(ID_LINE_WIDTH_READ, &CBMPView::OnReadLineWidth);
    // Two command ids share this handler and its update function, so both menu entries or buttons
    // toggle the same bar and show the same check.
    MapCommand(ID_BMP_EDITING_TOOLBAR, &CBMPView::OnEditingToolbar);
    MapUpdate(ID_BMP_EDITING_TOOLBAR, &CBMPView::OnUpdateEditingToolbar);
    MapUpdate(ID_ADVANCED_EDITING, &CBMPView::OnUpdateEditingToolbar);
    MapCommand(ID_BMP_STAGE_TOOLBAR, &CBMPView::OnStageToolbar);
    MapUpdate(ID_BMP_STAGE_TOOLBAR, &CBMPView::OnUpdateStageToolbar);
    MapCommand(ID_PATH_PARAMETERS, &CBMPView::OnPathParameters);
    MapCommand(ID_UNDO, &CBMPView::OnUndo);
    MapUpdate(ID_UNDO, &CBMPView::OnUpdateUndo);
    MapCommand(ID_ERASER, &CBMPView::OnEraser);
    MapCommand(ID_ZOOM_ONE_TO_ONE, &CBMPView::OnZoomOneToOne);
    MapCommand(ID_REFRESH_SCREEN, &CBMPView::OnRefresh);
    MapCommand(ID_CONTEXT_HELP, &CBMPView::OnContextHelp);
    MapCommand(ID_SHOW_TRACED_OUTLINES, &CBMPView::OnShowTracedOutlines);
    MapCommand(ID_THICKEN, &CBMPView::OnThicken);
    MapCommand(ID_THIN, &CBMPView::OnThin);
    // The arranging commands are mapped as a range, so their ids must stay consecutive, with
    // ID_TILE_VERTICAL first and ID_CASCADE last. OnArrange and OnUpdateArrange also count from
    // the first one.
    MapCommandRange(ID_TILE_VERTICAL, ID_CASCADE, &CBMPView::OnArrange);
    for (UINT id = ID_TILE_VERTICAL; id <= ID_CASCADE; ++id)
        MapUpdate(id, &CBMPView::OnUpdateArrange);
    MapCommand(ID_FILE_PRINT, &CView::OnFilePrint);
    MapCommand(ID_FILE_PRINT_DIRECT, &CView::OnFilePrintDirect);
    MapCommand(ID_FILE_PRINT_PREVIEW, &CView::OnFilePrintPreview);
}

CBMPView::~CBMPView() {
    // Another view may have registered itself since, so the editor's pointer is cleared only when
    // it is still this view.
    if (CEditorEnvironment* editor = GetEditorEnvironment(); editor && editor->GetBitmapView() == this)
        editor->SetBitmapView(nullptr);
}

CBMPDoc* CBMPView::GetDocument() const {
    // The cast is unchecked: this view must only ever be attached to a CBMPDoc.
    return static_cast<CBMPDoc*>(CView::GetDocument());
}

CMonoDib* CBMPView::Image() const {
    // The image comes from the session and not from the view's own document, and it may be null.
    // Installing a new image replaces the object, so callers fetch the pointer each time and do
    // not keep it.
    return GetEditorEnvironment()->Session().currentImage;
}

int CBMPView::OnCreate() {
    CScrollView::OnCreate();
    CMainFrame* frame = GetEditorEnvironment()->GetMainFrame();
    // Without a frame the status bar stays null, and the status functions then do nothing.
    m_statusBar = frame ? frame->GetStatusBar() : nullptr;
    if (frame && !m_stageBarShown) {
        frame->ShowBitmapStageBar(FALSE);
        m_stageBarShown = TRUE;
    }
    return 0;
}

void CBMPView::OnInitialUpdate() {
    CScrollView::OnInitialUpdate();
    CEditorEnvironment* editor = GetEditorEnvironment();
    CBMPDoc* document = GetDocument();
    // The temporary file's own name is replaced by "untitled" in both the session and the
    // document, and the line width bar is opened at once. The flag records that, so that
    // OnSetFocus can bring the bar back later.
    if (document->IsTemporary()) {
        editor->Session().bitmapName = "untitled";
        document->SetPathName("untitled", FALSE);
        if (CMainFrame* frame = editor->GetMainFrame()) {
            frame->ShowLineWidthBar(TRUE);
            m_editingBarShown = TRUE;
        }
    }
    // The suffix is added to the session's own string through this pointer, so after this
    // bitmapName itself reads like "logo- Bitmap View", not just the title. Saving stores the name
    // without the suffix again.
    CString* name = &editor->Session().bitmapName;
    *name += kBitmapViewSuffix;
    document->SetTitle(*name);
    m_displaySize = document->GetSize();
    m_zoom = 1.0f;
    editor->Session().zoom = m_zoom;
    if (CMonoDib* image = Image())
        image->Normalize();
    ResetScrollSizes();
    m_statusFont.CreateFont(14, 5, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, FF_SWISS,
                            "MS Sans Serif");
}

void CBMPView::ResetScrollSizes() {
    // One scroll step is ten image pixels at any zoom, for instance 25 display pixels at zoom 2.5.
    // Page and line steps are the same.
    const int step = int(10 * m_zoom);
    SetScrollSizes(MM_TEXT, m_displaySize, CSize(step, step), CSize(step, step));
}

void CBMPView::OnDraw(CDC* dc) {
    CMonoDib* image = Image();
    // The empty brush lets the Rectangle call further down draw only a border; a filled one would
    // cover the image just drawn.
    dc->SelectStockObject(NULL_BRUSH);
    if (image && image->IsValid()) {
        image->SetInkBlack();
        // There are three ways to draw: a cut-out of an enlarged image that is larger than the
        // window, a shrinking copy that keeps ink at zoom 1 and below, and a plain stretch of the
        // whole image for the enlarged rest. ApplyZoom makes the choice for the first.
        if (m_zoomedDrawing) {
            // Only the part in the window, from a whole byte of columns, and a little beyond its edges.
            const CPoint scroll = GetScrollPosition();
            RECT client;
            GetClientRect(&client);
            // Rounding goes down to a multiple of 8: a scroll of 100 at zoom 4 is column 25 and
            // becomes 24. The cut-out is then placed by this rounded column, not by the scroll
            // position, so the picture does not shift.
            const int left = int(float(scroll.x) / m_zoom) / 8 * 8;
            const int top = int(float(scroll.y) / m_zoom);
            // The extra is about ten image pixels. With scroll 100, a window 800 wide and zoom 4,
            // the end is (100 + 800 + 40) / 4 + 1 = 236, or the image's width if that is less.
            const int right = std::min(int(float(scroll.x + client.right + int(10 * m_zoom)) / m_zoom) + 1,
                                       image->GetWidth());
            const int bottom = std::min(int(float(scroll.y + client.bottom + int(10 * m_zoom)) / m_zoom) + 1,
                                        image->GetHeight());
            m_displayCopy = std::make_unique<CMonoDib>(CMonoDib::SubImage(*image, left, top, right, bottom));
            m_displayCopy->SetInkBlack();
            StretchDraw(*m_displayCopy, dc, corvane::DisplayLength(left, m_zoom),
                        corvane::DisplayLength(top, m_zoom),
                        corvane::DisplayLength(m_displayCopy->GetWidth(), m_zoom),
                        corvane::DisplayLength(m_displayCopy->GetHeight(), m_zoom));
        } else if (m_zoom <= 1.0f) {
            // The part in the window only: the whole of a large image is more than a drawing call takes.
            const CPoint scroll = GetScrollPosition();
            RECT client;
            GetClientRect(&client);
            // The part is limited to the displayed image, so a window larger than the image asks
            // for nothing beyond its edges. When nothing is left, the test below skips the
            // drawing.
            const RECT shown{scroll.x, scroll.y, std::min(scroll.x + client.right, m_displaySize.cx),
                             std::min(scroll.y + client.bottom, m_displaySize.cy)};
            if (shown.right > shown.left && shown.bottom > shown.top)
                StretchDraw(ShrinkKeepingInk(*image, m_displaySize, shown), dc, shown.left, shown.top,
                            shown.right - shown.left, shown.bottom - shown.top);
        } else {
            StretchDraw(*image, dc, 0, 0, m_displaySize.cx, m_displaySize.cy);
        }
    }
    dc->Rectangle(0, 0, m_displaySize.cx, m_displaySize.cy);
    // The repaint wiped every mark.
    m_bandShown.reset();
    m_rotatedShown.reset();
    // The selection stays on the screen until its tool ends.
    m_selectionShown = m_selectionShown && m_toolMode >= kSelection && m_toolMode <= kRotating;
    // The test above compares tool modes as a range, so the modes from kSelection to kRotating
    // must stay together in their enum. Outside that range the selection is forgotten here and not
    // drawn again.
    if (m_selectionShown)
        DrawSelectionMarks(*dc, CPoint(0, 0) + CSize(GetScrollPosition().x, GetScrollPosition().y));
    m_linePreviewDrawn = FALSE;
    m_previewPoints.clear();
}

void CBMPView::OnPrint(CDC* dc, const RECT& area) {
    CMonoDib* image = Image();
    if (!image || !image->IsValid())
        return;
    image->SetInkBlack();
    // Printing fits the whole image into the page area and ignores the zoom and scroll position of
    // the window.
    const RECT place = FitInto(area, image->GetWidth(), image->GetHeight());
    StretchDraw(*image, dc, place.left, place.top, place.right - place.left, place.bottom - place.top);
}

void CBMPView::OnDestroy() {
    // The panes get their plain labels back, so that no figures of a closed view stay in the bar.
    // Each is made eight units wide per character, which gives 48 for "SCREEN". The widget is
    // tested first because the bar may already be gone.
    if (m_statusBar && m_statusBar->GetSafeWidget())
        for (int pane = 1; pane <= 5; ++pane) {
            const std::string text = kIndicatorTexts[pane - 1];
            UINT id = 0, style = 0;
            int width = 0;
            m_statusBar->GetPaneInfo(pane, id, style, width);
            m_statusBar->SetPaneInfo(pane, id, style, int(text.size()) * 8);
            m_statusBar->SetPaneText(pane, text.c_str());
        }
    CScrollView::OnDestroy();
}

void CBMPView::OnSize(UINT type, int cx, int cy) {
    CScrollView::OnSize(type, cx, cy);
    // A resized window no longer stands as it was tiled or cascaded, so the menu's check mark is
    // dropped.
    m_arrangement = 0;
    if (CMonoDib* image = Image())
        image->SetInkBlack();
}

void CBMPView::OnHScroll(UINT code, UINT pos, CWnd* bar) {
    CScrollView::OnHScroll(code, pos, bar);
    // The whole view is painted afresh once the scrolling ends, not at each step of it.
    if (code == SB_ENDSCROLL)
        Redraw();
}

void CBMPView::OnVScroll(UINT code, UINT pos, CWnd* bar) {
    CScrollView::OnVScroll(code, pos, bar);
    if (code == SB_ENDSCROLL)
        Redraw();
}

void CBMPView::Redraw(const RECT* area) {
    // RDW_UPDATENOW paints before this returns, unlike Invalidate, which leaves the painting to a
    // later message. A null area means the whole window.
    RedrawWindow(area, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
}

// Coordinates.

PixelPoint CBMPView::ImagePoint(CPoint client) const {
    const CPoint scroll = GetScrollPosition();
    return corvane::ImagePointFromClient({client.x, client.y}, {scroll.x, scroll.y}, m_zoom);
}

CPoint CBMPView::ClientPoint(PixelPoint image) const {
    const CPoint scroll = GetScrollPosition();
    const PixelPoint client = corvane::ClientPointFromImage(image, {scroll.x, scroll.y}, m_zoom);
    return {client.x, client.y};
}

// Status panes: filled in order while they fit the bar; the first that does not fit and those after it keep
// their old text.
void CBMPView::ShowStatus(CPoint client) {
    const CMonoDib* image = Image();
    if (!m_statusBar || !m_statusBar->GetSafeWidget() || !image)
        return;
    const PixelPoint at = ImagePoint(client);
    char texts[5][64];
    std::snprintf(texts[0], sizeof texts[0], "%s", corvane::FileSizeText(image->GetFileSize()).c_str());
    std::snprintf(texts[1], sizeof texts[1], "Image: %d w, %d h", image->GetWidth(), image->GetHeight());
    std::snprintf(texts[2], sizeof texts[2], "bmp: %d,%d (x,y)", at.x, at.y);
    std::snprintf(texts[3], sizeof texts[3], "screen: %d,%d (x,y)", client.x, client.y);
    std::snprintf(texts[4], sizeof texts[4], "zoom: %.2f", double(m_zoom));
    // These are characters left out of the width count of each pane, because the average character
    // width overstates such texts.
    const int shorter[5] = {3, 2, 2, 3, 0};
    // The one-pixel image only provides a device context in which the status font can be measured;
    // nothing is drawn on it.
    QImage scratch(1, 1, QImage::Format_RGB32);
    CDC measure(&scratch);
    measure.SelectObject(&m_statusFont);
    TEXTMETRIC metrics{};
    measure.GetTextMetrics(&metrics);
    RECT bar;
    m_statusBar->GetClientRect(&bar);
    int used = 0;
    for (int pane = 0; pane < 5; ++pane) {
        // With an average character width of 6, "screen: 12,34 (x,y)" has 19 characters and gets
        // (19 - 3) * 5 = 80. The last pane is counted double against the bar's width below but is
        // set to its single width.
        const int width = (int(std::strlen(texts[pane])) - shorter[pane]) * (metrics.tmAveCharWidth - 1);
        const int counted = pane == 4 ? 2 * width : width;
        if (used + counted > bar.right)
            break;
        used += counted;
        UINT id = 0, style = 0;
        int old = 0;
        m_statusBar->GetPaneInfo(pane + 1, id, style, old);
        m_statusBar->SetPaneInfo(pane + 1, id, style, width);
        m_statusBar->SetPaneText(pane + 1, texts[pane]);
    }
    // Pane 0 lies before the five figures, hence the +1 above, and takes the width they leave.
    if (const int rest = bar.right - used; rest > 0) {
        UINT id = 0, style = 0;
        int old = 0;
        m_statusBar->GetPaneInfo(0, id, style, old);
        m_statusBar->SetPaneInfo(0, id, style, rest);
    }
}

void CBMPView::ShowStatusAtPointer() {
    ShowStatus(PointerInView(*this));
}

// Zoom.

void CBMPView::ApplyZoom(PixelPoint imagePoint) {
    CEditorEnvironment* editor = GetEditorEnvironment();
    const CMonoDib* image = Image();
    if (!image)
        return;
    const int width = image->GetWidth(), height = image->GetHeight();
    // The caller sets m_zoom first; this function brings the session's copy, the display size, the
    // scroll range and the way of drawing into line with it. `imagePoint` is in image pixels, so
    // it stays valid across the change of zoom.
    editor->Session().zoom = m_zoom;
    m_displaySize = CSize(corvane::DisplayLength(width, m_zoom), corvane::DisplayLength(height, m_zoom));
    if (const std::optional<float> limited = corvane::LimitZoom(m_zoom, width, height)) {
        // LimitZoom gives a value only when the zoom has to be corrected. The zoom, its session
        // copy and the display size are all put right before the message appears, because the view
        // can be repainted while the box is open. The current tool ends as well.
        m_zoom = *limited;
        editor->Session().zoom = m_zoom;
        m_displaySize = CSize(corvane::DisplayLength(width, m_zoom), corvane::DisplayLength(height, m_zoom));
        m_zoomLimit = TRUE;
        AfxMessageBox(IDS_ZOOM_LIMIT, MB_OK);
        ReleaseCapture();
        m_toolMode = kNone;
        m_cursorState = 0;
    }
    // The scroll range has to follow the new display size before the view is scrolled, since the
    // position is chosen for the new range.
    ResetScrollSizes();
    RECT client;
    GetClientRect(&client);
    // The image point in the middle of the window, as far as the scroll range allows.
    const auto centred = [](int at, int display, int window) {
        // In a window 400 wide and a display 1000 wide, point 500 scrolls to 300, and point 950
        // would give 750 but is held at 600. A display smaller than the window returns early,
        // which also keeps the upper bound of std::clamp from falling below the lower one.
        if (display < window)
            return 0;
        return std::clamp(at - window / 2, 0, display - window);
    };
    ScrollToPosition(
        CPoint(centred(corvane::DisplayLength(imagePoint.x, m_zoom), m_displaySize.cx, client.right),
               centred(corvane::DisplayLength(imagePoint.y, m_zoom), m_displaySize.cy, client.bottom)));
    // A cut-out pays off only when the enlarged image overflows the window in some direction;
    // OnDraw reads this flag.
    m_zoomedDrawing = m_zoom > 1.0f && (m_displaySize.cx > client.right || m_displaySize.cy > client.bottom);
    Invalidate();
}

void CBMPView::ZoomInAt(PixelPoint imagePoint) {
    m_zoom = corvane::ZoomInStep(m_zoom);
    ApplyZoom(imagePoint);
    SetToolCursor(6);
    ShowStatusAtPointer();
}

void CBMPView::ZoomOut(CPoint point) {
    m_zoomLimit = FALSE;
    const std::optional<float> smaller = corvane::ZoomOutStep(m_zoom);
    // There is no smaller step: the tool ends and the zoom stays as it was.
    if (!smaller) {
        m_toolMode = kNone;
        AfxMessageBox(IDS_ZOOM_MINIMUM, MB_OK);
        return;
    }
    // The point is converted while m_zoom still holds the old value, because the pointer position
    // belongs to the picture as displayed now. After the assignment it would name another image
    // pixel.
    const PixelPoint at = ImagePoint(point);
    m_zoom = *smaller;
    ApplyZoom(at);
    GetEditorEnvironment()->Session().zoom = m_zoom;
    ShowStatusAtPointer();
}

void CBMPView::OnZoomOneToOne() {
    // At zoom 1 a display pixel is an image pixel, so half of this size, taken below, is the
    // middle of the image in image coordinates.
    if (const CMonoDib* image = Image())
        m_displaySize = CSize(image->GetWidth(), image->GetHeight());
    m_zoom = 1.0f;
    m_zoomLimit = FALSE;
    ApplyZoom({m_displaySize.cx / 2, m_displaySize.cy / 2});
    Redraw();
    ShowStatusAtPointer();
}

// Focus and keys.

void CBMPView::OnSetFocus(CWnd* old) {
    CScrollView::OnSetFocus(old);
    ReleaseCapture();
    m_cursorState = 0;
    CEditorEnvironment* editor = GetEditorEnvironment();
    static const SHORT kWidths[] = {1, 3, 6, 9};
    const UINT stored = AfxGetApp()->GetProfileInt("Line_Width", "combo_sel", 0);
    // The setting stores a position in the list, not a width: 2 means a width of 6. A value
    // outside the list falls back to 1.
    m_lineWidth = stored < 4 ? kWidths[stored] : 1;
    // Back from the symbol stage, whose view wrote its own texts into the status panes.
    bool fromSymbolStage = false;
    if (CMainFrame* frame = editor->GetMainFrame()) {
        // The symbol view made itself the frame's key target; this view takes its keys as the focused
        // window again, after the frame's accelerators.
        fromSymbolStage = frame->GetKeyTarget() == kKeyTargetSymbolView;
        // The key target is reset only after it was compared above; the other way round, the
        // return from the symbol stage would go unnoticed and the status panes would keep its
        // texts.
        frame->SetKeyTarget(kKeyTargetNone);
        frame->HideStartBar();
        frame->HideSymbolStageBar();
        frame->LeaveSymbolStage(TRUE);
        // Either the frame or this view's own OnNextStage can ask for the bars. Both requests are
        // cleared together so that the bars are restored once, and only those that this view has
        // shown before come back.
        if (frame->GetRestoreBitmapBars() || m_restoreBars) {
            frame->SetRestoreBitmapBars(FALSE);
            m_restoreBars = FALSE;
            if (m_stageBarShown)
                frame->ShowBitmapStageBar(TRUE);
            if (m_editingBarShown)
                frame->ShowLineWidthBar(TRUE);
        }
    }
    if (CMonoDib* image = Image())
        image->SetInkBlack();
    Invalidate();
    if (fromSymbolStage)
        ShowStatusAtPointer();
    if (CBMPDoc* document = GetDocument())
        document->SetTitle(WithX509Suffix(document->GetTitle()).c_str());
}

void CBMPView::OnKillFocus(CWnd* next) {
    CScrollView::OnKillFocus(next);
    CEditorEnvironment* editor = GetEditorEnvironment();
    editor->SetBitmapView(this);
    if (CMainFrame* frame = editor->GetMainFrame())
        frame->SetRestoreSymbolBars(TRUE);
    static const SHORT kWidths[] = {1, 3, 6, 9};
    // The position in the list is saved, so this list must match the one in OnSetFocus. A width
    // that is not in it leaves the stored setting unchanged.
    for (int index = 0; index < 4; ++index)
        if (kWidths[index] == m_lineWidth)
            AfxGetApp()->WriteProfileInt("Line_Width", "combo_sel", index);
    // Losing the focus ends the current tool and gives up the mouse, so that no half-finished
    // stroke goes on when the view is used again.
    m_toolMode = kNone;
    m_cursorState = 0;
    m_captured = FALSE;
    ReleaseCapture();
    if (CBMPDoc* document = GetDocument(); document && IsSystemCertificateImported())
        document->SetTitle(WithoutX509Suffix(document->GetTitle()).c_str());
}

BOOL CBMPView::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1)
        SetCapture();
    return CScrollView::PreTranslateMessage(msg);
}

void CBMPView::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    switch (key) {
    // The modifiers are followed through key messages, and each one clears the other: with both
    // held down, the one pressed last counts.
    case VK_SHIFT:
        m_shift = TRUE;
        m_control = FALSE;
        break;
    case VK_CONTROL:
        m_control = TRUE;
        m_shift = FALSE;
        break;
    case '1':
        if (m_control)
            OnZoomOneToOne();
        break;
    case 'A':
        OnEditingToolbar();
        break;
    case 'E':
        // Ctrl+E thickens, Shift+E thins, and E alone does nothing.
        if (m_control)
            OnThicken();
        else if (m_shift)
            OnThin();
        break;
    case 'F':
        if (m_control)
            OnCreateInkmark();
        else
            OnPathParameters();
        break;
    case 'N':
        OnNextStage();
        break;
    case 'R':
        // Ctrl+R ends here without a redraw and without reaching the base class. Control then
        // counts as released until its next key message.
        if (m_control) {
            m_control = FALSE;
            return;
        }
        Redraw();
        break;
    case 'S':
        if (m_control) {
            // Saving is sent to the frame as its own Save command, and the current tool ends
            // afterwards.
            if (CMainFrame* frame = GetEditorEnvironment()->GetMainFrame())
                frame->SendMessage(WM_COMMAND, ID_FILE_SAVE);
            m_toolMode = kNone;
            m_cursorState = 0;
        }
        break;
    case 'Z':
        if (m_control)
            OnUndo();
        break;
    default:
        break;
    }
    CScrollView::OnKeyDown(key, repeat, flags);
}

void CBMPView::OnKeyUp(UINT key, UINT repeat, UINT flags) {
    if (key == VK_CONTROL)
        m_control = FALSE;
    if (key == VK_SHIFT)
        m_shift = FALSE;
    CScrollView::OnKeyUp(key, repeat, flags);
}

// Undo.

void CBMPView::TakeUndoSnapshot() {
    // Call this before changing the image, as the copy has to hold the old state. It replaces any
    // earlier copy, so only the last change can be undone.
    GetDocument()->SetModifiedFlag(TRUE);
    if (const CMonoDib* image = Image())
        m_undo = std::make_unique<CMonoDib>(*image);
}

void CBMPView::OnUndo() {
    if (!m_undo)
        return;
    // The copy is taken out and m_undo emptied before the image is installed. There is thus no
    // redo, and the Undo command is disabled until the next snapshot.
    CMonoDib restored = *m_undo;
    m_undo.reset();
    // A line tool in one of these two modes goes back to the mode numbered just before it, so the
    // order of the modes in their enum matters here.
    if (m_toolMode == kInkLine || m_toolMode == kBackgroundLine)
        --m_toolMode;
    InstallImage(std::move(restored));
}

void CBMPView::OnUpdateUndo(CCmdUI* ui) {
    ui->Enable(m_undo != nullptr);
}

// Bars.

namespace {

// One of the bitmap stage's two bars: the frame's bar and how the frame shows and hides it.
struct StageBar {
    // The bar is reached through a function because these constants are built without a frame; the
    // frame is passed in at each call.
    CToolBar& (*bar)(CMainFrame&);
    BOOL (CMainFrame::*show)(BOOL dock);
    void (CMainFrame::*hide)();
};
const StageBar kEditingBar{[](CMainFrame& f) -> CToolBar& { return f.m_lineWidthBar; },
                           &CMainFrame::ShowLineWidthBar, &CMainFrame::HideLineWidthBar};
const StageBar kStageBar{[](CMainFrame& f) -> CToolBar& { return f.m_bitmapStageBar; },
                         &CMainFrame::ShowBitmapStageBar, &CMainFrame::HideBitmapStageBar};

BOOL IsBarShown(const StageBar& which) {
    CMainFrame* frame = GetEditorEnvironment()->GetMainFrame();
    // A missing frame, or a bar without a widget, counts as not shown.
    const CToolBar* bar = frame ? &which.bar(*frame) : nullptr;
    return bar && bar->GetSafeWidget() && bar->IsWindowVisible();
}

// Hides the bar when it is shown; otherwise shows it and records that this view showed it.
void ToggleBar(const StageBar& which, BOOL& shownByView) {
    CMainFrame* frame = GetEditorEnvironment()->GetMainFrame();
    if (!frame)
        return;
    // What is visible now decides, not the flag, as the bar may have been hidden in other ways.
    // Hiding leaves the flag set; OnSetFocus uses it to choose the bars to restore.
    if (IsBarShown(which)) {
        (frame->*which.hide)();
        return;
    }
    (frame->*which.show)(TRUE);
    shownByView = TRUE;
}

} // namespace

void CBMPView::OnEditingToolbar() {
    ToggleBar(kEditingBar, m_editingBarShown);
}

void CBMPView::OnUpdateEditingToolbar(CCmdUI* ui) {
    ui->SetCheck(IsBarShown(kEditingBar));
}

void CBMPView::OnStageToolbar() {
    ToggleBar(kStageBar, m_stageBarShown);
}

void CBMPView::OnUpdateStageToolbar(CCmdUI* ui) {
    ui->SetCheck(IsBarShown(kStageBar));
}

void CBMPView::OnArrange(UINT id) {
    CMainFrame* frame = GetEditorEnvironment()->GetMainFrame();
    if (!frame)
        return;
    if (id == ID_CASCADE)
        frame->MDICascade();
    else
        frame->MDITile(id == ID_TILE_VERTICAL ? MDITILE_VERTICAL : MDITILE_HORIZONTAL);
    // This is stored after the frame has arranged the windows, because the resizing passes through
    // OnSize, which sets it to 0. The first id gives 1, so 0 is free to mean no arrangement.
    m_arrangement = int(id - ID_TILE_VERTICAL) + 1;
}

void CBMPView::OnUpdateArrange(CCmdUI* ui) {
    ui->SetCheck(m_arrangement == int(ui->m_nID - ID_TILE_VERTICAL) + 1);
}

void CBMPView::OnRefresh() {
    Invalidate();
}

void CBMPView::OnContextHelp() {
    StartCommand();
    if (CMainFrame* frame = GetEditorEnvironment()->GetMainFrame())
        frame->OnContextHelp();
}

// The next stage and the inkmark.

BOOL CBMPView::OnNextStage() {
    // The request is picked up by OnSetFocus when the user comes back to this view.
    m_restoreBars = TRUE;
    m_toolMode = kNone;
    m_cursorState = 0;
    ReleaseCapture();
    CEditorEnvironment* editor = GetEditorEnvironment();
    const CPoint scroll = GetScrollPosition();
    // The scroll position and zoom are left in the session before the stage changes, so they
    // describe the view as the user left it.
    editor->Session().bitmapScroll = CPoint(scroll.x, scroll.y);
    editor->Session().zoom = m_zoom;
    if (CMonoDib* image = Image()) {
        image->SetInkBlack();
        image->Normalize();
    }
    if (CMainFrame* frame = editor->GetMainFrame())
        frame->OpenVectorizeProgress();
    // The result tells OnCreateInkmark whether it may go on; the plain menu command ignores it.
    return editor->GoToSymbolStage();
}

void CBMPView::OnNextStageCommand() {
    OnNextStage();
}

void CBMPView::OnCreateInkmark() {
    m_toolMode = kNone;
    m_cursorState = 0;
    // An inkmark is made from the symbol stage's result, so that stage is entered first, and a
    // failure there ends the command.
    if (!OnNextStage())
        return;
    if (!GetEditorEnvironment()->Session().previewValid) {
        AfxMessageBox(IDS_PREVIEW_TOO_COMPLEX_BITMAP, MB_OK);
        return;
    }
    // The creation waits for a timer of 100 ms, so this command returns to the message loop before
    // OnTimer does the work.
    m_createInkmarkPending = TRUE;
    SetTimer(kCreateInkmarkTimer, 100);
}

void CBMPView::OnTimer(UINT_PTR id) {
    if (m_createInkmarkPending) {
        // A timer keeps firing until it is killed. It is stopped and the flag cleared before the
        // inkmark is created, so a tick that arrives during that work cannot start a second one.
        KillTimer(kCreateInkmarkTimer);
        m_createInkmarkPending = FALSE;
        CCommonView().CreateInkmark(GetEditorEnvironment()->Session().inkmarkDrawing);
    }
    CScrollView::OnTimer(id);
}
