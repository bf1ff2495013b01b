// The bitmap stage's view: shows the session's current image at a zoom, edits it with the mouse tools and
// the whole-image commands, keeps one undo step, reports the image and pointer in the status bar, and leads
// on to the next stage (tracing and the symbol document) and to the creation of an inkmark, which it starts
// on its timer 1 once the command that asked for it has returned.
#pragma once

#include "corvane/bitmap/image_commands.h"
#include "corvane/ui/gdi.h"
#include "corvane/ui/view.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

class CBMPDoc;
class CMonoDib;
class CStatusBar;

class CBMPView : public CScrollView {
public:
    // The mouse tools' states.
    enum Mode : int {
        kNone = 0,
        kEraserReady = 1,
        kEraserDragging = 2,
        kInkHandReady = 3,
        kInkHandDrawing = 4,
        kBackgroundHandReady = 5,
        kBackgroundHandDrawing = 6,
        kCropReady = 8,
        kCropDragging = 9,
        kSelection = 10,
        kOnLeftEdge = 11,
        kOnBottomEdge = 14,
        kDraggingLeftEdge = 15,
        kDraggingBottomEdge = 18,
        kOnCorner = 19,
        kRotating = 20,
        kZoomInReady = 21,
        kZoomRectangle = 22,
        kZoomOut = 24,
        kInkLineReady = 25,
        kInkLine = 26,
        kBackgroundLineReady = 27,
        kBackgroundLine = 28,
    };

    CBMPView();
    ~CBMPView() override;

    CBMPDoc* GetDocument() const;
    int OnCreate() override;
    void OnInitialUpdate() override;
    void OnDraw(CDC* dc) override;
    void OnDestroy() override;
    void OnTimer(UINT_PTR id) override;
    void OnSetFocus(CWnd* old) override;
    void OnKillFocus(CWnd* next) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnKeyUp(UINT key, UINT repeat, UINT flags) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnHScroll(UINT code, UINT pos, CWnd* bar) override;
    void OnVScroll(UINT code, UINT pos, CWnd* bar) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    // The image fitted to the page's printable area, its proportions kept.
    void OnPrint(CDC* dc, const RECT& area) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;

    // Next stage: traces the image and opens the symbol document; TRUE when it was opened.
    BOOL OnNextStage();
    // Create inkmark: the next stage, then, with a valid preview, the creation on timer 1.
    void OnCreateInkmark();

    // The whole-image commands.
    void OnConnectPixels();
    void OnAutoCrop();
    void OnCrop();
    void OnInvert();
    void OnRotate();
    void OnMargins();
    void OnChangeImageSize();
    void OnThicken();
    void OnThin();
    void OnUndo();
    void OnZoomOneToOne();
    void OnPathParameters();

    float GetZoom() const { return m_zoom; }
    CSize GetDisplaySize() const { return m_displaySize; }
    int GetToolMode() const { return m_toolMode; }
    SHORT GetLineWidth() const { return m_lineWidth; }
    CRect GetSelection() const { return m_selection; }
    BOOL HasUndo() const { return m_undo != nullptr; }
    BOOL IsCreateInkmarkPending() const { return m_createInkmarkPending; }
    BOOL GetRestoreBars() const { return m_restoreBars; }

private:
    CMonoDib* Image() const;
    // Bookkeeping.
    void TakeUndoSnapshot();
    void InstallImage(CMonoDib image);
    void ResetScrollSizes();
    // Ends a rubber band or line preview on the screen, the capture and the tool.
    void StartCommand();
    void Redraw(const RECT* area = nullptr);
    // Zoom.
    void ApplyZoom(corvane::PixelPoint imagePoint);
    void ZoomOut(CPoint point);
    // Coordinates.
    corvane::PixelPoint ImagePoint(CPoint client) const;
    CPoint ClientPoint(corvane::PixelPoint image) const;
    void ShowStatus(CPoint client);
    // The panes for where the pointer is, or the nearest point of the window when it is elsewhere: after a
    // zoom or a change of stage they would otherwise speak of the old zoom or of the other stage until it
    // moves.
    void ShowStatusAtPointer();
    // Tools.
    void SetTool(int mode);
    void SetToolCursor(int state);
    void ReadLineWidth();
    void ApplyPen(int row, int column);
    BOOL InPaintMargin(CPoint point) const;
    BOOL InDisplay(CPoint point) const;
    CPoint ClampToDisplay(CPoint point) const;
    void PaintAt(CPoint point);
    void PaintSegment(CPoint point);
    void ComputeLine(CPoint point);
    void DrawLinePreview(const std::vector<corvane::PixelPoint>& points);
    // Draws `band` with the inverting mix after drawing the one shown again (nothing: only erases it).
    void DrawBand(std::optional<CRect> band);
    void DrawSelectionMarks(CDC& dc, CPoint offset) const;
    // Shows or hides the selection's outline and corner handles.
    void ShowSelection(BOOL shown);
    void ShowRotationMark(BOOL shown);
    void DrawRotatedOutline(std::optional<std::array<CPoint, 4>> corners);
    CPoint SelectionCorner(int corner) const;
    void MoveOverSelection(CPoint point);
    void FinishSelection(CPoint point);
    // The selection with its dragged edge put the smallest selection's distance from the edge across,
    // when the drag brought it nearer; nothing otherwise.
    std::optional<CRect> WidenedSelection() const;
    void FinishZoomRectangle(CPoint point);
    void ZoomInAt(corvane::PixelPoint imagePoint);
    void CropSelectionNow();
    // Commands with no place of their own.
    void OnZoomInTool();
    void OnZoomOutTool();
    void OnStraightLine();
    void OnFreeHand();
    void OnEraser();
    void OnToggleBlackWhite();
    void OnReadLineWidth();
    void OnEditingToolbar();
    void OnUpdateEditingToolbar(CCmdUI* ui);
    void OnStageToolbar();
    void OnUpdateStageToolbar(CCmdUI* ui);
    void OnUpdateUndo(CCmdUI* ui);
    void OnRefresh();
    void OnContextHelp();
    void OnShowTracedOutlines();
    void OnNextStageCommand();
    // Tile vertically (1), tile horizontally (2), cascade (3); the last one is checked in the menu.
    void OnArrange(UINT id);
    void OnUpdateArrange(CCmdUI* ui);
    // The scanner button does nothing while this view is active.
    void OnScannerHere() {}

    int m_toolMode = kNone;
    int m_cursorState = 0;
    BOOL m_captured = FALSE;
    int m_corner = 0;
    BOOL m_backgroundPen = FALSE;
    int m_arrangement = 0;
    CSize m_displaySize;
    CRect m_selection;
    CRect m_selectionBefore;
    CPoint m_lastPoint;
    CPoint m_previewEnd;
    CPoint m_dragStart;
    std::array<CPoint, 4> m_rotatedCorners{};
    CPoint m_rotationCentre;
    CPoint m_lastMovePoint;
    CFont m_statusFont;
    BOOL m_selectionResized = FALSE;
    BOOL m_rotateApplied = FALSE;
    BOOL m_stageBarShown = FALSE;
    BOOL m_editingBarShown = FALSE;
    BOOL m_connectRun = FALSE;
    BOOL m_control = FALSE;
    BOOL m_shift = FALSE;
    BOOL m_zoomedDrawing = FALSE;
    BOOL m_restoreBars = FALSE;
    BOOL m_zoomLimit = FALSE;
    BOOL m_linePreviewDrawn = FALSE;
    BOOL m_createInkmarkPending = FALSE;
    std::unique_ptr<CMonoDib> m_undo;
    std::unique_ptr<CMonoDib> m_displayCopy;
    SHORT m_lineWidth = 1;
    SHORT m_rotationHandle = 0;
    float m_pointerAngle = 0;
    float m_previousPointerAngle = 0;
    float m_zoom = 1.0f;
    CStatusBar* m_statusBar = nullptr;
    // The straight line to paint, and the preview on the screen to erase.
    std::vector<corvane::PixelPoint> m_linePoints;
    std::vector<corvane::PixelPoint> m_previewPoints;
    // The band, selection outline or rotated outline on the screen (drawn again to erase it).
    std::optional<CRect> m_bandShown;
    std::optional<std::array<CPoint, 4>> m_rotatedShown;
    BOOL m_selectionShown = FALSE;
};
