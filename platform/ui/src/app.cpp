/*
 * Runs the program's life cycle and routes its application-level commands: start-up, File New and
 * Open, recent files, exit, and settings kept in an INI file or the registry. The constructor
 * registers the one current application, which the free functions and the recent-file list reach
 * through a shared pointer. Document templates added to the application are owned by it, and their
 * order matters, both for choosing a type and as the fallback when opening. OnCmdMsg turns command
 * ids into the handlers, which end in a template's OpenDocumentFile or a WM_CLOSE to the main
 * window. The settings functions pick their store by whether a registry key was set, so
 * SetRegistryKey has to come before anything is read.
 */
#include "corvane/ui/app.h"

#include "corvane/base/files.h"
#include "corvane/base/profile.h"
#include "corvane/base/registry.h"
#include "corvane/ui/common_dialogs.h"
#include "corvane/ui/controls.h"
#include "corvane/ui/dialog.h"
#include "corvane/ui/doc_template.h"
#include "corvane/ui/document.h"
#include "corvane/ui/frame.h"
#include "corvane/ui/help.h"
#include "corvane/ui/message_box.h"
#include "corvane/ui/modal_runner.h"
#include "corvane/ui/view.h"
#include "qt_bridge.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>

namespace {
// A static inside a function is initialised on first use, so an application object that is itself
// a global can register from its constructor whatever the order of static initialisation.
CWinApp*& currentApp() {
    static CWinApp* app = nullptr;
    return app;
}

constexpr UINT IDD_NEW_TYPE = 30721;
constexpr int IDC_NEW_TYPES = 30722;

// The choice of document type for File New when the program has several.
class NewTypeDialog : public CDialog {
public:
    // Keeps a reference to the template vector, so the vector must outlive the dialog and stay
    // unchanged while it is open.
    explicit NewTypeDialog(const std::vector<std::unique_ptr<CDocTemplate>>& templates)
        : CDialog(
              DialogTemplate{IDD_NEW_TYPE,
                             "New",
                             160,
                             90,
                             {{IDC_NEW_TYPES, ControlKind::ListBox, "", 7, 7, 100, 76, WS_TABSTOP},
                              {IDOK, ControlKind::DefPushButton, "OK", 113, 7, 40, 14, WS_TABSTOP},
                              {IDCANCEL, ControlKind::PushButton, "Cancel", 113, 24, 40, 14, WS_TABSTOP}}}),
          m_templates(templates) {}

    // Adds one row per template in vector order, since OnFileNew uses the chosen row as the
    // template's index. The first row is preselected so that OK works without a click.
    BOOL OnInitDialog() override {
        auto* list = static_cast<CListBox*>(GetDlgItem(IDC_NEW_TYPES));
        for (const auto& docTemplate : m_templates) {
            std::string name;
            docTemplate->GetDocString(name, CDocTemplate::fileNewName);
            list->AddString(name.c_str());
        }
        list->SetCurSel(0);
        return CDialog::OnInitDialog();
    }
    void OnOK() override {
        // Read while the list box still exists; the caller looks at `chosen` only after DoModal
        // has returned.
        chosen = static_cast<CListBox*>(GetDlgItem(IDC_NEW_TYPES))->GetCurSel();
        CDialog::OnOK();
    }

    // Stays -1 unless OK is pressed; OnFileNew treats any negative value as no choice.
    int chosen = -1;

private:
    const std::vector<std::unique_ptr<CDocTemplate>>& m_templates;
};
} // namespace

CWinApp* AfxGetApp() {
    return currentApp();
}
CWnd* AfxGetMainWnd() {
    return currentApp() ? currentApp()->m_pMainWnd : nullptr;
}

CRecentFileList::CRecentFileList(UINT start, const char* section, const char* entryFormat, int size)
    : m_start(start), m_section(section), m_entryFormat(entryFormat), m_size(size) {}

void CRecentFileList::Add(const char* path) {
    if (!path || !*path)
        return;
    // Dropping an equal entry first moves a reopened file to the top instead of listing it twice.
    // With size 3 and a, b, c, adding b gives b, a, c, and adding d to that gives d, b, a. The
    // comparison is exact, so another spelling of a path is another entry.
    m_names.erase(std::remove(m_names.begin(), m_names.end(), std::string(path)), m_names.end());
    m_names.insert(m_names.begin(), path);
    if (int(m_names.size()) > m_size)
        m_names.resize(size_t(m_size));
}

void CRecentFileList::Remove(int index) {
    if (index >= 0 && index < GetCount())
        m_names.erase(m_names.begin() + index);
}

namespace {
// Puts the number into the entry format: "File%d" and 3 give "File3". The result is cut at 63
// characters.
std::string entryName(const std::string& format, int number) {
    char entry[64];
    std::snprintf(entry, sizeof entry, format.c_str(), number);
    return entry;
}
} // namespace

void CRecentFileList::ReadList() {
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    m_names.clear();
    for (int number = 1; number <= m_size; ++number) {
        // Entries are numbered from 1. Empty ones are skipped, so the names close up: if only
        // File1 and File3 are filled, they become indexes 0 and 1.
        const std::string name =
            app->GetProfileString(m_section.c_str(), entryName(m_entryFormat, number).c_str());
        if (!name.empty())
            m_names.push_back(name);
    }
}

void CRecentFileList::WriteList() {
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    for (int number = 1; number <= m_size; ++number) {
        // Slots past the end are overwritten with empty text. Otherwise, after the list shrinks
        // from 4 names to 3, the old File4 would return at the next ReadList.
        const std::string value = number <= GetCount() ? m_names[size_t(number - 1)] : std::string();
        app->WriteProfileString(m_section.c_str(), entryName(m_entryFormat, number).c_str(), value.c_str());
    }
}

CWinApp::CWinApp(const char* appName) : m_strAppName(appName ? appName : "") {
    currentApp() = this;
    m_strProfileName = m_strAppName + ".INI";
    AfxSetAppName(m_strAppName.c_str());
}

CWinApp::~CWinApp() {
    // Documents are closed while this object is still the current application, so code run by the
    // closing can still call AfxGetApp.
    CloseAllDocuments(TRUE);
    // A later application object may have taken over the pointer, which must then stay.
    if (currentApp() == this)
        currentApp() = nullptr;
}

int CWinApp::ExitInstance() {
    if (m_pRecentFileList)
        m_pRecentFileList->WriteList();
    return 0;
}

int CWinApp::Run() {
    // Qt needs its application object before any widget is made, and InitInstance may already
    // create windows.
    corvane::ui::EnsureApplication();
    // A failed start still passes through ExitInstance, whose result is the return value on each
    // path; the result of the Qt event loop is dropped.
    if (!InitInstance())
        return ExitInstance();
    if (m_pMainWnd)
        QApplication::exec();
    else
        RunWithoutMainWindow();
    return ExitInstance();
}

void CWinApp::AddDocTemplate(CDocTemplate* docTemplate) {
    // Takes ownership: the template must come from `new` and be added once only, as it is deleted
    // with the application.
    m_templates.emplace_back(docTemplate);
}

CDocument* CWinApp::OpenDocumentFile(const char* path) {
    CDocTemplate* chosen = nullptr;
    // The search goes on after the first match, because a later template may already have the file
    // open, and an open document wins over opening it again. Only then does the first matching
    // template get the file, or the first template of all when none matches.
    for (const auto& docTemplate : m_templates) {
        CDocument* open = nullptr;
        if (!docTemplate->MatchesFile(path, open))
            continue;
        if (open) {
            // Already open: its frame comes to the front.
            if (!open->GetViews().empty())
                if (auto* child = dynamic_cast<CMDIChildWnd*>(open->GetViews().front()->GetParentFrame()))
                    child->MDIActivate();
            return open;
        }
        if (!chosen)
            chosen = docTemplate.get();
    }
    if (!chosen && !m_templates.empty())
        chosen = m_templates.front().get();
    return chosen ? chosen->OpenDocumentFile(path) : nullptr;
}

void CWinApp::SetCommandLine(int argc, const char* const* argv) {
    m_lpCmdLine.clear();
    // Starts at 1 to leave out the program name and joins the arguments with single spaces.
    for (int i = 1; i < argc; ++i)
        m_lpCmdLine += (i > 1 ? " " : "") + corvane::ansiPath(argv[i]);
}

void CWinApp::AddToRecentFileList(const char* path) {
    if (!m_pRecentFileList)
        return;
    m_pRecentFileList->Add(path);
    m_pRecentFileList->WriteList();
}

void CWinApp::LoadStdProfileSettings(UINT recentFiles) {
    if (recentFiles == 0)
        return;
    // At most 16 entries are kept: a request for 20 gives a list of 16.
    m_pRecentFileList = std::make_unique<CRecentFileList>(ID_FILE_MRU_FILE1, "Recent File List", "File%d",
                                                          int(std::min<UINT>(recentFiles, 16)));
    m_pRecentFileList->ReadList();
}

BOOL CWinApp::SaveAllModified() {
    // Stops at the first template that refuses, so the later ones are not asked; what was saved
    // before that stays saved.
    for (const auto& docTemplate : m_templates)
        if (!docTemplate->SaveAllModified())
            return FALSE;
    return TRUE;
}

void CWinApp::CloseAllDocuments(BOOL endSession) {
    for (const auto& docTemplate : m_templates)
        docTemplate->CloseAllDocuments(endSession);
}

void CWinApp::OnFileNew() {
    if (m_templates.empty())
        return;
    size_t index = 0;
    // With a single template there is nothing to choose, and index 0 is used without a dialog.
    if (m_templates.size() > 1) {
        NewTypeDialog dialog(m_templates);
        if (dialog.DoModal() != IDOK || dialog.chosen < 0)
            return;
        index = size_t(dialog.chosen);
    }
    // A null path asks the template for a new, untitled document.
    m_templates[index]->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen() {
    std::string filter;
    for (const auto& docTemplate : m_templates) {
        std::string name, extension;
        if (docTemplate->GetDocString(name, CDocTemplate::filterName) &&
            docTemplate->GetDocString(extension, CDocTemplate::filterExt))
            filter += name + "|*" + extension + "|";
    }
    filter += "All Files (*.*)|*.*||";
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, filter.c_str(),
                       m_pMainWnd);
    if (dialog.DoModal() == IDOK)
        OpenDocumentFile(dialog.GetPathName().c_str());
}

void CWinApp::OnFilePrintSetup() {
    // The request starts with the present choice; when the dialog is cancelled, the stored printer
    // and orientation stay as they were.
    corvane::ui::PrintSetupRequest request{m_printerName, m_printLandscape, m_pMainWnd};
    if (!corvane::ui::CurrentModalRunner().PrintSetup(request))
        return;
    m_printerName = request.printer;
    m_printLandscape = request.landscape;
}

void CWinApp::OnAppExit() {
    // Goes through the main window's own WM_CLOSE handling, so that leaving by the menu and
    // closing the window take the same path.
    if (m_pMainWnd)
        m_pMainWnd->SendMessage(WM_CLOSE);
}

void CWinApp::OnOpenRecentFile(UINT id) {
    if (!m_pRecentFileList)
        return;
    // An id below the start wraps around in unsigned arithmetic and turns negative as int: one
    // below gives 0xFFFFFFFF, then -1, which the range check rejects.
    const int index = int(id - m_pRecentFileList->GetStartId());
    if (index < 0 || index >= m_pRecentFileList->GetCount())
        return;
    // A copy, because opening may add to the recent list and so move or erase the entry a
    // reference would point to.
    const std::string path = (*m_pRecentFileList)[index];
    // A file that can't be opened is taken off the list and the shorter list is stored at once.
    if (!OpenDocumentFile(path.c_str())) {
        m_pRecentFileList->Remove(index);
        m_pRecentFileList->WriteList();
    }
}

// Serves three kinds of call: no `cmdUI` runs the command, a probing `cmdUI` only asks whether it
// would be handled, and any other `cmdUI` asks for the menu item's state. The base class goes
// first, so handlers found there take precedence over the defaults below.
BOOL CWinApp::OnCmdMsg(UINT id, UINT code, CCmdUI* cmdUI) {
    if (CCmdTarget::OnCmdMsg(id, code, cmdUI))
        return TRUE;
    const bool probe = cmdUI && cmdUI->m_bProbe;
    // The recent files' place in the menu stands greyed while there are none.
    if (cmdUI && !probe && id == ID_FILE_MRU_FILE1) {
        cmdUI->Enable(m_pRecentFileList && m_pRecentFileList->GetCount() > 0);
        return TRUE;
    }
    // State updates for other ids are left to the caller, as are notifications with a code other
    // than 0.
    if ((cmdUI && !probe) || code != 0)
        return FALSE;
    // Only ids with a file behind them count: with 3 files, ID_FILE_MRU_FILE1 to ID_FILE_MRU_FILE1
    // + 2.
    const bool recent = m_pRecentFileList && id >= ID_FILE_MRU_FILE1 &&
                        id < ID_FILE_MRU_FILE1 + UINT(m_pRecentFileList->GetCount());
    if (id != ID_FILE_NEW && id != ID_FILE_OPEN && id != ID_APP_EXIT && !recent)
        return FALSE;
    // Must come before the handlers, or merely asking would open a dialog or close the program.
    if (probe)
        return TRUE;
    if (id == ID_FILE_NEW)
        OnFileNew();
    else if (id == ID_FILE_OPEN)
        OnFileOpen();
    else if (id == ID_APP_EXIT)
        OnAppExit();
    else
        OnOpenRecentFile(id);
    return TRUE;
}

void CWinApp::WinHelp(DWORD_PTR data, UINT command) {
    // The arguments change places here: the command goes first, then the data.
    corvane::ui::RecordHelpRequest(command, data);
}

void CWinApp::SetRegistryKey(const char* key) {
    // A non-empty key switches all four profile functions from the INI file to the registry. Set
    // it before LoadStdProfileSettings, or the recent files are read from one store and written to
    // the other.
    m_strRegistryKey = key ? key : "";
}

namespace {
std::string sectionKey(const CWinApp& app, const char* section) {
    // With registry key "Vendor", application "Editor" and section "View" this gives
    // Software\Vendor\Editor\View.
    return "Software\\" + app.m_strRegistryKey + "\\" + app.m_strAppName + "\\" + section;
}
} // namespace

UINT CWinApp::GetProfileInt(const char* section, const char* entry, int fallback) {
    if (m_strRegistryKey.empty())
        return GetPrivateProfileIntA(section, entry, fallback, m_strProfileName.c_str());
    HKEY key = nullptr;
    DWORD value = DWORD(fallback), size = sizeof value, type = 0;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, sectionKey(*this, section).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return UINT(fallback);
    const LONG result = RegQueryValueExA(key, entry, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(key);
    // The type is checked as well, since a short string could fit into the four bytes and be taken
    // for a number. A stored -1 comes back as 0xFFFFFFFF, to be converted to int by the caller.
    return result == ERROR_SUCCESS && type == REG_DWORD ? value : UINT(fallback);
}

BOOL CWinApp::WriteProfileInt(const char* section, const char* entry, int value) {
    if (m_strRegistryKey.empty())
        return WritePrivateProfileStringA(section, entry, std::to_string(value).c_str(),
                                          m_strProfileName.c_str());
    HKEY key = nullptr;
    if (RegCreateKeyA(HKEY_CURRENT_USER, sectionKey(*this, section).c_str(), &key) != ERROR_SUCCESS)
        return FALSE;
    const DWORD data = DWORD(value);
    const LONG result =
        RegSetValueExA(key, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

std::string CWinApp::GetProfileString(const char* section, const char* entry, const char* fallback) {
    if (m_strRegistryKey.empty()) {
        char buffer[4096];
        GetPrivateProfileStringA(section, entry, fallback, buffer, sizeof buffer, m_strProfileName.c_str());
        return buffer;
    }
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, sectionKey(*this, section).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return fallback;
    // The zeroed buffer and the size of one byte less keep a terminator at the end even if the
    // stored string has none. A value too long for it makes the query fail, and the fallback is
    // returned.
    char buffer[4096] = {};
    DWORD size = sizeof buffer - 1, type = 0;
    const LONG result = RegQueryValueExA(key, entry, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS && type == REG_SZ ? std::string(buffer) : std::string(fallback);
}

BOOL CWinApp::WriteProfileString(const char* section, const char* entry, const char* value) {
    if (m_strRegistryKey.empty())
        return WritePrivateProfileStringA(section, entry, value, m_strProfileName.c_str());
    HKEY key = nullptr;
    if (RegCreateKeyA(HKEY_CURRENT_USER, sectionKey(*this, section).c_str(), &key) != ERROR_SUCCESS)
        return FALSE;
    // On the registry path a null value is stored as empty text; the size passed below includes
    // the terminating zero.
    const std::string text = value ? value : "";
    const LONG result = RegSetValueExA(key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                       DWORD(text.size() + 1));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}
