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

private:
    friend class CDocument;
    void RemoveDocument(CDocument* document);

    UINT m_resourceId;
    DocumentFactory m_makeDocument;
    FrameFactory m_makeFrame;
    ViewFactory m_makeView;
    std::vector<CDocument*> m_documents;
    UINT m_untitledCount = 0;
};

class CMultiDocTemplate : public CDocTemplate {
public:
    using CDocTemplate::CDocTemplate;
};

class CSingleDocTemplate : public CDocTemplate {
public:
    using CDocTemplate::CDocTemplate;
};
