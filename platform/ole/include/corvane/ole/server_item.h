// The item of a server document that a container embeds: its extent and drawing (the presentation the
// container shows while the object is not active), what the show and open verbs do, and its share of the
// document's storage. It lives as long as it is referenced; the document holds its embedded item.
#pragma once

#include "corvane/com/dataobject.h"
#include "corvane/mfc/object.h"
#include "corvane/ui/geometry.h"

class CArchive;
class CDC;
class COleServerDoc;

class COleServerItem : public CObject {
public:
    // An item of `document`; with `autoDelete` it deletes itself with its last reference.
    COleServerItem(COleServerDoc* document, BOOL autoDelete);
    ~COleServerItem() override;
    COleServerItem(const COleServerItem&) = delete;
    COleServerItem& operator=(const COleServerItem&) = delete;

    ULONG AddRef() { return ++m_refs; }
    ULONG Release();

    COleServerDoc* GetDocument() const { return m_pDocument; }
    // Linked items stand for part of a document; this framework serves embedded items only.
    BOOL IsLinkedItem() const;

    // Draws the item into `dc`, whose logical units the caller has set up; `size` is the item's extent.
    virtual BOOL OnDraw(CDC* dc, CSize& size) = 0;
    // The extent in HIMETRIC units for `aspect`; the framework knows none of its own (FALSE).
    virtual BOOL OnGetExtent(DWORD aspect, CSize& size);
    // The container gives the item a new extent; the content's is kept.
    virtual BOOL OnSetExtent(DWORD aspect, const CSize& size);
    // The show and primary verbs: the object active in place in the container's window.
    virtual void OnShow();
    // The open verb: the object in a window of its own.
    virtual void OnOpen();
    // The hide verb: out of the container's window.
    virtual void OnHide();
    // The document changed (UpdateAllItems): the container is told to redraw the presentation.
    virtual void OnUpdate(COleServerItem* sender, LPARAM hint, CObject* hintObject, DWORD aspect);
    void NotifyChanged(DWORD aspect = DVASPECT_CONTENT);

    void Serialize(CArchive& ar) override;

    CSize m_sizeExtent;

private:
    COleServerDoc* m_pDocument;
    BOOL m_bAutoDelete;
    ULONG m_refs = 0;
};
