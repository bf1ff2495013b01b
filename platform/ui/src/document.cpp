/*
 * Holds a document's path, title, modified flag and list of views, and carries it through opening,
 * saving and closing. Serialize does the reading and writing, while saving goes from DoFileSave
 * through DoSave to OnSaveDocument. Closing destroys the frames that show the document and, if
 * auto-delete is set, the document itself, so callers must not use it after OnCloseDocument.
 */
#include "corvane/ui/document.h"

#include "corvane/base/files.h"
#include "corvane/mfc/archive.h"
#include "corvane/mfc/exception.h"
#include "corvane/mfc/file.h"
#include "corvane/ui/app.h"
#include "corvane/ui/common_dialogs.h"
#include "corvane/ui/doc_template.h"
#include "corvane/ui/frame.h"
#include "corvane/ui/message_box.h"
#include "corvane/ui/view.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

CDocument::CDocument() = default;

// Breaks the links from both sides, so neither the views nor the template keep a pointer to the
// deleted document.
CDocument::~CDocument() {
    for (CView* view : m_views)
        view->m_pDocument = nullptr;
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

BOOL CDocument::OnNewDocument() {
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(const char* path) {
    DeleteContents();
    SetModifiedFlag(TRUE); // dirty while reading, as a failed read leaves the contents unknown
    try {
        CFile file(path, CFile::modeRead);
        CArchive archive(&file, CArchive::load);
        Serialize(archive);
        // Closed inside the try block, so an error raised on closing also counts as a failed read.
        archive.Close();
    } catch (const CException&) {
        ReportSaveLoadException(path, FALSE);
        DeleteContents();
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(const char* path) {
    // The old file stays whole until the new one is complete: written beside it, then renamed over it.
    const std::string target = corvane::fileSystemPath(path);
    // For "x.rep" and process 412 this is "x.rep.saving-412". Being in the same directory, it is
    // on the same file system, which rename needs in order to replace the target in one step.
    const std::string temporary = target + ".saving-" + std::to_string(::getpid());
    std::error_code ignored;
    // A file of that name was not made by this save, so the save is refused instead of overwriting
    // it.
    if (std::filesystem::exists(temporary, ignored)) {
        ReportSaveLoadException(path, TRUE);
        return FALSE;
    }
    try {
        CFile file(corvane::ansiPath(temporary).c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive archive(&file, CArchive::store);
        Serialize(archive);
        // The archive writes out its buffer before the file is closed. Both closes belong in the
        // try block, since a late write error must be caught before the rename replaces the old
        // file.
        archive.Close();
        file.Close();
    } catch (const CException&) {
        std::filesystem::remove(temporary, ignored);
        ReportSaveLoadException(path, TRUE);
        return FALSE;
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::filesystem::remove(temporary, ignored);
        ReportSaveLoadException(path, TRUE);
        return FALSE;
    }
    // The document counts as saved only once the new file has taken the old one's place.
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::Serialize(CArchive&) {}

void CDocument::ReportSaveLoadException(const char*, BOOL saving) {
    AfxMessageBox(saving ? "Failed to save document." : "Failed to open document.", MB_ICONEXCLAMATION);
}

void CDocument::OnCloseDocument() {
    // Each frame destroys its views; the last view leaving does not close the document a second time.
    const BOOL autoDelete = m_bAutoDelete;
    m_bAutoDelete = FALSE;
    // The front view is fetched anew each time, because destroying one frame may remove several
    // views. The loop ends only if destroying a frame takes its views off the list. A view without
    // a frame is detached, not deleted.
    while (!m_views.empty()) {
        CView* view = m_views.front();
        if (CFrameWnd* frame = view->GetParentFrame())
            frame->DestroyWindow();
        else
            RemoveView(view);
    }
    m_bAutoDelete = autoDelete;
    DeleteContents();
    if (m_bAutoDelete)
        delete this;
}

// TRUE means the caller may go on: nothing to save, saved, or the user declined. Cancelling the
// question, cancelling the file dialog or a failed write gives FALSE and stops the close.
BOOL CDocument::SaveModified() {
    if (!IsModified())
        return TRUE;
    std::string name = m_strPathName.empty() ? m_strTitle : m_strPathName;
    // The question shows the bare file name, so "/docs/plan.rep" appears as "plan.rep".
    if (const size_t slash = name.find_last_of('/'); slash != std::string::npos)
        name = name.substr(slash + 1);
    switch (AfxMessageBox(("Save changes to " + name + "?").c_str(), MB_YESNOCANCEL, 0)) {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        return DoFileSave();
    default:
        return TRUE;
    }
}

BOOL CDocument::CanCloseFrame(CFrameWnd* frame) {
    for (CView* view : m_views)
        if (view->GetParentFrame() != frame)
            return TRUE; // another frame still shows the document
    return SaveModified();
}

// An empty or null path asks the user for one. With replace FALSE the file is written but the
// document keeps its current path and title.
BOOL CDocument::DoSave(const char* path, BOOL replace) {
    std::string chosen = path ? path : "";
    if (chosen.empty()) {
        std::string filter, extension, description;
        if (m_pDocTemplate) {
            m_pDocTemplate->GetDocString(description, CDocTemplate::filterName);
            m_pDocTemplate->GetDocString(extension, CDocTemplate::filterExt);
        }
        // "Reports" and ".rep" give the filter "Reports|*.rep||". It is built before the dot is
        // removed, since the dialog takes the default extension without one.
        if (!description.empty() && !extension.empty())
            filter = description + "|*" + extension + "||";
        if (!extension.empty() && extension.front() == '.')
            extension.erase(0, 1);
        CFileDialog dialog(FALSE, extension.c_str(),
                           (m_strPathName.empty() ? m_strTitle : m_strPathName).c_str(),
                           OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter.empty() ? nullptr : filter.c_str());
        if (dialog.DoModal() != IDOK)
            return FALSE;
        chosen = dialog.GetPathName();
    }
    if (!OnSaveDocument(chosen.c_str()))
        return FALSE;
    if (replace)
        SetPathName(chosen.c_str());
    return TRUE;
}

BOOL CDocument::DoFileSave() {
    // A document that has never had a path goes through the file dialog.
    return DoSave(m_strPathName.empty() ? nullptr : m_strPathName.c_str());
}

void CDocument::SetTitle(const char* title) {
    m_strTitle = title ? title : "";
    for (CView* view : m_views)
        if (CFrameWnd* frame = view->GetParentFrame())
            frame->OnUpdateFrameTitle(TRUE);
}

// The title becomes the part after the last slash, or the whole path if there is none, and
// SetTitle then refreshes the frames of all views.
void CDocument::SetPathName(const char* path, BOOL addToRecentFiles) {
    m_strPathName = path ? path : "";
    const size_t slash = m_strPathName.find_last_of('/');
    SetTitle((slash == std::string::npos ? m_strPathName : m_strPathName.substr(slash + 1)).c_str());
    if (addToRecentFiles && AfxGetApp())
        AfxGetApp()->AddToRecentFileList(m_strPathName.c_str());
}

void CDocument::AddView(CView* view) {
    m_views.push_back(view);
    view->m_pDocument = this;
}

// Removing the last view closes an auto-delete document, which deletes it. The view's pointer is
// therefore cleared first, and callers must not touch the document afterwards.
void CDocument::RemoveView(CView* view) {
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
    view->m_pDocument = nullptr;
    if (m_views.empty() && m_bAutoDelete)
        OnCloseDocument();
}

// The sender is skipped, as the view that made the change; a null sender updates every view.
void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hintObject) {
    for (CView* view : m_views)
        if (view != sender)
            view->OnUpdate(sender, hint, hintObject);
}

BOOL CDocument::OnCmdMsg(UINT id, UINT code, CCmdUI* cmdUI) {
    if (CCmdTarget::OnCmdMsg(id, code, cmdUI))
        return TRUE;
    // Without a cmdUI the command runs; a probe only asks whether it would be handled, so it gets
    // TRUE with nothing run. Other state queries skip the defaults below and go on to the
    // template.
    const bool probe = cmdUI && cmdUI->m_bProbe;
    if (!cmdUI || probe) {
        if (code == 0 && (id == ID_FILE_SAVE || id == ID_FILE_SAVE_AS || id == ID_FILE_CLOSE)) {
            if (!probe)
                id == ID_FILE_SAVE ? OnFileSave() : id == ID_FILE_SAVE_AS ? OnFileSaveAs() : OnFileClose();
            return TRUE;
        }
    }
    return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(id, code, cmdUI);
}

void CDocument::OnFileSave() {
    DoFileSave();
}
void CDocument::OnFileSaveAs() {
    DoSave(nullptr);
}

void CDocument::OnFileClose() {
    if (!SaveModified())
        return;
    // Must stay the last step, since the document may have deleted itself here.
    OnCloseDocument();
}
