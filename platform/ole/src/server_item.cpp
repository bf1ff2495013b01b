// The embedded item of a server document.
#include "corvane/ole/server_item.h"

#include "corvane/ole/server_doc.h"

// Passes the container's requests on to the server document and the document's updates back to its
// view sink. OnShow, OnOpen and OnHide call the document, and OnUpdate goes through NotifyChanged.
COleServerItem::COleServerItem(COleServerDoc* document, BOOL autoDelete)
    : m_pDocument(document), m_bAutoDelete(autoDelete) {}

COleServerItem::~COleServerItem() = default;

ULONG COleServerItem::Release() {
    // The count is copied to a local because m_refs is gone after the delete. Without auto-delete,
    // an item at zero is left to its owner.
    const ULONG left = --m_refs;
    if (left == 0 && m_bAutoDelete)
        delete this;
    return left;
}

BOOL COleServerItem::IsLinkedItem() const {
    // An item is embedded only while the document holds it as such, so it counts as linked before
    // GetEmbeddedItem has stored it.
    return m_pDocument->m_pEmbeddedItem != this;
}

BOOL COleServerItem::OnGetExtent(DWORD, CSize&) {
    return FALSE;
}

BOOL COleServerItem::OnSetExtent(DWORD aspect, const CSize& size) {
    if (aspect != DVASPECT_CONTENT)
        return FALSE;
    m_sizeExtent = size;
    return TRUE;
}

void COleServerItem::OnShow() {
    m_pDocument->ShowInPlace();
}

void COleServerItem::OnOpen() {
    m_pDocument->ShowOpen();
}

void COleServerItem::OnHide() {
    m_pDocument->EndInPlaceActivation();
}

void COleServerItem::OnUpdate(COleServerItem*, LPARAM, CObject*, DWORD aspect) {
    NotifyChanged(aspect);
}

void COleServerItem::NotifyChanged(DWORD aspect) {
    m_pDocument->NotifyViewChange(aspect);
}

void COleServerItem::Serialize(CArchive&) {}
