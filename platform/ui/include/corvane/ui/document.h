// CDocument: the data of one open file, its views, its modified flag and the save prompt.
#pragma once

#include "corvane/ui/cmd_target.h"

#include <string>
#include <vector>

class CArchive;
class CDocTemplate;
class CFrameWnd;
class CView;

class CDocument : public CCmdTarget {
public:
    CDocument();
    ~CDocument() override;

    virtual BOOL OnNewDocument();
    // Reads the file through Serialize.
    virtual BOOL OnOpenDocument(const char* path);
    // Writes the file through Serialize: into a new file beside it, which then replaces it.
    virtual BOOL OnSaveDocument(const char* path);
    // Closes every frame of the document's views, then deletes the document (when m_bAutoDelete).
    virtual void OnCloseDocument();
    virtual void DeleteContents() {}
    void Serialize(CArchive& ar) override;

    // Asks whether to save a modified document: Yes saves it, No drops the changes, Cancel returns FALSE
    // and the caller keeps the document open.
    virtual BOOL SaveModified();
    // Whether `frame` may close: it may unless it shows the document's last view and SaveModified refuses.
    virtual BOOL CanCloseFrame(CFrameWnd* frame);
    // Saves to `path`, or asks for a path when it is null (Save As); FALSE when cancelled or failed.
    virtual BOOL DoSave(const char* path, BOOL replace = TRUE);
    virtual BOOL DoFileSave();
    // Reports a failed load or save in a message box.
    virtual void ReportSaveLoadException(const char* path, BOOL saving);

    virtual void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }
    virtual BOOL IsModified() { return m_bModified; }
    const std::string& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const char* title);
    const std::string& GetPathName() const { return m_strPathName; }
    virtual void SetPathName(const char* path, BOOL addToRecentFiles = TRUE);

    void AddView(CView* view);
    void RemoveView(CView* view);
    const std::vector<CView*>& GetViews() const { return m_views; }
    void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hintObject = nullptr);
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    BOOL OnCmdMsg(UINT id, UINT code, CCmdUI* cmdUI) override;
    void OnFileSave();
    void OnFileSaveAs();
    void OnFileClose();

    BOOL m_bAutoDelete = TRUE;

protected:
    BOOL m_bModified = FALSE;
    std::string m_strTitle;
    std::string m_strPathName;

private:
    friend class CDocTemplate;
    CDocTemplate* m_pDocTemplate = nullptr;
    std::vector<CView*> m_views;
};
