// The symbol view: its creation (which builds the Zarn font through its document), its first showing, its
// drawing, its focus, keys and bars, the window arrangement, Back, Finish with the creation on timer 1, and
// the commands that write the symbol or the preview shape somewhere.
#include "symbol_stage/zarn_sym_edit_view.h"

#include "bitmap_stage/mono_dib_drawing.h"
#include "corvane/base/data_folder.h"
#include "corvane/bitmap/mono_dib.h"
#include "corvane/engine/system_certificate.h"
#include "corvane/outline/zarn_font.h"
#include "corvane/ui/common_dialogs.h"
#include "corvane/ui/cursor.h"
#include "corvane/ui/dc.h"
#include "corvane/ui/message_box.h"
#include "frame/common_view.h"
#include "frame/editor_environment.h"
#include "frame/main_frame.h"
#include "frame/resource_ids.h"
#include "frame/x509_title.h"
#include "symbol_stage/symbol_stage_dialogs.h"
#include "symbol_stage/zarn_sym_edit_doc.h"

#include <filesystem>

namespace {

// OnCreateInkmark starts this timer and OnTimer stops it at its first tick.
constexpr UINT_PTR kCreateInkmarkTimer = 1;
// SetTitleFromBitmapName swaps this ending for the next one when the title passes from the bitmap
// stage to the symbol stage.
constexpr const char* kBitmapViewSuffix = "- Bitmap View";
constexpr const char* kSymbolViewSuffix = "- Zarn Symbol View";
constexpr SHORT kOutlineViewMode = 4;

// The drawing flags of each edit mode; the guide and hint modes show the edges and stems of their axis
// (0 vertical, 1 horizontal).
ZarnDrawOptions DrawOptions(int editMode, int axis) {
    // Each pair below is indexed by axis. With axis 1, v is false and h is true, so kEditGuides
    // gives edgeBrackets {false, true}: only the horizontal edges. In kEditHints the commands get
    // {h, v}, that is {true, false}.
    const bool v = axis == 0, h = axis == 1;
    switch (editMode) {
    case kEditJunctions:
        return {.redLines = true, .lineEndSquares = true};
    case kEditGuides:
        return {.lineEndSquares = true, .edgeBrackets = {v, h}, .stemAreas = {v, h}};
    case kEditHints:
        // The commands shown are those of the other direction than the edges.
        return {.lineEndSquares = true, .edgeBrackets = {v, h}, .hintCommands = {h, v}};
    default:
        return {
            .redLines = true, .curveHandleLines = true, .lineEndSquares = true, .curveHandleSquares = true};
    }
}

} // namespace

// Ties every command id to its handler. Two ids, ID_ADVANCED_EDITING and ID_SYMBOL_EDIT_TOOLBAR,
// share OnAdvancedEditing, so either one toggles the same edit bar.
CZarnSymEditView::CZarnSymEditView() {
    MapCommand(ID_ZOOM_IN, &CZarnSymEditView::OnZoomIn);
    MapCommand(ID_ZOOM_OUT, &CZarnSymEditView::OnZoomOut);
    MapCommand(ID_SPLIT_PATH, &CZarnSymEditView::OnSplitPath);
    MapCommand(ID_TOGGLE_CURVE, &CZarnSymEditView::OnToggleCurve);
    MapCommand(ID_RECALCULATE_HINTING, &CZarnSymEditView::OnRecalculateHinting);
    MapCommand(ID_ADVANCED_EDITING, &CZarnSymEditView::OnAdvancedEditing);
    MapCommand(ID_CREATE_INKMARK, &CZarnSymEditView::OnCreateInkmark);
    MapCommand(ID_PREVIOUS_STAGE, &CZarnSymEditView::OnPreviousStage);
    MapCommand(ID_EDIT_PATH, &CZarnSymEditView::OnEditPath);
    MapCommand(ID_DELETE_PATH, &CZarnSymEditView::OnDeletePath);
    MapCommand(ID_DELETE_CONTOUR, &CZarnSymEditView::OnDeleteContour);
    MapCommand(ID_NEW_CONTOUR, &CZarnSymEditView::OnNewContour);
    MapCommand(ID_SHOW_BMP, &CZarnSymEditView::OnShowBitmap);
    MapCommand(ID_SYMBOL_STAGE_TOOLBAR, &CZarnSymEditView::OnSymbolStageToolbar);
    MapCommand(ID_SYMBOL_EDIT_TOOLBAR, &CZarnSymEditView::OnAdvancedEditing);
    MapCommand(ID_TILE_VERTICAL, &CZarnSymEditView::OnTileVertical);
    MapCommand(ID_CASCADE, &CZarnSymEditView::OnCascade);
    MapCommand(ID_TILE_HORIZONTAL, &CZarnSymEditView::OnTileHorizontal);
    MapCommand(ID_HORIZONTAL_GUIDELINES, &CZarnSymEditView::OnHorizontalGuides);
    MapCommand(ID_VERTICAL_GUIDELINES, &CZarnSymEditView::OnVerticalGuides);
    MapCommand(ID_HORIZONTAL_HINTING, &CZarnSymEditView::OnHorizontalHints);
    MapCommand(ID_VERTICAL_HINTING, &CZarnSymEditView::OnVerticalHints);
    MapCommand(ID_REVERT_TO_OUTLINE, &CZarnSymEditView::OnRevertToOutline);
    MapCommand(ID_HINTING_TOOLBAR, &CZarnSymEditView::OnHintingToolbar);
    MapCommand(ID_VIEWS_MONITOR, &CZarnSymEditView::OnViewsMonitor);
    MapCommand(ID_HIDE_CONTROLS, &CZarnSymEditView::OnShowControls);
    MapCommand(ID_SHOW_FILL, &CZarnSymEditView::OnShowFill);
    MapCommand(ID_PREVIEW_FILL_SEPARATION, &CZarnSymEditView::OnPreviewFillSeparation);
    MapCommand(ID_REFRESH_SCREEN, &CZarnSymEditView::Refresh);
    MapCommand(ID_SHOW_POINTS, &CZarnSymEditView::OnShowPoints);
    MapCommand(ID_UNDO, &CZarnSymEditView::OnUndo);
    MapCommand(ID_DUMP_PREVIEW, &CZarnSymEditView::OnDumpPreview);
    MapCommand(ID_TESTING, &CZarnSymEditView::OnTesting);
    MapCommand(ID_REBUILD_PREVIEW, &CZarnSymEditView::OnRebuildPreview);
    MapCommand(ID_SAVE_TRUETYPE, &CZarnSymEditView::OnSaveTrueType);
    MapCommand(ID_ZOOM_ONE_TO_ONE, &CZarnSymEditView::OnZoomOneToOne);
    MapCommand(ID_CONTEXT_HELP, &CZarnSymEditView::OnContextHelp);
    MapCommand(ID_REDO, &CZarnSymEditView::OnRedo);
    // One handler serves all the check marks. A new checkable command needs its id here and a case
    // in OnUpdateChecks, whose default leaves the item untouched.
    for (UINT id : {ID_SYMBOL_STAGE_TOOLBAR, ID_SYMBOL_EDIT_TOOLBAR, ID_TILE_VERTICAL, ID_CASCADE,
                    ID_TILE_HORIZONTAL, ID_HINTING_TOOLBAR, ID_VIEWS_MONITOR_CHECK, ID_SHOW_FILL, ID_SHOW_BMP,
                    ID_SHOW_POINTS, ID_HORIZONTAL_GUIDELINES, ID_HORIZONTAL_HINTING, ID_VERTICAL_GUIDELINES,
                    ID_VERTICAL_HINTING, ID_REVERT_TO_OUTLINE, ID_HIDE_CONTROLS, ID_ADVANCED_EDITING})
        MapUpdate(id, &CZarnSymEditView::OnUpdateChecks);
    // Undo and redo are enabled or disabled rather than checked, so they have update handlers of
    // their own.
    MapUpdate(ID_UNDO, &CZarnSymEditView::OnUpdateUndo);
    MapUpdate(ID_REDO, &CZarnSymEditView::OnUpdateRedo);
}

// The environment's pointer is cleared only while it still names this view; a view registered
// since then stays registered.
CZarnSymEditView::~CZarnSymEditView() {
    if (CEditorEnvironment* editor = GetEditorEnvironment(); editor && editor->GetSymbolView() == this)
        editor->SetSymbolView(nullptr);
}

// The cast is unchecked, so this view must only be attached to a CZarnSymEditDoc.
CZarnSymEditDoc* CZarnSymEditView::GetDocument() const {
    return static_cast<CZarnSymEditDoc*>(CView::GetDocument());
}

// Read from the session at each call instead of being kept, since opening the document can replace
// the symbol. It is null after a failed font build, so callers test it.
CZarnSymbol* CZarnSymEditView::Symbol() const {
    return GetEditorEnvironment()->Session().zarn.currentSymbol;
}

// The result is a snapshot: take a new one after a zoom, a scroll or a hinting recalculation, each
// of which changes one of its parts.
ZarnViewMapping CZarnSymEditView::Mapping() const {
    ZarnViewMapping m;
    const corvane::WorldTransform& transform = GetEditorEnvironment()->Session().transform;
    m.scaleX = transform.scaleX;
    m.scaleY = transform.scaleY;
    m.originX = transform.originX;
    m.originY = transform.originY;
    m.zoom = m_zoom;
    const CPoint scroll = GetScrollPosition();
    m.scrollX = scroll.x;
    m.scrollY = scroll.y;
    return m;
}

CPoint CZarnSymEditView::SymbolToView(const ZarnPoint& point) const {
    return CPoint(ZarnViewPoint(Mapping(), point));
}

// The way back from SymbolToView, under the same mapping; it takes doubles, so a position need not
// be a whole pixel.
ZarnPoint CZarnSymEditView::ViewToSymbol(double x, double y) const {
    return ZarnSymbolPoint(Mapping(), x, y);
}

// Takes the zoom out of the point and of the scroll position separately, cutting each to a whole
// number before adding. At zoom 2, a point at x 30 with a scroll of 100 gives 15 + 50 = 65.
CPoint CZarnSymEditView::ClientToBitmap(CPoint point) const {
    const CPoint scroll = GetScrollPosition();
    return CPoint(LONG(point.x / m_zoom) + LONG(scroll.x / m_zoom),
                  LONG(point.y / m_zoom) + LONG(scroll.y / m_zoom));
}

int CZarnSymEditView::OnCreate() {
    CScrollView::OnCreate();
    m_editMode = kEditOutline;
    // The document builds the working Zarn font now; the view goes on whatever the build gave.
    if (CZarnSymEditDoc* document = GetDocument())
        document->OnOpenDocument(nullptr);
    // The status bar pointer stays null when there is no main frame.
    if (CMainFrame* frame = GetEditorEnvironment()->GetMainFrame())
        m_statusBar = frame->GetStatusBar();
    return 0;
}

// Changes the session's name in place: "plan - Bitmap View" becomes "plan - Zarn Symbol View". A
// second call finds the new ending and only sets the title. A name with neither ending leaves the
// title alone.
void CZarnSymEditView::SetTitleFromBitmapName() {
    CString* name = &GetEditorEnvironment()->Session().bitmapName;
    // A copy, because the name it came from is overwritten below while its front part is still
    // being read.
    const std::string text = name->str();
    if (text.ends_with(kBitmapViewSuffix)) {
        *name =
            CString(std::string_view(text).substr(0, text.size() - std::string(kBitmapViewSuffix).size()));
        *name += kSymbolViewSuffix;
        GetDocument()->SetTitle(*name);
    } else if (text.ends_with(kSymbolViewSuffix))
        GetDocument()->SetTitle(*name);
}

// Paints from the bottom up: the image, the fill, the contours with the marks of the edit mode,
// then the border. The contours appear only when the session has an image, even if the bitmap
// itself is hidden.
void CZarnSymEditView::OnDraw(CDC* dc) {
    CEditorEnvironment* editor = GetEditorEnvironment();
    // With this mix, drawing the same line a second time takes it away again, which the view's
    // temporary marks rely on.
    dc->SetROP2(R2_NOTXORPEN);
    CMonoDib* image = editor->Session().currentImage;
    if (image && m_showBitmap) {
        image->HighlightInk();
        StretchDraw(*image, dc, 0, 0, m_scaledSize.cx, m_scaledSize.cy);
    }
    if (m_fill)
        DrawFill(dc);
    // This paint uses up the request for a full redraw; whoever needs another sets the flag again
    // before Invalidate.
    m_fullRedraw = FALSE;
    if (image && Symbol()) {
        ZarnViewMapping m = Mapping();
        // The context is already moved by the scroll position.
        m.scrollX = m.scrollY = 0;
        ZarnSymbolDraw(Symbol(), DrawOptions(m_editMode, m_axis), dc, m, m_fill, m_showPoints);
    }
    // Without the null brush the rectangle would also paint its interior over the picture; only
    // the border is wanted.
    dc->SelectStockObject(NULL_BRUSH);
    dc->Rectangle(0, 0, m_scaledSize.cx, m_scaledSize.cy);
}

// Makes the frame fit the symbol stage: keys go to this view, the bitmap stage's bars are hidden,
// and the bars the user wanted are shown again. The title gets the suffix that OnKillFocus may
// take off.
void CZarnSymEditView::OnSetFocus(CWnd* old) {
    CScrollView::OnSetFocus(old);
    ReleaseCapture();
    // ReleaseCapture has dropped the tool cursor, so the record of it must go too, or the next
    // SetToolCursor would take it as still shown.
    m_shownCursor = kNoToolCursor;
    CMainFrame* frame = GetEditorEnvironment()->GetMainFrame();
    // Coming from the bitmap stage, whose view wrote its own texts into the status panes.
    const bool fromBitmapStage = frame && frame->GetKeyTarget() != kKeyTargetSymbolView;
    if (frame) {
        frame->SetKeyTarget(kKeyTargetSymbolView);
        frame->HideLineWidthBar();
        frame->HideBitmapStageBar();
        // The bars come back only when the frame asks for it; the flag is cleared further down, so
        // an ordinary change of focus does not bring them back again.
        if (frame->GetRestoreSymbolBars()) {
            if (m_editBarWanted)
                frame->ShowSymbolEditBar(m_dockBarsOnFocus);
            if (m_stageBarWanted)
                frame->ShowSymbolStageBar(m_dockBarsOnFocus);
            if (m_hintingBarWanted)
                frame->ShowHintingBar(m_dockBarsOnFocus);
            if (m_outlineBarWanted)
                frame->ShowOutlineBar(m_dockBarsOnFocus);
            if (COutlineBar* bar = frame->GetOutlineBar())
                bar->ShowOutlineViewCaption();
            // Docking is asked for once: later restores pass FALSE to the bars.
            m_dockBarsOnFocus = FALSE;
        }
        frame->SetRestoreSymbolBars(FALSE);
        if (m_showBitmap)
            frame->SetHintingBarBmpShown();
    }
    // Rewrites the panes only after a change of stage; coming back from another window leaves
    // their texts as they were.
    if (fromBitmapStage)
        ShowStatusAtPointer();
    if (CZarnSymEditDoc* document = GetDocument())
        document->SetTitle(WithX509Suffix(document->GetTitle()).c_str());
}

// Ends the tool in hand along with the capture and the cursor, so the view does not come back in
// the middle of a drag.
void CZarnSymEditView::OnKillFocus(CWnd* next) {
    CScrollView::OnKillFocus(next);
    if (CMainFrame* frame = GetEditorEnvironment()->GetMainFrame())
        frame->SetRestoreBitmapBars(TRUE);
    ReleaseCapture();
    m_shownCursor = kNoToolCursor;
    m_tool = kToolNone;
    m_mouseCaptured = FALSE;
    // Only the mark itself is cut: a title that lost it already keeps its last characters.
    if (CZarnSymEditDoc* document = GetDocument(); document && IsSystemCertificateImported())
        document->SetTitle(WithoutX509Suffix(document->GetTitle()).c_str());
}

// Single letters are the shortcuts, and several mean something else with Ctrl, which is followed
// in m_ctrlDown through key presses and releases. The plain F, P and S toggle the fill, toggle the
// points and split; with Ctrl they finish, preview the separation and dump the preview.
void CZarnSymEditView::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    // Noted before the switch, because the handlers may change the tool and the test after the
    // switch needs the one held when the key came.
    const BOOL junctionSelected = m_tool == kToolJunctionSelected;
    // These four keys start or apply a segment tool, so the marker of the previous one is dropped
    // and a repaint takes it off the screen.
    if ((key == 'D' || key == 'E' || key == 'S' || key == 'T') && m_markerShown) {
        m_markerShown = FALSE;
        Invalidate();
    }
    switch (key) {
    case VK_SHIFT:
        m_shiftDown = TRUE;
        break;
    case VK_CONTROL:
        m_ctrlDown = TRUE;
        break;
    case '1':
        if (m_ctrlDown)
            OnZoomOneToOne();
        break;
    case 'A':
        OnAdvancedEditing();
        break;
    case 'B':
        if (m_ctrlDown) {
            // The mouse is let go before the stage is left, so that this view does not keep it.
            ReleaseCapture();
            OnPreviousStage();
            return;
        }
        OnShowBitmap();
        break;
    case 'C':
        OnShowControls();
        break;
    case 'D':
        OnDeletePath();
        break;
    case 'E':
        OnEditPath();
        break;
    case 'F':
        if (m_ctrlDown) {
            OnCreateInkmark();
            // OnCreateInkmark may open a message box, and Ctrl released there never reaches
            // OnKeyUp. A flag left set would turn the next plain F into Finish.
            m_ctrlDown = FALSE;
            return;
        }
        OnShowFill();
        break;
    case 'P':
        if (m_ctrlDown) {
            // Cleared before the command for the same reason: the release of Ctrl may go to
            // another window.
            m_ctrlDown = FALSE;
            OnPreviewFillSeparation();
            return;
        }
        OnShowPoints();
        break;
    case 'R':
        Refresh();
        break;
    case 'S':
        if (m_ctrlDown) {
            m_ctrlDown = FALSE;
            OnDumpPreview();
            return;
        }
        OnSplitPath();
        break;
    case 'T':
        OnToggleCurve();
        break;
    case 'Y':
        if (m_ctrlDown)
            OnRedo();
        break;
    case 'Z':
        if (m_ctrlDown)
            OnUndo();
        break;
    default:
        break;
    }
    // The selected junction's handles go with the tool that leaves it: the view is painted afresh. Drawing
    // them once more would put them back once the repaint the marker asked for had taken them off.
    if (junctionSelected && (key == 'D' || key == 'S' || key == 'T'))
        Invalidate();
    CScrollView::OnKeyDown(key, repeat, flags);
}

void CZarnSymEditView::OnKeyUp(UINT key, UINT repeat, UINT flags) {
    if (key == VK_SHIFT)
        m_shiftDown = FALSE;
    if (key == VK_CONTROL) {
        m_ctrlDown = FALSE;
        // The angle offset holds only while Ctrl is down, so the next press starts from zero.
        m_handleAngleOffset = 0;
    }
    CScrollView::OnKeyUp(key, repeat, flags);
}

// The right button cancels whatever tool is active. Capture, cursor, tool and capture flag are
// reset together, as in OnKillFocus, and the full repaint clears marks the tool had drawn.
void CZarnSymEditView::OnRButtonDown(UINT, CPoint) {
    ReleaseCapture();
    m_shownCursor = kNoToolCursor;
    m_tool = kToolNone;
    m_mouseCaptured = FALSE;
    m_fullRedraw = TRUE;
    Invalidate();
}

// Shows or hides one bar and keeps its flag in step. The flag is first checked against the real
// state: if the user closed the bar by its own button, wanted is TRUE but the bar is not visible,
// so one command shows it instead of hiding it in vain. Without a main frame nothing changes.
void CZarnSymEditView::ToggleBar(BOOL& wanted, BOOL (CMainFrame::*visible)() const, void (*show)(CMainFrame&),
                                 void (CMainFrame::*hide)()) {
    CMainFrame* frame = GetEditorEnvironment()->GetMainFrame();
    if (!frame)
        return;
    // The user may have closed the bar itself.
    if (wanted)
        wanted = (frame->*visible)();
    if (wanted) {
        (frame->*hide)();
        wanted = FALSE;
    } else {
        show(*frame);
        wanted = TRUE;
    }
}

// The bar is docked when shown. The show call takes an argument, so a lambda without captures
// adapts it to the plain function pointer, while the hide method can be passed as it is.
void CZarnSymEditView::OnAdvancedEditing() {
    ToggleBar(
        m_editBarWanted, &CMainFrame::IsSymbolEditBarVisible,
        [](CMainFrame& f) { f.ShowSymbolEditBar(TRUE); }, &CMainFrame::HideSymbolEditBar);
}

void CZarnSymEditView::OnSymbolStageToolbar() {
    ToggleBar(
        m_stageBarWanted, &CMainFrame::IsSymbolStageBarVisible,
        [](CMainFrame& f) { f.ShowSymbolStageBar(TRUE); }, &CMainFrame::HideSymbolStageBar);
}

void CZarnSymEditView::OnHintingToolbar() {
    ToggleBar(
        m_hintingBarWanted, &CMainFrame::IsHintingBarVisible, [](CMainFrame& f) { f.ShowHintingBar(TRUE); },
        &CMainFrame::HideHintingBar);
}

void CZarnSymEditView::OnViewsMonitor() {
    ToggleBar(
        m_outlineBarWanted, &CMainFrame::IsOutlineBarVisible, [](CMainFrame& f) { f.ShowOutlineBar(TRUE); },
        &CMainFrame::HideOutlineBar);
}

void CZarnSymEditView::OnUpdateChecks(CCmdUI* ui) {
    CMainFrame* frame = GetEditorEnvironment()->GetMainFrame();
    // Writes the real state back into the flag, so a bar the user closed is unchecked and
    // OnSetFocus will not bring it back. It never turns a flag on, and without a main frame the
    // flag is used as it is.
    const auto reread = [&](BOOL& wanted, BOOL (CMainFrame::*visible)() const) {
        if (wanted && frame)
            wanted = (frame->*visible)();
        return wanted;
    };
    BOOL check = FALSE;
    switch (ui->m_nID) {
    case ID_SYMBOL_STAGE_TOOLBAR:
        check = reread(m_stageBarWanted, &CMainFrame::IsSymbolStageBarVisible);
        break;
    case ID_SYMBOL_EDIT_TOOLBAR:
    case ID_ADVANCED_EDITING:
        check = reread(m_editBarWanted, &CMainFrame::IsSymbolEditBarVisible);
        break;
    case ID_HINTING_TOOLBAR:
        check = reread(m_hintingBarWanted, &CMainFrame::IsHintingBarVisible);
        break;
    case ID_VIEWS_MONITOR_CHECK:
        check = m_outlineBarWanted;
        break;
    case ID_TILE_VERTICAL:
        check = m_arrangement == 1;
        break;
    case ID_TILE_HORIZONTAL:
        check = m_arrangement == 2;
        break;
    case ID_CASCADE:
        check = m_arrangement == 3;
        break;
    case ID_SHOW_FILL:
        check = m_fill;
        break;
    case ID_SHOW_BMP:
        check = m_showBitmap;
        break;
    case ID_SHOW_POINTS:
        check = m_showPoints;
        break;
    case ID_HORIZONTAL_GUIDELINES:
        check = m_editMode == kEditGuides && m_axis == 1;
        break;
    case ID_HORIZONTAL_HINTING:
        check = m_editMode == kEditHints && m_axis == 1;
        break;
    case ID_VERTICAL_GUIDELINES:
        check = m_editMode == kEditGuides && m_axis == 0;
        break;
    case ID_VERTICAL_HINTING:
        check = m_editMode == kEditHints && m_axis == 0;
        break;
    // Junction mode counts as an outline view too, so the item stays checked there.
    case ID_REVERT_TO_OUTLINE:
        check = m_editMode != kEditGuides && m_editMode != kEditHints;
        break;
    case ID_HIDE_CONTROLS:
        check = m_editMode != kEditJunctions;
        break;
    // Returns before SetCheck, so an id without a case keeps the state it had.
    default:
        return;
    }
    ui->SetCheck(check ? 1 : 0);
}

// A new size means the windows may no longer be arranged as the last command left them, so none of
// the three items stays checked.
void CZarnSymEditView::OnSize(UINT type, int cx, int cy) {
    CScrollView::OnSize(type, cx, cy);
    m_arrangement = 0;
}

void CZarnSymEditView::OnTileVertical() {
    if (CMainFrame* frame = GetEditorEnvironment()->GetMainFrame())
        frame->MDITile(MDITILE_VERTICAL);
    // Set after MDITile, since tiling resizes this view and OnSize puts the value back to 0. The
    // other two commands keep the same order.
    m_arrangement = 1;
}

void CZarnSymEditView::OnTileHorizontal() {
    if (CMainFrame* frame = GetEditorEnvironment()->GetMainFrame())
        frame->MDITile(MDITILE_HORIZONTAL);
    m_arrangement = 2;
    ReleaseCapture();
    m_shownCursor = kNoToolCursor;
    // The selection ends with the capture, so the tool falls back to hovering instead of going on
    // with a junction no longer held.
    if (m_tool == kToolJunctionSelected)
        m_tool = kToolJunctionHover;
}

void CZarnSymEditView::OnCascade() {
    if (CMainFrame* frame = GetEditorEnvironment()->GetMainFrame())
        frame->MDICascade();
    m_arrangement = 3;
    ReleaseCapture();
    m_shownCursor = kNoToolCursor;
    if (m_tool == kToolJunctionSelected)
        m_tool = kToolJunctionHover;
}

void CZarnSymEditView::OnPreviousStage() {
    if (CMainFrame* frame = GetEditorEnvironment()->GetMainFrame())
        frame->LeaveSymbolStage(FALSE);
}

// Finishes in two steps: here the symbol and its preview are brought up to date, and OnTimer then
// creates the inkmark. It stops early for an empty symbol or when the preview stays invalid.
void CZarnSymEditView::OnCreateInkmark() {
    const CZarnSymbol* symbol = Symbol();
    if (!symbol || ZarnSymbolGetContourCount(symbol) == 0) {
        AfxMessageBox(IDS_SYMBOL_EMPTY, MB_OK);
        return;
    }
    m_handlesPending = FALSE;
    ReleaseCapture();
    m_shownCursor = kNoToolCursor;
    m_tool = kToolNone;
    m_markerShown = FALSE;
    // The recalculation also rebuilds the preview shape, so the validity test below judges the
    // edited contours. Its result is not needed, as the empty symbol was ruled out above.
    if (m_modified) {
        RecalculateHinting();
        m_modified = FALSE;
    }
    // After the message the separation command gets one chance to yield a valid preview; if it
    // does not, nothing is created.
    if (!GetEditorEnvironment()->Session().previewValid) {
        AfxMessageBox(IDS_PREVIEW_TOO_COMPLEX_SYMBOL, MB_OK);
        OnPreviewFillSeparation();
        if (!GetEditorEnvironment()->Session().previewValid)
            return;
    }
    // The delay of 100 ms lets this handler return and waiting messages be handled before the
    // creation starts.
    SetTimer(kCreateInkmarkTimer, 100);
}

void CZarnSymEditView::OnTimer(UINT_PTR id) {
    // A Windows timer repeats until it is killed, so it is stopped before the creation; otherwise
    // it could start a second one.
    KillTimer(kCreateInkmarkTimer);
    CCommonView().CreateInkmark(GetEditorEnvironment()->Session().inkmarkDrawing);
    // With the fill shown, the selection is dropped and the view painted afresh. An index of -1
    // means no contour, which RecordContour relies on.
    if (m_fill) {
        m_tool = kToolJunctionHover;
        m_contourIndex = -1;
        m_markerShown = FALSE;
        m_fullRedraw = TRUE;
        Invalidate();
    }
    CScrollView::OnTimer(id);
}

// Asks for the file first and recalculates only after OK, so a cancelled dialog leaves the hints
// and the undo stacks alone.
void CZarnSymEditView::OnSaveTrueType() {
    // A zoom rectangle may still be drawn on the view; the repaint takes it away.
    if (m_tool == kToolZoomRectangle)
        Invalidate();
    CFileDialog dialog(FALSE, "ttf", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER,
                       "TrueType Font(*.ttf)|*.ttf||");
    dialog.m_ofn.lpstrTitle = "Save TrueType Font...";
    if (dialog.DoModal() != IDOK)
        return;
    // The path is the full one, while the name below is just the file name with its extension.
    const CString path(dialog.GetPathName().c_str());
    const CString name(dialog.GetFileName().c_str());
    ReleaseCapture();
    m_shownCursor = kNoToolCursor;
    m_markerShown = FALSE;
    // Without a symbol there is nothing to save: the recalculation says so.
    if ((m_modified || !Symbol() || ZarnSymbolGetContourCount(Symbol()) == 0) && !RecalculateHinting())
        return;
    m_modified = FALSE;
    CCommonView().SaveTrueTypeFont(name, path);
}

void CZarnSymEditView::OnDumpPreview() {
    // Ctrl+S leaves the preview shape in the user's data folder of the suite, and only when no other user
    // could have chosen where that folder leads.
    const corvane::CheckedFolder folder = corvane::ownDataFolder({}, true);
    if (folder.trusted())
        m_previewShape.SaveToFile((folder.path() / "preview.dmp").string().c_str());
}

// Draws the preview shape straight into the client area, not through OnDraw, so the picture lasts
// only until the next repaint.
void CZarnSymEditView::OnTesting() {
    CTestingDlg dialog;
    if (dialog.DoModal() != IDOK)
        return;
    CClientDC dc(this);
    // The dialog keeps each value within 0 to 10000.
    const RECT rect{LONG(dialog.m_left), LONG(dialog.m_top), LONG(dialog.m_right), LONG(dialog.m_bottom)};
    m_previewShape.Draw(&dc, rect);
}

// Rebuilds the preview from the contours as they are; unlike RecalculateHinting it keeps the
// frame, the hints and the undo stacks.
void CZarnSymEditView::OnRebuildPreview() {
    BuildPreviewShape();
}

// The tool in hand is given up before the frame's help mode starts, and a zoom rectangle still on
// the view is painted away.
void CZarnSymEditView::OnContextHelp() {
    m_handlesPending = FALSE;
    if (m_tool == kToolZoomRectangle)
        Invalidate();
    m_tool = kToolNone;
    if (CMainFrame* frame = GetEditorEnvironment()->GetMainFrame())
        frame->OnContextHelp();
}
