/*
 * Paints the inkmark in place and times the activation: gaining focus captures the mouse and
 * starts a timer, whose tick deactivates the document and releases the mouse.
 */
#include "vexel_srv_view.h"

#include "corvane/ui/dc.h"
#include "vexel_srv_doc.h"

CVexelSrvDoc* CVexelSrvView::GetDocument() const {
    return static_cast<CVexelSrvDoc*>(CView::GetDocument());
}

void CVexelSrvView::OnDraw(CDC* dc) {
    CVexelSrvDoc* document = GetDocument();
    CRect client;
    GetClientRect(&client);
    // OnPrepareDC sets HIMETRIC units, but the client rectangle is in pixels.
    dc->SetMapMode(MM_TEXT);
    CSize extent(client.Width(), client.Height());
    // At 96 dots per inch, 200 pixels become 200 * 2540 / 96, rounded to 5292.
    dc->DPtoHIMETRIC(&extent);
    if (COleServerItem* item = document->GetEmbeddedItem())
        item->m_sizeExtent = extent;
    dc->SetMapMode(MM_TEXT);
    document->GetHolder().Draw(dc, CRect(0, 0, client.Width(), client.Height()));
}

void CVexelSrvView::OnPrepareDC(CDC* dc) {
    dc->SetMapMode(MM_HIMETRIC);
    CView::OnPrepareDC(dc);
}

void CVexelSrvView::OnSetFocus(CWnd* old) {
    BeginWaitCursor();
    SetCapture();
    SetTimer(kDeactivateTimer, kDeactivateDelay);
    CView::OnSetFocus(old);
}

void CVexelSrvView::OnTimer(UINT_PTR id) {
    // Timers repeat until killed; one tick is enough.
    KillTimer(kDeactivateTimer);
    GetDocument()->OnDeactivate();
    ReleaseCapture();
    EndWaitCursor();
    CView::OnTimer(id);
}

void CVexelSrvView::OnKillFocus(CWnd* next) {
    CView::OnKillFocus(next);
    ReleaseCapture();
    EndWaitCursor();
}
