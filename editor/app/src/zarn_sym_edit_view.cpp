// The symbol view: its creation (which builds the Zarn font through its document), its first showing, its
// drawing of the image, its focus and bars, Back, and Finish with the creation on timer 1.
#include "corvane/editor/zarn_sym_edit_view.h"

#include "corvane/bitmap/mono_dib.h"
#include "corvane/editor/common_view.h"
#include "corvane/editor/editor_app.h"
#include "corvane/editor/main_frame.h"
#include "corvane/editor/mono_dib_drawing.h"
#include "corvane/editor/resource_ids.h"
#include "corvane/editor/x509_title.h"
#include "corvane/editor/zarn_sym_edit_doc.h"
#include "corvane/engine/system_certificate.h"
#include "corvane/outline/zarn_font.h"
#include "corvane/ui/cursor.h"
#include "corvane/ui/dc.h"
#include "corvane/ui/message_box.h"

#include <algorithm>

namespace {

constexpr UINT_PTR kCreateInkmarkTimer = 1;
constexpr const char* kBitmapViewSuffix = "- Bitmap View";
constexpr const char* kSymbolViewSuffix = "- Zarn Symbol View";
// Past this many scaled pixels the image is not painted under the symbol.
constexpr int kLargestShownImage = 7000;
constexpr int kLargestScaledImage = 32000;

} // namespace

CZarnSymEditView::CZarnSymEditView() {
    MapCommand(ID_CREATE_INKMARK, &CZarnSymEditView::OnCreateInkmark);
    MapCommand(ID_PREVIOUS_STAGE, &CZarnSymEditView::OnPreviousStage);
}

// The application keeps a plain pointer to the view. It is cleared only while it still names this
// one, so a view registered later is not lost when an older one goes.
CZarnSymEditView::~CZarnSymEditView() {
    if (CEditorApp* app = GetEditorApp(); app && app->GetSymbolView() == this)
        app->SetSymbolView(nullptr);
}

CZarnSymEditDoc* CZarnSymEditView::GetDocument() const {
    return static_cast<CZarnSymEditDoc*>(CView::GetDocument());
}

// Runs before OnInitialUpdate, which reads the size the document takes on a successful open. It
// answers 0, which lets window creation go on, even when the font could not be built.
int CZarnSymEditView::OnCreate() {
    CScrollView::OnCreate();
    // The document builds the working Zarn font now; the view goes on whatever the build gave.
    if (CZarnSymEditDoc* document = GetDocument())
        document->OnOpenDocument(nullptr);
    if (CMainFrame* frame = GetEditorApp()->GetMainFrame())
        m_statusBar = frame->GetStatusBar();
    return 0;
}

// Rewrites the application's own bitmap name: "a.bmp- Bitmap View" becomes "a.bmp- Zarn Symbol
// View". A second call finds the symbol ending and only sets the title; a name with neither ending
// changes nothing. The text is copied first because the piece cut from it is assigned back over
// the string it came from.
void CZarnSymEditView::SetTitleFromBitmapName() {
    CString* name = GetEditorApp()->GetBitmapName();
    const std::string text = name->str();
    if (text.ends_with(kBitmapViewSuffix)) {
        *name =
            CString(std::string_view(text).substr(0, text.size() - std::string(kBitmapViewSuffix).size()));
        *name += kSymbolViewSuffix;
        GetDocument()->SetTitle(*name);
    } else if (text.ends_with(kSymbolViewSuffix))
        GetDocument()->SetTitle(*name);
}

void CZarnSymEditView::OnInitialUpdate() {
    CView::OnInitialUpdate();
    CEditorApp* app = GetEditorApp();
    SetTitleFromBitmapName();

    const CSize document = GetDocument()->GetSize();
    m_zoom = app->GetZoom();
    m_scaledSize = CSize(LONG(document.cx * m_zoom), LONG(document.cy * m_zoom));
    if ((m_scaledSize.cx > kLargestScaledImage || m_scaledSize.cy > kLargestScaledImage) && document.cx > 0 &&
        document.cy > 0) {
        // Whole-number division rounds each ratio down, and the smaller one serves for both sides.
        // A 9000 x 4000 document at zoom 4 would be 36000 wide; 32000 / 9000 gives 3 and 32000 /
        // 4000 gives 8, so the zoom becomes 3 and the size 27000 x 12000. The tests for zero above
        // guard these divisions.
        m_zoom = float(std::min(kLargestScaledImage / document.cx, kLargestScaledImage / document.cy));
        app->SetZoom(m_zoom);
        m_scaledSize = CSize(LONG(document.cx * m_zoom), LONG(document.cy * m_zoom));
    }
    SetScrollSizes(MM_TEXT, m_scaledSize, CSize(int(10 * m_zoom), int(10 * m_zoom)),
                   CSize(int(m_zoom), int(m_zoom)));
    // Set after the scroll sizes, because the position is limited to the range they give.
    ScrollToPosition(app->GetBitmapScrollPosition());
    if (m_scaledSize.cx > kLargestShownImage || m_scaledSize.cy > kLargestShownImage) {
        m_showBitmap = FALSE;
        if (CMainFrame* frame = app->GetMainFrame())
            frame->SetHintingBarBmpHidden();
    }

    CWaitCursor wait;
    BuildPreviewShape();
    if (CMainFrame* frame = app->GetMainFrame()) {
        frame->ShowSymbolStageBar(FALSE);
        frame->ShowHintingBar(FALSE);
        frame->ShowOutlineBar(FALSE);
        if (COutlineBar* bar = frame->GetOutlineBar())
            bar->ShowOutlineViewCaption();
    }
    // The next OnSetFocus that restores the bars passes this on to them and then clears it, so it
    // takes effect once.
    m_dockBarsOnFocus = TRUE;
    app->SetSymbolView(this);
}

void CZarnSymEditView::OnDraw(CDC* dc) {
    CEditorApp* app = GetEditorApp();
    // In this mode a line over white shows the pen's own colour, and the same line drawn a second
    // time brings back what was there.
    dc->SetROP2(R2_NOTXORPEN);
    if (CMonoDib* image = app->GetCurrentBitmap(); image && m_showBitmap) {
        image->HighlightInk();
        StretchDraw(*image, dc, 0, 0, m_scaledSize.cx, m_scaledSize.cy);
    }
    dc->SelectStockObject(NULL_BRUSH);
    dc->Rectangle(0, 0, m_scaledSize.cx, m_scaledSize.cy);
}

void CZarnSymEditView::OnSetFocus(CWnd* old) {
    CScrollView::OnSetFocus(old);
    ReleaseCapture();
    CMainFrame* frame = GetEditorApp()->GetMainFrame();
    if (frame) {
        frame->SetKeyTarget(kKeyTargetSymbolView);
        frame->HideLineWidthBar();
        frame->HideBitmapStageBar();
        // The bars come back only when the frame asks for it, and the request is used up below, so
        // a later focus change leaves the bars as the user has them.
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
            m_dockBarsOnFocus = FALSE;
        }
        frame->SetRestoreSymbolBars(FALSE);
        if (m_showBitmap)
            frame->SetHintingBarBmpShown();
    }
    if (CZarnSymEditDoc* document = GetDocument())
        document->SetTitle(WithX509Suffix(document->GetTitle()).c_str());
}

void CZarnSymEditView::OnKillFocus(CWnd* next) {
    CScrollView::OnKillFocus(next);
    if (CMainFrame* frame = GetEditorApp()->GetMainFrame())
        frame->SetRestoreBitmapBars(TRUE);
    ReleaseCapture();
    if (CZarnSymEditDoc* document = GetDocument(); document && IsSystemCertificateImported())
        document->SetTitle(WithoutX509Suffix(document->GetTitle()).c_str());
}

void CZarnSymEditView::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    switch (key) {
    case VK_CONTROL:
        m_ctrlDown = TRUE;
        break;
    case 'B':
        if (m_ctrlDown) {
            ReleaseCapture();
            OnPreviousStage();
            return;
        }
        break;
    case 'F':
        if (m_ctrlDown) {
            OnCreateInkmark();
            // Finish can open a message box that takes the release of Ctrl, so OnKeyUp may not see
            // it. Left set, the flag would make a later plain F finish the stage.
            m_ctrlDown = FALSE;
            return;
        }
        break;
    default:
        break;
    }
    CScrollView::OnKeyDown(key, repeat, flags);
}

void CZarnSymEditView::OnKeyUp(UINT key, UINT repeat, UINT flags) {
    if (key == VK_CONTROL)
        m_ctrlDown = FALSE;
    CScrollView::OnKeyUp(key, repeat, flags);
}

void CZarnSymEditView::OnPreviousStage() {
    if (CMainFrame* frame = GetEditorApp()->GetMainFrame())
        frame->LeaveSymbolStage(FALSE);
}

// Finish refuses a missing symbol, which is also what a failed font build leaves, then one without
// contours, then an invalid preview. Only after these checks is the timer set, and OnTimer does
// the creation once this handler has returned.
void CZarnSymEditView::OnCreateInkmark() {
    const CZarnSymbol* symbol = GetEditorApp()->GetCurrentSymbol();
    if (!symbol || ZarnSymbolGetContourCount(symbol) == 0) {
        AfxMessageBox(IDS_SYMBOL_EMPTY, MB_OK);
        return;
    }
    ReleaseCapture();
    if (!GetEditorApp()->IsPreviewValid()) {
        AfxMessageBox(IDS_PREVIEW_TOO_COMPLEX_SYMBOL, MB_OK);
        return;
    }
    SetTimer(kCreateInkmarkTimer, 100);
}

void CZarnSymEditView::OnTimer(UINT_PTR id) {
    // A window timer repeats until it is killed. Stopping it first keeps a creation that outlasts
    // the 100 ms from being followed by another.
    KillTimer(kCreateInkmarkTimer);
    CCommonView().CreateInkmark(GetEditorApp()->GetInkmarkDrawing());
    CScrollView::OnTimer(id);
}
