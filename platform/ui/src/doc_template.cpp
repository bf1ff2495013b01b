/*
 * Ties a document type to its frame and view through three factories and keeps the list of its
 * open documents. OpenDocumentFile makes all three, links them, loads or starts the contents and
 * only then updates the view and shows the frame. Documents point back to their template and leave
 * the list through RemoveDocument, so loops that may close documents work on a copy.
 */
#include "corvane/ui/doc_template.h"

#include "corvane/ui/app.h"
#include "corvane/ui/document.h"
#include "corvane/ui/frame.h"
#include "corvane/ui/ui_strings.h"
#include "corvane/ui/view.h"

#include <QMainWindow>
#include <QMdiSubWindow>
#include <algorithm>
#include <strings.h>
#include <utility>

CDocTemplate::CDocTemplate(UINT resourceId, DocumentFactory document, FrameFactory frame, ViewFactory view)
    : m_resourceId(resourceId), m_makeDocument(std::move(document)), m_makeFrame(std::move(frame)),
      m_makeView(std::move(view)) {}

// The documents are not deleted here. Clearing their pointer keeps a document that lives longer
// from calling RemoveDocument on a template that is gone.
CDocTemplate::~CDocTemplate() {
    for (CDocument* document : m_documents)
        document->m_pDocTemplate = nullptr;
}

void CDocTemplate::SetServerInfo(UINT embeddedMenuId, UINT inPlaceMenuId, FrameFactory inPlaceFrame) {
    m_embeddedMenuId = embeddedMenuId;
    m_inPlaceMenuId = inPlaceMenuId;
    m_makeInPlaceFrame = std::move(inPlaceFrame);
}

// The resource string holds fields separated by line breaks. For "A\nB\nC" and index 1, start
// moves from 0 to 2 and the text is "B". A missing field and an empty one both return FALSE with
// an empty text.
BOOL CDocTemplate::GetDocString(std::string& text, DocStringIndex index) const {
    const std::string all = corvane::ui::LoadUiString(m_resourceId).value_or(std::string());
    size_t start = 0;
    for (int i = 0; i < index && start != std::string::npos; ++i) {
        start = all.find('\n', start);
        if (start != std::string::npos)
            ++start;
    }
    text.clear();
    if (start == std::string::npos)
        return FALSE;
    text = all.substr(start, all.find('\n', start) - start);
    return !text.empty();
}

CDocument* CDocTemplate::OpenDocumentFile(const char* path, BOOL makeVisible) {
    CDocument* document = m_makeDocument();
    document->m_pDocTemplate = this;
    m_documents.push_back(document);

    CFrameWnd* frame = m_makeFrame();
    CView* view = m_makeView();
    // The view has not joined the document or the frame yet, so it is deleted by hand before the
    // other two are closed.
    if (!frame->LoadFrame(m_resourceId, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr)) {
        delete view;
        frame->DestroyWindow();
        document->OnCloseDocument();
        return nullptr;
    }
    // The view knows its document while its window is made; a view that cannot be made does not close the
    // document behind the template's back.
    const BOOL autoDelete = std::exchange(document->m_bAutoDelete, FALSE);
    document->AddView(view);
    if (!view->Create(frame, 0xE900)) {
        document->RemoveView(view);
        delete view;
        frame->DestroyWindow();
        document->m_bAutoDelete = autoDelete;
        document->OnCloseDocument();
        return nullptr;
    }
    // With the flag restored, RemoveView on the last view may close the document again. The
    // failure paths below therefore destroy just the frame and do not touch the document
    // afterwards.
    document->m_bAutoDelete = autoDelete;
    frame->m_ownedViews.push_back(view);
    // An MDI child and a main window hold their content through different Qt calls; other frame
    // widgets get no explicit placement.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame->GetSafeWidget()))
        sub->setWidget(view->GetSafeWidget());
    else if (auto* window = qobject_cast<QMainWindow*>(frame->GetSafeWidget()))
        window->setCentralWidget(view->GetSafeWidget());
    frame->SetActiveView(view);

    if (!path) {
        std::string name;
        GetDocString(name, docName);
        // A document name of "Report" yields "Report1", then "Report2". The counter belongs to the
        // template and is not reduced when a document closes.
        document->SetTitle(
            (name.empty() ? std::string("Untitled") : name + std::to_string(++m_untitledCount)).c_str());
        if (!document->OnNewDocument()) {
            frame->DestroyWindow();
            return nullptr;
        }
    } else {
        if (!document->OnOpenDocument(path)) {
            frame->DestroyWindow();
            return nullptr;
        }
        document->SetPathName(path);
    }
    // Runs after the contents are in place, so the view's first update sees the loaded or new
    // document.
    view->OnInitialUpdate();
    frame->OnUpdateFrameTitle(TRUE);
    if (makeVisible) {
        frame->ShowWindow(SW_SHOW);
        if (auto* child = dynamic_cast<CMDIChildWnd*>(frame))
            child->MDIActivate();
    }
    return document;
}

// An already open document matches by its exact path and is handed back. Otherwise only the
// extension counts, ignoring case, and alreadyOpen stays null: "a.REP" fits ".rep", but a name
// that is nothing more than ".rep" does not.
BOOL CDocTemplate::MatchesFile(const char* path, CDocument*& alreadyOpen) const {
    alreadyOpen = nullptr;
    for (CDocument* document : m_documents)
        if (document->GetPathName() == path) {
            alreadyOpen = document;
            return TRUE;
        }
    std::string extension;
    if (!GetDocString(extension, filterExt))
        return FALSE;
    const std::string name = path;
    return name.size() > extension.size() &&
           strcasecmp(name.c_str() + name.size() - extension.size(), extension.c_str()) == 0;
}

// Stops at the first document whose save is cancelled or fails; those saved before it stay saved.
BOOL CDocTemplate::SaveAllModified() {
    for (CDocument* document : std::vector<CDocument*>(m_documents))
        if (!document->SaveModified())
            return FALSE;
    return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL) {
    // Closing can delete a document, whose destructor erases it from m_documents, so looping over
    // the member itself would use invalid iterators.
    for (CDocument* document : std::vector<CDocument*>(m_documents))
        document->OnCloseDocument();
}

void CDocTemplate::RemoveDocument(CDocument* document) {
    m_documents.erase(std::remove(m_documents.begin(), m_documents.end(), document), m_documents.end());
}
