// The bitmap view: its first showing, its drawing, its focus and bars, and the way on to the symbol stage
// and to a new inkmark.
#include "corvane/editor/bmp_view.h"

#include "corvane/editor/bmp_doc.h"
#include "corvane/editor/common_view.h"
#include "corvane/editor/editor_app.h"
#include "corvane/editor/main_frame.h"
#include "corvane/editor/mono_dib_drawing.h"
#include "corvane/editor/resource_ids.h"
#include "corvane/editor/x509_title.h"
#include "corvane/engine/system_certificate.h"
#include "corvane/ui/dc.h"
#include "corvane/ui/message_box.h"

namespace {

constexpr UINT_PTR kCreateInkmarkTimer = 1;
constexpr const char* kBitmapViewSuffix = "- Bitmap View";
// Texts for status bar panes 1 to 5, in pane order; OnDestroy reads them at pane - 1.
const char* const kIndicatorTexts[] = {"SIZE", "IMAGE", "WORLD", "SCREEN", "ZOOM"};

} // namespace

CBMPView::CBMPView() {
    MapCommand(ID_NEXT_STAGE, &CBMPView::OnNextStageCommand);
    MapCommand(ID_CREATE_INKMARK, &CBMPView::OnCreateInkmark);
}

CBMPView::~CBMPView() {
    // OnKillFocus leaves this view's pointer with the application, so it is withdrawn here before
    // it can dangle. The comparison spares another bitmap view that has been registered since.
    if (CEditorApp* app = GetEditorApp(); app && app->GetBitmapView() == this)
        app->SetBitmapView(nullptr);
}

CBMPDoc* CBMPView::GetDocument() const {
    return static_cast<CBMPDoc*>(CView::GetDocument());
}

int CBMPView::OnCreate() {
    CScrollView::OnCreate();
    CMainFrame* frame = GetEditorApp()->GetMainFrame();
    m_statusBar = frame ? frame->GetStatusBar() : nullptr;
    if (frame && !m_stageBarShown) {
        frame->ShowBitmapStageBar(FALSE);
        // Records that this view uses the stage bar. OnSetFocus reads the flag when it brings the
        // bars back.
        m_stageBarShown = TRUE;
    }
    return 0;
}

void CBMPView::OnInitialUpdate() {
    CScrollView::OnInitialUpdate();
    CEditorApp* app = GetEditorApp();
    CBMPDoc* document = GetDocument();
    if (document->IsTemporary()) {
        app->SetBitmapName("untitled");
        document->SetPathName("untitled", FALSE);
        if (CMainFrame* frame = app->GetMainFrame()) {
            frame->ShowLineWidthBar(TRUE);
            m_editingBarShown = TRUE;
        }
    }
    // The suffix is appended through the pointer, so it changes the string itself and not a local
    // copy.
    CString* name = app->GetBitmapName();
    *name += kBitmapViewSuffix;
    document->SetTitle(*name);
    m_displaySize = document->GetSize();
    m_zoom = 1.0f;
    app->SetZoom(m_zoom);
    if (CMonoDib* image = app->GetCurrentBitmap())
        image->Normalize();
    // One step serves as both page and line distance: 10 pixels at the initial zoom of 1.
    const int step = int(10 * m_zoom);
    SetScrollSizes(MM_TEXT, m_displaySize, CSize(step, step), CSize(step, step));
}

void CBMPView::OnDraw(CDC* dc) {
    CMonoDib* image = GetEditorApp()->GetCurrentBitmap();
    // The hollow brush has to be selected before the closing Rectangle, which would otherwise fill
    // its inside and cover the image.
    dc->SelectStockObject(NULL_BRUSH);
    if (image) {
        image->SetInkBlack();
        StretchDraw(*image, dc, 0, 0, m_displaySize.cx, m_displaySize.cy);
    }
    dc->Rectangle(0, 0, m_displaySize.cx, m_displaySize.cy);
}

void CBMPView::OnDestroy() {
    if (m_statusBar && m_statusBar->GetSafeWidget())
        for (int pane = 1; pane <= 5; ++pane) {
            const std::string text = kIndicatorTexts[pane - 1];
            UINT id = 0, style = 0;
            int width = 0;
            // Reads the pane's ID and style so that they can be written back unchanged; only the
            // width is new, at 8 pixels a character, so "SCREEN" gets 48.
            m_statusBar->GetPaneInfo(pane, id, style, width);
            m_statusBar->SetPaneInfo(pane, id, style, int(text.size()) * 8);
            m_statusBar->SetPaneText(pane, text.c_str());
        }
    CScrollView::OnDestroy();
}

void CBMPView::OnSetFocus(CWnd* old) {
    CScrollView::OnSetFocus(old);
    ReleaseCapture();
    CEditorApp* app = GetEditorApp();
    if (CMainFrame* frame = app->GetMainFrame()) {
        frame->HideStartBar();
        frame->HideSymbolStageBar();
        frame->LeaveSymbolStage(TRUE);
        // Either the frame or this view's own OnNextStage can ask for the bars. Both requests are
        // cleared at once, so a later focus change does not bring them back again.
        if (frame->GetRestoreBitmapBars() || m_restoreBars) {
            frame->SetRestoreBitmapBars(FALSE);
            m_restoreBars = FALSE;
            if (m_stageBarShown)
                frame->ShowBitmapStageBar(TRUE);
            if (m_editingBarShown)
                frame->ShowLineWidthBar(TRUE);
        }
    }
    if (CMonoDib* image = app->GetCurrentBitmap())
        image->SetInkBlack();
    Invalidate();
    if (CBMPDoc* document = GetDocument())
        document->SetTitle(WithX509Suffix(document->GetTitle()).c_str());
}

void CBMPView::OnKillFocus(CWnd* next) {
    CScrollView::OnKillFocus(next);
    CEditorApp* app = GetEditorApp();
    // Registers this view as the application's bitmap view on losing the focus; the destructor
    // undoes it.
    app->SetBitmapView(this);
    if (CMainFrame* frame = app->GetMainFrame())
        frame->SetRestoreSymbolBars(TRUE);
    ReleaseCapture();
    // OnSetFocus adds the suffix through WithX509Suffix; here it is taken off only when a system
    // certificate has been imported.
    if (CBMPDoc* document = GetDocument(); document && IsSystemCertificateImported())
        document->SetTitle(WithoutX509Suffix(document->GetTitle()).c_str());
}

void CBMPView::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    switch (key) {
    case VK_CONTROL:
        // Control is tracked through its own key messages, and OnKeyUp clears it. Ctrl+F creates
        // an inkmark, while N moves on with or without Control.
        m_control = TRUE;
        break;
    case 'F':
        if (m_control)
            OnCreateInkmark();
        break;
    case 'N':
        OnNextStage();
        break;
    default:
        break;
    }
    CScrollView::OnKeyDown(key, repeat, flags);
}

void CBMPView::OnKeyUp(UINT key, UINT repeat, UINT flags) {
    if (key == VK_CONTROL)
        m_control = FALSE;
    CScrollView::OnKeyUp(key, repeat, flags);
}

// Scroll position, zoom and the image's ink are settled before GoToSymbolStage, whose result is
// handed back so that OnCreateInkmark can stop on failure. The restore flag makes OnSetFocus show
// this view's bars when the user returns.
BOOL CBMPView::OnNextStage() {
    m_restoreBars = TRUE;
    ReleaseCapture();
    CEditorApp* app = GetEditorApp();
    const CPoint scroll = GetScrollPosition();
    app->SaveBitmapScrollPosition(scroll.x, scroll.y);
    app->SetZoom(m_zoom);
    if (CMonoDib* image = app->GetCurrentBitmap()) {
        image->SetInkBlack();
        image->Normalize();
    }
    if (CMainFrame* frame = app->GetMainFrame())
        frame->OpenVectorizeProgress();
    return app->GoToSymbolStage();
}

void CBMPView::OnNextStageCommand() {
    OnNextStage();
}

void CBMPView::OnCreateInkmark() {
    if (!OnNextStage())
        return;
    // Tested only after the stage change has succeeded; an invalid preview ends here with a
    // message and no timer is started.
    if (!GetEditorApp()->IsPreviewValid()) {
        AfxMessageBox(IDS_PREVIEW_TOO_COMPLEX_BITMAP, MB_OK);
        return;
    }
    // Creation is put off by 100 ms, so this command returns to the message loop before OnTimer
    // does the work.
    m_createInkmarkPending = TRUE;
    SetTimer(kCreateInkmarkTimer, 100);
}

void CBMPView::OnTimer(UINT_PTR id) {
    if (m_createInkmarkPending) {
        // The timer is stopped and the flag cleared before the inkmark is created, so another tick
        // arriving during CreateInkmark cannot start a second one.
        KillTimer(kCreateInkmarkTimer);
        m_createInkmarkPending = FALSE;
        CCommonView().CreateInkmark(GetEditorApp()->GetInkmarkDrawing());
    }
    CScrollView::OnTimer(id);
}
