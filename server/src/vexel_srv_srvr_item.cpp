/*
 * Supplies the embedded object's extent and draws its picture at that extent through the
 * document's holder; the view rewrites the extent when it paints.
 */
#include "vexel_srv_srvr_item.h"

#include "corvane/ui/dc.h"
#include "vexel_srv_doc.h"

CVexelSrvSrvrItem::CVexelSrvSrvrItem(CVexelSrvDoc* document) : COleServerItem(document, TRUE) {
    m_sizeExtent = CSize(kDefaultWidth, kDefaultHeight);
}

CVexelSrvDoc* CVexelSrvSrvrItem::GetDocument() const {
    return static_cast<CVexelSrvDoc*>(COleServerItem::GetDocument());
}

void CVexelSrvSrvrItem::Serialize(CArchive& ar) {
    if (!IsLinkedItem())
        GetDocument()->Serialize(ar);
}

BOOL CVexelSrvSrvrItem::OnGetExtent(DWORD aspect, CSize& size) {
    if (aspect != DVASPECT_CONTENT)
        return COleServerItem::OnGetExtent(aspect, size);
    size = m_sizeExtent;
    return TRUE;
}

BOOL CVexelSrvSrvrItem::OnDraw(CDC* dc, CSize&) {
    // Anisotropic mode scales each axis separately, so a 4000 by 1700 extent fills the whole
    // viewport even when its proportions differ.
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowOrg(0, 0);
    dc->SetWindowExt(m_sizeExtent.cx, m_sizeExtent.cy);
    GetDocument()->GetHolder().Draw(dc, CRect(0, 0, m_sizeExtent.cx, m_sizeExtent.cy));
    return TRUE;
}

void CVexelSrvSrvrItem::OnOpen() {
    OnShow();
}
