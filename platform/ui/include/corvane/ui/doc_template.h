// Document templates: what makes a document of one type, its frame and its view, and which files it opens.
#pragma once

#include "corvane/ui/cmd_target.h"

#include <functional>
#include <string>
#include <vector>

class CDocument;
class CFrameWnd;
class CView;

class CDocTemplate : public CCmdTarget {
public:
    using DocumentFactory = std::function<CDocument*()>;
    using FrameFactory = std::function<CFrameWnd*()>;
    using ViewFactory = std::function<CView*()>;

    // The template's strings are string `resourceId` of the program's table, as
    // "window title\ndocument name\nnew-file name\nfilter name\n.ext\nfile type id\nfile type name"; the
    // frame's menu and accelerators are registered under the same id.
    CDocTemplate(UINT resourceId, DocumentFactory document, FrameFactory frame, ViewFactory view);
    ~CDocTemplate() override;

    enum DocStringIndex {
        windowTitle,
        docName,
        fileNewName,
        filterName,
        filterExt,
        regFileTypeId,
        regFileTypeName
    };
    BOOL GetDocString(std::string& text, DocStringIndex index) const;
    UINT GetResourceId() const { return m_resourceId; }

    // A new document (no path) or the file at `path`, in a new frame; null when it could not be made or
    // read (the frame is gone again).
    virtual CDocument* OpenDocumentFile(const char* path, BOOL makeVisible = TRUE);
    const std::vector<CDocument*>& GetDocuments() const { return m_documents; }
    // Whether this template opens `path`: by its extension, or because the file is open already.
    BOOL MatchesFile(const char* path, CDocument*& alreadyOpen) const;
    BOOL SaveAllModified();
    void CloseAllDocuments(BOOL endSession);

    // An embedding server's documents: the menu shown when an object opens in a window of its own, the
    // menu while it is active in a container's window, and the frame made for that in-place activation.
    void SetServerInfo(UINT embeddedMenuId, UINT inPlaceMenuId, FrameFactory inPlaceFrame);
    UINT GetEmbeddedMenuId() const { return m_embeddedMenuId; }
    UINT GetInPlaceMenuId() const { return m_inPlaceMenuId; }
    // A new in-place frame, not yet created as a window; null when the template has none.
    CFrameWnd* MakeInPlaceFrame() const { return m_makeInPlaceFrame ? m_makeInPlaceFrame() : nullptr; }

private:
    friend class CDocument;
    void RemoveDocument(CDocument* document);

    UINT m_resourceId;
    DocumentFactory m_makeDocument;
    FrameFactory m_makeFrame;
    ViewFactory m_makeView;
    std::vector<CDocument*> m_documents;
    UINT m_untitledCount = 0;
    UINT m_embeddedMenuId = 0;
    UINT m_inPlaceMenuId = 0;
    FrameFactory m_makeInPlaceFrame;
};

class CMultiDocTemplate : public CDocTemplate {
public:
    using CDocTemplate::CDocTemplate;
};

class CSingleDocTemplate : public CDocTemplate {
public:
    using CDocTemplate::CDocTemplate;
};
