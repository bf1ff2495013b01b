// The application object: document templates, the file commands, the recent-file list and the profile.
#pragma once

#include "corvane/ui/cmd_target.h"

#include <memory>
#include <string>
#include <vector>

class CDocTemplate;
class CDocument;
class CWnd;

class CRecentFileList {
public:
    CRecentFileList(UINT start, const char* section, const char* entryFormat, int size);
    // `path` becomes the first entry; an equal entry further down goes, and the oldest falls off.
    void Add(const char* path);
    void Remove(int index);
    int GetSize() const { return m_size; }
    int GetCount() const { return int(m_names.size()); }
    const std::string& operator[](int index) const { return m_names[size_t(index)]; }
    UINT GetStartId() const { return m_start; }
    void ReadList();
    void WriteList();

private:
    UINT m_start;
    std::string m_section;
    std::string m_entryFormat;
    int m_size;
    std::vector<std::string> m_names;
};

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance();
    // The program's event loop: InitInstance, the loop while the main window lives (or
    // RunWithoutMainWindow when InitInstance made none), ExitInstance.
    int Run();
    // The loop of a program that InitInstance kept running without a main window; none by default, so
    // such a program ends. A server started for its objects serves them here.
    virtual void RunWithoutMainWindow() {}

    void AddDocTemplate(CDocTemplate* docTemplate);
    const std::vector<std::unique_ptr<CDocTemplate>>& GetDocTemplates() const { return m_templates; }
    // Opens `path` with the template that takes its extension (or the one it is open in).
    virtual CDocument* OpenDocumentFile(const char* path);
    virtual void AddToRecentFileList(const char* path);
    void LoadStdProfileSettings(UINT recentFiles = 4);
    BOOL SaveAllModified();
    void CloseAllDocuments(BOOL endSession);

    void OnFileNew();
    void OnFileOpen();
    void OnAppExit();
    void OnOpenRecentFile(UINT id);
    // File > Print Setup through the modal runner; the choice is kept for the program's printing.
    void OnFilePrintSetup();
    BOOL OnCmdMsg(UINT id, UINT code, CCmdUI* cmdUI) override;
    virtual void WinHelp(DWORD_PTR data, UINT command = 0x0001);

    // The profile: the registry under HKEY_CURRENT_USER\Software\<key>\<app> once SetRegistryKey ran,
    // else the INI file named after the program.
    void SetRegistryKey(const char* key);
    UINT GetProfileInt(const char* section, const char* entry, int fallback);
    BOOL WriteProfileInt(const char* section, const char* entry, int value);
    std::string GetProfileString(const char* section, const char* entry, const char* fallback = "");
    BOOL WriteProfileString(const char* section, const char* entry, const char* value);

    // m_lpCmdLine from the program's arguments (argv[0], the program, left out).
    void SetCommandLine(int argc, const char* const* argv);

    CWnd* m_pMainWnd = nullptr;
    // The program's arguments joined by single blanks, each the ANSI form of the bytes it was given, so a
    // file name reaches the file system unchanged whatever its characters.
    std::string m_lpCmdLine;
    std::string m_strAppName;
    std::string m_strProfileName;
    std::string m_strRegistryKey;
    std::unique_ptr<CRecentFileList> m_pRecentFileList;

    std::string m_printerName;
    bool m_printLandscape = false;

private:
    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
