// The symbol stage's view: built with the symbol document (whose opening builds the Zarn font), it shows the
// session's image under the symbol's contours, edits segments and contours with the mouse, keeps the contour
// undo and redo stacks, zooms and scrolls, shows the symbol filled, recalculates the hints and shows them,
// builds the preview shape that the inkmark carries, goes back to the bitmap stage and starts the creation
// of the inkmark on its timer 1.
#pragma once

#include "corvane/engine/sig_show.h"
#include "corvane/outline/contour_undo_stack.h"
#include "corvane/outline/zarn_contour_editing.h"
#include "corvane/outline/zarn_symbol_draw.h"
#include "corvane/ui/gdi.h"
#include "corvane/ui/view.h"

class CMainFrame;
class CStatusBar;
class CZarnSymEditDoc;

// What the view shows: every handle, only those of the junction under the mouse, guides, hints.
enum SymbolEditMode : int { kEditOutline = 1, kEditJunctions = 2, kEditGuides = 3, kEditHints = 4 };

// The mouse tools; 5 and 10 are never used.
enum SymbolTool : int {
    kToolNone = 0,
    kToolPoints = 1,
    kToolJunctionHover = 2,
    kToolJunctionSelected = 3,
    kToolHandleDrag = 4,
    kToolJunctionDrag = 6,
    kToolControlPointDrag = 7,
    kToolZoomIn = 8,
    kToolZoomRectangle = 9,
    kToolZoomOut = 11,
    kToolToggleCurve = 12,
    kToolDeleteSegment = 13,
    kToolDeleteContour = 14,
    kToolNewContour = 15,
    kToolContourSelected = 16,
    kToolContourMove = 17,
    kToolSplit = 18,
};

// No tool cursor is shown: the next SetToolCursor shows its cursor whichever it is.
inline constexpr UINT kNoToolCursor = 0;

class CZarnSymEditView : public CScrollView {
public:
    CZarnSymEditView();
    ~CZarnSymEditView() override;

    CZarnSymEditDoc* GetDocument() const;
    int OnCreate() override;
    void OnInitialUpdate() override;
    void OnDraw(CDC* dc) override;
    void OnTimer(UINT_PTR id) override;
    void OnSetFocus(CWnd* old) override;
    void OnKillFocus(CWnd* next) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnKeyUp(UINT key, UINT repeat, UINT flags) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    void OnHScroll(UINT code, UINT pos, CWnd* bar) override;
    void OnVScroll(UINT code, UINT pos, CWnd* bar) override;
    void OnSize(UINT type, int cx, int cy) override;

    // Finish (Ctrl+F): the creation of the inkmark on timer 1, once the preview is valid.
    void OnCreateInkmark();
    // Back (Ctrl+B): the bitmap stage again; the symbol document stays open.
    void OnPreviousStage();
    // Flattens the symbol's contours into the preview shape and hands a copy to the session.
    void BuildPreviewShape();
    // Measures the symbol as shown, gives it a frame 1024 units high and rebuilds its hints and the preview
    // shape; FALSE (after message 964) for a symbol without contours.
    BOOL RecalculateHinting();
    void Refresh();

    // Commands.
    void OnZoomIn();
    void OnZoomOut();
    void OnZoomOneToOne();
    void OnShowBitmap();
    void OnRecalculateHinting();
    void OnHorizontalGuides();
    void OnVerticalGuides();
    void OnHorizontalHints();
    void OnVerticalHints();
    void OnRevertToOutline();
    void OnShowControls();
    void OnShowPoints();
    void OnShowFill();
    void OnPreviewFillSeparation();
    void OnUndo();
    void OnRedo();
    void OnEditPath();
    void OnSplitPath();
    void OnToggleCurve();
    void OnDeletePath();
    void OnDeleteContour();
    void OnNewContour();
    void OnAdvancedEditing();
    void OnSymbolStageToolbar();
    void OnHintingToolbar();
    void OnViewsMonitor();
    void OnTileVertical();
    void OnTileHorizontal();
    void OnCascade();
    void OnDumpPreview();
    void OnTesting();
    void OnRebuildPreview();
    void OnSaveTrueType();
    void OnContextHelp();

    // The mapping of the symbol's units onto client pixels: the session's world transform, the zoom and
    // the scroll position.
    ZarnViewMapping Mapping() const;
    CPoint SymbolToView(const ZarnPoint& point) const;
    ZarnPoint ViewToSymbol(double x, double y) const;
    CPoint ClientToBitmap(CPoint point) const;

    float GetZoom() const { return m_zoom; }
    float GetSeparationFactor() const { return m_separationFactor; }
    const CSigShow& GetPreviewShape() const { return m_previewShape; }
    CSize GetScaledSize() const { return m_scaledSize; }
    int GetEditMode() const { return m_editMode; }
    int GetAxis() const { return m_axis; }
    int GetToolState() const { return m_tool; }
    BOOL IsFillShown() const { return m_fill; }
    BOOL IsBitmapShown() const { return m_showBitmap; }
    BOOL ArePointsShown() const { return m_showPoints; }
    BOOL IsZoomLimitReached() const { return m_zoomLimit; }
    BOOL IsModifiedSinceHinting() const { return m_modified; }
    const CContourUndoStack& GetUndoStack() const { return m_undo; }
    const CContourUndoStack& GetRedoStack() const { return m_redo; }

private:
    CZarnSymbol* Symbol() const;
    void SetTitleFromBitmapName();
    // Shows the tool cursor `cursorId` unless it is already shown, and takes the mouse.
    void SetToolCursor(UINT cursorId);
    void DropCursor();
    // Display.
    void ApplyZoom(LONG x, LONG y);
    void ZoomInAt(LONG x, LONG y, BOOL client);
    void ShowZoomAt(LONG x, LONG y);
    void ZoomOutAt(CPoint point);
    void ZoomRectangleDone(CPoint point);
    void DrawRubberBand(CPoint corner);
    void UpdateStatusPanes(LONG x, LONG y);
    void ShowStatusAtPointer();
    void HideBitmap();
    // A scroll bar moves: only the outline is painted until it stops.
    void Scrolling(UINT code);
    void ShowGuidesOrHints(int editMode, int axis, SHORT barText, BOOL releaseCapture);
    void ToggleBar(BOOL& wanted, BOOL (CMainFrame::*visible)() const, void (*show)(CMainFrame&),
                   void (CMainFrame::*hide)());
    void OnUpdateChecks(CCmdUI* ui);
    // Undo.
    void RecordContour();
    void UndoOrRedo(CContourUndoStack& from, CContourUndoStack& to);
    void OnUpdateUndo(CCmdUI* ui);
    void OnUpdateRedo(CCmdUI* ui);
    // Fill.
    void DrawFill(CDC* dc);
    void DrawFillMoved(CDC* dc, const CZarnContour& contour, LONG dx, LONG dy);
    void DrawFillSegments(CDC* dc, const ZarnSegment& oldCurrent, const ZarnSegment& oldAdjacent,
                          const ZarnSegment& current, const ZarnSegment& adjacent);
    // Marks drawn with the inverting mix, so that drawing one again takes it away.
    void DrawMarker(CPoint at);
    void DrawSegmentMark(const ZarnSegment& segment, int style);
    int SegmentStyle() const;
    void DrawJunctionHandles();
    void HighlightContour();
    void DrawEndMarks();
    // The selection.
    CZarnContour* CurrentContour() const;
    ZarnSegment* Current() const;
    ZarnSegment* Adjacent() const;
    void ClearSelection();
    void SelectPlace(const ZarnSegmentPlace& place);
    // After an edit the fill is painted again whole.
    void RedrawFill();
    void SelectSegment(const ZarnSegment* segment);
    BOOL SegmentToolsAllowed() const;
    void StartSegmentTool(int tool, UINT cursorId);
    // Mouse tools, one class each (symbol_tools.h); the tool state says which tool has the mouse.
    class Tool;
    class EditPointsTool;
    class EditJunctionsTool;
    class ZoomInTool;
    class ZoomOutTool;
    class SegmentTool;
    class ToggleCurveTool;
    class DeleteSegmentTool;
    class DeleteContourTool;
    class SplitTool;
    class NewContourTool;
    class ContourTool;
    // The tool for tool state `state`; none for kToolNone.
    static const Tool* ToolFor(int state);
    // Inside the client area, off its first row and column.
    BOOL InReach(CPoint point) const;
    // Lets go of a captured mouse that has left the client area; TRUE when it did.
    BOOL LetGoOfLeavingMouse(CPoint point);
    BOOL ShiftHeld(UINT flags) const;
    const ZarnSegment* SegmentUnderMouse(CPoint point) const;
    // The client position of the point of `segment` nearest to `point`, and that point's number.
    CPoint NearestPointOn(const ZarnSegment& segment, CPoint point, int& number) const;
    void NearestPointUnderMouse(CPoint point);
    void HitTestSegment(CPoint point);
    void HitTestCurves(CPoint point);
    CPoint HitTestHandles(CPoint point);
    void HoverJunction(CPoint point);
    BOOL IsInContour(CPoint point);
    void DragPoint(CPoint point, BOOL withAdjacent);
    void DragHandle(CPoint point);
    void MoveContour(CPoint point);
    void DeleteSegment();
    void SplitSegment(CPoint point);
    void DeleteContour();
    void NewContour(CPoint point);
    void ToggleContourDirection();
    void ReverseContour();
    void ToggleSegmentType();

    int m_editMode = kEditOutline;
    int m_axis = 1;
    int m_tool = kToolNone;
    // The tool cursor shown while the view holds the mouse.
    UINT m_shownCursor = kNoToolCursor;
    int m_grabbedPoint = 0;
    CPoint m_grabbedPosition;
    int m_grabbedHandle = 0;
    float m_handleAngleOffset = 0;
    float m_zoom = 1.0f;
    float m_separationFactor = 1.0f;
    CSize m_scaledSize;
    CRect m_client;
    CPoint m_markerPosition;
    CPoint m_nearestPosition{-1, -1};
    CPoint m_zoomStart;
    CPoint m_lastMouse;
    // The selection: the current segment and its contour by place, the adjacent and remembered segments.
    INT_PTR m_contourIndex = -1;
    SHORT m_segmentIndex = -1;
    BOOL m_adjacentBefore = FALSE;
    ZarnSegmentPlace m_remembered;
    BOOL m_showBitmap = TRUE;
    BOOL m_bitmapWanted = TRUE;
    BOOL m_zoomLimit = FALSE;
    BOOL m_fill = FALSE;
    BOOL m_showPoints = TRUE;
    BOOL m_pointsSaved = FALSE;
    BOOL m_controlsPreference = TRUE;
    BOOL m_markerShown = FALSE;
    BOOL m_markerPending = FALSE;
    BOOL m_handlesPending = FALSE;
    BOOL m_mouseCaptured = FALSE;
    BOOL m_shiftDown = FALSE;
    BOOL m_ctrlDown = FALSE;
    BOOL m_contourMoveStarted = FALSE;
    BOOL m_modified = FALSE;
    BOOL m_fullRedraw = FALSE;
    BOOL m_dockBarsOnFocus = FALSE;
    BOOL m_editBarWanted = FALSE;
    BOOL m_stageBarWanted = TRUE;
    BOOL m_hintingBarWanted = TRUE;
    BOOL m_outlineBarWanted = TRUE;
    int m_arrangement = 0;
    CStatusBar* m_statusBar = nullptr;
    CSigShow m_previewShape;
    CContourUndoStack m_undo;
    CContourUndoStack m_redo;
    CFont m_statusFont;
};
