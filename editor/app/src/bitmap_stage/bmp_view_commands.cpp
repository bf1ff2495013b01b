// The bitmap view's whole-image commands: connect pixels, auto crop, crop and rotate a selection, invert,
// right-angle turns, margins, a new size, thicken and thin; and the path parameters and the traced
// outlines over the image. Each takes the undo step before it changes anything.
#include "bitmap_stage/bitmap_dialogs.h"
#include "bitmap_stage/bmp_doc.h"
#include "bitmap_stage/bmp_view.h"
#include "corvane/base/profile.h"
#include "corvane/bitmap/auto_correction.h"
#include "corvane/bitmap/view_math.h"
#include "corvane/outline/path_parameters.h"
#include "corvane/outline/traced_outline.h"
#include "corvane/ui/cursor.h"
#include "corvane/ui/dc.h"
#include "corvane/ui/message_box.h"
#include "frame/editor_environment.h"
#include "frame/resource_ids.h"
#include "symbol_stage/zarn_sym_edit_doc.h"

#include <cstdio>
#include <string>

using corvane::PixelPoint;

// Returns the view to no tool before a command runs: the capture is released, the mode and the
// cursor state go to 0, and the window is redrawn if a drag, a selection or a line preview may
// have left marks on it. The undo step is left to the caller.
void CBMPView::StartCommand() {
    const bool marks = m_toolMode == kEraserDragging || m_toolMode == kCropDragging ||
                       m_toolMode == kSelection || m_toolMode == kZoomRectangle || m_linePreviewDrawn;
    ReleaseCapture();
    m_toolMode = kNone;
    m_cursorState = 0;
    if (marks)
        Redraw();
}

// The new image in place of the old, shown whole at the view's zoom, its size in the status panes at once.
void CBMPView::InstallImage(CMonoDib image) {
    // The size is asked for after the document has taken the new image, and the display size
    // follows from it. m_zoom must already hold the wanted zoom when this method is called.
    GetDocument()->InstallImage(std::move(image));
    const CSize size = GetDocument()->GetSize();
    m_displaySize = CSize(corvane::DisplayLength(size.cx, m_zoom), corvane::DisplayLength(size.cy, m_zoom));
    ResetScrollSizes();
    Redraw();
    ShowStatusAtPointer();
}

void CBMPView::OnConnectPixels() {
    CWaitCursor wait;
    ReleaseCapture();
    m_toolMode = kNone;
    m_cursorState = 0;
    if (CMonoDib* image = Image()) {
        // No undo step: the pass is its own clean-up, reported in full.
        const corvane::AutoCorrectionReport report = corvane::AutoCorrectBitmap(*image);
        if (report.Changed()) {
            MessageBox(corvane::FormatAutoCorrectionReport(report).c_str(), corvane::kAutoCorrectionCaption,
                       MB_SYSTEMMODAL);
            GetDocument()->SetModifiedFlag(TRUE);
        }
    }
    m_connectRun = TRUE;
    Redraw();
}

void CBMPView::OnAutoCrop() {
    StartCommand();
    CWaitCursor wait;
    const CMonoDib* image = Image();
    if (!image)
        return;
    TakeUndoSnapshot();
    const std::optional<corvane::PixelRect> ink = corvane::InkBounds(*image);
    std::optional<CMonoDib> cropped = corvane::AutoCrop(*image);
    if (!ink || !cropped)
        return;
    {
        // The ink that moves, shown in red where it was.
        CClientDC dc(this);
        // Sets one screen dot for a black pixel whatever the zoom, straight on the window and not
        // in the image. It has to run before InstallImage, which replaces the image being read and
        // redraws the window.
        for (int row = ink->top; row <= ink->bottom; ++row)
            for (int column = ink->left; column <= ink->right; ++column)
                if (image->IsBlack(row, column)) {
                    const CPoint at = ClientPoint({column, row});
                    dc.SetPixel(at.x, at.y, RGB(255, 0, 0));
                }
    }
    // The zoom tool takes its zoom from the session when a rectangle is started, so the view's
    // zoom is written there too.
    GetEditorEnvironment()->Session().zoom = m_zoom;
    InstallImage(std::move(*cropped));
}

// Arms the crop tool and leaves the image as it is. The drag, the adjustments and the final click
// are handled by the mouse methods, which end in CropSelectionNow.
void CBMPView::OnCrop() {
    StartCommand();
    if (m_zoom == 0.5f) {
        const CSize size = GetDocument()->GetSize();
        m_displaySize = CSize(size.cx / 2, size.cy / 2);
    }
    // The smallest selection is counted in image pixels, so its size on the screen grows with the
    // zoom and is doubled at zoom 2. The command is refused when neither side of the display
    // exceeds it; one longer side is enough to go on.
    const float smallest = float(corvane::kMinimumSelection) * m_zoom;
    if (smallest >= float(m_displaySize.cx) && smallest >= float(m_displaySize.cy)) {
        AfxMessageBox(IDS_TOO_SMALL_TO_CROP, MB_OK);
        return;
    }
    m_toolMode = kCropReady;
    SetToolCursor(4);
}

// A click inside a finished selection: its content, turned when a rotation was chosen, becomes the image.
void CBMPView::CropSelectionNow() {
    CWaitCursor wait;
    const CMonoDib* image = Image();
    if (!image)
        return;
    TakeUndoSnapshot();
    // The selection is held in client coordinates, so the crop needs the zoom and the scroll
    // position to find the image pixels under it.
    const CPoint scroll = GetScrollPosition();
    const corvane::PixelRect selection{m_selection.left, m_selection.top, m_selection.right,
                                       m_selection.bottom};
    if (!m_rotateApplied) {
        InstallImage(corvane::CropSelection(*image, selection, m_zoom, {scroll.x, scroll.y}));
    } else {
        // m_pointerAngle is the pointer's direction from the centre, not the turn. The corner that
        // was dragged goes with it, since the turn is the difference between the two directions,
        // as in OnMouseMove.
        const corvane::RotatedSelection rotated{
            selection, m_corner, {m_rotationCentre.x, m_rotationCentre.y}, m_pointerAngle};
        InstallImage(corvane::CropRotatedSelection(*image, rotated, m_zoom, {scroll.x, scroll.y}));
    }
    // The symbol no longer matches the image.
    CEditorEnvironment* editor = GetEditorEnvironment();
    if (CZarnSymEditDoc* symbols = editor->GetSymbolDocument()) {
        // Detached before it is closed, so that the editor does not go on handing out a document
        // that is going away.
        editor->SetSymbolDocument(nullptr);
        symbols->OnFileClose();
    }
}

// Inverts in place without calling StartCommand, so the free-hand pens, the eraser and the zoom
// tools stay chosen. A line in progress falls back to its ready state, 26 to 25 or 28 to 27, and a
// crop or selection (modes 8 to 20) is dropped.
void CBMPView::OnInvert() {
    if (!Image())
        return;
    TakeUndoSnapshot();
    if (m_toolMode == kInkLine || m_toolMode == kBackgroundLine)
        --m_toolMode;
    else if (m_toolMode >= kCropReady && m_toolMode <= kRotating)
        m_toolMode = kNone;
    Image()->Invert();
    Redraw();
}

// The dialog runs first and the image is fetched afterwards. The last step runs after Cancel too,
// and asks for the image again because InstallImage may have replaced the one held here.
void CBMPView::OnRotate() {
    StartCommand();
    CRotateDlg dialog;
    const INT_PTR answer = dialog.DoModal();
    CMonoDib* image = Image();
    if (image && answer == IDOK) {
        CWaitCursor wait;
        TakeUndoSnapshot();
        InstallImage(corvane::TurnStraight(*image, corvane::StraightTurn(dialog.m_nOperation)));
    }
    // The preview may have tinted the image's background.
    if (CMonoDib* shown = Image())
        shown->SetBackgroundWhite();
}

void CBMPView::OnMargins() {
    StartCommand();
    CMarginsDlg dialog;
    const CMonoDib* image = Image();
    if (!image || dialog.DoModal() != IDOK)
        return;
    CWaitCursor wait;
    // Asked before the undo step: a No leaves the image and the earlier undo step as they were.
    if ((dialog.m_nTop < 0 || dialog.m_nLeft < 0 || dialog.m_nRight < 0 || dialog.m_nBottom < 0) &&
        AfxMessageBox(IDS_CROPPING_CONTINUE, MB_YESNO) != IDYES)
        return;
    // Built before the undo step is taken: if no image comes back, the earlier undo step is still
    // there.
    std::optional<CMonoDib> framed =
        corvane::AddMargins(*image, dialog.m_nTop, dialog.m_nLeft, dialog.m_nRight, dialog.m_nBottom);
    if (!framed)
        return;
    TakeUndoSnapshot();
    InstallImage(std::move(*framed));
    ScrollToPosition(CPoint(0, 0));
    Redraw();
}

void CBMPView::OnChangeImageSize() {
    StartCommand();
    CImageSizeDlg dialog;
    const CMonoDib* image = Image();
    if (!image || dialog.DoModal() != IDOK)
        return;
    if (dialog.m_nWidthPercent == 100 && dialog.m_nHeightPercent == 100)
        return;
    CWaitCursor wait;
    std::optional<CMonoDib> resized =
        corvane::ResizeImage(*image, int(dialog.m_nWidth), int(dialog.m_nHeight), dialog.m_bProportion);
    if (!resized)
        return;
    TakeUndoSnapshot();
    // Must come before InstallImage, which works out the display size from m_zoom; the session
    // gets the same value.
    m_zoom = 1.0f;
    GetEditorEnvironment()->Session().zoom = m_zoom;
    InstallImage(std::move(*resized));
    ScrollToPosition(CPoint(0, 0));
    Redraw();
}

void CBMPView::OnThicken() {
    CWaitCursor wait;
    if (!Image())
        return;
    TakeUndoSnapshot();
    Image()->Thicken();
    Redraw();
}

void CBMPView::OnThin() {
    CWaitCursor wait;
    if (!Image())
        return;
    TakeUndoSnapshot();
    Image()->Normalize();
    Image()->Thin();
    Redraw();
}

void CBMPView::OnPathParameters() {
    const char* section = corvane::kPathParameterSection;
    const char* profile = corvane::kEditorProfile;
    CPathParamDlg dialog;
    dialog.m_nStraightFactor = int(GetPrivateProfileIntA(section, "m_nFactor", 5, profile));
    dialog.m_bIgnore = BOOL(GetPrivateProfileIntA(section, "m_bIgnor", 1, profile));
    // The fit factor is stored in tenths: 3 becomes 0.3 here.
    dialog.m_fFitFactor = float(int(GetPrivateProfileIntA(section, "m_FitCurve", 3, profile))) / 10.0f;
    dialog.m_bDefault = BOOL(GetPrivateProfileIntA(section, "m_bFit", 1, profile));
    if (dialog.DoModal() != IDOK)
        return;
    const auto write = [&](const char* key, long value) {
        WritePrivateProfileStringA(section, key, std::to_string(value).c_str(), profile);
    };
    write("m_nFactor", dialog.m_nStraightFactor);
    write("m_bIgnor", dialog.m_bIgnore);
    // Back to tenths, cut to a whole number: 0.3 is written as 3, and so is 0.35.
    write("m_FitCurve", long(dialog.m_fFitFactor * 10.0f));
    write("m_bFit", dialog.m_bDefault);
}

// The traced outlines over the image, tinted so that the ink stands apart from them: each outline's runs
// in grey, each key point as a small square coloured by its kind, and the base line across the set.
void CBMPView::OnShowTracedOutlines() {
    CMonoDib* image = Image();
    if (!image)
        return;
    // The tint stays in the image even when there are no outlines to draw; OnLButtonDown sets the
    // ink black again.
    image->HighlightInk();
    Redraw();
    const CTracedOutlineSet* outlines = GetEditorEnvironment()->Session().outlines.get();
    if (!outlines)
        return;
    const CPoint scroll = GetScrollPosition();
    // Image to client coordinates: x 100 at zoom 2, with the view scrolled by 30, lands at 170.
    const auto at = [&](double x, double y) {
        return CPoint(int(x * m_zoom) - scroll.x, int(y * m_zoom) - scroll.y);
    };
    CClientDC dc(this);
    dc.SetROP2(R2_NOTXORPEN);
    dc.SelectStockObject(NULL_BRUSH);
    CPen grey(PS_SOLID, 1, RGB(100, 100, 100)), green(PS_SOLID, 1, RGB(0, 200, 0)),
        black(PS_SOLID, 1, RGB(0, 0, 0)), red(PS_SOLID, 1, RGB(200, 0, 0));
    for (INT_PTR index = 0; index < outlines->GetCount(); ++index) {
        const COutlineRunArray& runs = outlines->GetOutline(index)->GetRuns();
        std::vector<POINT> line;
        for (INT_PTR r = 0; r < runs.GetSize(); ++r)
            line.push_back(at(runs[r].x0, runs[r].y0));
        if (!line.empty()) {
            // Polyline does not close a figure, so the first point is repeated at the end.
            line.push_back(line.front());
            dc.SelectObject(&grey);
            dc.Polyline(line.data(), int(line.size()));
        }
        for (INT_PTR r = 0; r < runs.GetSize(); ++r) {
            const OutlineRun& run = runs[r];
            if (run.keyKind == kNoKeyPoint)
                continue;
            // Both are in 64ths of a pixel, so a position of 32 is half a pixel.
            const double a = run.position / 64.0, b = run.offset / 64.0;
            // One shift for each of the four directions, a quarter turn apart. With position 32
            // and offset 16, direction 0 shifts by (0.5, 0.25) and direction 1 by (0.25, -0.5).
            // The mask below keeps the index within 0 to 3.
            const double shifts[4][2] = {{a, b}, {b, -a}, {-a, -b}, {-b, a}};
            const CPoint centre =
                at(run.x0 + shifts[run.direction & 3][0], run.y0 + shifts[run.direction & 3][1]);
            dc.SelectObject(run.keyKind == kHorizontalExtremum || run.keyKind == kVerticalExtremum ? &green
                            : run.keyKind == kCornerPoint                                          ? &black
                                                                                                   : &red);
            dc.Rectangle(centre.x - 2, centre.y - 2, centre.x + 2, centre.y + 2);
        }
    }
    const TraceRect& bounds = outlines->GetBounds();
    dc.SelectObject(&red);
    dc.MoveTo(at(bounds.left, outlines->GetBaseline()));
    dc.LineTo(at(bounds.right, outlines->GetBaseline()));
}
